// Steady-state starting values: every state record set to an estimate of the converter's
// periodic operating point at the start of a switching period (switches off, the clock at
// its top), built from the design's nominal values. Worker thread only; the derivations are
// in the AnalInSS*.cpp files beside the code they describe.
#pragma once

#include <cstdint>

// The estimate covers a periodic source only where its cycle is searchable.
#include "analysis/context/AnalSrcCycle.h"

struct AnalysisThreadParams;
class AnalysisContext;
struct AnalysisSettingsRec;
struct LineSourceInputRec;
struct OutputChokeInputRec;
struct OutputFilterInputRec;
struct LoadNetworkInputRec;
struct SecondaryRectifierInputRec;

double AbsValue(double x);

// Output j's (0..3) voltage as the estimates take it: its target, or for an output outside the
// feedback what its winding gives at the regulated outputs' duty (AnalInSS.cpp).
double EstimatedOutputVoltage(const AnalysisContext& ctx, int32_t j);

// Effective turns of output k (1..4) with the secondaries stacked as the primary's six
// stacking flags say; outputCount outside 1..4 gives 0.
double EffectiveSecondaryTurns(int32_t k);

// What a duty the amplifier holds gives the secondaries per period (AnalInSSDuty.cpp): the
// duty whose volt-seconds at the bulk voltage they get, and the winding's forward voltage where
// the last of them ends (V).
struct HeldSource {
    // the amplifier's finite gain holds the duty, and the estimate knows what the core takes of it
    bool held = false;
    double duty = 0.0;
    double endVoltage = 0.0;
};

// Adds each output's weighted duty to *duty and writes each output's rectifier drop, filter
// capacitor voltage, load resistance total and conduction mode; *source (if given) says whether
// the duty is held and what it gives. 1, or 0 on a fault (shown).
int32_t CalcSteadyStateDutyCycle(double* duty, HeldSource* source = nullptr);

// The period the run starts with: the fixed period, or in hysteretic control the period the
// hysteresis band gives at duty D. 1, or 0 on a floating-point fault.
int32_t CalcInitialSwitchingPeriod(double* period, double duty, double vin);

// Output voltage from the voltage seen at the secondary less the drops at the design's load
// current; a steady-state run warns (53027) when it is far from the target. 1, or 0.
int32_t PredictOutputVoltage(double* predicted, double source, const LoadNetworkInputRec& ld,
                             const OutputChokeInputRec& ch, const SecondaryRectifierInputRec& ri,
                             const OutputFilterInputRec& fi);

// The primary section at the period start for duty D, from the bulk voltage and the period
// already in the context.
void InitSteadyStatePrimary(double duty);

// The bulk voltage the line's peak gives through its rectifier.
double RectifiedInputVoltage(const AnalysisContext& ctx);

// Every state record at the estimated operating point. 1, or 0 after its messages.
int32_t ComputeSteadyStateInitialValues();
// The DC line's states at line current `current` (A), as the estimate places them at its own:
// the filter inductors carrying it, their and the line's drops taken off the bulk. 1, or 0 on a
// floating-point fault.
int32_t PlaceDcLineAt(double current);

// The designs whose operating point the estimate sets for the step: a line through any line
// filter and rectifier, every primary family, every clocked control mode with any opto-isolator arrangement,
// outputs with a choke (coupled or not, with or without its skim inductor), any second filter
// stage and load. An AC line, or in the time-domain steady state a load sine, only where
// SourceCycleSearchable. Others start only from rest.
bool SteadyStartCovers(const AnalysisThreadParams& params);
