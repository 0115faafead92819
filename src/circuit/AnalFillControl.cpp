// The fill of the control section, the voltage error amplifier and the opto-isolator.
#include "analysis/context/AnalVariants.h"
#include "circuit/AnalFillSupport.h"

using namespace fill_support;

// Reads the control section and writes its values into the shared ControlInputRec, using the
// control mode to choose which blocks get filled. Each value goes through Put with this section's
// name and a part label, and each part is passed to CheckForm against its form. Comparator PWM,
// current limit, soft start and error injection are filled in every mode; the remaining blocks
// depend on the mode.
void CAnalysisFill::FillControlInput() {
    CControlSection& c = *m_doc.GetControlSection();
    // If the section is not chosen, nothing is written, so every field of the record keeps
    // whatever it held before this call.
    if (!Chosen(c)) return;
    ControlInputRec& r = *m_doc.GetControlInput();
    const char* sec = "control section";
    // Every mode-dependent branch below tests this one value, so the mode checks must stay
    // exclusive to keep two branches from writing the same field.
    const int mode = c.GetTopology();
    r.controlMode = mode;
    // VIS takes part in the current modes only; the others sense the primary.
    const bool hasVIS = ControlModeSensesCurrent(mode);
    // Outside the current modes, senseSource is set to 0 instead of the VIS setting.
    r.senseSource = hasVIS ? c.GetFeedbackCurrentSourceVIS().m_iSensedCurrent : 0;        // VIS: 0, 1, 2
    // Unlike senseSource, this flag is set in every mode: it is set only when the VISCL sensed
    // current equals SENSE_CHOKE.
    r.currentSenseSource = Flag(c.GetLimitCurrentSourceVISCL().m_iSensedCurrent ==
                                CCrntSensSource::SENSE_CHOKE);                               // VISCL

    // Sawtooth clock, in every mode but hysteretic control.
    r.clockEnabled = Flag(mode != CControlSection::HYSTERETIC_CURRENT);
    // In hysteretic control no clock field is written, so the clock limits and slopes keep their
    // earlier values.
    if (r.clockEnabled) {
        const CSawtoothClock& clk = c.GetSawtoothClock();
        const double pp = clk.m_dPeakToValleyVoltage;
        // The duty ratio is stored in per cent, so 80 becomes 0.8 here.
        const double rising = clk.m_dPositiveSlopeDutyRatio / 100.0;                          // per cent
        const double period = 1.0 / clk.m_dFrequency;
        // For example, a DC average of 1.5 V with 2 V peak to valley gives limits of 2.5 V and 0.5
        // V.
        Put(r.clockUpperLimit, clk.m_dDcAverageVoltage + pp / 2.0, sec, "clock upper limit");
        Put(r.clockLowerLimit, clk.m_dDcAverageVoltage - pp / 2.0, sec, "clock lower limit");
        // The second slope holds the rising edge and the first slope the falling edge. For
        // example, 2 V at 100 kHz with 80 % rising gives 2/(0.8·10 µs) = 250 000 V/s, and the
        // falling slope is -2/(0.2·10 µs) = -1 000 000 V/s.
        Put(r.clockSecondSlope, pp / (rising * period), sec, "clock rising slope");
        Put(r.clockFirstSlope, -pp / ((1.0 - rising) * period), sec, "clock falling slope");
        // Blanking is also given in per cent and stored as a fraction.
        Put(r.clockBlankingFraction, clk.m_dBlankingDutyRatio / 100.0, sec, "clock leading edge blanking");
        r.clockInhibitDuringReset = Flag(clk.m_nInhibitDuringReset != 0);
        CheckForm(clk, forms::kSawtoothClock, sec, "Sawtooth Clock");
    }
    // Comparator 1's logic voltage is read in every mode. The hysteretic branch below reuses it as
    // the reference.
    const CComparator& pwm = c.GetComparator1();
    Put(r.pwmLogicVoltage, pwm.m_dLogicVoltage, sec, "Comparator PWM logic voltage");
    r.pwmLogicVoltageInPercent = Flag(pwm.m_nLogicVoltageInPercent != 0);
    CheckForm(pwm, forms::kComparatorLogic, sec, "Comparator PWM");

    // Current limit: Comparator PWM2 against IRef through the ISCL filter, in every mode.
    r.currentLimitEnabled = 1;
    // The limit threshold is IRef's DC magnitude, and R and C of ISCL form its filter. Resistance
    // and capacitance come through ResistanceAt and CapacitanceAt rather than from raw fields.
    Put(r.currentLimitThreshold, c.GetVoltageSourceIRef().m_dDCMagnitude, sec, "IRef");
    Put(r.currentLimitFilterResistance, ResistanceAt(c.GetResistorISCL()), sec, "ISCL resistor");
    Put(r.currentLimitFilterCapacitance, CapacitanceAt(c.GetCapacitorISCL()), sec, "ISCL capacitor");
    CheckForm(c.GetVoltageSourceIRef(), forms::kDCSource, sec, "IRef", "volts");
    CheckForm(c.GetResistorISCL(), forms::kResistorShort, sec, "ISCL resistor");
    CheckForm(c.GetCapacitorISCL(), forms::kCapacitorShort, sec, "ISCL capacitor");

    // Soft start: CSS charged by ISS, offset by USS; Comparator PWM2 may discharge it.
    r.softStartCapOn = 1;
    r.softStartControlOn = 1;
    // The rate is ISS divided by CSS, so 10 µA into 100 nF gives 100 V/s.
    Put(r.softStartRate, c.GetCurrentSourceISS().m_dDCMagnitude / CapacitanceAt(c.GetCapacitorSS()), sec,
        "soft start rate");
    Put(r.softStartOffset, c.GetVoltageSourceUSS().m_dDCMagnitude, sec, "USS");
    const CComparator& pwm2 = c.GetComparator2();
    // Discharge is enabled only when Comparator PWM2's soft start discharge flag is nonzero. The
    // threshold is written either way.
    r.softStartResetEnabled = Flag(pwm2.m_nSoftStartDischarge != 0);
    Put(r.softStartResetThreshold, pwm2.m_dSoftStartThreshold, sec, "Comparator PWM2 soft start threshold");
    CheckForm(c.GetCurrentSourceISS(), forms::kDCSource, sec, "ISS", "amperes");
    CheckForm(c.GetCapacitorSS(), forms::kCapacitorShort, sec, "Capacitor SS");
    CheckForm(c.GetVoltageSourceUSS(), forms::kDCSource, sec, "USS", "volts");
    CheckForm(pwm2, forms::kComparatorSoftStart, sec, "Comparator PWM2");
    // The design holds one flag for the discharge; the reset's second condition follows it
    // (left clear, the discharge would never happen).
    r.softStartResetArmed = r.softStartResetEnabled;

    // Error injection UE, every mode.
    CCrntVoltSource& ue = c.GetVoltageSourceUE();
    // The injection is marked on only when SourceVaries reports that UE varies. The DC, AC and
    // transient values are still written, and the DC part always serves as the error amplifier
    // offset.
    r.errorInjectionOn = Flag(SourceVaries(ue));
    Put(r.errorAmpOffset, ue.m_dDCMagnitude, sec, "UE DC");
    Put(r.errorInjectionAmplitude, ue.m_dACPeakMagnitude, sec, "UE AC peak");
    Put(r.errorInjectionFrequency, ue.m_dACFrequency, sec, "UE AC frequency");
    // UE's transient waveform goes into the error injection block table in volts.
    FillTransientTable(kErrorInjectionBlockTable, ue.m_Transient, "UE", "volts");
    CheckForm(ue, forms::kSource, sec, "UE", "volts");
    // Current injection UI only in the current modes; the others inject nothing.
    const bool hasUI = hasVIS;
    CCrntVoltSource& ui = c.GetVoltageSourceUI();
    // Outside the current modes the UI fields are given zeros rather than left alone, so none of
    // UI's values reach the record.
    r.currentInjectionOn = Flag(hasUI && SourceVaries(ui));
    Put(r.currentInjectionOffset, hasUI ? ui.m_dDCMagnitude : 0.0, sec, "UI DC");
    Put(r.currentInjectionAmplitude, hasUI ? ui.m_dACPeakMagnitude : 0.0, sec, "UI AC peak");
    Put(r.currentInjectionFrequency, hasUI ? ui.m_dACFrequency : 0.0, sec, "UI AC frequency");
    // UI's transient table is filled and its form is checked only in the current modes.
    if (hasUI) {
        FillTransientTable(kCurrentInjectionBlockTable, ui.m_Transient, "UI", "volts");
        CheckForm(ui, forms::kSource, sec, "UI", "volts");
    }

    // The hysteretic reference belongs to hysteretic control alone; the other modes take 0.
    if (mode != CControlSection::HYSTERETIC_CURRENT) Put(r.referenceValue, 0.0, sec, "hysteretic reference");
    // The current error amplifier of average current control.
    if (mode == CControlSection::AVERAGE_CURRENT) {
        // Only average current control sets hasCurrentAmp; this method never clears it.
        r.hasCurrentAmp = 1;
        const COperationalAmplifier& op = c.GetOperationalAmplifier();
        // The limits and the network come from the control section's own operational amplifier,
        // R4, R5, C4 and C5, not from the voltage error amplifier's parts.
        Put(r.currentEaUpperLimit, op.m_dMaximumOutput, sec, "operational amplifier maximum output");
        Put(r.currentEaLowerLimit, op.m_dMinimumOutput, sec, "operational amplifier minimum output");
        Put(r.currentAmpInputResistance, ResistanceAt(c.GetResistor4()), sec, "Resistor 4");
        Put(r.currentAmpSeriesResistance, ResistanceAt(c.GetResistor5()), sec, "Resistor 5");
        Put(r.currentAmpSeriesCapacitance, CapacitanceAt(c.GetCapacitor4()), sec, "Capacitor 4");
        Put(r.currentAmpParallelCapacitance, CapacitanceAt(c.GetCapacitor5()), sec, "Capacitor 5");
        CheckForm(op, forms::kOperationalAmplifier, sec, "operational amplifier");
        CheckForm(c.GetResistor4(), forms::kResistorShort, sec, "Resistor 4");
        CheckForm(c.GetResistor5(), forms::kResistorShort, sec, "Resistor 5");
        CheckForm(c.GetCapacitor4(), forms::kCapacitorShort, sec, "Capacitor 4");
        CheckForm(c.GetCapacitor5(), forms::kCapacitorShort, sec, "Capacitor 5");
    }

    // The current ramp of peak current control.
    if (mode == CControlSection::PEAK_CURRENT) {
        // In peak current control, R7 and C6 go into the ramp filter fields. Hysteretic control
        // puts the same parts into rampResistance and rampCapacitance.
        Put(r.rampFilterResistance, ResistanceAt(c.GetResistor7()), sec, "Resistor 7");
        Put(r.rampFilterCapacitance, CapacitanceAt(c.GetCapacitor6()), sec, "Capacitor 6");
        Put(r.slopeResistance, ResistanceAt(c.GetResistor8()), sec, "Resistor 8");
        Put(r.slopeCapacitance, CapacitanceAt(c.GetCapacitor7()), sec, "Capacitor 7");
        Put(r.slopeEmitterResistance, ResistanceAt(c.GetResistor9Peak()), sec, "Resistor 9");
        // The Vbe of Q1 and the emitter resistor R9 give the slope transistor's drop.
        Put(r.slopeTransistorVbe, c.GetBipolarTransistorQ1().m_dForwardBiasVoltage, sec, "Q1 forward bias voltage");
        CheckForm(c.GetResistor7(), forms::kResistorShort, sec, "Resistor 7");
        CheckForm(c.GetCapacitor6(), forms::kCapacitorShort, sec, "Capacitor 6");
        CheckForm(c.GetResistor8(), forms::kResistorShort, sec, "Resistor 8");
        CheckForm(c.GetCapacitor7(), forms::kCapacitorShort, sec, "Capacitor 7");
        CheckForm(c.GetResistor9Peak(), forms::kResistorShort, sec, "Resistor 9");
        CheckForm(c.GetBipolarTransistorQ1(), forms::kTransistorBP, sec, "Q1");
    }

    // Hysteretic current control: the sense filtered by R7 into C6; the comparator output at its
    // logic level (or per cent of the bulk) through C8 and R10 onto the non-inverting input, which
    // R9 ties to the control voltage (the window is VL·R9/(R10 + R9) wide).
    if (mode == CControlSection::HYSTERETIC_CURRENT) {
        // For example, with VL at 5 V, R9 at 1 kΩ and R10 at 9 kΩ, the window is 5·1/(9+1) = 0.5 V
        // wide.
        r.rampCapacitorOn = 1;
        Put(r.rampResistance, ResistanceAt(c.GetResistor7()), sec, "Resistor 7");
        Put(r.rampCapacitance, CapacitanceAt(c.GetCapacitor6()), sec, "Capacitor 6");
        r.hystOn = 1;
        r.hystAux1On = 1;
        r.hystAux2On = 1;
        r.hystInputOn = 1;
        Put(r.hystFilterResistance, ResistanceAt(c.GetResistor10()), sec, "Resistor 10");
        Put(r.hystFilterCapacitance, CapacitanceAt(c.GetCapacitor8()), sec, "Capacitor 8");
        Put(r.hystDividerResistance, ResistanceAt(c.GetResistor9()), sec, "Resistor 9");
        Put(r.referenceValue, pwm.m_dLogicVoltage, sec, "Comparator PWM logic voltage");
        r.referenceInPercent = Flag(pwm.m_nLogicVoltageInPercent != 0);
        CheckForm(c.GetResistor7(), forms::kResistorShort, sec, "Resistor 7");
        CheckForm(c.GetCapacitor6(), forms::kCapacitorShort, sec, "Capacitor 6");
        CheckForm(c.GetResistor10(), forms::kResistorShort, sec, "Resistor 10");
        CheckForm(c.GetCapacitor8(), forms::kCapacitorShort, sec, "Capacitor 8");
        CheckForm(c.GetResistor9(), forms::kResistorShort, sec, "Resistor 9");
    }

    // Voltage feed-forward ramp and the reset switch.
    if (mode == CControlSection::VOLTAGE_FEED_FORWARD) {
        // The ramp fields are shared with hysteretic control. The mode checks are exclusive, so
        // only one of the two branches writes them.
        r.feedForwardOn = 1;
        r.rampCapacitorOn = 1;
        Put(r.rampResistance, ResistanceAt(c.GetResistorFF()), sec, "Resistor FF");
        Put(r.rampCapacitance, CapacitanceAt(c.GetCapacitorFF()), sec, "Capacitor FF");
        r.resetSwitchOn = 1;
        // The reset switch is described by its on resistance alone.
        Put(r.resetSwitchResistance, c.GetResetSwitch().m_dOnResistance, sec, "reset switch on resistance");
        CheckForm(c.GetResistorFF(), forms::kResistorShort, sec, "Resistor FF");
        CheckForm(c.GetCapacitorFF(), forms::kCapacitorShort, sec, "Capacitor FF");
        CheckForm(c.GetResetSwitch(), forms::kResetSwitch, sec, "reset switch");
    }
}

// Fills the voltage error amplifier part of the same ControlInputRec used by FillControlInput. The
// variant selects which network parts are written and checked. Values are written first and forms
// checked second, under the same variant conditions.
void CAnalysisFill::FillVoltageErrorAmpInput() {
    CVoltageErrorAmp& a = *m_doc.GetVoltageErrorAmp();
    // If the amplifier is not chosen, veaOn and every other field written below keep their earlier
    // values.
    if (!Chosen(a)) return;
    ControlInputRec& r = *m_doc.GetControlInput();
    const char* sec = "voltage error amplifier";
    const int v = a.GetTopology();
    // Variants 4 to 7 repeat networks 0 to 3 with a DC feedback resistor added. For example, v = 6
    // gives base 2: R1, R3, C2 and Rfb.
    const int base = v % 4;  // the network without the DC feedback resistor
    r.veaVariant = v;
    r.veaOn = 1;
    const COperationalAmplifier& op = a.GetOperationalAmplifier();
    Put(r.errorUpperLimit, op.m_dMaximumOutput, sec, "operational amplifier maximum output");
    Put(r.veaLowerLimit, op.m_dMinimumOutput, sec, "operational amplifier minimum output");
    CCrntVoltSource& ref = a.GetVoltageSourceVRef();
    Put(r.veaReferenceValue, ref.m_dDCMagnitude, sec, "VRef DC");
    Put(r.veaReferenceAmplitude, ref.m_dACPeakMagnitude, sec, "VRef AC peak");
    Put(r.veaReferenceFrequency, ref.m_dACFrequency, sec, "VRef AC frequency");
    // The AC flag depends only on SourceVaries. The DC, AC and transient values of VRef are
    // written either way.
    r.veaReferenceAcOn = Flag(SourceVaries(ref));
    FillTransientTable(kVeaReferenceBlockTable, ref.m_Transient, "VRef of the voltage error amplifier", "volts");
    // At the target voltage the weighted feedback equals the reference.
    Put(r.feedbackGain, ref.m_dDCMagnitude, sec, "feedback gain");
    const CUnderVoltLockOut& uvlo = a.GetUnderVoltLockOut();
    // The UVLO turn-on voltage goes to level A and the turn-off voltage to level B.
    Put(r.lockoutLevelA, uvlo.m_dTurnOnVoltage, sec, "UVLO turn on voltage");
    Put(r.lockoutLevelB, uvlo.m_dTurnOffVoltage, sec, "UVLO turn off voltage");

    // The network of each variant: R1 always; R2, C1 in 0; C3 in 0, 1, 3; R3, C2 in 0, 1, 2;
    // Rfb in 4-7.
    Put(r.veaResistor1, ResistanceAt(a.GetResistor1()), sec, "Resistor 1");
    // These conditions are repeated in the CheckForm block below; a part added to one list must be
    // added to the other too, or it will be filled without being checked, or checked without being
    // filled.
    if (base == 0) {
        Put(r.veaResistor2, ResistanceAt(a.GetResistor2()), sec, "Resistor 2");
        Put(r.veaCapacitor1, CapacitanceAt(a.GetCapacitor1()), sec, "Capacitor 1");
    }
    if (IsIn(base, {0, 1, 3})) Put(r.veaCapacitor3, CapacitanceAt(a.GetCapacitor3()), sec, "Capacitor 3");
    if (IsIn(base, {0, 1, 2})) {
        Put(r.veaResistor3, ResistanceAt(a.GetResistor3()), sec, "Resistor 3");
        Put(r.veaCapacitor2, CapacitanceAt(a.GetCapacitor2()), sec, "Capacitor 2");
    }
    if (v >= 4) Put(r.veaFeedbackResistor, ResistanceAt(a.GetResistorFeedback()), sec, "Resistor Feedback");

    CheckForm(op, forms::kOperationalAmplifier, sec, "operational amplifier");
    CheckForm(ref, forms::kSource, sec, "VRef", "volts");
    CheckForm(uvlo, forms::kUnderVoltLockOut, sec, "UVLO");
    CheckForm(a.GetResistor1(), forms::kResistorShort, sec, "Resistor 1");
    if (base == 0) {
        CheckForm(a.GetResistor2(), forms::kResistorShort, sec, "Resistor 2");
        CheckForm(a.GetCapacitor1(), forms::kCapacitorShort, sec, "Capacitor 1");
    }
    if (IsIn(base, {0, 1, 3})) CheckForm(a.GetCapacitor3(), forms::kCapacitorShort, sec, "Capacitor 3");
    if (IsIn(base, {0, 1, 2})) {
        CheckForm(a.GetResistor3(), forms::kResistorShort, sec, "Resistor 3");
        CheckForm(a.GetCapacitor2(), forms::kCapacitorShort, sec, "Capacitor 2");
    }
    if (v >= 4) CheckForm(a.GetResistorFeedback(), forms::kResistorShort, sec, "Resistor Feedback");
}

// Fills the opto-isolator fields of the shared ControlInputRec. The topology decides whether the
// drive transistor, the pole capacitor and the op-amp inverter are filled.
void CAnalysisFill::FillOptoIsolatorInput() {
    COptoIsolator& o = *m_doc.GetOptoIsolator();
    if (!Chosen(o)) return;
    ControlInputRec& r = *m_doc.GetControlInput();
    // The variant is recorded before the none test, so a design with no opto-isolator still writes
    // kTopologyNone into optoVariant.
    r.optoVariant = o.GetTopology();
    // With no arrangement, none of the opto values are written or checked.
    if (o.GetTopology() == COptoIsolator::kTopologyNone) return;
    const char* sec = "opto-isolator";
    Put(r.ledBreakdownVoltage, o.GetDiodeLED().m_dBreakdownVoltage, sec, "Diode LED breakdown voltage");
    CCrntVoltSource& ref = o.GetVoltageSourceVRef();
    Put(r.optoReferenceValue, ref.m_dDCMagnitude, sec, "VRef DC");
    Put(r.optoReferenceAmplitude, ref.m_dACPeakMagnitude, sec, "VRef AC peak");
    Put(r.optoReferenceFrequency, ref.m_dACFrequency, sec, "VRef AC frequency");
    FillTransientTable(kOptoReferenceBlockTable, ref.m_Transient, "VRef of the opto-isolator", "volts");

    // The arrangement's parts: the LED chain in every one, the drive transistor in the current
    // drives (1, 3), the pole capacitor in 2 and 5, the op-amp inverter in 3-5.
    const int v = o.GetTopology();
    const COptoIsoDriverSource& drv = o.GetDriverSource();
    // The driver source selector is copied as an integer without a range check here. Its form is
    // checked later through kDriverSource.
    r.optoDriveSource = drv.m_nDriverSource;
    Put(r.optoDriveVoltage, drv.m_dSourceVoltage, sec, "Driver Source voltage");
    Put(r.optoDriveResistance, ResistanceAt(o.GetDriveResistor()), sec, "Drive Resistor");
    // The LED forward voltage comes through ForwardVoltageAt, not from a raw field, and the LED is
    // also checked against a temperature coefficient form below.
    Put(r.optoLedVoltage, ForwardVoltageAt(o.GetDiodeLED()), sec, "Diode LED forward voltage");  // at T
    Put(r.optoLedResistance, o.GetDiodeLED().m_dDynamicResistance, sec, "Diode LED dynamic resistance");
    if (IsIn(v, {1, 3}))
        Put(r.optoDriveTransistorVbe, o.GetDriveTransistor().m_dForwardBiasVoltage, sec, "Drive Transistor VBE");
    Put(r.optoBiasVoltage, o.GetBiasVoltage().m_dBiasVoltage, sec, "Bias Voltage");
    // Takes the value Put has just stored in optoBiasVoltage, so both fields always hold the same
    // number.
    r.optoOutputBias = r.optoBiasVoltage;  // Bias Voltage, as the steady-state estimate and its display take it
    Put(r.optoCurrentTransferRatio, o.GetPhotoTransistor().m_dCurrentTransferRatio, sec,
        "Photo Transistor current transfer ratio");
    Put(r.optoBandwidth, o.GetPhotoTransistor().m_dBandwidth, sec, "Photo Transistor bandwidth");
    Put(r.optoLoadResistance, ResistanceAt(o.GetLoadResistor()), sec, "Load Resistor");
    if (IsIn(v, {2, 5})) Put(r.optoPoleCapacitance, CapacitanceAt(o.GetPoleCapacitor()), sec, "Pole Capacitor");
    // The op-amp parts are checked inside this branch, while every other part is checked in the
    // block after it.
    if (IsIn(v, {3, 4, 5})) {
        Put(r.optoAmpResistor1, ResistanceAt(o.GetResistorAmp1()), sec, "Resistor Amp 1");
        Put(r.optoAmpResistor2, ResistanceAt(o.GetResistorAmp2()), sec, "Resistor Amp 2");
        const COperationalAmplifier& op = o.GetOperationalAmplifier();
        Put(r.optoAmpUpperLimit, op.m_dMaximumOutput, sec, "operational amplifier maximum output");
        Put(r.optoAmpLowerLimit, op.m_dMinimumOutput, sec, "operational amplifier minimum output");
        CheckForm(o.GetResistorAmp1(), forms::kResistorShort, sec, "Resistor Amp 1");
        CheckForm(o.GetResistorAmp2(), forms::kResistorShort, sec, "Resistor Amp 2");
        CheckForm(op, forms::kOperationalAmplifier, sec, "operational amplifier");
    }

    CheckForm(o.GetDiodeLED(), forms::kDiode, sec, "Diode LED");
    // The LED is checked twice, once against the diode form and once against the temperature
    // coefficient form.
    CheckForm(o.GetDiodeLED(), forms::kDiodeTempCoef, sec, "Diode LED");
    CheckForm(ref, forms::kSource, sec, "VRef", "volts");
    CheckForm(drv, forms::kDriverSource, sec, "Driver Source");
    CheckForm(o.GetDriveResistor(), forms::kResistorShort, sec, "Drive Resistor");
    if (IsIn(v, {1, 3})) CheckForm(o.GetDriveTransistor(), forms::kTransistorBP, sec, "Drive Transistor");
    CheckForm(o.GetBiasVoltage(), forms::kBiasVoltage, sec, "Bias Voltage");
    CheckForm(o.GetPhotoTransistor(), forms::kPhotoTransistor, sec, "Photo Transistor");
    CheckForm(o.GetLoadResistor(), forms::kResistorShort, sec, "Load Resistor");
    if (IsIn(v, {2, 5})) CheckForm(o.GetPoleCapacitor(), forms::kCapacitorShort, sec, "Pole Capacitor");
}
