// The run's piecewise devices as a step leaves them: every rectifier and body diode that a
// step holds either conducting (at its knee, through its resistance) or open (through the
// open resistance). An open device that ends a step past its knee, or a conducting one that
// ends it carrying current backwards, shows a step that ran past the device's own event: the
// circuit's device would have turned there, and the windings around it show the difference
// as L·dI/h. Ids: 0-3 each output's forward rectifier, 4-7 its freewheel one (for a synchronous
// position, its body diode while the channel is not driven), 8-11 its capacitor sense
// rectifier, 12 the primary's sense rectifier, 13 the reset or clamp path (the two-switch stage's
// rectifier 1 while its switches are on), 14 switch 1's body diode, 15 the clamp switch's, 16-23
// the line diodes, 24 the two-switch stage's rectifier 2 while its switches are on, 25-28 each
// output's capacitor sense rectifier 2 (anti-parallel to its rectifier 1, 8-11).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMPri.h"

constexpr int32_t kDeviceForward = 0, kDeviceFreewheel = 4, kDeviceCapacitorSense = 8, kDeviceSense = 12,
                  kDeviceResetPath = 13, kDeviceSwitchDiode = 14, kDeviceClampDiode = 15, kDeviceLine = 16,
                  kLineDiodeCount = 8, kDeviceSwitchedRectifier2 = 24, kDeviceCapacitorSense2 = 25,
                  kDeviceCount = 29;
static_assert(kDeviceCount <= 32, "the devices are bits of a word");

struct DeviceNow {
    bool used = false;        // the run has it where the step left it, and a step has solved it
    bool conducting = false;  // the step held it conducting
    double voltage = 0.0;     // across it, forward positive (V)
    double knee = 0.0;        // its forward voltage (V)
    double current = 0.0;     // forward (A); an open device's is its open resistance's
};
DeviceNow DeviceOf(const AnalysisContext& ctx, int32_t id);
// The devices a run has, laid out once as it starts: where each keeps its state, voltage and
// current, so that every step's end reads them without asking what each is. The primary's, whose
// switch state decides what they are, are read through DeviceOf.
struct DevicePlan {
    struct Kept {
        int32_t id;
        const int32_t* on;      // conducting through the step: *on·onSign above 0
        int32_t onSign;         // -1 for a flag that holds a pair's state as +1 or -1 (the capacitor sense's)
        const int32_t* driven;  // a synchronous position's channel driven (never, elsewhere)
        const double* voltage;  // V
        const double* current;  // A
        double knee;            // V
    };
    Kept kept[kDeviceCount];
    int32_t keptCount = 0;
    int8_t keptAt[kDeviceCount] = {};  // where each of keptOnes sits in kept
    uint32_t keptOnes = 0;             // (bit id)
    uint32_t asked = 0;  // those read through DeviceOf (bit id)
    uint32_t run = 0;    // every device the run has (bit id)
};
// Of `only` (bit id).
DevicePlan PlanDevices(const AnalysisContext& ctx, uint32_t only = ~0u);
// Each of the plan's devices (of `only`) where the records stand, its margin to its turn: an
// open one's voltage below its knee (V), a conducting one's forward current (A). Returns those in
// use (bit id), and those conducting in *conducting.
uint32_t DeviceMargins(const AnalysisContext& ctx, const DevicePlan& plan, uint32_t only, double margin[kDeviceCount],
                       uint32_t* conducting);
// Of the plan's devices read from their records, those no step has solved yet (bit id).
uint32_t UnsolvedDevices(const DevicePlan& plan);
// "output 2 freewheel rectifier", "line diode 3" ...
const char* DeviceName(int32_t id);

// What a step's end shows against its devices: the furthest an open one stands past its knee
// (V) and the most current a conducting one carries backwards (A), and which (-1: none).
struct DeviceFault {
    double pastKnee = 0.0;
    int32_t kneeDevice = -1;
    double backward = 0.0;
    int32_t backDevice = -1;
};
DeviceFault DevicesAtStepEnd(const AnalysisContext& ctx);

// What the reset's diodes (two-switch), the clamp rectifier or the active clamp's body diodes
// carry: the winding's own current, less, with a core-loss resistance across the winding, what
// that resistance takes at the winding's voltage. They stop where that ends, before the magnetising current does, which from
// there runs down through the resistance alone (AnalMLoss.h).
struct ResetDiodeCurrent {
    double current, slope;
};
// (Inline: the active clamp asks it at every step.)
inline ResetDiodeCurrent ResetDiodesCarry(const AnalysisContext& ctx) {
    const PrimaryStateRec& pri = ctx.primary;
    const EngineStore& st = ctx.engine;
    if (st.loss.centreConductance > 0.0) {
        const int32_t topology = ctx.pPrimaryInput->topology;
        // The two-switch reset holds the winding at the bulk's voltage and two diodes' drops, all
        // but steady: the winding's own rate is theirs. The resistance's share moves only with
        // the bulk's ESL at an edge, which settles within a nanosecond and does not run on
        // (line_filter with 69 W in its transformer: that settling read as a rise, and a 10 ns
        // step ended the diodes 0.17 A backwards). A clamp's capacitor moves it on.
        if (IsTwoSwitch(topology)) return {pri.transformerPrimaryCurrent, st.primaryCurrentSlope};
        if (!IsResonantReset(topology) && !IsResetWinding(topology))
            return {pri.transformerPrimaryCurrent, st.terminalCurrentSlope};
    }
    return {pri.primaryWindingCurrent, st.primaryCurrentSlope};
}
// The active clamp's body diode beside switch 1 (ClampDiodeBeside): the clamp capacitor's current,
// its rate over the step.
inline ResetDiodeCurrent ClampDiodeBesideCarries(const AnalysisContext& ctx) {
    const double i = ctx.primary.clampCapacitorCurrent;
    return {i, (i - ctx.primarySnapshot.clampCapacitorCurrent) * ctx.stepState.inverseTimeStep};
}
// The reset winding's rectifier likewise: the winding's current less what a core-loss resistance
// across it takes at the reset's voltage, which is all but steady through the reset, so the
// winding's own rate is its rate.
inline ResetDiodeCurrent ResetRectifierCarries(const AnalysisContext& ctx) {
    return {ctx.primary.resetRectifierAnodeToCathodeCurrent, ctx.engine.resetCurrentSlope};
}

// How far past its turn a step may leave a device: an open one's voltage past its knee (V), a
// conducting one's current backwards, by this share of the most it has carried in the run (a
// trickle's: a dry choke's rounding, 1e-16 A beside a primary's 470 A, turns within any step,
// and a step shortened to it shows L·dI/h of the rest). Not a share of what it carried into the
// step: a current landed on its end 5 % past what it carried in ended 1.2-3.3 % of its most
// backwards (a line diode behind the line's inductance, a reset diode put on at an edge whose
// start showed a figure of the state before).
constexpr double kKneeSlack = 0.05;   // V
constexpr double kDeviceTrickleShare = 0.01;
inline double DeviceTolerance(bool conducting, double peak) { return conducting ? kDeviceTrickleShare * peak : kKneeSlack; }

// Every device's margin where it was last read, and the time at which each would pass its
// tolerance at the rate it fell since the read before (where that rate grew on the interval
// before, growing on at that pace: a hand-over through the leakage speeds up as the winding's
// voltage builds). Read after every step that may have
// turned a device, its rates taken over that step from its own start (Began); between, after
// every step those that move (an open device within a few volts of its knee, one whose margin
// fell by more than a share of itself since the read before: a sense winding that follows a
// capacitor's current swings 12 V in four steps), the others every few steps: reading every
// device after every step would cost a regression design some 3 % of its instructions. (Whole
// reads after each of the two steps that follow a held one cost four_outputs 0.5 % and changed
// no run's worst device.)
constexpr int32_t kStepsBetweenReads = 8;
// Rates read over an interval are taken no further than this many of it past the read: every
// device is read again by then, however few steps that is (after a switch edge the steps double
// from a nanosecond: passive_clamp at 4.3 kHz took its forward rectifier's fall over the edge's
// 1 ns step eight steps and 2.5 us on, and ended the last 0.8 A backwards as its hand-over sped up).
// (With the growing rate, 0.3-0.9 % of a regression design's instructions.)
constexpr double kReadHorizon = 16.0;
constexpr double kNearKnee = 2.0;  // V
// A device read once in its new state, open, left its knee over the step read over (h) from a
// standstill there; its pace turning as fast as it built up, its margin x goes as
// x(1 + 2s/h - s^2/h^2) over the next step s, at the knee again where s/h is 1 + sqrt(2): a
// longer step is held (the tenfold growth after an event's first nanosecond; the doubling after
// it is not).
constexpr double kTurnedStepGrowth = 2.414213562373095;
constexpr double kFastFall = 0.05;
// A read after a step shorter than kStallStep (s: a quarter of a switch edge's first step; steps
// that short land on a knee in a ring), over an interval no longer than the one before and at a
// rate under the rate over that one, shows that step's own swing.
constexpr double kStallStep = 2.5e-10;
// The line diodes follow the line, which moves smoothly over many steps: one within a few volts
// of its knee is read after every step only where it falls fast, not for being near (a bridge's
// diodes sit there for much of the line's period; line_dropout 0.45 % cheaper, no run's worst
// device moved).
constexpr uint32_t kLineDevices = ((1u << kLineDiodeCount) - 1) << kDeviceLine;
struct DeviceWatch {
    DevicePlan plan;
    double margin[kDeviceCount];
    double readAt[kDeviceCount];  // s, the run's clock
    double passOf[kDeviceCount];  // s (infinite: not falling)
    double peak[kDeviceCount];    // the most each carried in the run (A)
    double openedAt[kDeviceCount];  // s: where each open one was last seen leave its knee
    // Of those `paced` (read twice in their state, falling, a conducting line diode, or moving
    // away from their turn fast): the fall over the interval before the last read (a rise: below
    // zero) and that interval (s).
    double lastFall[kDeviceCount], lastSpan[kDeviceCount];
    uint32_t used = 0, conducting = 0, falling = 0, paced = 0;
    // Those read once open after conducting, paced by their move from the knee (kept by Began).
    uint32_t fromRest = 0;
    uint32_t near = 0;     // read after every step
    int32_t unread = 0;    // steps since every device was read
    double passAt = 0.0;   // s: the nearest device's pass
    double wholeAt = 0.0;  // s: every device read (or a held step's start)
    double dueAt = 0.0;    // s: every device read again by then (kReadHorizon)
    bool read = false;     // read once at least
    double seenEnd = 0.0;  // s: where the last step ended
    // A run starts: its devices of `only` are watched.
    void Start(const AnalysisContext& ctx, uint32_t only);
    // What was read belongs to another run of the steps.
    void Forget() { used = conducting = near = falling = paced = fromRest = 0, read = false, unread = 0, dueAt = std::numeric_limits<double>::infinity(); }
    // Reads `devices` at the run's time `now`.
    void See(const AnalysisContext& ctx, double now, uint32_t devices);
    // See, after a step shorter than kStallStep: one read after every step whose fall slowed
    // over it passes at the rate it fell before it.
    [[gnu::noinline]] void SeeAfterShortStep(const AnalysisContext& ctx, double now, uint32_t devices);
    // See, by the step just taken (the run's step, s).
    void Read(const AnalysisContext& ctx, double now, uint32_t devices, double step) {
        if (step < kStallStep && (devices & used & falling & near)) [[unlikely]]
            SeeAfterShortStep(ctx, now, devices);
        else
            See(ctx, now, devices);
    }
    // After a held step, read at `now` (margins `before` it, of the devices `watched`):
    // after a switch edge's first step, a device of `swung` it left open that the edge's swing
    // raised from near its knee by more than it had has the next step held: the swing turns back
    // in it, which no rate over the edge foresees (line_dropout at 10 nH: a line diode 0.03 V
    // short of the knee, 0.96 V after the edge through the bulk's ESL, and the next step, unheld,
    // ended 0.21 V past it). While the switch is on, one it left conducting (of `wasOn`) whose
    // current fell across it fell with the winding short of the bulk by `dip` (the bulk
    // capacitors' voltage over the winding's at the step's end), the ESL's swing by the step's own
    // L·dI/h: once that settles the winding has the bulk again, and a hand-over through the
    // leakage runs faster by as much. Its pass is taken at that pace (four_outputs with 2386 W in
    // its transformer: a turn-on's 1 ns first step took 39 A of magnetising current, the winding
    // at 19 V for a 42.8 V bulk, and output 4's freewheel rectifier fell 9.6 mA over it and 203 mA
    // over the 10 ns step after, which, unheld, ended it 94 mA backwards, 10.7 % of its most; with
    // 1555 W the forward rectifiers came on at their knee in a 1 ps step with the winding at
    // 0.25 V, and the freewheel rectifier's all but no fall over it was read as the hand-over's).
    void HoldNextAfterSwing(double now, uint32_t swung, uint32_t watched, uint32_t wasOn, const double before[kDeviceCount],
                            double dip);
    // After a held step, read at `now`, that put `devices` in their other state from its start: a
    // jump there turned them (an edge's swing through the bulk's ESL), which may turn back in the
    // next step, and read once in their new state they have no rate; that step is held (ac_bridge
    // switched at 231 Hz: a turn-off's swing opened a conducting line diode, 24.6 V from its knee
    // at the edge's end, and the next 0.89 ns step, unheld, ended it 0.107 V past it). At a switch
    // edge only: held after a put-on within a switch-on interval (line_dropout at 152.6 Hz, the
    // rectifiers beside a two-switch stage's switches), the reads that followed let a later fall
    // through zero go unheld, 1.5 % of its most backwards.
    void HoldNext(double now, uint32_t devices) {
        for (uint32_t u = devices & used; u; u &= u - 1) passAt = passOf[std::countr_zero(u)] = now;
    }
    // A held step's start, read at `at`: the rates after it are taken over the step itself, not
    // from a read some steps before (a sense winding that turns about within those steps reads
    // as rising slowly, and the next step takes it 1.9 V past its knee unheld).
    // `onward`: the step was held for a rate alone (no event or edge moved the devices at its
    // start), and one read where it starts, as it starts, keeps that read's fall and its growth.
    // One read once open after conducting keeps its pace from the knee (fromRest) whatever held
    // the step: that pace is no edge's jump.
    void Began(double at, uint32_t devices, uint32_t on, const double m[kDeviceCount], bool onward) {
        uint32_t fresh = 0;
        for (uint32_t u = devices; u; u &= u - 1) {
            const int32_t id = std::countr_zero(u);
            if (onward && (used & ~(conducting ^ on)) >> id & 1u && readAt[id] == seenEnd && margin[id] == m[id]) continue;
            margin[id] = m[id];
            readAt[id] = at;
            fresh |= 1u << id;
        }
        used |= devices;
        conducting = (conducting & ~devices) | (on & devices);
        falling &= ~fresh;
        paced &= ~(fresh & ~fromRest);
        wholeAt = at;
    }
    // A step ending at `end` may take a device past its tolerance (not known before the first
    // read: the run's first step is judged by what no step has solved yet).
    bool MayPass(double end) const { return read && end >= passAt; }
    // The two-switch stage's rectifiers conduct as one pair through the reset (kDeviceResetPath),
    // each on its own beside its switch: a current backwards through the pair is backwards through
    // each, so the pair is judged against the lesser of their mosts, the reset's reads raising both
    // (ac_bridge with 1290 W in its transformer: rectifier 1 carried 21.1 A beside its switch,
    // rectifier 2 14.7 A, and a turn-off's first step that ended the pair 0.150 A backwards, within
    // 1 % of the first's, held: 1.02 % of the second's).
    bool Pair(const AnalysisContext& ctx) const {
        return (plan.run >> kDeviceSwitchedRectifier2 & 1u) && ctx.primary.switchState != 2;
    }
    double Most(int32_t id, bool pair) const {
        return pair && id == kDeviceResetPath ? std::min(peak[id], peak[kDeviceSwitchedRectifier2]) : peak[id];
    }
};
