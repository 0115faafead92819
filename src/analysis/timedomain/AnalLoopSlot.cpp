// The shooting refinement's slots: the slow states of the power stage and the control whose
// period map the loop solves, each with its step, tolerance and range.
//
// The shooting refinement: the period map x -> F(x) of the slow states (each output's
// capacitor voltages and inductor currents, the capacitors of the control networks) solved
// for F(x) = x by Newton steps, the Jacobian of the drift g(x) = F(x) - x taken by finite
// differences, one trial period per state:
//   J·dx = -g(x),  J[:, i] = (g(x + d_i·e_i) - g(x)) / d_i.
// The per-quantity corrections leave what couples the outputs to the control: an
// integrating error amplifier drifts by only T/(R1·C3) of the feedback error in a period,
// so its charge is far below any drift tolerance when the duty is wrong by a per cent, and a
// current limit makes the choke's end current independent of its start. Both are plain
// entries of J. A step is limited to a share of each state's range; the state whose Newton
// step was smallest is kept when the iterations run out.
#include "analysis/timedomain/AnalLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/models/AnalMOpto.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMRamp.h"
#include "analysis/models/AnalMVea.h"
#include "analysis/timedomain/AnalLoopShared.h"

using namespace loop_parts;

namespace loop_parts {

// The span of an active clamp's ring, in periods, past which the shooting takes its states: the
// design's own 100 kHz (a ring of about 13 periods) started its clamp 2 % off without them (15.6 V
// against the turn-on's 15.9 V); shorter rings, seen only where the switch cuts them within a
// period (1 kHz), are left to the estimate.
constexpr double kActiveClampRingPeriods = 5.0;
// A ring the core-loss resistance damps to e^-5 within the run's first tenth is gone before the
// windows the run's own repeat check judges.
constexpr double kRingDecays = 5.0;
constexpr double kRunShareForRing = 0.1;

void SetSlot(AnalysisStateBlock& b, const AnalysisContext& ctx, const Slot& k, double v) {
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[k.j];
    switch (k.kind) {
    case SlotKind::CapA:
        SetBlockValue(b, k.j, kCapA, v);
        if (fi.hasCapA2) SetBlockValue(b, k.j, kCapA2, v);
        break;
    case SlotKind::Choke: SetBlockValue(b, k.j, kChoke, v); break;
    case SlotKind::CapB:
        SetBlockValue(b, k.j, kCapB, v);
        if (fi.hasCapB2) SetBlockValue(b, k.j, kCapB2, v);
        break;
    case SlotKind::InductorB: SetBlockValue(b, k.j, kInductorB, v); break;
    case SlotKind::Modulator: b.secondaryRectifier[k.j].modulatorVoltage = v; break;
    case SlotKind::SenseWinding: b.outputFilter[k.j].csValue1 = v; break;
    case SlotKind::Clamp: SetBlockValue(b, 0, kClamp, v); break;
    case SlotKind::PrimaryCurrent: SetBlockValue(b, 0, kPrimaryCurrent, v); break;
    default: b.control.*k.field = v; break;
    }
}

double ClampRingPeriods(const AnalysisContext& ctx) {
    const double lp = ctx.engine.xfmr.lp, c = ctx.pPrimaryInput->clampCapacitance;
    const double period = ctx.stepState.switchingPeriod;
    if (!(lp > 0.0) || !(c > 0.0) || !(period > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return 2.0 * std::numbers::pi * std::sqrt(lp * c) / period;
}

bool ActiveClampRingSolved(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double period = ctx.stepState.switchingPeriod;
    if (!IsActiveClamp(pi.topology) || !pi.hasClampCapacitor) return false;
    // A core-loss resistance across the winding damps the ring over 2·Rp·Cc: where that is
    // shorter than a period the clamp forgets its start, and the steps on a map that flat threw
    // it from 15 V to 0.6 V (active_clamp with 2.3 kW in its transformer, 0.26 ohm: 0.5 us).
    const double g = ctx.engine.loss.primaryConductance;
    if (g > 0.0 && 2.0 * pi.clampCapacitance < g * period) return false;
    return ClampRingPeriods(ctx) > kActiveClampRingPeriods;
}

bool ActiveClampRingOutlastsTheStart(const AnalysisContext& ctx) {
    const double g = ctx.engine.loss.primaryConductance;
    if (!(g > 0.0)) return true;
    const double decay = 2.0 * ctx.pPrimaryInput->clampCapacitance / g;
    return !(kRingDecays * decay < kRunShareForRing * ctx.pSettings->endTime);
}

// The slow states of the design at the block's start state.
int32_t ShootingSlots(const AnalysisContext& ctx, const AnalysisStateBlock& b, Slot* slots) {
    int32_t n = 0;
    const auto add = [&](Slot k) {
        if (n < kMaxSlots) slots[n++] = k;
    };
    const auto volts = [](double v, double floor) {
        const double scale = std::max(std::fabs(v), floor);
        return Slot{SlotKind::CapA, 0, nullptr, 1e-3 * scale, 1e-4 * scale, 0.2 * scale};
    };
    for (int32_t j = 0; j < OutputsInUse(ctx); ++j) {
        const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
        const double v = std::fabs(ctx.pLoadNetworkInput[j]->outputVoltage);
        const double i = std::max(std::fabs(b.loadNetwork[j].loadCurrent), 0.01);
        const Slot amps{SlotKind::Choke, j, nullptr, 1e-3 * i, 1e-4 * i, 0.5 * i};
        if (fi.capacitorOn) {
            Slot k = volts(v, 1.0);
            k.j = j;
            add(k);
        }
        // A choke that runs dry starts every period at 0 A: no state of its own.
        const int32_t sign = fi.outputSign < 0 ? -1 : 1;
        if (ctx.pOutputChokeInput[j]->chokeOn && sign * b.outputChoke[j].chokeCurrent > 0.0 &&
            b.secondaryRectifier[j].diodeConducting) {
            Slot k = amps;
            add(k);
        }
        if (fi.hasCapB) {
            Slot k = volts(v, 1.0);
            k.kind = SlotKind::CapB;
            k.j = j;
            add(k);
        }
        if (fi.hasInductorB) {
            Slot k = amps;
            k.kind = SlotKind::InductorB;
            add(k);
        }
        // The capacitor sense's winding current behind a core-loss resistance across it, where
        // it runs down over more than a fifth of a period (Lp/Rp): thousands of periods at
        // milliohms (hysteretic_caps' sense at a milliwatt, 3.5 mohm: the steady state's start
        // ended away from its point without it). Lp is the design's where the run has not set it.
        // A Newton step takes at most 5 % of the current: far from the point the map bends (the
        // rectifier, opening cleanly, conducts for other spans; 0.17 to 0.28 off per period there
        // against 0.034 at the point), and a step of half the current threw the power stage away.
        const InductorLoss& senseLoss = ctx.engine.loss.output[j][kLossSensePrimary];
        const double lp = ctx.outputFilter[j].csInductanceC > 0.0 ? ctx.outputFilter[j].csInductanceC : fi.csScaleDen;
        if (fi.senseXfmrOn && senseLoss.on && lp * senseLoss.conductance > 0.2 * ctx.stepState.switchingPeriod) {
            const double scale = std::max(std::fabs(b.outputFilter[j].csValue1), 1e-3);
            add(Slot{SlotKind::SenseWinding, j, nullptr, 1e-3 * scale, 1e-4 * scale, 0.05 * scale});
        }
        // The feedback's modulator lag, where it remembers more than e^-5 of its start over a
        // period.
        if (ctx.pSecondaryRectifierInput[j]->dutyWeight != 0.0 &&
            fi.engineSetupParamA > 0.2 * ctx.stepState.switchingPeriod) {
            Slot k = volts(v, 1.0);
            k.kind = SlotKind::Modulator;
            k.j = j;
            add(k);
        }
    }
    // A passive clamp's capacitor discharges through its resistor over many periods (Rc·Cc); the
    // estimate charges it with the magnetising energy alone, and where the leakage's energy
    // dominates (passive_clamp at 15 MHz: 3.5 V against a settled 26.5 V) the core walks from
    // that start for thousands of periods. Its scale is the bulk, which the clamp stands on.
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (pi.hasClampCapacitor && pi.clampResistorOn && pi.clampResistance * pi.clampCapacitance > 0.2 * ctx.stepState.switchingPeriod) {
        const double scale = std::max({std::fabs(b.primary.clampCapacitorVoltage), std::fabs(b.inputCapacitor.inputVoltage), 1.0});
        add(Slot{SlotKind::Clamp, 0, nullptr, 1e-3 * scale, 1e-4 * scale, 0.2 * scale});
    }
    // An active clamp's capacitor and the magnetising current ring together over many periods
    // at a fast clock; the estimate leaves out what the hand-over through the leakage pushes
    // into the clamp every period (active_clamp at 10 MHz: 15.1 V and 0.2 mA against the
    // turn-on's 16.1 V and -0.17 A), and from there the primary's peak walked 0.2 % a period
    // for the ring's 1250 periods. The current's scale is what the clamp's voltage drives
    // through the ring's impedance.
    if (ActiveClampRingSolved(ctx)) {
        const double v = std::max(std::fabs(b.primary.clampCapacitorVoltage), 1.0);
        add(Slot{SlotKind::Clamp, 0, nullptr, 1e-3 * v, 1e-4 * v, 0.2 * v});
        const double z = std::sqrt(ctx.engine.xfmr.lp / pi.clampCapacitance);
        const double i = std::max(std::fabs(b.primary.primaryWindingCurrent), v / z);
        add(Slot{SlotKind::PrimaryCurrent, 0, nullptr, 1e-3 * i, 1e-4 * i, 0.2 * i});
    }
    const ControlInputRec& ci = *ctx.pControlInput;
    const auto control = [&](double ControlStateRec::*field, double scale) {
        add(Slot{SlotKind::Control, 0, field, 1e-3 * scale, 1e-5 * scale, 0.25 * scale});
    };
    // The error amplifier's capacitors: C3 (the feedback network's voltage), C2, C1.
    const VeaNetwork vea = VeaNetworkOf(ci);
    const double span = std::max(vea.upper - vea.lower, 0.1);
    if (vea.HasC3()) control(&ControlStateRec::errorAmpStateC, span);
    if (vea.HasR3C2()) control(&ControlStateRec::errorAmpStateB, span);
    if (vea.HasInputBranch()) control(&ControlStateRec::errorAmpAux, span);
    if (ci.hasCurrentAmp) {
        const VeaNetwork ca = CurrentAmpNetworkOf(ci);
        const double caSpan = std::max(ca.upper - ca.lower, 0.1);
        control(&ControlStateRec::currentAmpStateB, caSpan);
        control(&ControlStateRec::currentAmpStateA, caSpan);
    }
    const OptoNetwork opto = OptoNetworkOf(ci);
    if (opto.topology >= 0 && opto.topology <= 5) {
        // The photo transistor's lag: its collector current.
        control(&ControlStateRec::optoLedCurrent, std::max(std::fabs(b.control.optoLedCurrent), 1e-4));
        if (opto.HasPole()) control(&ControlStateRec::errorAmpStateA, std::max(opto.biasVoltage, 0.1));
    }
    // Hysteretic control's window capacitor (Ra + Rb)·C8 is no slot: one trial period's map
    // barely moves it, and its Newton point landed where the run drifted from (hysteretic with
    // 1.3 kW on its transformer: 1.2 % over 2000 periods). Its charge balance sets it
    // (BalanceHystereticFilter).
    if (ci.controlMode == 0) {
        // The peak current ramp's capacitors, where they hold charge across the period.
        const RampNetwork ramp = RampNetworkOf(ci);
        const double period = ctx.stepState.switchingPeriod;
        const double clockSpan = std::max(ci.clockUpperLimit - ci.clockLowerLimit, 0.1);
        if (ramp.ra * ramp.ca > 0.05 * period) control(&ControlStateRec::clockDividerVoltage, clockSpan);
        if (ramp.rb * ramp.cb > 0.05 * period) control(&ControlStateRec::rampCapacitorVoltage, clockSpan);
    }
    return n;
}

}  // namespace loop_parts
