// The line side within the step: the line sources of the step, the forward pass that
// leaves the bulk node's linear form in the engine store, the reverse pass that writes the
// line phase, line rectifier and input capacitor records from the solved draw, and the
// line diodes' conduction between steps.
#pragma once

#include <cstdint>

struct StepStateRec;
class AnalysisContext;

// Advances the line phases over the step and sets each phase's source voltage (sine, offset
// and the line transient tables). 1, or 0 after reporting the failure.
int32_t CalcLineSourceQuantities();
// Forward pass at step factor s: engine.bulk = (z, e). 1, or 0 after reporting.
int32_t AssembleLineSidePass1(double s);
// Reverse pass from the current the primary drew from the bulk node. 1, or 0 after reporting.
int32_t AssembleLineSidePass2(double draw, double s);
// Proposes the line diodes' next events: a conducting diode's current ending, an open one's
// reverse current reaching zero. Returns 0 while both diodes of a phase's leg conduct (the bridge
// holding the bulk node below the return: the currents move at the bulk capacitor's ESL's rate
// and may turn within any step), else infinity.
double ProposeLineDiodeEvents(StepStateRec& step);
// Line diode d (0..7) of the rectifier in use as the last step left it: whether it conducted,
// its voltage (V), current (A) and forward voltage (V); false where the rectifier has no such
// diode or no step has solved it yet.
struct LineDiodeNow {
    bool on;
    double voltage, current, knee;
};
bool LineDiodeOf(const AnalysisContext& ctx, int32_t d, LineDiodeNow* now);
// Where line diode d's state, voltage and current are kept (false where the rectifier in use has
// no such diode).
bool LineDiodeFields(const AnalysisContext& ctx, int32_t d, const int32_t** on, const double** voltage,
                     const double** current);
// The conducting line diodes whose leg's other diode conducts too, bit d for diode d: the bridge
// holds the bulk node below the return, and a switch edge's jump of the draw lands on them at
// once (the bulk capacitor's ESL holds its current; no line inductance is in that loop).
uint32_t LineDiodesClamping(const AnalysisContext& ctx);
// Of `diodes`, those that end the step carrying current backwards, past `least` (A); of a leg
// whose two diodes both do, the one further back alone: they differ by the phase's current,
// which the line's inductance holds through the other (ac_doubler at 262 Hz: both opened at a
// turn-off, the line's 0.098 A forced through their open resistances, 49 kV past the knee).
uint32_t LineDiodesTurnedBack(const AnalysisContext& ctx, uint32_t diodes, double least);
// Of `diodes` (open), those that end the step past their knee.
uint32_t LineDiodesPastKnee(const AnalysisContext& ctx, uint32_t diodes);
// Opens or closes `diodes` for the step about to be taken again.
void PutLineDiodes(AnalysisContext& ctx, uint32_t diodes, bool on);
// Switches the line diodes after the step: off when its current has ended (while its leg's other
// diode conducts too, only past zero, and of the two the one further past), on when its voltage
// exceeds the forward voltage. 1 when any diode changed.
int32_t UpdateLineDiodeConduction();
