// Each piecewise device read from the records its model writes after the solve: the same
// quantities the variables, the breakdown checks and the graphs show.
#include "designs/DeviceEnds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalEdge.h"

namespace {

double Mag(double x) { return Known(x) ? std::fabs(x) : 0.0; }
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::string DeviceName(const DeviceEnd& d) {
    const std::string n = std::to_string(d.index);
    switch (d.kind) {
    case DeviceKind::kForwardRectifier: return "output " + n + " forward rectifier";
    case DeviceKind::kFreewheelRectifier: return "output " + n + " freewheel rectifier";
    case DeviceKind::kCapacitorSense: return "output " + n + " capacitor sense rectifier";
    case DeviceKind::kCapacitorSense2: return "output " + n + " capacitor sense rectifier 2";
    case DeviceKind::kSenseRectifier: return "primary sense rectifier";
    case DeviceKind::kClampRectifier: return "clamp rectifier";
    case DeviceKind::kResetRectifier: return "reset rectifier";
    case DeviceKind::kResetBreakdown: return "reset rectifier breakdown";
    case DeviceKind::kPrimaryRectifier: return "primary rectifier " + n;
    case DeviceKind::kLineDiode: return "line diode " + n;
    case DeviceKind::kSwitchBodyDiode: return "switch 1 body diode";
    case DeviceKind::kClampBodyDiode: return "clamp switch body diode";
    }
    return "device";
}

void ForEachDeviceEnd(const AnalysisContext& c, const std::function<void(const DeviceEnd&)>& visit) {
    const double open = c.pSettings->openResistance;
    const PrimaryInputRec& pi = *c.pPrimaryInput;
    const PrimaryStateRec& p = c.primary;
    const auto put = [&](DeviceKind kind, int32_t index, double v, double i, double vf, double r,
                         bool judged = true) {
        if (!Known(v) || !Known(vf)) return;
        DeviceEnd d{kind, index, v, Known(i) ? i : kNone, vf, Mag(r) * Mag(i), open, judged, judged};
        visit(d);
    };

    const int32_t n = std::min(c.pSettings->outputCount, kMaxOutputs);
    for (int32_t j = 0; j < n; ++j) {
        const OutputStepStore& o = c.engine.output[j];
        const SecondaryRectifierInputRec& ri = *c.pSecondaryRectifierInput[j];
        for (int32_t pos = 0; pos < 2; ++pos) {
            // A driven channel conducts either way at Ron·I: neither knee nor direction is its.
            // (Read from the branch the step solved with, a resistance alone: the drive's flags
            // may already hold the next step's.)
            const BranchPair& b = pos == 0 ? o.forwardRectifier : o.freewheelRectifier;
            const bool driven = SyncPosition(ri, pos) && b.e == 0.0 && b.z < 0.5 * open;
            const RectifierDiode dd = PositionDiode(ri, pos);
            const double v = pos == 0 ? o.forwardVoltage : o.freewheelVoltage;
            const double i = pos == 0 ? o.forwardCurrent : o.freewheelCurrent;
            const double carried = std::max(Mag(c.outputChoke[j].chokeCurrent), Mag(i));
            if (!Known(v) || !Known(dd.forwardVoltage)) continue;
            visit({pos == 0 ? DeviceKind::kForwardRectifier : DeviceKind::kFreewheelRectifier, j + 1, v, i,
                   dd.forwardVoltage, Mag(dd.resistance) * carried, open, !driven, !driven});
        }
        const OutputFilterInputRec& fi = *c.pOutputFilterInput[j];
        if (fi.senseXfmrOn) {
            const OutputFilterStateRec& f = c.outputFilter[j];
            put(DeviceKind::kCapacitorSense, j + 1, f.senseDiodeAux, f.senseDiodeCurrent, fi.sectionQuantityParamR,
                fi.senseDiodeResistance);
            put(DeviceKind::kCapacitorSense2, j + 1, f.senseDiodeAux2, f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent,
                fi.sectionQuantityParamR, fi.senseDiodeResistance);
        }
    }

    if (pi.currentSenseTransformerOn && pi.senseDiodeOn)
        put(DeviceKind::kSenseRectifier, 0, p.currentSenseRectifierAnodeToCathodeVoltage, p.senseXfmrSecondaryCurrent,
            pi.senseRectifierForwardVoltage, pi.senseSeriesResistance);
    if (pi.resetDiodeOn && !pi.resetWindingOn && IsPassiveClamp(pi.topology))
        put(DeviceKind::kClampRectifier, 0, p.resetDiodeVoltage, p.clampRectifierAnodeToCathodeCurrent,
            pi.sectionQuantityParamH, pi.runCheckParamA);
    if (pi.resetWindingOn && pi.resetDiodeOn) {
        // While the switch is on, its breakdown (AnalMPri.h) is judged as a device of its own: the
        // reverse voltage against the rating as its knee, the current cathode to anode forward.
        const double rating = pi.resetRectifierBreakdownVoltage;
        const bool rated = Known(rating) && rating > 0.0;
        const bool on = p.switchState == 2;
        const double i = p.resetRectifierAnodeToCathodeCurrent;
        put(DeviceKind::kResetRectifier, 0, p.senseAmpVoltage, i, pi.sectionQuantityParamJ, pi.runCheckParamC,
            !(on && rated && Known(i) && i < 0.0));
        if (rated)
            put(DeviceKind::kResetBreakdown, 0, Known(p.senseAmpVoltage) ? -p.senseAmpVoltage : p.senseAmpVoltage,
                Known(i) ? -i : i, rating, 0.0, on);
    }
    if (pi.secondSwitchOn && pi.diode1On) {
        put(DeviceKind::kPrimaryRectifier, 1, p.diode1Voltage, p.diode1Current, pi.sectionQuantityParamI, pi.runCheckParamB);
        put(DeviceKind::kPrimaryRectifier, 2, p.diode2Voltage, p.diode2Current, pi.sectionQuantityParamI, pi.runCheckParamB);
    }

    const LineSourceInputRec& li = *c.pLineSourceInput;
    const LineRectifierStateRec& lr = c.lineRectifier;
    const int32_t present[8] = {li.diode1Present, li.diode2Present, li.diode3Present, li.diode4Present,
                                li.diode5Present, li.diode6Present, li.diode7Present, li.diode8Present};
    const double li8[8] = {lr.diode1Current, lr.diode2Current, lr.diode3Current, lr.diode4Current,
                           lr.diode5Current, lr.diode6Current, lr.diode7Current, lr.diode8Current};
    const double lv[8] = {lr.diode1Voltage, lr.diode2Voltage, lr.diode3Voltage, lr.diode4Voltage,
                          lr.diode5Voltage, lr.diode6Voltage, lr.diode7Voltage, lr.diode8Voltage};
    // The step's own resistance: conducting, its drop over the knee; open, none.
    const double lz[8] = {lr.diode1Resistance, lr.diode2Resistance, lr.diode3Resistance, lr.diode4Resistance,
                          lr.diode5Resistance, lr.diode6Resistance, lr.diode7Resistance, lr.diode8Resistance};
    for (int32_t d = 0; d < 8; ++d)
        if (present[d] && Known(li8[d]))
            put(DeviceKind::kLineDiode, d + 1, lv[d], li8[d], li.rectifierForwardVoltage,
                Known(lz[d]) && lz[d] < 0.5 * open ? lz[d] : 0.0);

    // Switch 1's body diode, source to drain, while its channel is off: the active clamp's
    // switch state 2 with the channel not yet on and the diode carrying the primary's current
    // back is the one time the switch state says on and the channel is off.
    if (pi.switch1On) {
        const bool bodyOnly = IsActiveClamp(pi.topology) && !p.switch1Conducting && p.switch1DiodeConducting;
        const bool channel = p.switchState == 2 && !bodyOnly;
        put(DeviceKind::kSwitchBodyDiode, 0, -p.switch1VoltageCopy,
            Known(p.switch1DrainToSourceCurrent) ? -p.switch1DrainToSourceCurrent : kNone, pi.switch1DiodeParamA,
            pi.switch1DiodeParamB, !channel);
    }
    // The clamp switch's: in the clamp's intervals it carries the clamp capacitor's current, and
    // beside switch 1 what the bulk's ESL does not carry yet.
    if (IsActiveClamp(pi.topology))
        put(DeviceKind::kClampBodyDiode, 0, -p.clampSwitchAux4,
            ResetInterval(p.switchState) || ClampDiodeBeside(p) ? p.clampCapacitorCurrent : 0.0, pi.clampSwitchDiodeParamA,
            pi.clampSwitchDiodeParamB, !p.clampSwitchActive);
}

double PastKnee(const DeviceEnd& d) { return d.judgeKnee ? d.voltage - (d.knee + d.drop) : 0.0; }

double Backward(const DeviceEnd& d) {
    if (!d.judgeBackward || !std::isfinite(d.current)) return 0.0;
    const double leak = d.openResistance > 0.0 ? std::min(0.0, d.voltage / d.openResistance) : 0.0;
    return leak - d.current;
}

void DeviceEndWatch::Observe(const AnalysisContext& c) {
    const double t = c.stepState.time;
    if (t < from) return;
    size_t k = 0;
    ForEachDeviceEnd(c, [&](const DeviceEnd& d) {
        // (The list's order is the design's: the same devices in the same order every step.)
        if (k == worst.size() || worst[k].device.kind != d.kind || worst[k].device.index != d.index) {
            auto at = std::find_if(worst.begin(), worst.end(), [&](const DeviceWorst& w) {
                return w.device.kind == d.kind && w.device.index == d.index;
            });
            if (at == worst.end()) {
                worst.push_back({d});
                k = worst.size() - 1;
            } else {
                k = size_t(at - worst.begin());
            }
        }
        DeviceWorst& w = worst[k++];
        if (std::isfinite(d.current)) w.peak = std::max(w.peak, std::fabs(d.current));
        const double e = PastKnee(d);
        if (std::isfinite(e) && e > kKneeTolerance) {
            ++w.kneeSteps;
            if (e > w.knee) {
                w.knee = e;
                w.kneeTime = t;
                w.kneeStep = c.stepState.inverseTimeStepTermA;
                w.kneeState = c.primary.switchState;
                w.device = d;
            }
        }
        const double b = Backward(d);
        if (std::isfinite(b) && b > kBackwardFloor && b > kBackwardShare * w.peak) ++w.backwardSteps;
        if (std::isfinite(b) && b > w.backward) {
            w.backward = b;
            w.backwardTime = t;
        }
    });
}

const DeviceWorst* DeviceEndWatch::WorstKnee(bool unmodelled) const {
    const DeviceWorst* most = nullptr;
    for (const DeviceWorst& w : worst)
        if (Unmodelled(w.device) == unmodelled && w.knee > kKneeTolerance && (!most || w.knee > most->knee)) most = &w;
    return most;
}

const DeviceWorst* DeviceEndWatch::WorstBackward() const {
    const DeviceWorst* most = nullptr;
    for (const DeviceWorst& w : worst)
        if (Backwards(w) && (!most || BackwardShare(w) > BackwardShare(*most))) most = &w;
    return most;
}
