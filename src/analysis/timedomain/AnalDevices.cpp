// Every piecewise device of the run, read from the records the step wrote (see the header).
#include "analysis/timedomain/AnalDevices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalVariants.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalLine.h"

namespace {

DeviceNow Device(bool conducting, double voltage, double knee, double current) {
    DeviceNow d;
    d.used = Known(voltage) && Known(knee) && Known(current);
    d.conducting = conducting;
    d.voltage = voltage;
    d.knee = knee;
    d.current = current;
    return d;
}

// Output j's rectifier at position p (0 forward, 1 freewheel); nothing while its channel is
// driven, which carries its current either way.
DeviceNow OutputDevice(const AnalysisContext& ctx, int32_t j, int32_t p) {
    if (j >= std::min(ctx.pSettings->outputCount, kMaxOutputs)) return {};
    const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
    const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
    if (SyncPosition(ri, p) && (p == 0 ? rs.switchPathAOn : rs.switchPathBOn)) return {};
    const OutputStepStore& o = ctx.engine.output[j];
    const RectifierDiode d = PositionDiode(ri, p);
    return p == 0 ? Device(rs.rectifier1On != 0, o.forwardVoltage, d.forwardVoltage, o.forwardCurrent)
                  : Device(rs.diodeConducting != 0, o.freewheelVoltage, d.forwardVoltage, o.freewheelCurrent);
}

// The two-switch stage's rectifier k (0: 1, 1: 2) beside its switch while the switches are on.
DeviceNow SwitchedRectifier(const AnalysisContext& ctx, int32_t k) {
    const PrimaryStateRec& p = ctx.primary;
    if (ctx.engine.switchedRectifiersOn >> k & 1) return Device(true, 0.0, 0.0, k ? p.diode2Current : p.diode1Current);
    return Device(false, k ? p.diode2Voltage : p.diode1Voltage, ctx.pPrimaryInput->sectionQuantityParamI, 0.0);
}

// The reset winding's rectifier while the switch is on, seen from its breakdown (AnalMPri.h):
// open below its rating, conducting its breakdown's current, cathode to anode, beyond it;
// nothing without a rating.
[[gnu::always_inline]] inline DeviceNow ResetBreakdownDevice(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    const double rating = pi.resetRectifierBreakdownVoltage;
    if (!pi.resetDiodeOn || !pi.resetWindingOn || rating == NOT_SET || !(rating > 0.0)) return {};
    if (ctx.engine.resetBreakdownOn) return Device(true, 0.0, 0.0, -p.resetRectifierAnodeToCathodeCurrent);
    return Device(false, -p.senseAmpVoltage, rating, 0.0);
}

// The reset path while the transformer rests, where its diodes block (switch state 0), while
// it carries the reset, and the two-switch stage's diodes while the switches are on.
DeviceNow ResetPathDevice(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    const int32_t topology = pi.topology;
    if (IsResonantReset(topology) || IsActiveClamp(topology)) return {};
    if (ResetInterval(p.switchState)) {
        if (p.resetRectifierOn) return Device(true, 0.0, 0.0, ResetRectifierCarries(ctx).current);
        if (p.clampRectifierOn || p.resetRectifiersOn) return Device(true, 0.0, 0.0, ResetDiodesCarry(ctx).current);
        return {};
    }
    if (p.switchState == 2) {
        if (IsResetWinding(topology)) return ResetBreakdownDevice(ctx);
        // Each rectifier has its own switch beside it and conducts alone: here rectifier 1.
        if (!IsTwoSwitch(topology)) return {};
        return SwitchedRectifier(ctx, 0);
    }
    if (p.switchState != 0) return {};
    if (IsPassiveClamp(topology)) return Device(false, p.resetDiodeVoltage, pi.sectionQuantityParamH, 0.0);
    if (IsResetWinding(topology)) return Device(false, p.senseAmpVoltage, pi.sectionQuantityParamJ, 0.0);
    // The two-switch stage's two diodes conduct together: the lower of their voltages.
    const double v = Known(p.diode1Voltage) && Known(p.diode2Voltage) ? std::min(p.diode1Voltage, p.diode2Voltage) : NOT_SET;
    return Device(false, v, pi.sectionQuantityParamI, 0.0);
}

DeviceNow SwitchDiodeDevice(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    if (IsResonantReset(pi.topology)) {
        if (!ResetInterval(p.switchState)) return {};
        return p.switch1DiodeConducting ? Device(true, 0.0, 0.0, -p.switch1Current)
                                        : Device(false, -p.switch1Voltage, pi.switch1DiodeParamA, 0.0);
    }
    if (!IsActiveClamp(pi.topology)) return {};
    if (p.switchState == 2 && !p.switch1Conducting && p.switch1DiodeConducting)
        return Device(true, 0.0, 0.0, -ResetDiodesCarry(ctx).current);
    if (p.switchState != 2) return Device(false, -p.switch1Voltage, pi.switch1DiodeParamA, 0.0);
    return {};
}

DeviceNow ClampDiodeDevice(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    if (!IsActiveClamp(pi.topology)) return {};
    if (ResetInterval(p.switchState) && !p.clampSwitchActive && p.clampSwitchDiodeConducting)
        return Device(true, 0.0, 0.0, ResetDiodesCarry(ctx).current);
    // Beside switch 1 it takes what the bulk's ESL does not carry yet.
    if (ClampDiodeBeside(p)) return Device(true, 0.0, 0.0, p.clampCapacitorCurrent);
    if (p.switchState == 0 || p.switchState == 2) return Device(false, -p.clampSwitchAux4, pi.clampSwitchDiodeParamA, 0.0);
    return {};
}

}  // namespace

namespace {
DeviceNow DeviceAt(const AnalysisContext& ctx, int32_t id);

// A primary device's margin (DeviceMargins) where its switch state has it; false where it has none.
[[gnu::always_inline]] inline bool PrimaryMargin(const AnalysisContext& ctx, int32_t id, bool* on, double* x) {
    // The reset path, read at every step's end of every stage that has one, directly.
    // The two-switch stage's rectifiers beside its switches: directly too (read at every step
    // with the switches on).
    if (id == kDeviceResetPath && ctx.primary.switchState == 2 && IsResetWinding(ctx.pPrimaryInput->topology)) {
        const DeviceNow d = ResetBreakdownDevice(ctx);
        *on = d.conducting;
        *x = d.conducting ? d.current : d.knee - d.voltage;
        return d.used;
    }
    if (id == kDeviceSwitchedRectifier2 || (id == kDeviceResetPath && ctx.primary.switchState == 2)) {
        const PrimaryStateRec& p = ctx.primary;
        if (p.switchState != 2 || !IsTwoSwitch(ctx.pPrimaryInput->topology)) return false;
        const int32_t k = id == kDeviceResetPath ? 0 : 1;
        *on = ctx.engine.switchedRectifiersOn >> k & 1;
        *x = *on ? (k ? p.diode2Current : p.diode1Current)
                 : ctx.pPrimaryInput->sectionQuantityParamI - (k ? p.diode2Voltage : p.diode1Voltage);
        return Known(*x);
    }
    if (id == kDeviceResetPath) {
        const PrimaryStateRec& p = ctx.primary;
        const int32_t state = p.switchState;
        if (state != 0) {
            if (p.resetRectifierOn) *x = ResetRectifierCarries(ctx).current;
            else if (p.clampRectifierOn || p.resetRectifiersOn) *x = ResetDiodesCarry(ctx).current;
            else return false;
            *on = true;
            return *x != NOT_SET;
        }
    }
    // The active clamp's switch 1 body diode, open wherever the switch state is not 2: directly
    // too (read through the clamp's every step).
    if (id == kDeviceSwitchDiode && ctx.primary.switchState != 2 && IsActiveClamp(ctx.pPrimaryInput->topology)) {
        const double v = -ctx.primary.switch1Voltage, knee = ctx.pPrimaryInput->switch1DiodeParamA;
        *on = false;
        *x = knee - v;
        return Known(v) && Known(knee);
    }
    // The clamp switch's body diode, open while neither switch 1 conducts nor it (switch state 0)
    // and beside switch 1 (state 2): directly too.
    if (id == kDeviceClampDiode && !ctx.primary.clampSwitchDiodeConducting &&
        (ctx.primary.switchState == 0 || ctx.primary.switchState == 2)) {
        const double v = -ctx.primary.clampSwitchAux4, knee = ctx.pPrimaryInput->clampSwitchDiodeParamA;
        *on = false;
        *x = knee - v;
        return Known(v) && Known(knee);
    }
    const DeviceNow d = DeviceAt(ctx, id);
    *on = d.conducting;
    *x = d.conducting ? d.current : d.knee - d.voltage;
    return d.used;
}
}  // namespace

DeviceNow DeviceOf(const AnalysisContext& ctx, int32_t id) { return DeviceAt(ctx, id); }

DevicePlan PlanDevices(const AnalysisContext& ctx, uint32_t only) {
    DevicePlan plan;
    static constexpr int32_t kNeverDriven = 0;
    const auto keep = [&plan, only](int32_t id, const int32_t* on, const int32_t* driven, const double* v, const double* i,
                                    double knee, int32_t onSign = 1) {
        if (!(only >> id & 1u)) return;
        plan.keptAt[id] = static_cast<int8_t>(plan.keptCount);
        plan.keptOnes |= 1u << id;
        plan.kept[plan.keptCount++] = {id, on, onSign, driven ? driven : &kNeverDriven, v, i, knee};
        plan.run |= 1u << id;
    };
    const int32_t outputs = std::clamp<int32_t>(ctx.pSettings->outputCount, 0, kMaxOutputs);
    for (int32_t j = 0; j < outputs; ++j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const OutputStepStore& o = ctx.engine.output[j];
        keep(kDeviceForward + j, &rs.rectifier1On, SyncPosition(ri, 0) ? &rs.switchPathAOn : nullptr, &o.forwardVoltage,
             &o.forwardCurrent, PositionDiode(ri, 0).forwardVoltage);
        keep(kDeviceFreewheel + j, &rs.diodeConducting, SyncPosition(ri, 1) ? &rs.switchPathBOn : nullptr,
             &o.freewheelVoltage, &o.freewheelCurrent, PositionDiode(ri, 1).forwardVoltage);
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        if (ctx.pOutputFilterInput[j]->senseXfmrOn) {
            keep(kDeviceCapacitorSense + j, &f.filterFlagA, nullptr, &f.senseDiodeAux, &f.senseDiodeCurrent,
                 ctx.pOutputFilterInput[j]->sectionQuantityParamR);
            // The pair's state is one flag: 1 rectifier 1 conducting, -1 rectifier 2, 0 both open.
            keep(kDeviceCapacitorSense2 + j, &f.filterFlagA, nullptr, &f.senseDiodeAux2,
                 &f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent, ctx.pOutputFilterInput[j]->sectionQuantityParamR,
                 -1);
        }
    }
    for (int32_t d = 0; d < kLineDiodeCount; ++d) {
        const int32_t* on = nullptr;
        const double *v = nullptr, *i = nullptr;
        if (LineDiodeFields(ctx, d, &on, &v, &i)) keep(kDeviceLine + d, on, nullptr, v, i, ctx.pLineSourceInput->rectifierForwardVoltage);
    }
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (pi.currentSenseTransformerOn) plan.asked |= 1u << kDeviceSense;
    if (!IsResonantReset(pi.topology) && !IsActiveClamp(pi.topology)) plan.asked |= 1u << kDeviceResetPath;
    if (IsTwoSwitch(pi.topology)) plan.asked |= 1u << kDeviceSwitchedRectifier2;
    if (IsResonantReset(pi.topology) || IsActiveClamp(pi.topology)) plan.asked |= 1u << kDeviceSwitchDiode;
    if (IsActiveClamp(pi.topology)) plan.asked |= 1u << kDeviceClampDiode;
    plan.asked &= only;
    plan.run |= plan.asked;
    return plan;
}

uint32_t DeviceMargins(const AnalysisContext& ctx, const DevicePlan& plan, uint32_t only, double margin[kDeviceCount],
                       uint32_t* conducting) {
    uint32_t used = 0, on = 0;
    for (uint32_t u = only & plan.keptOnes; u; u &= u - 1) {
        const DevicePlan::Kept& d = plan.kept[plan.keptAt[std::countr_zero(u)]];
        if (*d.driven) continue;
        const bool c = *d.on * d.onSign > 0;
        const double x = c ? *d.current : d.knee - *d.voltage;
        // (Not solved yet: NOT_SET, or no number.)
        if (!(std::fabs(x) < 1e30) || (c ? *d.current : *d.voltage) == NOT_SET) continue;
        used |= 1u << d.id;
        on |= static_cast<uint32_t>(c) << d.id;
        margin[d.id] = x;
    }
    for (uint32_t u = plan.asked & only; u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        bool c = false;
        double x = 0.0;
        if (!PrimaryMargin(ctx, id, &c, &x)) continue;
        used |= 1u << id;
        if (c) on |= 1u << id;
        margin[id] = x;
    }
    *conducting = on;
    return used;
}

uint32_t UnsolvedDevices(const DevicePlan& plan) {
    uint32_t unsolved = 0;
    for (int32_t k = 0; k < plan.keptCount; ++k) {
        const DevicePlan::Kept& d = plan.kept[k];
        if (!*d.driven && (*d.current == NOT_SET || *d.voltage == NOT_SET)) unsolved |= 1u << d.id;
    }
    return unsolved;
}

namespace {
DeviceNow DeviceAt(const AnalysisContext& ctx, int32_t id) {
    if (id < kDeviceFreewheel) return OutputDevice(ctx, id - kDeviceForward, 0);
    if (id < kDeviceCapacitorSense) return OutputDevice(ctx, id - kDeviceFreewheel, 1);
    if (id < kDeviceSense) {
        const int32_t j = id - kDeviceCapacitorSense;
        if (j >= std::min(ctx.pSettings->outputCount, kMaxOutputs) || !ctx.pOutputFilterInput[j]->senseXfmrOn) return {};
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        return Device(f.filterFlagA > 0, f.senseDiodeAux, ctx.pOutputFilterInput[j]->sectionQuantityParamR,
                      f.senseDiodeCurrent);
    }
    if (id == kDeviceSense) {
        const PrimaryInputRec& pi = *ctx.pPrimaryInput;
        if (!pi.currentSenseTransformerOn) return {};
        const PrimaryStateRec& p = ctx.primary;
        const int32_t state = ctx.engine.senseRectifierState;
        // While the core resets the path carries no forward current and the rectifier blocks
        // the reset: only while the path carries forward current does it stand at its knee.
        if (state == kSenseConducting) return Device(true, 0.0, 0.0, p.senseXfmrSecondaryCurrent);
        if (state != kSenseHolding) return {};
        return Device(false, p.currentSenseRectifierAnodeToCathodeVoltage,
                      pi.senseDiodeOn ? pi.senseRectifierForwardVoltage : 0.0, 0.0);
    }
    if (id == kDeviceResetPath) return ResetPathDevice(ctx);
    if (id == kDeviceSwitchDiode) return SwitchDiodeDevice(ctx);
    if (id == kDeviceClampDiode) return ClampDiodeDevice(ctx);
    if (id == kDeviceSwitchedRectifier2) {
        if (ctx.primary.switchState != 2 || !IsTwoSwitch(ctx.pPrimaryInput->topology)) return {};
        return SwitchedRectifier(ctx, 1);
    }
    if (id >= kDeviceCapacitorSense2) {
        const int32_t j = id - kDeviceCapacitorSense2;
        if (j >= std::min(ctx.pSettings->outputCount, kMaxOutputs) || !ctx.pOutputFilterInput[j]->senseXfmrOn) return {};
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        return Device(f.filterFlagA < 0, f.senseDiodeAux2, ctx.pOutputFilterInput[j]->sectionQuantityParamR,
                      f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent);
    }
    LineDiodeNow d;
    if (id >= kDeviceLine + kLineDiodeCount || !LineDiodeOf(ctx, id - kDeviceLine, &d)) return {};
    return Device(d.on, d.voltage, d.knee, d.current);
}
}  // namespace

void DeviceWatch::Start(const AnalysisContext& ctx, uint32_t only) {
    plan = PlanDevices(ctx, only);
    used = conducting = near = falling = paced = fromRest = 0;
    dueAt = std::numeric_limits<double>::infinity();
    for (double& p : peak) p = 0.0;
    for (double& o : openedAt) o = -std::numeric_limits<double>::infinity();
    read = false;
    unread = 0;
}

// Over a step that short, a fall that slows, stalls or turns back is that step's own swing
// (L·dI/h of a ring through the leakage), no turn: the rate before it stands beside it
// (resonant_reset with 734 W in its transformer: the freewheel rectifier, its fall slowed from
// 0.6 V/ns to 0.025 V/ns over a 76 ps step, 0.043 V short of its knee, ended the next 1.8 ns
// step, unheld, 1.35 V past it; with 954 W, stalled over 70 ps after 103 ps, the next 6.25 ns
// step 3.6 V past it). Any slowing, not only a stall: with 1000-3000 W a fall slowed to 0.2501 of
// its rate over a 90 ps step, and the next 0.27 ns step, landed on the knee at that rate, ended
// 0.17 V past it (0.12-0.8 V over 1-15 steps from 1000 to 3000 W).
void DeviceWatch::SeeAfterShortStep(const AnalysisContext& ctx, double now, uint32_t devices) {
    const uint32_t stalls = devices & used & falling & near, was = conducting;
    const bool pair = Pair(ctx);
    struct {
        double margin[kDeviceCount], readAt[kDeviceCount], fall[kDeviceCount], span[kDeviceCount];
    } b;
    for (uint32_t u = stalls; u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        b.margin[id] = margin[id], b.readAt[id] = readAt[id], b.fall[id] = lastFall[id], b.span[id] = lastSpan[id];
    }
    See(ctx, now, devices);
    for (uint32_t u = stalls & used & ~(conducting ^ was); u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        const double fall = b.margin[id] - margin[id], span = now - b.readAt[id];
        if (!(span > 0.0 && span <= b.span[id] && fall * b.span[id] < b.fall[id] * span)) continue;
        const double x = margin[id];
        const double at = now + (x + DeviceTolerance(conducting >> id & 1u, Most(id, pair))) / b.fall[id] * b.span[id];
        passOf[id] = std::min(passOf[id], at);
        passAt = std::min(passAt, at);
        // Nor is it the rate before for the read after: a second short step that turned back
        // too, judged against the first one's, forgot the fall (1931 W: the next 6.25 ns step
        // ended 2.5 V past the knee).
        lastFall[id] = b.fall[id], lastSpan[id] = b.span[id];
        falling |= 1u << id, near |= 1u << id;
    }
}

// Where a fall of `need` is reached from `now`, a rise over the last interval (`fall` below zero
// over `span`) slowing on at the pace it slowed since the one before (`f0` over `s0`); never where
// it did not slow. (Out of line: the line diodes' only.)
[[gnu::noinline]] double PassOfSlowingRise(double need, double fall, double span, double f0, double s0, double now) {
    if (!(fall * s0 > f0 * span && need > 0.0)) return std::numeric_limits<double>::infinity();
    const double rate = fall / span, grow = (rate - f0 / s0) / (0.5 * (span + s0));
    const double v = rate + grow * 0.5 * span;
    return now + 2.0 * need / (v + std::sqrt(v * v + 2.0 * grow * need));
}

void DeviceWatch::See(const AnalysisContext& ctx, double now, uint32_t devices) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const bool pair = Pair(ctx);
    uint32_t seen = 0, on = 0, moving = 0, fell = 0, rated = 0, rested = 0;
    double pass = kNever;
    // (Inlined: called out of line it cost every regression design some 0.45 % of its instructions.)
    const auto see = [&](int32_t id, uint32_t c, double x) __attribute__((always_inline)) {
        const uint32_t bit = 1u << id;
        // A device whose state changed has no fall yet: its margin is of the other kind.
        const bool same = (used & ~(conducting ^ (c << id))) & bit;
        const double fall = margin[id] - x, span = now - readAt[id];
        double at = kNever;
        if (same && fall > 0.0 && span > 0.0) {
            const double need = x + DeviceTolerance(c, Most(id, pair));
            at = now + need / fall * span;
            // Faster than over the interval before (or begun from a rise that slowed, below): the
            // fall is taken to speed up on at that pace, its pass where the square of the time
            // reaches it. (Not a conducting one's fall begun from a rise, besides a line diode's:
            // a reset's current turning about held a step a period that found nothing.)
            const double f0 = lastFall[id], s0 = lastSpan[id];
            if ((paced & bit) && fall * s0 > f0 * span && need > 0.0 && (f0 > 0.0 || !c || (bit & kLineDevices))) {
                const double rate = fall / span, grow = (rate - f0 / s0) / (0.5 * (span + s0));
                const double v = rate + grow * 0.5 * span;
                at = std::min(at, now + 2.0 * need / (v + std::sqrt(v * v + 2.0 * grow * need)));
            }
            lastFall[id] = fall;
            lastSpan[id] = span;
            rated |= bit;
            // A fall begun since the read before (or over a held step, read from its start) has
            // no growth yet: read again after the next step, so that its growth is known before a
            // longer one (line_dropout's drop-out: a line diode's current behind the line's
            // inductance falls with the square of the time from the ramp's corner).
            if (fall > kFastFall * std::fabs(x) || !(falling & bit)) moving |= bit;
            // One near its knee whose fall began within an interval of several unread steps may
            // have turned about in the last of them, its rate over the interval far below the
            // last step's: the step after is held (ac_doubler at 380 Hz: a line diode rose from
            // 0.34 to 0.66 V short of its knee, was read four steps on 0.22 V short, and the next
            // 26 us step, unheld, ended it 0.46 V past it).
            if (!c && x < kNearKnee && !(falling & bit) && span > 1.5 * ctx.stepState.inverseTimeStepTermA) at = now;
            fell |= bit;
        } else if (same && span > 0.0 &&
                   ((bit & kLineDevices) ? c != 0u
                    : c ? fall < 0.0
                        : (fall < -kFastFall * std::fabs(x) || (fall < 0.0 && (near & bit) && lastFall[id] < -kFastFall * std::fabs(margin[id]))) &&
                              x < kNearKnee)) [[unlikely]] {
            // So too a conducting line diode's rise that slowed: behind the line's inductance it
            // turns about before the next reads (ac_loop switched at 492 Hz: the reset's current
            // ramps the bulk up, and a line diode's current, rising as it was read, turned and fell
            // 5.2 A to 1.2 % of its most backwards within four unread steps).
            // Any other device that moved away from its turn may turn about within the unread steps
            // that follow: an open one within a few volts of its knee that moved by more than a
            // share of its margin is read after every step while it does so, its slowing foreseen
            // alike, and a conducting one after the step that follows a rise begun since the read
            // before, however small, as after a fall's beginning, so that the next read sees it
            // turn (capacitor_sense switched at 369 Hz: the sense rectifier, opened at its current's
            // end, read 1.05 V short of its knee and moving away, turned within the eight unread
            // steps after and ended the sixth 0.14 V past it; ac_loop at 709 Hz: rectifier 2 beside
            // its switch, put on, rose from 5.2 to 6.0 A and fell through zero within the eight,
            // 1.1 % of its most backwards; at 709.5 Hz from 5.30 to 5.55 A, under the twentieth
            // the rule once asked, 1.04 %). (Every conducting device's slowing rise foreseen:
            // 0.4-0.8 % of a regression design's instructions, in holds that found nothing.) An open
            // one's rise that slowed below that share from one above it is foreseen so once more:
            // it may be the turn (capacitor_sense's turn-on switched at 389 Hz: the sense rectifier
            // rose 0.053 then 0.014 V from 0.35 V short of its knee, left the reads, turned over the
            // doubling steps after and ended one 0.14 V past it). (Every slowed rise: four_outputs
            // 0.45 % dearer.)
            const bool rose = (paced & bit) && lastFall[id] < 0.0;
            if (rose && (!c || (bit & kLineDevices))) at = PassOfSlowingRise(x + DeviceTolerance(c, Most(id, pair)), fall, span, lastFall[id], lastSpan[id], now);
            lastFall[id] = fall;
            lastSpan[id] = span;
            rated |= bit;
            if (!(bit & kLineDevices) && (!c || !rose)) moving |= bit;
        } else if (same && !c && span > 0.0 && fall < -kFastFall * x && !(bit & kLineDevices)) [[unlikely]] {
            // Further out, an open one that moved away by more than that share is read after the
            // next step too, its move kept as its rate before, so that a turn within that step
            // shows its growth (an unloaded output's choke on a 10 fF capacitor rings at 159 MHz:
            // its freewheel rectifier rose 6.7 V to 8.8 V short of its knee over a 0.1 ns step,
            // and the next two 1 ns steps, unread, turned it back and ended it 5.6 V past the knee).
            lastFall[id] = fall;
            lastSpan[id] = span;
            rated |= bit;
            moving |= bit;
        } else if (!same && (!c || !(used & bit))) {
            // Read once in this state: no rate, so the step after is held: read first, conducting
            // or open within kNearKnee of its knee, it has no turn to start from (ac_doubler at
            // 1 kHz: its line diode 1, left 0.05 V short of its knee by the first step, ended the
            // second 0.71 V past it); opened within kNearKnee of its knee, a current that ended
            // while it turned comes back faster than it built up (active_clamp switched at
            // 4783 Hz: the freewheel rectifier, let go at
            // 2.2 uA as the winding swung through zero, stood 0.094 V from its knee after 10 ns and
            // the 20 ns step after, unheld, ended it 0.40 V past; capacitor_sense at 14 MHz: the
            // sense rectifier, opened at its current's end, ended the second open step 0.16 V past).
            // Further out, one read conducting before it opened stood at its knee and left it over
            // the step read over: its pace may turn as fast as it built up, back at its knee where
            // the next step is kTurnedStepGrowth times that one, at any margin, and only a longer
            // step is held (capacitor_sense's steady state switched at 389 Hz: the sense rectifier,
            // opened at its current's end, stood 2.44 V from its knee after a 1 ns step, and the
            // 10 ns step after, unheld, ended it 1.62 V past). (One read conducting once may have
            // passed through its knee in a swing: the case that showed it, ac_bridge with 1212 W in
            // its transformer, stood 0.052 V from its knee, within kNearKnee.) One read first that
            // far out is taken alike: a run's first reads, and those after a stretch the watch
            // forgot, come with every device's, one conducting or within kNearKnee holding the step
            // after; held apart, it decided no step of the edge scan's cells.
            at = c || !(x >= kNearKnee)
                     ? now
                     : now + kTurnedStepGrowth * ctx.stepState.inverseTimeStepTermA;
            // That move, from a standstill at the knee over the step, is its rate before, which
            // the held step after it keeps (Began): a fall at the next read is read against it,
            // and its growth foreseen (an unloaded output's forward rectifier, opened at its
            // current's end 2.98 V from its knee, fell back 1.76 V over the next 1 ns as its choke
            // rang on 10 fF, and the 0.69 ns step after, taken at that rate, ended it 0.30 V past
            // its knee; opened 2.0 V from it, 1.13 V over a held 1 ns step, 0.2 V past). (Not a
            // line diode, which follows the line: so paced, ac_doubler's at 380 Hz ended a step
            // 0.46 V past its knee.)
            if (!c && (used & conducting & bit) && x > 0.0 && !(bit & kLineDevices)) {
                lastFall[id] = -x;
                lastSpan[id] = ctx.stepState.inverseTimeStepTermA;
                rated |= bit;
                rested |= bit;
            }
        }
        // An open one left its knee where it opened, from a standstill (a line diode follows the
        // line, its reads their own: held so, ac_doubler's at 380 Hz lost the fall its rule reads
        // over unheld steps and ended 0.46 V past its knee): within kNearKnee its pace
        // may turn as fast as it built up, whatever it did since, back at its knee kTurnedStepGrowth
        // times the time since then from now (the rule of the first read above, on every read after
        // it: after two short steps moving away, a jump to the step's usual length is held; further
        // out, every design 0.5-2.3 % dearer in holds that found nothing). capacitor_sense
        // switched at 312 kHz: the sense rectifier, opened at its current's end by the freewheel
        // rectifier's 0.19 ns turn-off, read 0.0065 then 0.022 V from its knee, moving away ever
        // faster, and the 10 ns step after, unheld, ended it 1.69 V past.
        if (!c) {
            if (!same) openedAt[id] = now - ctx.stepState.inverseTimeStepTermA;
            else if (x < kNearKnee && !(bit & kLineDevices)) at = std::min(at, now + kTurnedStepGrowth * (now - openedAt[id]));
        }
        // Read in a state it was not in at the read before: no rate yet, so read again after the
        // next step (line_dropout at 122 Hz: a two-switch stage's rectifiers put on beside the
        // switches with 30 A, not read again for eight steps, over which they fell through zero
        // to 5.4 A backwards).
        if (!same) moving |= bit;
        if (!c && x < kNearKnee && same && fall > 0.0 && !(bit & kLineDevices)) moving |= bit;
        if (c && x > peak[id]) peak[id] = x;
        if (pair && c && id == kDeviceResetPath) peak[kDeviceSwitchedRectifier2] = std::max(peak[kDeviceSwitchedRectifier2], x);
        passOf[id] = at;
        pass = std::min(pass, at);
        margin[id] = x;
        readAt[id] = now;
        seen |= bit;
        on |= c << id;
    };
    // (Those asked for only: a read after every step is mostly of one or two.)
    for (uint32_t u = devices & plan.keptOnes; u; u &= u - 1) {
        const DevicePlan::Kept& d = plan.kept[plan.keptAt[std::countr_zero(u)]];
        if (*d.driven) continue;
        const uint32_t c = *d.on * d.onSign > 0;
        const double x = c ? *d.current : d.knee - *d.voltage;
        // (Not solved yet: NOT_SET, or no number.)
        if (!(std::fabs(x) < 1e30) || (c ? *d.current : *d.voltage) == NOT_SET) continue;
        see(d.id, c, x);
    }
    for (uint32_t u = plan.asked & devices; u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        bool c = false;
        double x = 0.0;
        if (PrimaryMargin(ctx, id, &c, &x)) see(id, c, x);
    }
    // Those read are in use as read; the others as last read, but those of `devices` not seen.
    used = (used & ~devices) | seen;
    conducting = (conducting & ~devices) | on;
    near = (near & ~devices) | moving;
    falling = (falling & ~devices) | fell;
    paced = (paced & ~devices) | rated;
    fromRest = (fromRest & ~devices) | rested;
    for (uint32_t u = used & ~devices; u; u &= u - 1) pass = std::min(pass, passOf[std::countr_zero(u)]);
    passAt = pass;
    if (devices == plan.run) {
        unread = 0;
        dueAt = now + kReadHorizon * (now - wholeAt);
        wholeAt = now;
    }
    read = true;
}

void DeviceWatch::HoldNextAfterSwing(double now, uint32_t swung, uint32_t watched, uint32_t wasOn,
                                     const double before[kDeviceCount], double dip) {
    for (uint32_t u = swung & ~wasOn & used & ~conducting; u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        if (before[id] < kNearKnee && margin[id] - before[id] > before[id]) passAt = passOf[id] = now;
    }
    if (!(dip > 1.0)) return;
    for (uint32_t u = watched & wasOn & used & conducting & falling; u; u &= u - 1) {
        const int32_t id = std::countr_zero(u);
        if (!(margin[id] < before[id])) continue;
        passOf[id] = now + (passOf[id] - now) / dip;
        passAt = std::min(passAt, passOf[id]);
    }
}

const char* DeviceName(int32_t id) {
    static const char* const kNames[kDeviceCount] = {
        "output 1 forward rectifier", "output 2 forward rectifier", "output 3 forward rectifier",
        "output 4 forward rectifier", "output 1 freewheel rectifier", "output 2 freewheel rectifier",
        "output 3 freewheel rectifier", "output 4 freewheel rectifier", "output 1 sense rectifier",
        "output 2 sense rectifier", "output 3 sense rectifier", "output 4 sense rectifier",
        "primary sense rectifier", "reset path", "switch 1 body diode", "clamp switch body diode",
        "line diode 1", "line diode 2", "line diode 3", "line diode 4", "line diode 5", "line diode 6",
        "line diode 7", "line diode 8", "primary rectifier 2 beside its switch", "output 1 sense rectifier 2",
        "output 2 sense rectifier 2", "output 3 sense rectifier 2", "output 4 sense rectifier 2"};
    return id >= 0 && id < kDeviceCount ? kNames[id] : "";
}

DeviceFault DevicesAtStepEnd(const AnalysisContext& ctx) {
    DeviceFault f;
    for (int32_t id = 0; id < kDeviceCount; ++id) {
        const DeviceNow d = DeviceOf(ctx, id);
        if (!d.used) continue;
        if (d.conducting) {
            if (-d.current > f.backward) f.backward = -d.current, f.backDevice = id;
        } else if (d.voltage - d.knee > f.pastKnee) {
            f.pastKnee = d.voltage - d.knee, f.kneeDevice = id;
        }
    }
    return f;
}
