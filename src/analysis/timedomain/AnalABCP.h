// The primary side in the step: the primary section's elements, the power transformer, and
// the builders of the primary variant that join them to the line side (forward) and write
// the primary quantities from the solved currents (reverse).
//
// Two switches with a current-sense resistor: the primary winding (voltage Vw, current Ip
// into its dotted end) between the high-side switch from the bulk and the low-side switch
// over the sense resistor; while the switches are off, the two primary rectifiers return
// the magnetising current to the bulk. Seen by the winding, Vw = A·Ip + B:
//   state 2 (switches on):  Vw = Vbulk - 2·Ron·Ip - (zsr·Ip + esr), Idraw = Ip
//                           A = -(zbulk + 2·Ron + zsr), B = ebulk - esr
//   state 1 (reset):        Vw = -(Vbulk + 2·(Vf + Rd·Ip)), Idraw = -Ip
//                           A = -(zbulk + 2·Rd), B = -(ebulk + 2·Vf)
//   state 0 (all open):     as state 2 with the open resistance for Ron
// (Vbulk = ebulk - zbulk·Idraw; zsr, esr the sense resistor with its inductance.) The
// transformer terms and the centre that eliminates Ip are in AnalMXfmr.h.
#pragma once

#include <cstdint>

#include "analysis/models/AnalMPri.h"

class AnalysisContext;
struct EslEdgeFlux;
struct EslStepDecay;
struct StepStateRec;

// Once per run: the transformer's inductances and mutuals from the input records.
int32_t PrepareStepEngine();

int32_t CalcPrimarySectionQuantitiesPass1();
int32_t CalcPowerTransformerQuantitiesPass1();
// The large builder: the loop of the switch state and the centre.
int32_t BuildPriTwoSwitchSenseResCoeffs();
int32_t CalcTransformerSecondaryQuantitiesPass2();
// The small builder: Ip from the primary current row, then the loop's quantities.
int32_t UpdatePriTwoSwitchSenseResQuantities();
int32_t CalcPrimarySectionQuantitiesPass2();
int32_t CalcPowerTransformerQuantitiesPass2();
// Reflected secondary current, sum of polarity x turns x winding current / primary turns.
int32_t SumReflectedSecondaryCurrents();

// After the step: the current sense transformer's rectifier stops where its current ends while
// the switch path still carries forward current, and conducts again where the core's voltage
// passes its forward voltage. 1 when it changed.
int32_t UpdateSenseRectifier();
// The step lands where its falling current ends.
void ProposeSenseRectifierEnd(StepStateRec& step);
// The primary's current sense transformer as the step just taken had it, and its winding's current
// in that step.
SenseTransformer SteppedSenseTransformer(const AnalysisContext& ctx);
double SteppedSenseWinding(const AnalysisContext& ctx, const SenseTransformer& ct);

// The sense resistor's voltage as the control sees it, for the current it carried in this
// step: R·I and its ESL's voltage. The step hands a switch's current over at once, where the
// circuit takes the switch's own transition time tau to do it; a one-step L·dI/h would
// measure the step's length, not the circuit (0.85 V for 0.85 A in 0.1 ns through 0.1 nH).
// So the ESL's flux is given out at the rate P/tau, P the flux taken in and not yet given out:
// dP/dt = L·di/dt - P/tau. Over a step of h that moves the current by dI at an even rate,
// exactly, with e = exp(-h/tau),
//     P' = P·e + L·dI·(tau/h)·(1 - e),   v = (P + L·dI - P')/h   (the step's mean)
// A lone step dI gives L·dI/tau falling away with tau, its area L·dI over its height L·dI/tau
// being tau, the circuit's L·dI/t over its edge; a current moving at di/dt holds P at
// L·(di/dt)·tau and shows L·di/dt whatever the steps' lengths (a rule that spread each step's
// flux over tau afresh lost it where the steps shortened, at the comparator's crossing); the
// flux given out is always the flux taken in. tau is the switch's turn-on time while it is
// on and its turn-off time otherwise, as the drive's timers take them (delay, edge and
// comparator together: the engine has no edge time of its own), and never below the 1 ns
// the part editors take as the shortest. The loop itself solves with the ESL as it is.
double SenseResistorVoltage(AnalysisContext& ctx, double current);
// The rule above for any sensing inductance: a step of h moving its flux by `flux` (L·dI),
// the voltage the control sees, with P kept in `pending` between steps and e and its share kept
// in `decay` for the next step of the same h and tau.
double ShapedEslVoltage(double flux, double h, double edge, EslEdgeFlux& pending, EslStepDecay& decay);
// tau above (s).
double SwitchEdgeTime(const AnalysisContext& ctx);
