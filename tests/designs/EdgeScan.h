// One cell of the edge scan: a regression design or an example, changed at one end of a range
// a user reaches (the transformer's leakage, the switching frequency, the load, a core loss on
// one magnetic part), run as one kind; and what its steps show against the circuit's rectifiers.
// The bench program pq_edge_scan runs every cell; the designs' tests run the cells that failed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct EdgeCell {
    std::string design;   // a regression design's name, or "example:NAME" for examples/NAME.SEF
    // "nominal", "leakage", "frequency", "load", "loss:PART", "delay" (15 MHz with the
    // comparators' delay at the value) or "target2" (output 2's target voltage)
    std::string variant;
    double value = 0.0;   // leakage (H), frequency (Hz), load factor, core loss (W), delay (s), V
    int32_t kind = 0;     // 0 turn-on, 1 steady state
    double cycles = 300;  // switching periods run
};

// The core-loss parts: the power transformer, output 1's choke, the primary's and output 1's
// capacitor current sense transformers, the line filter's first inductor.
extern const char* const kEdgeLossParts[5];

// The worst any piecewise device of the run (AnalDevices.h: output, freewheel, sense, reset and
// clamp rectifiers, line diodes, body diodes) ended a step at, as the step left it before the
// rule after it turns one: past its knee while the step held it open, or carrying current
// backwards while it held it conducting; where, when, and each device's largest current, against
// which a backward one is weighed. See() after every step (a TimeStepObserver), Finish() once
// after the run: a backward current is weighed as the step's rule weighs it, against the most
// the device carried in the whole run (early in a run the most so far is a fraction of it).
class AnalysisContext;
struct DeviceExcess {
    static constexpr double kKneeTolerance = 0.1;  // V
    static constexpr int kDevices = 29;
    double pastKnee = 0.0;  // V
    std::string kneeWhere;
    double kneeTime = 0.0;  // s
    int64_t stepsPastKnee = 0;  // steps that ended a device more than the tolerance past its knee
    double backward = 0.0;  // A
    // over the most that device carried in the run, or a thousandth of the most any carried
    // (the two-switch stage's reset pair: the lesser of its two rectifiers' mosts)
    double backwardShare = 0.0;
    std::string backWhere;
    double backTime = 0.0;  // s
    double peak[kDevices] = {};   // A, by device
    // The most each carried backwards and when; the last slot the reset pair's, its switches off.
    double worstBack[kDevices + 1] = {};
    double worstBackTime[kDevices + 1] = {};
    void See(const AnalysisContext& c);
    void Finish();
};

struct EdgeFigures {
    bool ran = false;
    bool held = true;            // a loss cell: the design has the part (its core-loss resistance held)
    std::string problem;
    // The run started and stopped on the steady state's general failure or a floating-point
    // error, naming nothing it cannot run (a refusal at Start names its value).
    bool failed = false;
    // Output 1's average over the run's last tenth, with an AC line or a load's sine over the
    // whole periods of them that end the run (V); and over the window of the same length before
    // it: a turn-on that still moves between the two has not settled (0: the run's start cuts
    // that window short).
    double vout = 0.0;
    double voutBefore = 0.0;
    // Each output's average over the figures' window and its target (V; 0: no such output): an
    // output outside the feedback goes where its load takes it.
    static constexpr int kOutputs = 4;
    double outputs[kOutputs] = {};
    double targets[kOutputs] = {};
    // Each output's average over the window before (V; 0: as voutBefore): a turn-on settles on
    // every output, not on output 1 alone.
    double outputsBefore[kOutputs] = {};
    // Where those windows end when a steady state's table changes a source before the run's
    // end (s; 0: at the run's end).
    double windowEnd = 0.0;
    // The periodic sources' common period (an AC line's and each load source's sine; s; 0:
    // none) and the span of the figures' window (s): whole periods of it where the run holds
    // one, else the run's last tenth.
    double sourcePeriod = 0.0;
    double windowSpan = 0.0;
    int32_t windowPeriods = 0;  // whole switching periods in the figures' window
    // Their mean, from the window's first turn-on to its last (s; 0: fewer than two), and the
    // target hysteretic control is set for (s; 0: none): what the run's warning that its
    // switching frequency is far from its target weighs.
    double windowPeriod = 0.0;
    double targetPeriod = 0.0;
    // What the bulk capacitor gave up between the window before and the figures' (W; < 0: took).
    double bulkPower = 0.0;
    // The spread of the primary's peak current from one switching period to the next over the
    // last tenth, against the largest (0: every period alike).
    double periodSpread = 0.0;
    double duty = 0.0;           // the drive's on-share over the figures' window
    double linePower = 0.0;      // W
    double outputPower = 0.0;    // W
    // The most a non-synchronous output rectifier's voltage passed its knee plus its
    // resistance's drop at the larger of its and its choke's current, less 0.1 V (V; <= 0: none).
    double forwardExcess = 0.0;
    double excessTime = 0.0;  // s
    std::string excessWhere;
    // The same for an open line diode: its voltage past its forward voltage, less 0.1 V (V; <= 0:
    // none), and when.
    double lineExcess = 0.0;
    double lineExcessTime = 0.0;
    // The most reverse current a rectifier ended a step with, and the same over the most it
    // carried in the run: output rectifiers, the sense rectifiers, the line diodes, the reset
    // path and the active clamp's body diodes while they conduct (A; 0: none).
    double reverseCurrent = 0.0;
    double reverseShare = 0.0;
    std::string reverseWhere;
    double reverseTime = 0.0;  // s
    DeviceExcess devices;
    double senseWindingPeak = 0.0;  // output 1's capacitor sense secondary, largest |V| (V)
    // Every piecewise device (DeviceEnds.h): the one furthest past its knee plus its drop (V;
    // 0: none past 0.1 V), where, when, the step then (s) and the steps that ended past it
    // (any device); the one furthest backwards against the most it carried, and its current.
    double deviceKnee = 0.0, deviceKneeTime = 0.0, deviceKneeStep = 0.0;
    std::string deviceKneeWhere;
    int32_t deviceKneeSteps = 0;
    double deviceBackShare = 0.0, deviceBack = 0.0, deviceBackTime = 0.0;
    std::string deviceBackWhere;
    // A device the model never lets conduct, furthest past its knee (V; 0: none past 0.1 V).
    double unmodelledKnee = 0.0;
    std::vector<std::string> boxes;  // each message box's first line
    // Each breakdown check past its rating: the most the part's voltage reached, and what stood
    // around it at that step.
    struct Breakdown {
        std::string box;  // the message's first line
        double voltage = 0.0, rating = 0.0;  // V
        double time = 0.0;  // s
        int32_t switchState = 0;
        double bulk = 0.0, output = 0.0, winding = 0.0;  // V: bulk, output 1, primary winding
        double source = 0.0, lineCurrent = 0.0;  // the line source's voltage (V), its current (A)
    };
    std::vector<Breakdown> breakdowns;
    // What the circuit can put on its parts, by hand from the run's peaks (V): the bulk, the line
    // source's peak plus the line's and the primary's peak currents let go into the bulk
    // capacitor (the line's inductance, its own and its filter's, and the magnetising one the
    // reset returns), Vs + Il·sqrt(Lline/Cbulk + Rline²) + Ip·sqrt(Lp/Cbulk) (at the line
    // current's peak its inductance holds no voltage: the bulk stands the line's drop under the
    // source); the winding's reverse in the reset, the
    // bulk plus, with a reset or clamp capacitor, the primary's peak current ringing into it,
    // Ip·sqrt(Lp/C); a primary part, the bulk and that reverse in series; a secondary part, the
    // turns ratio times that reverse and an output rung up to twice the winding's peak (an LC
    // filter's step response); a reset winding's rectifier, the bulk and the primary's bulk
    // taken to the reset winding's turns, Vb·(1 + Nr/Np). 0: not computed.
    double bulkBound = 0.0, resetBound = 0.0, primaryBound = 0.0, secondaryBound = 0.0;
    double resetRectifierBound = 0.0;
    double ringCurrent = 0.0, ringImpedance = 0.0;  // A, ohm
    // The line's series inductance, its own and its filter's (H), its own resistance (ohm), and
    // the bulk capacitor's largest voltage in the run, its own, without its terminals' series
    // inductance (V).
    double lineInductance = 0.0, lineResistance = 0.0;
    double bulkPeak = 0.0;
};
// The most any output moved, over its own figure, from the window before the figures' to theirs
// (0: no window before), and which (1-based) in *output. An output under deadShare of the
// nominal run's same output shows its open parts' leaks, not its settling: not weighed.
double SettleMove(const EdgeFigures& f, const EdgeFigures& nominal, double deadShare, int* output = nullptr);
// The bound of `bound` (EdgeFigures) that the part a breakdown box names stands under.
double CircuitBound(const EdgeFigures& f, const std::string& box);
// A breakdown box is the circuit's own where every time the runs given (null ones skipped)
// showed it, the part's voltage stayed within what that run's circuit can put on it (a share
// over CircuitBound: the bound takes peaks from steps, not the instants between them); *why
// names the most of them against its bound. False where none showed it.
bool BreakdownsWithinCircuit(std::initializer_list<const EdgeFigures*> runs, const std::string& box,
                             std::string* why);
// Hysteretic control's warning that its switching frequency is far from its target is the
// circuit's own where the run's own periods over its figures' window lie as far from the
// target (the warning's measure, a factor of 2); *why: those periods, either way. False for
// any other box (why left empty).
bool ClockFarFromTarget(const EdgeFigures& f, const std::string& box, std::string* why);
// The note that the primary's sense core would not reset through its diode and burden in the
// off-time is the circuit's own where the run's duty D lets it: the core takes at most
// (Vd + Vpk)·D a period (Vpk its sensed peak) and gives back at least Vd·(1 - D), so it keeps a
// current only where Vpk·D > Vd·(1 - 2·D), the note's own drop and peak against the run's duty;
// *why: those figures, either way. False for any other box (why left empty).
bool SenseCoreKeepsCurrent(const EdgeFigures& f, const std::string& box, std::string* why);

// How far the voltage of output j's rectifier at position p (0 forward, 1 freewheel) passed its
// knee plus its resistance's drop at the larger of its and its choke's current, less 0.1 V
// (V; <= 0: none). For a position its diode holds, not a synchronous one.
double RectifierExcess(const AnalysisContext& c, int32_t j, int32_t p);

// The cell's design opened, changed and checked as Start checks it; null with *problem set. A
// regression design named "NAME@N" has its primary's topology set to N first (resonant_reset@4:
// sensed by its current transformer).
class CPwrQuorraDoc;
std::unique_ptr<CPwrQuorraDoc> OpenEdgeCell(const EdgeCell& cell, std::string* problem);
EdgeFigures RunEdgeCell(const EdgeCell& cell);
// A core loss's note that the run ended before its operating point (over its end, or before its
// sources first changed): it speaks of the run's length, not of a step.
bool IsNotReachedNote(const std::string& message);
// A core loss's note that the resistance set before the sources first changed took another loss
// over the run's end past the change.
bool IsHeldPastChangeNote(const std::string& message);
// The run's note that its largest step damps the parts' rings, by how much of the line's power.
bool IsSteppingLossNote(const std::string& message);
// The run's warning that its line gave more than every part it books took (the ledger's gap):
// off the design's own clock, the steps' own loss, which the figures carry.
bool IsUnbookedLossNote(const std::string& message);
// The reset winding's note of its drain's ring at the turn-off, whose peak the graphs do not
// show: the circuit's own figure, which moves with the cell.
bool IsTurnOffRingNote(const std::string& message);
// The run's warning that the on-time drove a reset winding's rectifier past its breakdown, and
// its figures: the rating and the most it reached (V), the time held open past it and the run
// time it began (ms). False for any other message.
struct ResetBreakdownNote {
    std::string part;
    double rating = 0.0, most = 0.0, heldMs = 0.0, fromMs = 0.0;
};
bool ParseResetBreakdownNote(const std::string& message, ResetBreakdownNote* note);
// The steady state's own warning that its search ended away from the periodic point.
bool SaysUnsettled(const std::string& message);
// The boxes of `cell` that `base` did not show, leaving out the notes above.
std::vector<std::string> NewBoxes(const EdgeFigures& cell, const EdgeFigures& base);
// A loss cell's part is in the design and its loss reaches the engine (any other cell: true).
bool EdgeCellHasLossPart(const EdgeCell& cell);
// The design's switching frequency (Hz; 0 when it does not open).
double EdgeCellFrequency(const EdgeCell& cell);
// The figures' window holds whole periods of the cell's periodic sources (or it has none): an
// output averaged over part of a period is the sine's phase there, not the operating point.
bool HoldsWholeSourcePeriods(const EdgeFigures& f);
// The switching periods a steady-state cell runs: `least`, or where its sources' common period
// is longer, that period and a hundredth (a run may retune a source by up to 0.1 %), so that
// its figures' window holds a whole one.
double EdgeCellSteadyCycles(const EdgeCell& cell, double least);
