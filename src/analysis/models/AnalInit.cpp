/*
 * Brings the shared analysis context, fetched by each function through GetAnalysisContext, to the
 * start of a run. InitializeAnalysis clears the floating-point status and sets the line source's
 * phase angles and voltages. It then fills either the steady-state initial values (analysisKind
 * not 0) or the turn-on values: discharged stores, zero currents, switches and diodes at the open
 * resistance. It checks the line filter's impedance against the converter's input impedance and
 * copies every state record into its snapshot. The order matters: turn-on values copy the line
 * voltages set first, and the snapshot must see the final values. A failing step reports its
 * messages and returns 0.
 */
#include "analysis/models/AnalInit.h"

#include <cmath>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalSnapshotCopy.h"
#include "analysis/models/AnalCtrlSrc.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMWind.h"
#include "platform/core/FpStatus.h"
#include "records/Utils.h"

namespace {

// Tags the diagnostic messages this file reports through ReportMessage1.
constexpr UINT kModuleAnalInit = 56013;

// Assigning a value-initialized store returns every field to its default in one step, whatever
// fields the store holds.
void ResetOutputStore(OutputStepStore& o) { o = OutputStepStore(); }

// Plain-magnitude impedances of the filter check.
double InductorMagnitude(double w, double l, double r) { return w * l + r; }
// Magnitudes are summed, not combined as complex impedances: at w = 1000 rad/s, C = 1 uF and no L
// or R this gives 1000 ohm.
double CapacitorMagnitude(double w, double l, double c, double r) { return w * l + 1.0 / (w * c) + r; }
// Reciprocal sum of two magnitudes: 100 and 100 ohm give 50 ohm.
double Parallel(double a, double b) { return 1.0 / (1.0 / a + 1.0 / b); }

// Builds the series side zs from the line inductance and the optional first inductor. It shunts zs
// with the source branch and the input capacitor, then adds the second inductor, paralleled with
// its damping branch when that is on. The output capacitor side zo is placed across the result.
// Each shunt acts on the zs built so far, so reordering these steps changes the network.
double LineFilterImpedance(const LineSourceInputRec& in, double w) {
    double zs = InductorMagnitude(w, in.lineInductance, in.lineResistance);
    if (in.firstInductorOn) zs += InductorMagnitude(w, in.firstInductorInductance, in.firstInductorResistance);
    if (in.sourceOn)
        zs = Parallel(zs, CapacitorMagnitude(w, in.sourceBranchInductance, in.sourceBranchCapacitance,
                                             in.sourceBranchResistance));
    if (in.inputCapacitorOn)
        zs = Parallel(zs, CapacitorMagnitude(w, in.inputCapacitorInductance, in.inputCapacitance,
                                             in.inputCapacitorResistance + in.inputCapacitorExtraResistance));
    if (in.secondInductorOn) {
        double second = InductorMagnitude(w, in.secondInductorInductance, in.secondInductorResistance);
        if (in.dampingResistorOn) {
            double damping = InductorMagnitude(w, in.dampingResistorInductance, in.dampingResistance);
            if (in.dampingInductorOn)
                damping += InductorMagnitude(w, in.dampingInductorInductance, in.dampingInductorResistance);
            second = Parallel(second, damping);
        }
        zs += second;
    }
    double zo = CapacitorMagnitude(w, in.outputCapacitorInductance, in.outputCapacitance, in.outputCapacitorResistance);
    if (in.outputCapacitor2On)
        zo = Parallel(zo, CapacitorMagnitude(w, in.outputCapacitor2Inductance, in.outputCapacitor2Capacitance,
                                             in.outputCapacitor2Resistance + in.dampingCoeffB));
    // Doubles the output side's magnitude before it is paralleled with zs.
    if (in.outputCapacitorDoubled) zo *= 2.0;
    return Parallel(zo, zs);
}

}  // namespace

double LinePhaseOffset(int32_t phases, int32_t p) {
    // Only two and three phases are spread: p = 1 of 3 gives 2π/3 ≈ 2.094 rad. Any other count
    // puts every phase at 0.
    return phases == 2 || phases == 3 ? 2.0 * std::numbers::pi * p / phases : 0.0;
}

int32_t InitLineSourceQuantities() {
    AnalysisContext* ctx = GetAnalysisContext();
    StepStateRec& step = ctx->stepState;
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const LineSourceInputRec& line = *ctx->pLineSourceInput;
    // Starts stepping from the initial time step. The switching period is zeroed here and set
    // again by TurnOnInitialValues.
    step.nextTimeStep = set.initialTimeStep;
    step.inverseTimeStepTermA = set.initialTimeStep;
    step.inverseTimeStep = 0.0;
    step.switchingPeriod = 0.0;
    step.lastDriveEdgeTime = 0.0;

    const int32_t phases = set.linePhaseCount;
    // An out-of-range phase count falls back to one phase, keeping the loops inside linePhase. One
    // phase sits at angle 0, so its sine term is 0.
    const int32_t used = phases >= 1 && phases <= kMaxLinePhases ? phases : 1;
    for (int32_t p = 0; p < used; ++p) ctx->linePhase[p].phase = LinePhaseOffset(phases, p);
    // phaseVoltage uses only the entered magnitude and offset; lineVoltage below adds the tables'
    // values at time 0.
    for (int32_t p = 0; p < used; ++p)
        ctx->linePhase[p].phaseVoltage = std::sin(ctx->linePhase[p].phase) * line.lineMagnitude + line.lineOffset;

    double offset = 0.0;
    double magnitude = 0.0;
    // cursor and active are passed by pointer and may be moved by the lookup, so they are reset
    // before the second table as well.
    int32_t cursor = 0;
    int32_t active = 1;
    if (!InterpolateTimeMagnitudeTable(ctx->pTable101[kLineOffsetTable], &cursor, &offset, &active)) {
        ReportMessage1(kModuleAnalInit, 4900, FALSE);
        ReportMessageFirstBox(52183);
        return 0;
    }
    cursor = 0;
    active = 1;
    if (!InterpolateTimeMagnitudeTable(ctx->pTable101[kLineMagnitudeTable], &cursor, &magnitude, &active)) {
        ReportMessage1(kModuleAnalInit, 4901, FALSE);
        ReportMessageFirstBox(52183);
        return 0;
    }
    // Entered magnitude plus the table's value: 325 V entered with 0 from the table gives 325 V.
    step.lineMagnitudeNow = line.lineMagnitude + magnitude;
    for (int32_t p = 0; p < used; ++p)
        ctx->linePhase[p].lineVoltage =
            std::sin(ctx->linePhase[p].phase) * step.lineMagnitudeNow + line.lineOffset + offset;
    // Catches an overflow or NaN raised since InitializeAnalysis cleared the status, for example
    // from the tables' values.
    if (CheckFloatingPointStatus()) {
        ReportMessage1(kModuleAnalInit, 4902, FALSE);
        ReportMessageFirstBox(52192);
        return 0;
    }
    return 1;
}

// Sets the turn-on state: capacitor voltages and currents at 0, switches and diodes at the
// settings' open resistance, and the control at rest. A few control values start from their
// entered settings instead.
int32_t TurnOnInitialValues() {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const ControlInputRec& ci = *ctx->pControlInput;
    const PrimaryInputRec& pi = *ctx->pPrimaryInput;
    const double open = set.openResistance;

    InputCapacitorStateRec& cap = ctx->inputCapacitor;
    cap.inputVoltage = 0.0;
    cap.capacitorVoltage1 = 0.0;
    cap.upperBulkCapacitorCurrent = 0.0;
    // Only input-capacitor variants 2 and 3 carry the second capacitor voltage.
    if (set.inputCapacitorVariant == 2 || set.inputCapacitorVariant == 3) cap.capacitorVoltage2 = 0.0;

    ControlStateRec& ctl = ctx->control;
    // Resets the whole control record first; the settings-driven values below are then written
    // over the defaults.
    ctl = ControlStateRec();
    // In control mode 3 with the reference in percent, the reference starts at 0; otherwise it
    // starts at the entered value.
    ctl.controlReference = ci.controlMode == 3 && ci.referenceInPercent ? 0.0 : ci.referenceValue;

    // Runs over every phase slot, not only the used ones. startValueCopy takes lineVoltage, so
    // InitLineSourceQuantities must run before this.
    for (int32_t p = 0; p < kMaxLinePhases; ++p) {
        LinePhaseStateRec& ph = ctx->linePhase[p];
        ph.lineCurrentHeld = 0.0;
        ph.startTermA = 0.0;
        ph.startValueCopy = ph.lineVoltage;
        ph.firstStageCapacitorCurrent = 0.0;
        ph.filterVoltage = 0.0;
    }

    // CheckLineFilterImpedance reads this period to bound its frequency search.
    ctx->stepState.switchingPeriod = set.switchingPeriodSetting;

    PrimaryStateRec& pri = ctx->primary;
    pri.switchState = 0;
    if (pi.hasClampCapacitor) {
        pri.clampCapacitorVoltage = 0.0;
        pri.clampCapacitorVoltageState = 0.0;
        pri.clampCapacitorCurrent = 0.0;
        pri.clampResistorCurrent = 0.0;
    }
    if (pi.clampCapacitorOn) {
        pri.capacitorVoltage = 0.0;
        pri.capacitorVoltageCopy = 0.0;
        pri.resetCapacitorCurrent = 0.0;
    }
    pri.clampRectifierOn = 0;
    pri.clampRectifierOffRequest = 0;
    pri.resetRectifierOn = 0;
    pri.resetRectifierOffRequest = 0;
    if (pi.resetWindingOn) {
        pri.resetWindingCurrent = 0.0;
        pri.resetWindingVoltage = 0.0;
    }
    pri.switch1DiodeConducting = 0;
    pri.switch1Conducting = 0;
    pri.switch1OnRequest = 0;
    pri.switch1OffRequest = 0;
    pri.resetRectifiersOn = 0;
    pri.resetRectifiersOffRequest = 0;
    // The open resistance makes each switch and diode start non-conducting.
    pri.switch1Resistance = open;
    pri.switch1OffResistance = open;
    pri.diode1Resistance = open;
    pri.switch1Current = 0.0;
    pri.switch1Voltage = 0.0;
    pri.switch1VoltageCopy = 0.0;
    pri.switch2Current = 0.0;
    pri.switch2Voltage = 0.0;
    pri.diode1Current = 0.0;
    pri.diode2Current = 0.0;
    pri.diode1Voltage = 0.0;
    pri.diode2Voltage = 0.0;
    pri.primaryWindingCurrent = 0.0;
    pri.primaryWindingVoltage = 0.0;
    pri.transformerPrimaryCurrent = 0.0;
    pri.magnetizingCurrent = 0.0;
    pri.currentSenseResistorVoltage = 0.0;
    pri.currentSenseOutput = 0.0;
    pri.reflectedSecondaryCurrent = 0.0;
    // The clamp's and the reset winding's rectifiers at rest hold no voltage, as the output
    // rectifiers: their voltage is plotted from the run's first sample, with their current.
    if (IsPassiveClamp(pi.topology)) pri.resetDiodeVoltage = pri.clampDiodeAnodeVoltage = pri.clampDiodeCathodeVoltage = 0.0;
    if (IsResetWinding(pi.topology)) pri.senseAmpVoltage = 0.0;

    EngineStore& st = ctx->engine;
    st.IdleEdgeTimers();
    st.switchStateChanged = 0;
    st.deviceEventThisStep = 0;
    st.tableCornerAhead = std::numeric_limits<double>::infinity();
    st.currentEndThisStep = 0;
    st.edgeDiodesOpened = 0;
    st.stepRampPeak = 0.0;
    st.resetPathOnRequest = 0;
    st.switchedRectifiersOn = 0;
    st.resetBreakdownOn = 0;
    st.resetBreakdownCarried = 0;
    st.resetRingBegun = 0;
    st.currentLimitFiltered = 0.0;
    st.primaryCurrentSlope = 0.0;
    st.resetCurrentSlope = 0.0;
    // Every output slot up to kMaxOutputs is put at rest, including slots beyond outputCount.
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        ResetOutputStore(st.output[j]);
        st.secondaryCurrent[j] = 0.0;
        SecondaryWindingStateRec& w = ctx->secondaryWinding[j];
        w.windingCurrent = 0.0;
        w.windingVoltage = 0.0;
        SecondaryRectifierStateRec& r = ctx->secondaryRectifier[j];
        r.rectifier1On = 0;
        r.diodeConducting = 0;
        r.switchPathAOn = r.switchPathBOn = r.secondDiodeConducting = r.bodyDiode2Conducting = 0;
        r.rectifier1Resistance = open;
        r.diodeResistance = open;
        r.bodyDiode2ResistanceNow = open;
        r.rectifierCurrent = 0.0;
        r.diodeCurrent = 0.0;
        r.rectifier1AnodeToCathodeCurrent = 0.0;
        r.rectifier1AnodeToCathodeVoltage = 0.0;
        r.rectifier2TotalAnodeToCathodeCurrent = 0.0;
        r.rectifierVoltage = 0.0;
        r.chokeCurrentCopy = 0.0;
        r.rectifiedVoltage = 0.0;
        r.rectifierSectionInputVoltage = 0.0;
        OutputChokeStateRec& ch = ctx->outputChoke[j];
        ch.chokeCurrent = 0.0;
        ch.reportedChokeCurrent = 0.0;
        ch.currentSlope = 0.0;
        ch.windingVoltage = 0.0;
        ch.currentSenseOutput = 0.0;
        OutputFilterStateRec& f = ctx->outputFilter[j];
        f.capacitorVoltage = 0.0;
        f.capacitorCurrent = 0.0;
        f.outputVoltage = 0.0;
        // The capacitor current sense at rest: its diode open, its sense output at 0.
        f.filterFlagA = 0;
        f.csValue1 = f.senseXfmrSecondaryCurrent = f.senseDiodeCurrent = f.csValue12 = f.biasCurrent = 0.0;
        f.currentSenseOutput = 0.0;
        LoadNetworkStateRec& ld = ctx->loadNetwork[j];
        ld.resistorCurrent = 0.0;
        ld.resistorVoltage = 0.0;
        ld.loadCurrent = 0.0;
    }

    // The control elements at rest, then the values that are not zero at turn-on.
    ctl.errorAmpStateA = 0.0;
    ctl.errorAmpStateB = 0.0;
    ctl.errorAmpStateC = 0.0;
    ctl.errorAmpAux = 0.0;
    ctl.currentEaInvertingInput = 0.0;
    ctl.currentAmpStateA = 0.0;
    ctl.currentAmpStateB = 0.0;
    ctl.rampCapacitorVoltage = 0.0;
    ctl.clockDividerVoltage = 0.0;
    ctl.currentFeedbackVoltage = 0.0;
    ctl.veaReferenceCopy = 0.0;
    ctl.clockVoltage = 0.0;
    ctl.softStartCapVoltage = 0.0;
    // With soft-start control on, the soft-start control starts at its offset rather than at 0.
    ctl.softStartControl = ci.softStartControlOn ? ci.softStartOffset : 0.0;
    ctl.currentLimitFeedback = 0.0;
    ctl.pwmComparatorDifferential = 0.0;
    // The voltage error amplifier starts with its inverting input at its reference, both clamps at
    // the upper error limit and its output at 0.
    if (ci.veaOn) {
        ctl.veaInvertingInput = ci.veaReferenceValue;
        ctl.errorUpperClamp = ci.errorUpperLimit;
        ctl.veaClampValue = ci.errorUpperLimit;
        ctl.veaOutput = 0.0;
    }
    // The opto-isolator dark: no diode or collector current, its inverter linear.
    for (double* v : {&ctl.optoOutputCurrent, &ctl.optoTransferDrop, &ctl.optoOutputStageVoltage, &ctl.optoSupplyDrop,
                      &ctl.optoLedCurrent, &ctl.optoLimitDifference, &ctl.optoResistorCurrent, &ctl.optoNodeVoltage,
                      &ctl.optoCPoleCapacitorCurrent, &ctl.optoBranchCurrent, &ctl.optoDividerUpperDrop,
                      &ctl.optoDividerLowerDrop, &ctl.optoCoupledError})
        *v = 0.0;
    // Only opto variants 3 to 5 take a reference value; the others start at 0.
    ctl.optoReferenceCopy = ci.optoVariant >= 3 && ci.optoVariant <= 5 ? ci.optoReferenceValue : 0.0;
    ctl.optoAmpClampState = 0;
    // An enabled clock starts at its upper limit on its first slope, overriding the zero written
    // above.
    if (ci.clockEnabled) {
        ctl.clockVoltage = ci.clockUpperLimit;
        ctl.clockSlope = ci.clockFirstSlope;
    }
    if (ci.errorInjectionOn) ctl.errorInjection = ci.errorAmpOffset;
    // The hysteretic window at rest: C8 uncharged, the comparator output low.
    if (ci.hystOn) {
        ctl.hystFiltered = 0.0;
        ctl.pwmComparatorNonInverting = 0.0;
    }
    if (ci.hystAux1On) ctl.hystAux1 = 0.0;
    if (ci.hystAux2On) ctl.r10ResistorCurrent = ctl.hystAux3 = 0.0;
    if (ci.hystInputOn) ctl.hystInput = 0.0;
    ctx->stepState.driveOn = 0;
    ctx->stepState.driveOnPrevious = 0;

    // Fails the turn-on if any arithmetic since the status was cleared raised a floating-point
    // fault.
    if (CheckFloatingPointStatus()) {
        ReportMessage(52085, TRUE);
        return 0;
    }
    return 1;
}

// Estimates the converter's output power and turns it into an input impedance vin²/P. It then
// searches the line filter's impedance for its peak and warns with 53025 when that peak exceeds a
// tenth of the input impedance. It returns 1 unless the search raises a floating-point fault.
int32_t CheckLineFilterImpedance() {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const LineSourceInputRec& line = *ctx->pLineSourceInput;
    double power = 0.0;
    // An out-of-range output count counts no outputs. Power then stays 0, zin stays 1e8 and the
    // search takes one pass.
    const int32_t outputs = set.outputCount >= 1 && set.outputCount <= kMaxOutputs ? set.outputCount : 0;
    for (int32_t j = 0; j < outputs; ++j) {
        const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[j];
        // (An output outside the feedback at what its winding gives: four_outputs' output 2 at
        // a -1000 V target put 100 kW against the line filter, and its warning up.)
        const double v = EstimatedOutputVoltage(*ctx, j);
        // A load's current is its source current plus its resistor branch's: 12 V on 6 ohm alone
        // gives 2 A, adding 24 W.
        double i = ld.currentSourceOn ? ld.sourceCurrent : 0.0;
        if (ld.resistorOn) {
            const double r = ld.resistance + (ld.inductorOn ? ld.inductorResistance : 0.0);
            if (!ld.currentSourceOn) {
                i += v / r;
            } else {
                const double first = ld.firstResistance + ld.firstInductorResistance;
                // With the current source on, the first resistance's drop of the source current is
                // taken off before dividing by the whole resistance.
                i += (v - first * ld.sourceCurrent) / (r + first);
            }
        }
        power += v * i;
    }
    double zin = 1e8;
    bool onePass = true;
    if (power > 0.0) {
        // The bulk's voltage is used once it exceeds 0.5 V; at turn-on it was zeroed, so the
        // line's peak applies. For 325 V and 100 W, zin = 1056 ohm.
        const double vin = ctx->inputCapacitor.inputVoltage > 0.5 ? ctx->inputCapacitor.inputVoltage
                                                                   : std::fabs(line.lineMagnitude) + line.lineOffset;
        zin = vin * vin / power;
        onePass = false;
    }
    // Without a switching period there is no upper frequency bound; the search then stops
    // after its first pass instead of dividing by zero.
    const double period = ctx->stepState.switchingPeriod;
    if (!(period > 0.0)) onePass = true;
    // A quarter of the switching angular frequency: a 10 us period gives 2π·1e5/4 ≈ 157080 rad/s.
    const double wMax = onePass ? 0.0 : (2.0 * std::numbers::pi / period) / 4.0;
    double w = 1000.0;
    double factor = 1.0;
    bool up = true;
    double zMax = 0.0;
    double zPrev = 0.0;
    // Climbs from 1000 rad/s, multiplying w by (1 + factor) while going up. Each time the
    // impedance falls, the direction reverses and the step is quartered: factor 1, then 0.25, then
    // 0.0625. zMax keeps the largest value met.
    for (int pass = 0;; ++pass) {
        const double zf = LineFilterImpedance(line, w);
        if (CheckFloatingPointStatus()) {
            ReportMessage1(kModuleAnalInit, 4903, FALSE);
            ReportMessageFirstBox(52088);
            return 0;
        }
        if (pass == 0) {
            zMax = zf;
        } else {
            if (zf > zMax) zMax = zf;
            if (zf < zPrev) {
                up = !up;
                factor /= 4.0;
            }
        }
        zPrev = zf;
        // Stops once the step is finer than 0.1 %, w leaves the range 1 rad/s to wMax, or after
        // 1000 passes.
        if (onePass || factor < 0.001 || w > wMax || w < 1.0 || pass > 999) break;
        w = up ? w * (1.0 + factor) : w - w * factor;
    }
    // With zin = 1056 ohm, the warning is given when the filter's peak exceeds 105.6 ohm. It is a
    // warning only; the result is still 1.
    if (0.1 * zin < zMax) ReportMessage(53025, TRUE);
    return 1;
}

// Copies the used phases and outputs into their snapshots. The output loop is bounded by both
// outputCount and kMaxOutputs, so a count of 0 or less copies no outputs.
void StorePreviousStateVariables() {
    AnalysisContext* ctx = GetAnalysisContext();
    // The line's phases in use only: the run computes no other.
    const int32_t lineCount = ctx->pSettings->linePhaseCount;
    const int32_t phases = lineCount >= 1 && lineCount <= kMaxLinePhases ? lineCount : 1;
    for (int32_t p = 0; p < phases; ++p) ctx->linePhaseSnapshot[p].CopyFrom(ctx->linePhase[p]);
    ctx->lineRectifierSnapshot.CopyFrom(ctx->lineRectifier);
    ctx->inputCapacitorSnapshot.CopyFrom(ctx->inputCapacitor);
    ctx->primarySnapshot.CopyFrom(ctx->primary);
    const int32_t outputs = ctx->pSettings->outputCount;
    for (int32_t j = 0; j < outputs && j < kMaxOutputs; ++j) {
        ctx->secondaryWindingSnapshot[j].CopyFrom(ctx->secondaryWinding[j]);
        ctx->secondaryRectifierSnapshot[j].CopyFrom(ctx->secondaryRectifier[j]);
        ctx->outputChokeSnapshot[j].CopyFrom(ctx->outputChoke[j]);
        ctx->outputFilterSnapshot[j].CopyFrom(ctx->outputFilter[j]);
        ctx->loadNetworkSnapshot[j].CopyFrom(ctx->loadNetwork[j]);
    }
    ctx->controlSnapshot.CopyFrom(ctx->control);
}

int32_t InitializeAnalysis() {
    AnalysisContext* ctx = GetAnalysisContext();
    ResetFirstMessageFlag();
    // The run's floating-point checks judge its own arithmetic, not what an earlier run on
    // this thread left raised.
    fw::ClearFpStatus();
    ResetMagneticLosses(*ctx);
    if (!InitLineSourceQuantities()) {
        ReportMessage1(kModuleAnalInit, 4904, FALSE);
        ReportMessage(52085, TRUE);
        return 0;
    }
    // A nonzero analysis kind starts from steady-state values; 0 is a turn-on from rest.
    if (ctx->pSettings->analysisKind != 0) {
        if (!ComputeSteadyStateInitialValues()) {
            ReportMessage1(kModuleAnalInit, 4906, FALSE);
            ReportMessage(52135, TRUE);
            return 0;
        }
    } else if (!TurnOnInitialValues()) {
        ReportMessage1(kModuleAnalInit, 4905, FALSE);
        ReportMessage(52085, TRUE);
        return 0;
    }
    // Its result is not used: the check only warns, and a floating-point fault there does not stop
    // the run.
    CheckLineFilterImpedance();
    // Taken last, so the first step's previous values are the initial values just set.
    StorePreviousStateVariables();
    return 1;
}
