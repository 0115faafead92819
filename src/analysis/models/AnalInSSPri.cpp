// The primary's initial state at the period start for the estimated duty.
#include "analysis/models/AnalInSS.h"

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSSShared.h"

using namespace inss_parts;

// The primary at the period start: the switches open, the reset (or clamp) circuit at its
// steady voltage, the magnetising current at the bottom of its ripple (0 where the reset
// ends it), the blocking elements at the voltages they hold.
void InitSteadyStatePrimary(double duty) {
    AnalysisContext& ctx = *GetAnalysisContext();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double open = ctx.pSettings->openResistance;
    const double vin = ctx.inputCapacitor.inputVoltage;
    const double period = ctx.stepState.switchingPeriod;
    PrimaryStateRec& p = ctx.primary;
    // A saturable core's magnetising current swings between -X and X with 2·Φ(X) = Vin·D·T,
    // and a clamp resistor burns the energy W(Ipk) of the peak Φ(Ipk) = Vin·D·T each period:
    // Vc²/Rc·T = W (AnalMSat.h; with a linear core X = Vin·D·T/(2·Lm) and W = ½·Lm·Ipk²).
    // The active clamp holds such a core at -Vc = -D/(1 - D)·Vin through the off-time, and
    // the period starts the clock's fall and the switch's turn-on delay t before the bottom -X:
    // Φ(I_0) = -Φ(X) + Vc·t.
    const TimeMagnitudeTable* core = TransformerCore(ctx);
    const double swing = core ? CurrentAtFlux(core->points, core->count, vin * period * duty / 2.0) : 0.0;
    double clampStart = -swing;
    if (core && pi.hasClampCapacitor && !pi.clampResistorOn) {
        const ControlInputRec& ci = *ctx.pControlInput;
        const double before =
            (ci.clockEnabled ? period * ci.clockSecondSlope / (ci.clockSecondSlope - ci.clockFirstSlope) : 0.0) +
            pi.turnOnDelay;
        const double flux = -vin * period * duty / 2.0 + duty / (1.0 - duty) * vin * before;
        clampStart = CurrentAtFlux(core->points, core->count, std::min(flux, vin * period * duty / 2.0));
    }
    if (pi.hasClampCapacitor) {
        if (!pi.clampResistorOn) {
            p.clampCapacitorVoltage = duty / (1.0 - duty) * vin;
            p.clampCapacitorCurrent =
                core ? clampStart : -(vin / pi.magnetizingInductanceNominal * period * duty) / 2.0;
        } else if (core) {
            const double peak = CurrentAtFlux(core->points, core->count, vin * period * duty);
            const double energy = CoreEnergy(core->points, core->count, peak);
            p.clampCapacitorVoltage = std::sqrt(pi.clampResistance * energy / period);
            p.clampCapacitorCurrent = -p.clampCapacitorVoltage / pi.clampResistance;
        } else {
            p.clampCapacitorVoltage = std::sqrt(period * pi.clampResistance / pi.magnetizingInductanceNominal / 2.0) *
                                      vin * duty;
            p.clampCapacitorCurrent = -p.clampCapacitorVoltage / pi.clampResistance;
        }
        p.clampCapacitorVoltageState = p.clampCapacitorVoltage;
        p.resetCurrentCopy = 0.0;
    }
    if (pi.clampResistorOn) p.clampResistorCurrent = -p.clampCapacitorCurrent;
    if (pi.senseResistorOn) p.currentSenseResistorVoltage = 0.0;
    if (pi.diode1On) {
        p.diode1Voltage = -vin / 2.0;
        p.diode1Current = 0.0;
        p.diode1Aux = 0.0;
        p.diode1Resistance = open;
        if (pi.secondSwitchOn) {
            p.diode2Voltage = -vin / 2.0;
            p.diode2Current = 0.0;
        }
    }
    if (pi.resetDiodeOn) {
        p.resetDiodeVoltage = -p.clampCapacitorVoltage;
        p.resetDiodeCurrent = 0.0;
        p.resetDiodeResistance = open;
    }
    if (pi.senseDiodeOn) {
        p.senseDiodeResistance = open;
        p.currentSenseRectifierAnodeToCathodeVoltage = 0.0;
    }
    if (pi.senseAmplifierOn) {
        p.senseAmpCurrent = 0.0;
        p.senseAmpResistance = open;
        p.senseAmpVoltage = 0.0;
    }
    if (pi.clampCapacitorOn) p.capacitorVoltage = p.capacitorVoltageCopy = vin + 1.0;
    // SW1 carries no current while open: its body diode (forward voltage above 0) is off.
    if (pi.switch1On) {
        p.switch1Current = 0.0;
        p.switch1Resistance = open;
        p.switch1OffResistance = open;
        p.switch1Aux1 = 0.0;
        p.switch1Aux2 = 0.0;
        p.switch1Voltage = pi.secondSwitchOn ? vin / 2.0 : vin;
        p.switch1VoltageCopy = p.switch1Voltage;
        p.switch1DrainToSourceCurrent = 0.0;
        p.switch1DiodeConducting = 0;
        p.switch1DiodeCurrent = 0.0;
        if (pi.secondSwitchOn) {
            p.switch2Current = 0.0;
            p.switch2Voltage = p.switch1VoltageCopy;
            p.switch2Link = 0.0;
        }
    }
    if (pi.powerTransformerOn) {
        p.primaryWindingCurrentSlope = 0.0;
        p.primaryOpenResistance = open;
        p.primaryWindingResistance = pi.primaryWindingResistance;
        p.magnetizingCurrentCopy5 = 0.0;
        p.magnetizingInductance = pi.magnetizingInductanceNominal;
        p.magnetizingInductanceSlope = 0.0;
        p.switchState = 0;
        // Half the magnetising ripple, negative at the period start, where the reset swings it.
        const double ripple = core ? -swing : -(vin / pi.magnetizingInductanceNominal * period * duty) / 2.0;
        switch (pi.topology) {
        case 4:
        case 5:
            p.magnetizingCurrent = p.magnetizingCurrentCopy1 = p.transformerPrimaryCurrent = ripple;
            p.idleTestCurrent = p.resetCapacitorCurrent = p.magnetizingCurrentCopy5 = ripple;
            p.primaryWindingCurrent = ripple;
            p.switchState = 1;
            p.primaryWindingVoltage = -1.0;
            p.capacitorVoltage = p.capacitorVoltageCopy = p.switch1VoltageCopy = vin + 1.0;
            break;
        case 6:
        case 7:
            p.magnetizingCurrent = p.magnetizingCurrentCopy1 = p.transformerPrimaryCurrent =
                core && pi.hasClampCapacitor ? clampStart : ripple;
            p.idleTestCurrent = p.primaryWindingCurrent = p.magnetizingCurrent;
            p.primaryWindingVoltage = -p.clampCapacitorVoltage;
            p.switchState = 1;
            p.clampSwitchActive = 1;
            p.clampSwitchVoltage = 0.0;
            p.clampSwitchCurrent = -p.magnetizingCurrent;
            p.clampSwitchOnResistance = pi.clampSwitchOnResistance;
            p.clampSwitchAux1 = p.clampSwitchAux2 = p.clampSwitchAux3 = p.clampSwitchAux4 = 0.0;
            // The switch carries the current in its channel: its body diode stays off.
            p.clampSwitchDiodeConducting = 0;
            p.clampSwitchResistance = open;
            p.clampSwitchDiodeCurrent = 0.0;
            break;
        default:
            p.magnetizingCurrent = p.magnetizingCurrentCopy1 = p.transformerPrimaryCurrent = 0.0;
            p.idleTestCurrent = p.primaryWindingVoltage = 0.0;
            p.primaryWindingCurrent = 0.0;
            break;
        }
        // The step takes a saturable core's inductance at the magnetising current it starts from.
        if (core) {
            double lm = 0.0, slope = 0.0;
            if (LookUpInductance(&lm, &slope, *ctx.pTable[kPowerXfmrTable], p.magnetizingCurrent)) {
                p.magnetizingInductance = lm;
                p.magnetizingInductanceSlope = slope;
            }
        }
    }
    if (pi.currentSenseTransformerOn) {
        p.senseXfmrCurrent = p.senseXfmrVoltage = p.senseXfmrSecondaryCurrent = p.senseXfmrSecondaryVoltage = 0.0;
        p.senseXfmrAux1 = p.senseXfmrAux2 = 0.0;
        p.senseXfmrOffResistance = p.senseXfmrOffResistance2 = open;
        p.senseXfmrWindingResistance = p.senseXfmrResistance = pi.senseXfmrWindingResistance;
        p.senseXfmrSecondaryResistance = pi.senseXfmrSecondaryResistance;
    }
    if (pi.resetWindingOn) {
        p.resetWindingCurrent = p.resetWindingVoltage = p.resetWindingAux = 0.0;
        p.resetWindingResistance = pi.resetWindingResistance;
    }
    if (!pi.powerTransformerOn) p.switchState = 0;
    p.switch1Conducting = 0;
    p.switch1OnRequest = 0;
    p.switch1OffRequest = 0;
    p.resetRectifiersOn = 0;
    p.resetRectifiersOffRequest = 0;
    ctx.engine.switchedRectifiersOn = 0;
    ctx.engine.resetBreakdownOn = 0;
    ctx.engine.resetBreakdownCarried = 0;
    p.reflectedSecondaryCurrent = 0.0;
    p.currentSenseOutput = 0.0;
}
