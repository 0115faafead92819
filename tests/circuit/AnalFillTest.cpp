// The design-to-analysis fill, on designs built through the document's sections (the first
// regression design and variations of it): each input-record field against its source in the
// design or its derivation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalConst.h"
#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

// Fixture for every test here: a fresh design document, a recording sink that collects the message
// boxes reported while the scope holds it, and Fill, which runs the design-to-analysis fill once
// and keeps its problem text so that assertions can print it.
class AnalFillTest : public ::testing::Test {
protected:
    // Also a fresh design for each row of a table: the old document goes first, since
    // it unregisters itself as the current one.
    void SetUp() override {
        doc.reset();
        doc = std::make_unique<CPwrQuorraDoc>();
        // OnNewDocument gives the new document its preset state, the one
        // ANewDesignFillsOnlyThePresets checks. Table-driven tests call SetUp once per row and
        // rely on this so that no row sees another row's changes.
        doc->OnNewDocument();
    }
    void TearDown() override {
        // Only a document that holds an analysis worker is asked to end it. Tests that never
        // prepare a run tear down without touching the analysis. A table test that calls SetUp per
        // row reaches here once, with its last document.
        if (doc->HasAnalysisWorker()) doc->EndAnalysis();
    }

    // Each call builds its own CAnalysisFill on the current document and returns the fill's own
    // result. A later call after changing the design therefore fills again from the design as it
    // now stands.
    BOOL Fill() {
        CAnalysisFill fill(*doc);
        const BOOL ok = fill.FillAnalysisRecords();
        // The problem text is copied even when the fill succeeds, so the `<< problem` messages on
        // successful assertions print whatever the latest fill left. The copy is needed because
        // the filler goes out of scope on return.
        problem = fill.GetProblem();
        return ok;
    }

    // Member order matters: sink is built before scoped, which receives its address, and doc is
    // destroyed first, then scoped, then sink. Anything the document reports while it is being
    // torn down still reaches a live sink.
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped{&sink};
    std::unique_ptr<CPwrQuorraDoc> doc;
    // Holds the last Fill's problem. On a refusal the tests expect it to begin "Problem:  Analysis
    // was not run:" followed by the named value.
    std::string problem;
};

// One named floating-point expectation. The name is streamed into a failure, so a table of fields
// shows which one differs.
struct DoubleCase {
    const char* name;
    double actual;
    double expected;
};

// An expected 0 must be exactly 0; a relative tolerance of |0| x 1e-12 would be zero anyway. Any
// other value must match within 1e-12 of its own magnitude: 1e-5 within 1e-17, 48 within 4.8e-11.
// That absorbs the rounding of derived values such as 1/f or pow(10, 0.05) while a wrong formula
// still fails.
void ExpectAll(const std::vector<DoubleCase>& cases) {
    for (const DoubleCase& c : cases) {
        if (c.expected == 0.0)
            EXPECT_EQ(c.actual, 0.0) << c.name;
        else
            EXPECT_NEAR(c.actual, c.expected, std::fabs(c.expected) * 1e-12) << c.name;
    }
}

// The integer counterpart, used for the flags, counts and variant numbers of the records.
struct WordCase {
    const char* name;
    int32_t actual;
    int32_t expected;
};

// Compared exactly, since these fields hold small whole numbers such as 0, 1, 2 or a variant
// index.
void ExpectAll(const std::vector<WordCase>& cases) {
    for (const WordCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------
TEST_F(AnalFillTest, TheFirstConfigurationBuildsAsACompleteDesign) {
    // Other tests fill this configuration and compare against its presets, so it must first come
    // out as a complete design.
    BuildFirstConfiguration(*doc);
    EXPECT_TRUE(doc->GetCircuitComplete());
}

// Checks every settings field of the first configuration: the flags and counts the design
// dictates, the solver constants, and the times derived from its switching frequency of 1e5 Hz,
// i.e. a period T of 1e-5 s.
TEST_F(AnalFillTest, FirstConfigurationSettings) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    const AnalysisSettingsRec& s = *doc->GetAnalysisSettings();
    // lineFilterVariant 9 is the row of LineFilterVariantsSetTheirElements in which every
    // line-filter element is off. linePhaseCount is 1 because the source is DC.
    ExpectAll(std::vector<WordCase>{
        {"analysisKind", s.analysisKind, 0},
        {"skipInitializationLoop (fast by default)", s.skipInitializationLoop, 1},
        {"coupledOutputChokes", s.coupledOutputChokes, 0},
        {"outputCount", s.outputCount, 1},
        {"linePhaseCount (DC)", s.linePhaseCount, 1},
        {"lineRectifierForm", s.lineRectifierForm, 0},
        {"lineRectifierVariant", s.lineRectifierVariant, 0},
        {"lineFilterVariant", s.lineFilterVariant, 9},
        {"inputCapacitorVariant", s.inputCapacitorVariant, 0},
        {"progressInterval", s.progressInterval, 50},
        {"initIterationLimit", s.initIterationLimit, 50},
        {"stabilisationCycles", s.stabilisationCycles, 10},
    });
    // Worked derivation from T = 1/1e5 = 1e-5 s: the initial step T/100 is 1e-7 s, the hysteresis
    // limit 10 T is 1e-4 s, and the graph window starts 100 us before the 0.02 s end time, at
    // 0.0199 s.
    ExpectAll(std::vector<DoubleCase>{
        {"openResistance", s.openResistance, 1e6},
        {"largeStepAttenuationFactor", s.largeStepAttenuationFactor, 0.9},
        {"largeStepAttenuationLimit", s.largeStepAttenuationLimit, 1e-7},
        {"smallStepAttenuationFactor", s.smallStepAttenuationFactor, 0.98},
        {"smallStepAttenuationLimit", s.smallStepAttenuationLimit, 3e-8},
        {"switchingFrequency", s.switchingFrequency, 1e5},
        {"switchingPeriodSetting = 1/f", s.switchingPeriodSetting, 1e-5},
        {"targetSwitchingPeriod = 1/f", s.targetSwitchingPeriod, 1e-5},
        {"endTime", s.endTime, 0.02},
        {"initialTimeStep = T/100", s.initialTimeStep, 1e-7},
        {"overlap step", s.stepSetupParamB, 1e-8},
        {"comparatorHysteresisLimit = 10 T", s.comparatorHysteresisLimit, 1e-4},
        // The graphs show the run's last 100 us: a step lands on the window's start (its end
        // is the end time).
        {"stepTimes[0] = graph window start", s.stepSetupParamA, 0.0199},
        {"stepTimes[1] unused", s.settingsSpareA, 0.0},
        {"outputChokeCoupling[0]", s.outputChokeCoupling[0], 0.0},
    });
    // Only one step time is in use, at index 0. This is also why settingsSpareA, the second step
    // time, stays 0.
    EXPECT_EQ(s.stepSetupFlagA, 1);  // stepTimeCount
    EXPECT_EQ(s.stepSetupFlagB, 0);  // stepTimeIndex
}

// The stimulus configuration is copied into the settings. The point density becomes a geometric
// factor between sweep points, and each phase maximum gets a minimum exactly one turn below it.
TEST_F(AnalFillTest, SweepSettingsComeFromTheStimulus) {
    BuildFirstConfiguration(*doc);
    // stim is a reference into the document's analysis configuration, so these edits are what the
    // fill reads.
    CFreqDomainStimulusCfg& stim = doc->GetAnalysisConfig()->GetStimulusCfg();
    stim.m_dStartFrequency = 200.0;
    stim.m_dStopFrequency = 30e3;
    stim.m_nPointsPerDecade = 20;
    stim.m_dAmplitude = 0.05;
    // The output choices are stored by their enumerated index, and the expectations below show
    // them copied unchanged into inputToOutputOutput and amplifierOutput.
    stim.m_nChoice[size_t(CFreqDomainStimulusCfg::CHOICE_I2O_OUTPUT)] = 2;
    stim.m_nChoice[size_t(CFreqDomainStimulusCfg::CHOICE_AMP_OUTPUT)] = 1;
    stim.m_dMaxPhase[0] = -45.0;   // voltage loop: loop phase
    stim.m_dMaxPhase[2] = 10.0;    // voltage loop: error amplifier phase
    stim.m_dMaxPhase[10] = 90.0;   // amplifier phase
    stim.m_dMaxPhase[3] = -100.0;  // average current mode: loop phase
    // Index 3 holds -100 but appears in no expectation below. currentLoopPhaseMax1 takes index 6's
    // -30, showing which entry the fill reads for this design's control mode.
    stim.m_dMaxPhase[6] = -30.0;   // peak or hysteretic: loop phase, this (voltage-mode) design's
    ASSERT_TRUE(Fill()) << problem;
    const AnalysisSettingsRec& s = *doc->GetAnalysisSettings();
    ExpectAll(std::vector<WordCase>{
        {"inputToOutputOutput", s.inputToOutputOutput, 2},
        {"amplifierOutput", s.amplifierOutput, 1},
    });
    // Worked: 20 points per decade gives 10^(1/20), about 1.122, between neighbouring frequencies.
    // Each minimum is its maximum minus 360: -45 gives -405, 10 gives -350, 90 gives -270, -30
    // gives -390.
    ExpectAll(std::vector<DoubleCase>{
        {"sweepStartFrequency", s.sweepStartFrequency, 200.0},
        {"sweepEndFrequency", s.sweepEndFrequency, 30e3},
        {"sweepFactor = 10^(1/20)", s.sweepFactor, std::pow(10.0, 0.05)},
        {"stimulusAmplitude", s.stimulusAmplitude, 0.05},
        {"avoidedFrequency (none)", s.avoidedFrequency, 0.0},
        {"voltageLoopPhaseMax1", s.voltageLoopPhaseMax1, -45.0},
        {"voltageLoopPhaseMin1 = max - 360", s.voltageLoopPhaseMin1, -405.0},
        {"voltageLoopPhaseMax3", s.voltageLoopPhaseMax3, 10.0},
        {"voltageLoopPhaseMin3", s.voltageLoopPhaseMin3, -350.0},
        {"amplifierPhaseMax", s.amplifierPhaseMax, 90.0},
        {"amplifierPhaseMin", s.amplifierPhaseMin, -270.0},
        {"currentLoopPhaseMax1 (the peak setup's)", s.currentLoopPhaseMax1, -30.0},
        {"currentLoopPhaseMin1", s.currentLoopPhaseMin1, -390.0},
    });
}

// Checks the line source record of the first configuration: a 48 V DC source, no line-filter
// elements, no rectifier diodes, and a bulk capacitor taken from the input-capacitor section's
// Capacitor In.
TEST_F(AnalFillTest, FirstConfigurationLineSource) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    const LineSourceInputRec& r = *doc->GetLineSourceInput();
    // The bulk expectations are read from this part rather than written as numbers, so they track
    // whatever the builder sets. Only the capacitance is pinned as a number further down.
    const CCapacitor& cin = doc->GetInputCapacitor()->GetCapacitorIn();
    ExpectAll(std::vector<WordCase>{
        {"sourceOn", r.sourceOn, 0},
        {"inputCapacitorOn", r.inputCapacitorOn, 0},
        {"firstInductorOn", r.firstInductorOn, 0},
        {"secondInductorOn", r.secondInductorOn, 0},
        {"dampingInductorOn", r.dampingInductorOn, 0},
        {"dampingResistorOn", r.dampingResistorOn, 0},
        {"diode1Present", r.diode1Present, 0},
        {"outputCapacitorDoubled", r.outputCapacitorDoubled, 0},
        {"upper bulk present", r.sectionQuantityFlagA, 1},
        {"lower bulk damping", r.sectionQuantityFlagB, 0},
        {"outputCapacitor2On", r.outputCapacitor2On, 0},
    });
    // The bulk capacitor is carried as six coefficients, c1 to c6: c1 breakdown, c2 ESL, c3 ESR,
    // c6 capacitance. c4 and c5 are 0 for this part.
    ExpectAll(std::vector<DoubleCase>{
        {"lineInductance", r.lineInductance, 1e-6},
        {"lineResistance", r.lineResistance, 0.1},
        {"lineOffset (DC magnitude)", r.lineOffset, 48.0},
        {"lineMagnitude (AC peak)", r.lineMagnitude, 0.0},
        {"lineFrequency", r.lineFrequency, 0.0},
        {"bulk c1 = breakdown", r.bulkCapacitorBreakdownVoltage, cin.m_dBreakdownVoltage},
        {"bulk c2 = ESL", r.outputCapacitorInductance, cin.m_dEsl},
        {"bulk c3 = ESR", r.outputCapacitorResistance, cin.m_dEsr},
        {"bulk c4", r.sectionQuantityParamE, 0.0},
        {"bulk c5", r.sectionQuantityParamF, 0.0},
        {"bulk c6 = C", r.outputCapacitance, cin.m_dCapacitance},
    });
    // The preset input capacitor of the configuration.
    EXPECT_EQ(r.outputCapacitance, 1e-3);
    // No line filter: its groups stay not set.
    EXPECT_EQ(r.sourceBranchCapacitance, NOT_SET);
    // Absent groups are compared for equality with the NOT_SET sentinel itself, so any fill that
    // writes a number into them fails here.
    EXPECT_EQ(r.secondInductorInductance, NOT_SET);
    // The line tables: one point at time 0, magnitude 0.
    EXPECT_EQ(doc->GetTable101(kLineOffsetBlockTable)->count, 1);
    EXPECT_EQ(doc->GetTable101(kLineOffsetBlockTable)->points[0].magnitude, 0.0);
}

// Checks the primary record of the first configuration, topology 1. Its element flags match row 1
// of PrimaryVariantsSetTheirMembers, and its numeric fields come from the transformer, SW1, the
// sense parts and Diode 1 and Diode 2.
TEST_F(AnalFillTest, FirstConfigurationPrimary) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    const PrimaryInputRec& r = *doc->GetPrimaryInput();
    CPrimarySection& pri = *doc->GetPrimarySection();
    const CPwrTransformer& x = pri.GetPowerTransformer();
    const CTransistorFE& sw1 = pri.GetSwitchSW1();
    // Both comparator delays are read from the design because every switching-edge delay below
    // adds one of them.
    const double pwmDelay = doc->GetControlSection()->GetComparator1().m_dDelay;
    const double limitDelay = doc->GetControlSection()->GetComparator2().m_dDelay;
    ExpectAll(std::vector<WordCase>{
        {"topology", r.topology, 1},
        {"switch1On", r.switch1On, 1},
        {"secondSwitchOn", r.secondSwitchOn, 1},
        {"diode1On", r.diode1On, 1},
        {"senseResistorOn", r.senseResistorOn, 1},
        {"directSenseOn", r.directSenseOn, 1},
        {"senseAmplifierOn", r.senseAmplifierOn, 1},
        {"powerTransformerOn", r.powerTransformerOn, 1},
        {"currentSenseTransformerOn", r.currentSenseTransformerOn, 0},
        {"senseDiodeOn", r.senseDiodeOn, 0},
        {"resetWindingOn", r.resetWindingOn, 0},
        {"resetDiodeOn", r.resetDiodeOn, 0},
        {"clampCapacitorOn", r.clampCapacitorOn, 0},
        {"hasClampCapacitor", r.hasClampCapacitor, 0},
        {"clampResistorOn", r.clampResistorOn, 0},
        {"reset capacitor", r.sectionQuantityFlagA, 0},
        {"clamp switch", r.turnOnFlagA, 0},
        {"primarySign", r.primarySign, 1},
        {"stack2On1", r.stack2On1, 0},
        {"stack1On2", r.stack1On2, 0},
        {"stack3On4", r.stack3On4, 0},
    });
    // Worked coupling: 2 uH shorted against 200 uH open gives sqrt(1 - 0.01) = sqrt(0.99), about
    // 0.995. The on-edge and off-edge add the PWM comparator's delay (Comparator1); the limit
    // off-edge adds Comparator2's delay instead.
    ExpectAll(std::vector<DoubleCase>{
        {"primaryTurns", r.primaryTurns, 10.0},
        {"magnetizingInductanceNominal", r.magnetizingInductanceNominal, 2e-4},
        {"primaryWindingResistance", r.primaryWindingResistance, x.m_dDcResistance[0]},
        {"primaryWindingAcResistance", r.primaryWindingAcResistance, 1e-6},
        {"transformerCoreLoss", r.transformerCoreLoss, x.m_dCorePowerLoss},
        // k = sqrt(1 - 2 uH / 200 uH)
        {"couplingPriSec1", r.couplingPriSec1, std::sqrt(0.99)},
        {"couplingPriSec2 (absent)", r.couplingPriSec2, 0.0},
        {"couplingPriReset (absent)", r.couplingPriReset, 0.0},
        {"senseResistance", r.senseResistance, pri.GetSenseResistor().m_dResistance},
        {"senseResistorInductance", r.senseResistorInductance, pri.GetSenseResistor().m_dEsl},
        {"senseAmpGain", r.senseAmpGain, pri.GetSenseAmplifier().m_dVoltageGain},
        {"primarySeriesResistance = SW1 Ron", r.primarySeriesResistance, sw1.m_dOnResistance},
        {"SW1 body diode Vf", r.switch1DiodeParamA, sw1.m_dBodyDiodeForwardVoltage},
        {"SW1 body diode R", r.switch1DiodeParamB, sw1.m_dBodyDiodeResistance},
        {"switchBreakdownVoltage", r.switchBreakdownVoltage, sw1.m_dBreakdownVoltage},
        {"turnOnDelay = on delay + rise + PWM", r.turnOnDelay, sw1.m_dTurnOnDelay + sw1.m_dRiseTime + pwmDelay},
        {"off edge = off delay + fall + PWM", r.stepSetupParamP, sw1.m_dTurnOffDelay + sw1.m_dFallTime + pwmDelay},
        {"limit off edge = off delay + fall + PWM2", r.stepSetupParamQ,
         sw1.m_dTurnOffDelay + sw1.m_dFallTime + limitDelay},
        {"Csw = SW1 output capacitance", r.stepSetupParamR, sw1.m_dOutputCapacitance},
        {"output leakage delay 1", r.stepSetupParamB, 0.0},
        {"Diode 1 and Diode 2 Vf", r.sectionQuantityParamI, pri.GetDiode1And2().m_dForwardVoltage},
        {"Diode 1 and Diode 2 R", r.runCheckParamB, pri.GetDiode1And2().m_dDynamicResistance},
        {"Diode 1 and Diode 2 Cj", r.stepSetupParamG, pri.GetDiode1And2().m_dJunctionCapacitance},
        {"rectifierBreakdownVoltage", r.rectifierBreakdownVoltage, pri.GetDiode1And2().m_dBreakdownVoltage},
    });
    // The configuration's preset figures.
    EXPECT_DOUBLE_EQ(r.turnOnDelay, 3e-8);
    // Compared exactly with the builder's 0.7 V, as is sr.diodeDrop in the output test.
    EXPECT_EQ(r.sectionQuantityParamI, 0.7);
    // Parts the variant does not have stay not set.
    EXPECT_EQ(r.clampCapacitance, NOT_SET);
    // Fields of parts that topology 1 lacks keep the sentinel; a variant that holds them is
    // exercised in PrimaryVariantsSetTheirMembers.
    EXPECT_EQ(r.resetTurns, NOT_SET);
    EXPECT_EQ(r.clampSwitchOnResistance, NOT_SET);
    // An empty saturation characteristic: one point at 0 A with the open-circuit inductance.
    const TimeMagnitudeTable& t = *doc->GetTable(kPowerXfmrTable);
    // With no characteristic points, the single point carries 2e-4 H, the same open-circuit
    // inductance that fills magnetizingInductanceNominal.
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.points[0].time, 0.0);
    EXPECT_EQ(t.points[0].magnitude, 2e-4);
    // Row 1 of the primary variant table has no current sense transformer, so its saturation table
    // stays empty; the variants that have one get one point.
    EXPECT_EQ(doc->GetTable(kSenseXfmrTable)->count, 0);
}

// Checks the records of output 1: the secondary rectifier, choke, output filter and load network,
// each against its part or the builder's preset.
TEST_F(AnalFillTest, FirstConfigurationOutput) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    const SecondaryRectifierInputRec& sr = *doc->GetSecondaryRectifierInput(0);
    const OutputChokeInputRec& ch = *doc->GetOutputChokeInput(0);
    const OutputFilterInputRec& of = *doc->GetOutputFilterInput(0);
    const LoadNetworkInputRec& ld = *doc->GetLoadNetworkInput(0);
    CSecondarySection& sec = *doc->GetSecondarySection1();
    COutputChoke& choke = *doc->GetOutputChoke1();
    const CCapacitor& cout = doc->Get1StgOutputFilter1()->GetCapacitorOut1();
    const CResistor& rload = doc->GetLoadNetwork1()->GetResistorLoad2();
    // Both rectifiers are diodes here, so the synchronous flags are 0. The choke has its series
    // sense resistor and amplifier on, and the load is a resistor alone.
    ExpectAll(std::vector<WordCase>{
        {"diode rectifier 1", sr.sectionQuantityFlagA, 1},
        {"diode rectifier 2", sr.sectionQuantityFlagB, 1},
        {"Rect1Enabled (synchronous)", sr.frequencyAnalysisFlagA, 0},
        {"Rect2Enabled (synchronous)", sr.frequencyAnalysisFlagB, 0},
        {"resistiveRectifier", sr.resistiveRectifier, 0},
        {"chokeOn", ch.chokeOn, 1},
        {"skimWindingOn", ch.skimWindingOn, 0},
        {"seriesElementOn", ch.seriesElementOn, 1},
        {"choke sense amplifier", ch.engineSetupFlagA, 1},
        {"capacitorOn", of.capacitorOn, 1},
        {"hasCapA2", of.hasCapA2, 0},
        {"hasCapB", of.hasCapB, 0},
        {"first-stage variant", of.sectionQuantityFlagA, 0},
        {"second-stage variant", of.sectionQuantityFlagB, 0},
        {"outputNumber", of.outputNumber, 1},
        {"outputSign (end A grounded)", of.outputSign, 1},
        {"load variant", ld.sectionQuantityFlagA, 0},
        {"resistorOn", ld.resistorOn, 1},
        {"inductorOn", ld.inductorOn, 0},
        {"currentSourceOn", ld.currentSourceOn, 0},
    });
    // dutyWeight is 0 while the modulator is off; FeedbackWeightsAsFractions turns it into 0.4 at
    // 40 %. The choke sense weights are 0 because voltage mode senses the primary.
    ExpectAll(std::vector<DoubleCase>{
        {"dutyWeight (modulator not enabled)", sr.dutyWeight, 0.0},
        {"diodeDrop", sr.diodeDrop, 0.7},
        {"dynamicResistance", sr.dynamicResistance, sec.GetDiodeRectifier1().m_dDynamicResistance},
        {"forwardVoltage", sr.forwardVoltage, 0.7},
        {"secondDynamicResistance", sr.secondDynamicResistance, sec.GetDiodeRectifier2().m_dDynamicResistance},
        {"Cr1", sr.stepSetupParamA, sec.GetDiodeRectifier1().m_dJunctionCapacitance},
        {"Cr2", sr.stepSetupParamB, sec.GetDiodeRectifier2().m_dJunctionCapacitance},
        {"rectifier1BreakdownVoltage", sr.rectifier1BreakdownVoltage, sec.GetDiodeRectifier1().m_dBreakdownVoltage},
        {"rectifier2BreakdownVoltage", sr.rectifier2BreakdownVoltage, sec.GetDiodeRectifier2().m_dBreakdownVoltage},
        {"windingTurns", sr.windingTurns, 10.0},
        {"nominalWindingInductance", sr.nominalWindingInductance, 2e-4},
        {"windingResistance", sr.windingResistance, doc->GetPrimarySection()->GetPowerTransformer().m_dDcResistance[1]},
        {"windingAcResistance", sr.windingAcResistance, 1e-6},
        {"choke inductance", ch.inductance, 1e-4},
        {"choke windingResistance", ch.windingResistance, choke.GetInductorOut1().m_dDcResistance},
        {"chokeAcResistance", ch.chokeAcResistance, choke.GetInductorOut1().m_dAcResistance},
        {"chokeCoreLoss", ch.chokeCoreLoss, choke.GetInductorOut1().m_dCorePowerLoss},
        {"seriesResistance (Resistor Sense)", ch.seriesResistance, choke.GetSenseResistor().m_dResistance},
        {"seriesInductance (Resistor Sense ESL)", ch.seriesInductance, choke.GetSenseResistor().m_dEsl},
        {"seriesElementFactor (sense gain)", ch.seriesElementFactor, choke.GetSenseAmplifier().m_dVoltageGain},
        {"senseWeight", ch.senseWeight, 0.0},
        {"currentSenseWeight", ch.currentSenseWeight, 0.0},
        {"C.OUT1 c1 = breakdown", of.capacitorBreakdownVoltage, cout.m_dBreakdownVoltage},
        {"C.OUT1 c2 = ESL", of.rippleInductance, cout.m_dEsl},
        {"C.OUT1 c3 = ESR", of.rippleResistance, cout.m_dEsr},
        {"C.OUT1 c4", of.sectionQuantityParamA, 0.0},
        {"C.OUT1 c5", of.sectionQuantityParamB, 0.0},
        {"C.OUT1 c6 = C", of.capACapacitance, 100e-6},
        {"secondaryTurns (effective)", of.secondaryTurns, 10.0},
        {"modulator RC", of.engineSetupParamA, 0.0},
        {"load resistance", ld.resistance, 5.0},
        {"load ESL", ld.closedFormParamB, rload.m_dEsl},
        {"rippleWeight (output 1 at 100 %)", ld.rippleWeight, 1.0},
        {"outputVoltage (target)", ld.outputVoltage, 10.7},
    });
    // The choke's empty saturation characteristic becomes one point carrying its 1e-4 H
    // inductance, as for the power transformer.
    const TimeMagnitudeTable& t = *doc->GetTable(OutputTableIndex(1, kChokeTable));
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.points[0].magnitude, 1e-4);
    // Output 2 is not in use: its records stay at their presets.
    EXPECT_EQ(doc->GetSecondaryRectifierInput(1)->windingTurns, NOT_SET);
    EXPECT_EQ(doc->GetOutputFilterInput(1)->outputNumber, 2);
}

// Checks the control record of the first configuration: control mode 2, error-amplifier variant 7,
// the sawtooth clock, the current limit, soft start and the error-amplifier network.
TEST_F(AnalFillTest, FirstConfigurationControl) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    const ControlInputRec& r = *doc->GetControlInput();
    CControlSection& c = *doc->GetControlSection();
    CVoltageErrorAmp& vea = *doc->GetVoltageErrorAmp();
    // Mode 2 is the row of ControlModesChooseTheirSourcesAndDelays with the clock on, no
    // feed-forward and sense source 0, i.e. the primary.
    ExpectAll(std::vector<WordCase>{
        {"controlMode", r.controlMode, 2},
        {"veaVariant", r.veaVariant, 7},
        {"optoVariant", r.optoVariant, 6},
        {"veaOn", r.veaOn, 1},
        {"clockEnabled", r.clockEnabled, 1},
        {"currentLimitEnabled", r.currentLimitEnabled, 1},
        {"currentSenseSource (VISCL primary)", r.currentSenseSource, 0},
        {"senseSource", r.senseSource, 0},
        {"softStartCapOn", r.softStartCapOn, 1},
        {"softStartControlOn", r.softStartControlOn, 1},
        {"softStartResetEnabled", r.softStartResetEnabled, 0},
        {"softStartResetArmed", r.softStartResetArmed, 0},
        {"veaReferenceAcOn", r.veaReferenceAcOn, 0},
        {"errorInjectionOn", r.errorInjectionOn, 0},
        {"currentInjectionOn", r.currentInjectionOn, 0},
        {"referenceInPercent", r.referenceInPercent, 0},
        {"feedForwardOn", r.feedForwardOn, 0},
        {"clockInhibitDuringReset", r.clockInhibitDuringReset, 1},
        {"pwmLogicVoltageInPercent", r.pwmLogicVoltageInPercent, 1},
    });
    // Worked clock: a 2 V swing between 1 V and 3 V. It rises over 90 % of T = 1e-5 s, 2 / 9e-6,
    // about 2.22e5 V/s, and falls over the remaining 1e-6 s, -2e6 V/s. feedbackGain repeats the
    // 1.5556 V reference.
    ExpectAll(std::vector<DoubleCase>{
        // 2 V peak to valley around 2 V, rising 90 % of 10 us.
        {"clockUpperLimit", r.clockUpperLimit, 3.0},
        {"clockLowerLimit", r.clockLowerLimit, 1.0},
        {"clockSecondSlope (rising)", r.clockSecondSlope, 2.0 / (0.9 * 1e-5)},
        {"clockFirstSlope (falling)", r.clockFirstSlope, -2.0 / (0.1 * 1e-5)},
        {"clockBlankingFraction", r.clockBlankingFraction, 0.0},
        {"pwmLogicVoltage (per cent)", r.pwmLogicVoltage, c.GetComparator1().m_dLogicVoltage},
        {"currentLimitThreshold = IRef", r.currentLimitThreshold, 5.0},
        {"currentLimitFilterResistance", r.currentLimitFilterResistance, 1e3},
        {"currentLimitFilterCapacitance", r.currentLimitFilterCapacitance, 1e-9},
        {"softStartRate = ISS / CSS", r.softStartRate,
         c.GetCurrentSourceISS().m_dDCMagnitude / c.GetCapacitorSS().m_dCapacitance},
        {"softStartOffset = USS", r.softStartOffset, 0.0},
        {"softStartResetThreshold", r.softStartResetThreshold, c.GetComparator2().m_dSoftStartThreshold},
        {"errorUpperLimit", r.errorUpperLimit, 5.0},
        {"veaLowerLimit", r.veaLowerLimit, 0.0},
        {"veaReferenceValue", r.veaReferenceValue, 1.5556},
        {"veaReferenceAmplitude", r.veaReferenceAmplitude, 0.0},
        {"veaReferenceFrequency", r.veaReferenceFrequency, 0.0},
        {"feedbackGain = VRef", r.feedbackGain, 1.5556},
        {"lockoutLevelA = UVLO on", r.lockoutLevelA, vea.GetUnderVoltLockOut().m_dTurnOnVoltage},
        {"lockoutLevelB = UVLO off", r.lockoutLevelB, vea.GetUnderVoltLockOut().m_dTurnOffVoltage},
        {"veaResistor1", r.veaResistor1, 1e6},
        {"veaCapacitor3", r.veaCapacitor3, vea.GetCapacitor3().m_dCapacitance},
        {"veaFeedbackResistor", r.veaFeedbackResistor, vea.GetResistorFeedback().m_dResistance},
        {"errorAmpOffset (UE)", r.errorAmpOffset, 0.0},
        {"currentInjectionOffset (no UI in voltage mode)", r.currentInjectionOffset, 0.0},
        {"currentInjectionAmplitude", r.currentInjectionAmplitude, 0.0},
    });
    // Single pole: no R2, R3, C1, C2.
    EXPECT_EQ(r.veaResistor2, NOT_SET);
    // Variant 7 is the row of ErrorAmplifierNetworkOfEachVariant with only C3 and the feedback
    // resistor besides R1.
    EXPECT_EQ(r.veaCapacitor2, NOT_SET);
    EXPECT_EQ(r.ledBreakdownVoltage, NOT_SET);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Refusals: the run never starts on a value the models cannot use.

TEST_F(AnalFillTest, AMissingOrBrokenValueRefusesTheRunNamingIt) {
    // One refusal case: what is spoiled, a function that damages the built design, and the value
    // name the message must carry.
    struct Case {
        const char* what;
        void (*spoil)(CPwrQuorraDoc&);
        const char* named;
    };
    // The lambdas capture nothing, so each converts to the plain function pointer that Case holds.
    const Case cases[] = {
        {"not-set target voltage",
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(NOT_SET); },
         "output 1 target voltage of the requirements"},
        {"line voltage not a number",
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineVoltage().m_dDCMagnitude = std::nan(""); },
         "DC magnitude of the line source"},
        {"coupling not a number",
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetPowerTransformer().Coupling(CPwrTransformer::kPrimary,
                                                                   CPwrTransformer::kSecondary1) = std::nan("");
         },
         "secondary coupling of the primary section"},
    };
    // Each row rebuilds the design from scratch. The sink is cleared after building, so only boxes
    // from PrepareAnalysis count, and exactly one must name the value.
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        c.spoil(*doc);
        sink.Clear();
        // PrepareAnalysis rather than Fill is used here, so the test sees both the message box
        // reaching the sink and the thread parameters left without a start event.
        EXPECT_FALSE(doc->PrepareAnalysis()) << c.what;
        ASSERT_EQ(sink.boxes.size(), 1u) << c.what;
        EXPECT_EQ(sink.boxes[0], std::string("Problem:  Analysis was not run: the design gives no value for ") +
                                     c.named + ".")
            << c.what;
        // Nothing of the run was made.
        EXPECT_EQ(doc->GetThreadParams().hStartEvent, nullptr) << c.what;
    }
}

// The opto-isolator's LED scales its forward voltage by a coefficient its editor does not show:
// one no diode editor takes is refused by name (run, 0.05 /K at 85 C made the LED's drop twenty
// times its own and the loop lost its target).
TEST_F(AnalFillTest, TheOptoLedsTemperatureCoefficientIsHeldToItsForm) {
    // The first fill at 85 C succeeds with the builder's coefficient. The later refusal therefore
    // comes from the 0.05 /K value alone, outside the -0.01 to 0 range the message quotes.
    BuildOptoLoop(*doc);
    doc->GetRequirements()->m_dOperatingTemp = 85.0;
    ASSERT_TRUE(Fill()) << problem;
    doc->GetOptoIsolator()->GetDiodeLED().m_dForwardVoltageTempCoef = 0.05;
    EXPECT_FALSE(Fill());
    EXPECT_EQ(problem, "Problem:  Analysis was not run: the Diode LED forward voltage temperature coefficient of the "
                       "opto-isolator (0.05 1/Kelvin; from -0.01 to 0 1/Kelvin) lies outside the range its part "
                       "editor allows.");
}

// A coupled pair is named by its later output, coupled to or with the earlier one shorted.
TEST_F(AnalFillTest, TheChokeCouplingsAreNamedByTheirOutputs) {
    // The first fill proves the coupled-chokes design is sound before its output 2 to output 1
    // coupling is made not a number.
    BuildCoupledChokes(*doc);
    ASSERT_TRUE(Fill()) << problem;
    COutputChokeMutualInd& mutual = *doc->GetOutputChokeMutualInd();
    mutual.m_dCoupling[COutputChokeMutualInd::k12] = std::nan("");
    EXPECT_FALSE(Fill());
    EXPECT_EQ(problem, "Problem:  Analysis was not run: the design gives no value for output 2 coupling to output 1 "
                       "of the output choke coupling.");
    // A fresh design for the second half, so the NaN coupling of the first half is gone.
    SetUp();
    BuildCoupledChokes(*doc);
    doc->GetOutputChokeMutualInd()->ShortedInductance(COutputChokeMutualInd::k12) = -1.0;
    EXPECT_FALSE(Fill());
    // rfind with position 0 is a starts-with check. It pins the text up to "from 0 to " and leaves
    // the range's upper bound free.
    EXPECT_EQ(problem.rfind("Problem:  Analysis was not run: the output 2 inductance with output 1 shorted of the output "
                            "choke coupling (-1 henries; from 0 to ",
                            0),
              0u)
        << problem;
}

// Secondary 2 at 10 H beside the primary's and secondary 1's 200 uH, 2 uH apart: each pair within
// its range, the three in no transformer. The refusal names the value to change and its range.
TEST_F(AnalFillTest, AGridNoTransformerHasIsRefusedNamingTheValueThatMendsIt) {
    // ComputeCoupling accepts the 10 H secondary because each pair is within range, yet the fill
    // refuses the three together. It names the 2.01e-6 to 0.000797 H interval where a transformer
    // exists.
    BuildCoupledChokes(*doc);
    CPwrTransformer& x = doc->GetPrimarySection()->GetPowerTransformer();
    x.m_dOpenInductance[CPwrTransformer::kSecondary2] = 10.0;
    OutputEnables two;
    // Only outputs 1 and 2 are enabled for the coupling computation, matching the two secondaries
    // being compared.
    two.flags = {1, 1, 0, 0};
    ASSERT_TRUE(x.ComputeCoupling(two, FALSE));
    EXPECT_FALSE(Fill());
    EXPECT_EQ(problem, "Problem:  Analysis was not run: the power transformer's inductances between the primary, "
                       "secondary 1 and secondary 2\nare not physically realizable together: no transformer has them "
                       "all.\nEnter the Power Transformer secondary 2 open circuit inductance of the primary section "
                       "from 2.01e-006 to 0.000797 henries: with the other values as they are, a transformer has them "
                       "there.");
    // A value at the quoted upper bound is accepted once the couplings are recomputed, so the
    // named range is one the fill itself takes.
    x.m_dOpenInductance[CPwrTransformer::kSecondary2] = 0.000797;
    ASSERT_TRUE(x.ComputeCoupling(two, FALSE));
    EXPECT_TRUE(Fill()) << problem;
}

// A value every section derives from (the switching frequency, the operating temperature) refused:
// it alone is named, not each value derived from it that has no number.
TEST_F(AnalFillTest, ARefusedValueEverySectionDerivesFromIsNamedAlone) {
    // Each case names only a prefix of the message. The "(0 hertz" and "(1e+300" prefixes pin the
    // value without the range that follows.
    const struct {
        const char* what;
        void (*spoil)(CPwrQuorraDoc&);
        const char* named;
    } cases[] = {
        {"switching at 0 Hz", [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 0.0; },
         "switching frequency of the requirements (0 hertz"},
        {"switching frequency no number",
         [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = std::nan(""); },
         "switching frequency of the requirements"},
        {"temperature no number", [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dOperatingTemp = std::nan(""); },
         "operating temperature of the requirements"},
        {"temperature far out", [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dOperatingTemp = 1e300; },
         "operating temperature of the requirements (1e+300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both a basic and a closed-loop design are spoiled in turn, so the single-refusal rule
        // holds whichever sections derive from the value.
        for (void (*build)(CPwrQuorraDoc&) : {&BuildFirstConfiguration, &BuildClosedLoopVoltageMode}) {
            SetUp();
            build(*doc);
            c.spoil(*doc);
            CAnalysisFill fill(*doc);
            EXPECT_FALSE(fill.FillAnalysisRecords());
            // Exactly one refusal must be recorded; a refusal for each derived value would make
            // the count larger.
            ASSERT_EQ(fill.GetRefusals().size(), 1u) << fill.GetRefusals().back().text;
            EXPECT_NE(fill.GetProblem().find(c.named), std::string::npos) << fill.GetProblem();
        }
    }
}

// A coupling of 0 was never computed: the winding would run dead, so the run is refused by name.
TEST_F(AnalFillTest, AnUncomputedCouplingRefusesTheRunNamingIt) {
    using X = CPwrTransformer;
    // One uncomputed-coupling case: the primary variant, the winding pair whose coupling is
    // zeroed, and the pair's name in the message.
    struct Case {
        int variant;
        int earlier, later;
        const char* named;
    };
    // Variants 2 and 3 are the rows of PrimaryVariantsSetTheirMembers with a reset winding, so
    // their reset couplings are read; variant 0 covers the primary-to-secondary pair.
    const Case cases[] = {
        {0, X::kPrimary, X::kSecondary1, "the primary and secondary 1"},
        {2, X::kPrimary, X::kReset, "the primary and the reset winding"},
        {3, X::kSecondary1, X::kReset, "secondary 1 and the reset winding"},
    };
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CPrimarySection& pri = *doc->GetPrimarySection();
        pri.SetTopology(WORD(c.variant));
        // The couplings are recomputed for output 1 alone after the variant change, so that the
        // first fill succeeds and only the zero planted next is refused.
        pri.GetPowerTransformer().ComputeCoupling(OutputEnables{{1, 0, 0, 0}}, TRUE);
        ASSERT_TRUE(Fill()) << c.named << ": " << problem;
        // Coupling returns an assignable reference, so this writes 0 into the transformer the fill
        // reads.
        pri.GetPowerTransformer().Coupling(c.earlier, c.later) = 0.0;
        EXPECT_FALSE(Fill());
        EXPECT_EQ(problem, std::string("Problem:  Analysis was not run: the power transformer has no coupling "
                                       "coefficient\nbetween ") +
                               c.named + ". Open the Power Transformer and press OK\nto compute its coupling coefficients.");
    }
    // Without a reset winding its couplings are not read.
    SetUp();
    // Topology 1, the first configuration's, has no reset winding, so a zero reset coupling is
    // never read and the fill succeeds.
    BuildFirstConfiguration(*doc);
    doc->GetPrimarySection()->GetPowerTransformer().Coupling(X::kPrimary, X::kReset) = 0.0;
    EXPECT_TRUE(Fill()) << problem;
}

// A section set to a variant that holds the part a case spoils.
template <class Section>
Section& InVariant(Section* section, int variant) {
    // Switching the variant first makes the spoiled part one the section holds; the returned
    // reference lets a case spoil it in one expression.
    section->SetTopology(WORD(variant));
    return *section;
}
// Like InVariant, and it also recomputes the couplings for output 1, as the primary-variant tests
// do, so a spoiled part is the only thing the fill refuses.
CPrimarySection& PrimaryOf(CPwrQuorraDoc& d, int variant) {
    CPrimarySection& pri = *d.GetPrimarySection();
    pri.SetTopology(WORD(variant));
    pri.GetPowerTransformer().ComputeCoupling(OutputEnables{{1, 0, 0, 0}}, TRUE);
    return pri;
}

// The capacitor, inductor and diode groups that several sections share name each field by its
// part: a broken value of each group's part is refused by that part's field.
TEST_F(AnalFillTest, ABrokenValueOfASharedPartGroupNamesItsPart) {
    // One shared-group case: a function that builds the variant and spoils one part field, and the
    // name of that field in the message.
    struct Case {
        void (*spoil)(CPwrQuorraDoc&);
        const char* named;
    };
    // Line-filter variant 8 has every element on in LineFilterVariantsSetTheirElements, so each of
    // its parts is read. Variants 4 and 7 pick the one- and two-resistor forms.
    const Case cases[] = {
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 8).GetCapacitorIn().m_dEsr = std::nan(""); },
         "Capacitor In ESR of the line filter"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 8).GetCapacitorDamp().m_dBreakdownVoltage = std::nan(""); },
         "Capacitor Damp breakdown voltage of the line filter"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 8).GetInductorIn1().m_dCorePowerLoss = std::nan(""); },
         "Inductor In1 core loss of the line filter"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 8).GetInductorIn2().m_dDcResistance = std::nan(""); },
         "Inductor In DC resistance of the line filter"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 8).GetInductorDamp().m_dAcResistance = std::nan(""); },
         "Inductor Damp AC resistance of the line filter"},
        // A lone damping resistor is "Resistor Damp", one of a pair is numbered.
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 4).GetResistorDamp1().m_dResistance = std::nan(""); },
         "Resistor Damp resistance of the line filter"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetLineFilter(), 7).GetResistorDamp2().m_dEsl = std::nan(""); },
         "Resistor Damp2 ESL of the line filter"},
        {[](CPwrQuorraDoc& d) { PrimaryOf(d, 9).GetSenseResistor().m_dEsl = std::nan(""); },
         "Sense Resistor ESL of the primary section"},
        {[](CPwrQuorraDoc& d) { PrimaryOf(d, 0).GetCurrentSenseDiode().m_dBreakdownVoltage = std::nan(""); },
         "Current Sense Diode breakdown voltage of the primary section"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetInputCapacitor(), 3).GetCapacitorIn().m_dEsl = std::nan(""); },
         "Capacitor In ESL of the input capacitor"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetInputCapacitor(), 3).GetCapacitorDamp().m_dCapacitance = std::nan(""); },
         "Capacitor Damp capacitance of the input capacitor"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get1StgOutputFilter1(), 1).GetCapacitorOut1().m_dEsr = std::nan(""); },
         "Capacitor Out1 ESR of the first stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get1StgOutputFilter1(), 1).GetCapacitorDamp1().m_dEsl = std::nan(""); },
         "Capacitor Damp1 ESL of the first stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get2StgOutputFilter1(), 6).GetCapacitorOut2().m_dBreakdownVoltage = std::nan(""); },
         "Capacitor Out2 breakdown voltage of the second stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get2StgOutputFilter1(), 6).GetCapacitorDamp2().m_dEsr = std::nan(""); },
         "Capacitor Damp2 ESR of the second stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get2StgOutputFilter1(), 6).GetInductorOut2().m_dCorePowerLoss = std::nan(""); },
         "Inductor Out2 core loss of the second stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.Get2StgOutputFilter1(), 6).GetInductorOut3().m_dAcResistance = std::nan(""); },
         "Inductor Out3 AC resistance of the second stage output filter of output 1"},
        {[](CPwrQuorraDoc& d) { InVariant(d.GetOutputChoke1(), 1).GetSkimInductor().m_dDcResistance = std::nan(""); },
         "Inductor Skim DC resistance of the output choke of output 1"},
        {[](CPwrQuorraDoc& d) { PrimaryOf(d, 2).GetResetDiode().m_dJunctionCapacitance = std::nan(""); },
         "Reset Diode junction capacitance of the primary section"},
        {[](CPwrQuorraDoc& d) { PrimaryOf(d, 8).GetClampDiode().m_dDynamicResistance = std::nan(""); },
         "Clamp Diode dynamic resistance of the primary section"},
    };
    // A fresh first configuration per case; the refusal must match the name exactly, full stop
    // included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        SetUp();
        BuildFirstConfiguration(*doc);
        c.spoil(*doc);
        EXPECT_FALSE(Fill());
        EXPECT_EQ(problem, std::string("Problem:  Analysis was not run: the design gives no value for ") + c.named + ".");
    }
}

// Appends a copy of a local point at the table's current count, i.e. after its last point.
void AddTransientPoint(CObArrayTimeMagnitude& table, double time, double magnitude) {
    CObTimeMagnitude p;
    p.m_dTime = time;
    p.m_dMagnitude = magnitude;
    table.AddCopy(table.GetCount(), p);
}

// A value outside the range its part editor allows (a file can carry anything) refuses the run
// by the field's name, with the value and the range; a temperature-scaled field is named by its
// part's own field, once. A variant past its section's list is refused as well, never run as
// another variant.
TEST_F(AnalFillTest, AValueNoPartEditorStoresRefusesTheRunNamingIt) {
    // Shared tail of the out-of-range messages; every case but the sweep and variant ones ends
    // with it.
    const std::string outside = " lies outside the range its part editor allows.";
    struct Case {
        const char* what;
        void (*spoil)(CPwrQuorraDoc&);
        std::string box;
    };
    // Worked bounds: 5e-324, the smallest positive subnormal double, is printed as
    // 4.94065645841247e-324, below the 1e-6 ohm floor. 0 F is below 1e-14 F. 2e-5 s exceeds the
    // period 1/1e5 = 1e-5 s.
    const Case cases[] = {
        {"load ESL of 1e300", [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->GetResistorLoad2().m_dEsl = 1e300; },
         "the Resistor Load2 ESL of the load network of output 1 (1e+300 henries; from 0 to 10000 henries)" + outside},
        {"negative load ESL", [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->GetResistorLoad2().m_dEsl = -1e-9; },
         "the Resistor Load2 ESL of the load network of output 1 (-1e-009 henries; from 0 to 10000 henries)" + outside},
        {"choke of 1 kH", [](CPwrQuorraDoc& d) { d.GetOutputChoke1()->GetInductorOut1().m_dInductance = 1000.0; },
         "the Inductor Out1 inductance of the output choke of output 1 (1000 henries; from 1e-009 to 100 henries)" + outside},
        {"feedback resistor of 5e-324 ohm",
         [](CPwrQuorraDoc& d) { d.GetVoltageErrorAmp()->GetResistorFeedback().m_dResistance = 5e-324; },
         "the Resistor Feedback resistance of the voltage error amplifier (4.94065645841247e-324 ohms; "
         "from 1e-006 to 10000000000 ohms)" + outside},
        {"soft-start capacitor of 0 F",
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetCapacitorSS().m_dCapacitance = 0.0; },
         "the Capacitor SS capacitance of the control section (0 farads; from 1e-014 to 1 farads)" + outside},
        {"line of 1e300 V", [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineVoltage().m_dDCMagnitude = 1e300; },
         "the DC magnitude of the line source (1e+300 volts; from -10000 to 10000 volts)" + outside},
        {"line peak of -20 kV", [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude = -2e4; },
         "the AC peak magnitude of the line source (-20000 volts; from -10000 to 10000 volts)" + outside},
        // The frequency counts with a sine, as its editor checks it.
        {"line of 20 MHz",
         [](CPwrQuorraDoc& d) {
             // The 170 V peak makes the source a sine, so its 20 MHz frequency is checked against
             // the 1e7 Hz ceiling.
             d.GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude = 170.0;
             d.GetLineFilter()->GetLineVoltage().m_dACFrequency = 2e7;
         },
         "the AC frequency of the line source (20000000 hertz; from 0 to 10000000 hertz)" + outside},
        // A clock that rises all the period has no falling slope: its own field is named.
        {"clock rising all the period",
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetSawtoothClock().m_dPositiveSlopeDutyRatio = 100.0; },
         "the Sawtooth Clock positive slope duty ratio of the control section (100 per cent; above 0 and below 100 per cent)" + outside},
        {"clock rising none of the period",
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetSawtoothClock().m_dPositiveSlopeDutyRatio = 0.0; },
         "the Sawtooth Clock positive slope duty ratio of the control section (0 per cent; above 0 and below 100 per cent)" + outside},
        {"switching at 2 GHz", [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 2e9; },
         "the switching frequency of the requirements (2000000000 hertz; from 1 to 1000000000 hertz)" + outside},
        {"target of -200 kV", [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(-2e5); },
         "the output 1 target voltage of the requirements (-200000 volts; from -100000 to 100000 volts)" + outside},
        // The sweep's bounds follow the switching frequency: its refusal says where it is set.
        {"sweep start below a millionth of 1 MHz",
         [](CPwrQuorraDoc& d) {
             // A voltage-loop analysis makes the sweep settings count. At 1e6 Hz switching the
             // start range is 1 to 1e6 Hz, so 0.5 Hz falls below it.
             d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
             d.GetRequirements()->m_dSwitchingFrequency = 1e6;
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStartFrequency = 0.5;
         },
         "the sweep start frequency of the analysis settings (0.5 hertz; from 1 to 1000000 hertz) lies outside the range\nthat "
         "the Setup of the Analysis dialog allows at the switching frequency of the requirements (1000000 hertz).\nEnter "
         "it again there."},
        {"sweep stop above the switching frequency",
         [](CPwrQuorraDoc& d) {
             // At 50 kHz switching the stop range ends at 50000 Hz, the switching frequency
             // itself, so 60 kHz is refused with that range.
             d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
             d.GetRequirements()->m_dSwitchingFrequency = 50000.0;
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStopFrequency = 60000.0;
         },
         "the sweep stop frequency of the analysis settings (60000 hertz; from 1 to 50000 hertz) lies outside the range\nthat "
         "the Setup of the Analysis dialog allows at the switching frequency of the requirements (50000 hertz).\nEnter "
         "it again there."},
        {"switch delay past the period",
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay = 2e-5; },
         "the Field Effect Transistor SW1 and SW2 turn on delay of the primary section (2e-005 seconds; from 1e-009 to 1e-005 "
         "seconds, the period at the switching frequency of the requirements of 100000 hertz)" + outside},
        // The point editors' ranges: a transient point, a core saturation point.
        {"transient time of 2e6 s",
         [](CPwrQuorraDoc& d) { AddTransientPoint(d.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_Transient, 2e6, 1.0); },
         "the time of point 1 of the transient table of VRef of the voltage error amplifier (2000000 seconds; from 0 to "
         "1000000 seconds)" + outside},
        {"line transient of 20 kV",
         [](CPwrQuorraDoc& d) { AddTransientPoint(d.GetLineFilter()->GetLineVoltage().GetDCMagnitudeTable(), 1e-3, 2e4); },
         "the magnitude of point 1 of the transient table of the DC line voltage (20000 volts; from -10000 to 10000 volts)" +
             outside},
        {"saturation point at 200 kA",
         [](CPwrQuorraDoc& d) {
             // Point 1 at 0 A is valid; point 2 at 200 kA exceeds the 100 kA ceiling, so the
             // message names point 2's current.
             CCoreSatChar& sat = d.GetOutputChoke1()->GetInductorOut1().m_CoreSatChar;
             sat.m_arPoints.AddCopy(0, CObCurrentInductance(0.0, 1e-4));
             sat.m_arPoints.AddCopy(1, CObCurrentInductance(2e5, 5e-5));
         },
         "the current of point 2 of the core saturation characteristic of Inductor Out1 of output 1 (200000 amps; from 0 "
         "to 100000 amps)" + outside},
        {"saturation inductance of 1 kH",
         [](CPwrQuorraDoc& d) {
             // A single point at 0 A whose 1 kH exceeds the 100 H ceiling, so the inductance of
             // point 1 is named.
             d.GetOutputChoke1()->GetInductorOut1().m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(0.0, 1e3));
         },
         "the inductance of point 1 of the core saturation characteristic of Inductor Out1 of output 1 (1000 henries; from "
         "1e-009 to 100 henries)" + outside},
        {"sweep amplitude of 2 kV",
         [](CPwrQuorraDoc& d) {
             // The amplitude is only checked with a sweep running;
             // AValueItsEditorDoesNotCheckThereRuns shows the same 2 kV accepted in a time-domain
             // run.
             d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
             d.GetAnalysisConfig()->GetStimulusCfg().m_dAmplitude = 2000.0;
         },
         "the stimulus amplitude of the analysis settings (2000; from 1e-006 to 1000)" + outside},
        {"choke variant 13", [](CPwrQuorraDoc& d) { d.GetOutputChoke1()->SetTopology(13); },
         "the output choke of output 1 has a variant its list does not offer."},
        {"control variant 5", [](CPwrQuorraDoc& d) { d.GetControlSection()->SetTopology(5); },
         "the control section has a variant its list does not offer."},
    };
    // Each case runs through PrepareAnalysis on a fresh design. There must be one box, with the
    // exact text, and no start event.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        BuildFirstConfiguration(*doc);
        c.spoil(*doc);
        sink.Clear();
        EXPECT_FALSE(doc->PrepareAnalysis());
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0], "Problem:  Analysis was not run: " + c.box);
        EXPECT_EQ(doc->GetThreadParams().hStartEvent, nullptr);
    }
}

// What an editor leaves unchecked in the state the design is in, the run leaves too: a source's
// frequency without a sine, a sweep's settings in a time-domain run, a network's weights while
// the control does not sense the chokes.
TEST_F(AnalFillTest, AValueItsEditorDoesNotCheckThereRuns) {
    // Values outside a range, each in a state where the editor leaves the field unchecked; the
    // fill must accept every one.
    const struct {
        const char* what;
        void (*set)(CPwrQuorraDoc&);
    } cases[] = {
        {"UE at 20 MHz without a sine",
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetVoltageSourceUE().m_dACFrequency = 2e7; }},
        {"a sweep amplitude of 2 kV in a time-domain run",
         [](CPwrQuorraDoc& d) { d.GetAnalysisConfig()->GetStimulusCfg().m_dAmplitude = 2000.0; }},
        {"a current feedback weight of 500 % while the primary is sensed",
         [](CPwrQuorraDoc& d) { d.GetCurrentFeedbackNetwork()->m_dOutputWeight[0] = 500.0; }},
        // Its field is greyed while the output is off, and no run reads it.
        {"a disabled output's target of 1 MV",
         [](CPwrQuorraDoc& d) {
             // The first configuration counts only output 1, so indexes 1 and 3 are disabled
             // outputs: 1 MV and 0 V targets are not read.
             d.GetRequirements()->GetOutput(1)->SetTargetVoltage(1e6);
             d.GetRequirements()->GetOutput(3)->SetTargetVoltage(0.0);
         }},
    };
    // Every case must fill successfully on a fresh first configuration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        BuildFirstConfiguration(*doc);
        c.set(*doc);
        EXPECT_TRUE(Fill()) << problem;
    }
}

// Problem Check (and an opening with the messages on) names a value no part editor would take as
// the run's refusal does; a sound design shows nothing of it, nor does a check with the messages off.
TEST_F(AnalFillTest, TheSectionsCheckNamesAValueNoPartEditorStores) {
    // With messages on, a sound design must produce no box. front() is streamed only when the
    // expectation fails, i.e. when a box exists.
    BuildFirstConfiguration(*doc);
    doc->SetShowMessages(TRUE);
    sink.Clear();
    doc->CheckAllSections();
    EXPECT_TRUE(sink.boxes.empty()) << sink.boxes.front();

    // The same 1e300 H ESL the refusal test uses. The check reports it under its own heading, with
    // the sentence capitalised.
    doc->GetLoadNetwork1()->GetResistorLoad2().m_dEsl = 1e300;
    sink.Clear();
    doc->CheckAllSections();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0], "Problem:  Analysis > Start will not run this design:\n\n"
                             "The Resistor Load2 ESL of the load network of output 1 (1e+300 henries; from 0 to 10000 henries) lies "
                             "outside the range its part editor allows.");

    // With messages off, the same spoiled design produces no box at all.
    doc->SetShowMessages(FALSE);
    sink.Clear();
    doc->CheckAllSections();
    EXPECT_TRUE(sink.boxes.empty());
}

// A sound design prepares a run with no box, and the thread parameters point at the primary record
// the fill wrote, topology 1.
TEST_F(AnalFillTest, AGoodDesignPreparesTheRun) {
    BuildFirstConfiguration(*doc);
    EXPECT_TRUE(doc->PrepareAnalysis());
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(doc->GetThreadParams().pPrimaryInput->topology, 1);
}

// Without a build, the fill succeeds and leaves the presets: -1 for the variant numbers and
// NOT_SET for the values.
TEST_F(AnalFillTest, ANewDesignFillsOnlyThePresets) {
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetPrimaryInput()->topology, -1);
    EXPECT_EQ(doc->GetPrimaryInput()->primaryTurns, NOT_SET);
    EXPECT_EQ(doc->GetControlInput()->controlMode, -1);
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->diodeDrop, NOT_SET);
}

// The primary topology is cleared and output 1 disabled after a full fill. The second fill must
// return those records and tables to their presets, not keep the first fill's values.
TEST_F(AnalFillTest, ARefillForgetsWhatTheDesignNoLongerHas) {
    BuildFirstConfiguration(*doc);
    ASSERT_TRUE(Fill()) << problem;
    doc->GetPrimarySection()->SetTopology(kTopologyNotChosen);
    doc->GetRequirements()->GetOutput(0)->SetEnabled(FALSE);
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetPrimaryInput()->topology, -1);
    EXPECT_EQ(doc->GetPrimaryInput()->turnOnDelay, NOT_SET);
    EXPECT_EQ(doc->GetTable(kPowerXfmrTable)->count, 0);
    EXPECT_EQ(doc->GetOutputChokeInput(0)->inductance, NOT_SET);
    EXPECT_EQ(doc->GetAnalysisSettings()->outputCount, 0);
}

// ---------------------------------------------------------------------------------------
// Saturation tables from the core saturation characteristic.

TEST_F(AnalFillTest, SaturationTablesFromTheCoreCharacteristic) {
    // A characteristic point as the test writes it; in the filled table the current lands in time
    // and the inductance in magnitude.
    struct Point {
        double current, inductance;
    };
    struct Case {
        const char* what;
        std::vector<Point> characteristic;
        bool ok;
        std::vector<Point> table;
    };
    // Also the value the empty case's single point and the inserted zero-current point must carry.
    const double l0 = 1e-4;  // Inductor Out1's zero-current inductance
    // Accepted shapes: empty, starting at 0 A, or starting above 0 A, which gets the 0 A point in
    // front. Falling or repeated currents, zero inductance, negative current or NaN are refused.
    const Case cases[] = {
        {"empty: the zero-current inductance alone", {}, true, {{0.0, l0}}},
        {"from 0 A: as given", {{0.0, 9e-5}, {2.0, 5e-5}}, true, {{0.0, 9e-5}, {2.0, 5e-5}}},
        {"from above 0 A: the zero-current point in front", {{1.0, 8e-5}, {3.0, 2e-5}}, true,
         {{0.0, l0}, {1.0, 8e-5}, {3.0, 2e-5}}},
        {"falling currents", {{0.0, l0}, {3.0, 5e-5}, {2.0, 4e-5}}, false, {}},
        {"the same current twice", {{0.0, l0}, {2.0, 5e-5}, {2.0, 4e-5}}, false, {}},
        {"a zero inductance", {{0.0, l0}, {2.0, 0.0}}, false, {}},
        {"a negative current", {{-1.0, l0}, {2.0, 5e-5}}, false, {}},
        {"a current not a number", {{0.0, l0}, {std::nan(""), 5e-5}}, false, {}},
    };
    // Points are added in table order, so the characteristic reaches the fill exactly as listed,
    // including the malformed ones.
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CCoreSatChar& sat = doc->GetOutputChoke1()->GetInductorOut1().m_CoreSatChar;
        for (size_t i = 0; i < c.characteristic.size(); ++i)
            sat.m_arPoints.AddCopy(int(i), CObCurrentInductance(c.characteristic[i].current,
                                                                c.characteristic[i].inductance));
        EXPECT_EQ(Fill(), c.ok ? TRUE : FALSE) << c.what;
        // Every malformed shape is refused with the same message, which states the rule rather
        // than the offending point.
        if (!c.ok) {
            EXPECT_EQ(problem, "Problem:  Analysis was not run: the core saturation characteristic of Inductor Out1 "
                               "of output 1\nmust list currents rising from 0 amps, each with a positive "
                               "inductance,\nat most 102 points with the point at 0 amps.")
                << c.what;
            continue;
        }
        // Output 1's choke table is compared point by point; the time column holds amps and the
        // magnitude column henries.
        const TimeMagnitudeTable& t = *doc->GetTable(OutputTableIndex(1, kChokeTable));
        ASSERT_EQ(t.count, int32_t(c.table.size())) << c.what;
        for (size_t i = 0; i < c.table.size(); ++i) {
            EXPECT_EQ(t.points[i].time, c.table[i].current) << c.what << " point " << i;
            EXPECT_EQ(t.points[i].magnitude, c.table[i].inductance) << c.what << " point " << i;
        }
    }
}

TEST_F(AnalFillTest, ASaturationCharacteristicLongerThanTheTableIsRefused) {
    BuildFirstConfiguration(*doc);
    CCoreSatChar& sat = doc->GetPrimarySection()->GetPowerTransformer().m_CoreSatChar;
    // 102 points fill the table exactly; one more does not fit.
    for (int i = 0; i < 102; ++i) sat.m_arPoints.AddCopy(i, CObCurrentInductance(i * 0.1, 2e-4 - i * 1e-6));
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetTable(kPowerXfmrTable)->count, 102);
    // The 103rd point, at 20 A and 1e-5 H, is still rising and positive, so only the point count
    // makes the fill refuse it.
    sat.m_arPoints.AddCopy(102, CObCurrentInductance(20.0, 1e-5));
    EXPECT_FALSE(Fill());
    EXPECT_NE(problem.find("Power Transformer"), std::string::npos) << problem;
}

// ---------------------------------------------------------------------------------------
// Transient tables of the sources.

TEST_F(AnalFillTest, TransientTablesOfTheSources) {
    // A transient point as written to VRef, and as expected back in the 101-point table.
    struct Point {
        double time, magnitude;
    };
    struct Case {
        const char* what;
        std::vector<Point> transient;
        bool ok;
        std::vector<Point> table;
    };
    // Empty gives the single (0 s, 0) point. A point at 0 s takes that point's place, and later
    // points follow it. Non-rising or negative times and NaN magnitudes are refused.
    const Case cases[] = {
        {"empty: the time-0 point", {}, true, {{0.0, 0.0}}},
        {"a point at 0 s replaces the time-0 point", {{0.0, 0.5}, {1e-3, 1.0}}, true, {{0.0, 0.5}, {1e-3, 1.0}}},
        {"later points follow it", {{1e-3, 1.0}, {2e-3, 0.0}}, true, {{0.0, 0.0}, {1e-3, 1.0}, {2e-3, 0.0}}},
        {"falling times", {{2e-3, 1.0}, {1e-3, 0.0}}, false, {}},
        {"a time twice", {{1e-3, 1.0}, {1e-3, 0.0}}, false, {}},
        {"a negative time", {{-1e-3, 1.0}}, false, {}},
        {"a magnitude not a number", {{1e-3, std::nan("")}}, false, {}},
    };
    // Each case rebuilds the design and writes VRef's transient in listed order.
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CObArrayTimeMagnitude& tr = doc->GetVoltageErrorAmp()->GetVoltageSourceVRef().m_Transient;
        for (size_t i = 0; i < c.transient.size(); ++i) {
            CObTimeMagnitude p;
            p.m_dTime = c.transient[i].time;
            p.m_dMagnitude = c.transient[i].magnitude;
            tr.AddCopy(int(i), p);
        }
        EXPECT_EQ(Fill(), c.ok ? TRUE : FALSE) << c.what;
        // All malformed transients get one message stating the rule, with the 101-point limit.
        if (!c.ok) {
            EXPECT_EQ(problem, "Problem:  Analysis was not run: the transient table of VRef of the voltage error "
                               "amplifier\nmust list times rising from 0 seconds,\nat most 101 points with the point at 0 seconds.")
                << c.what;
            continue;
        }
        // The reference table is the 101-point kind, one point smaller than the 102-point
        // saturation tables.
        const TimeMagnitudeTable101& t = *doc->GetTable101(kVeaReferenceBlockTable);
        ASSERT_EQ(t.count, int32_t(c.table.size())) << c.what;
        for (size_t i = 0; i < c.table.size(); ++i) {
            EXPECT_EQ(t.points[i].time, c.table[i].time) << c.what << " point " << i;
            EXPECT_EQ(t.points[i].magnitude, c.table[i].magnitude) << c.what << " point " << i;
        }
        // Transient points make the reference vary.
        EXPECT_EQ(doc->GetControlInput()->veaReferenceAcOn, c.transient.empty() ? 0 : 1) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Values at the operating temperature: 75 C, dT = 50 K.

TEST_F(AnalFillTest, ValuesAtTheOperatingTemperature) {
    // A temperature rise of 50 K at 75 C drives each coefficient form: percent linear and
    // quadratic for the capacitor, percent linear for the ESR and switch, ppm for the resistor,
    // and exponential for the diode.
    BuildFirstConfiguration(*doc);
    doc->GetRequirements()->m_dOperatingTemp = 75.0;
    CCapacitor& cout = doc->Get1StgOutputFilter1()->GetCapacitorOut1();
    cout.m_dCapTempCoefLinear = 0.1;   // %/K
    cout.m_dCapTempCoefQuad = 0.002;   // %/K^2
    cout.m_dEsr = 0.01;
    cout.m_dEsrTempCoefLinear = -0.5;  // %/K
    cout.m_dEsrTempCoefQuad = 0.0;
    CResistor& rload = doc->GetLoadNetwork1()->GetResistorLoad2();
    rload.m_dTempCoefLinear = 100.0;   // ppm/K
    rload.m_dTempCoefQuad = 2.0;       // ppm/K^2
    CTransistorFE& sw1 = doc->GetPrimarySection()->GetSwitchSW1();
    sw1.m_dOnResistanceTempCoef = 0.6;  // %/K
    // The diode keeps the builder's coefficient; its expectation is computed from the part so that
    // it follows that value.
    CDiode& d1 = doc->GetSecondarySection1()->GetDiodeRectifier1();
    ASSERT_TRUE(Fill()) << problem;
    ExpectAll(std::vector<DoubleCase>{
        // 100 uF x (1 + (0.1 x 50 + 0.002 x 2500) / 100) = 100 uF x 1.1
        {"capacitance", doc->GetOutputFilterInput(0)->capACapacitance, 100e-6 * 1.1},
        // 10 mohm x (1 - 0.5 x 50 / 100)
        {"ESR", doc->GetOutputFilterInput(0)->rippleResistance, 0.01 * 0.75},
        // 5 ohm x (1 + (100 x 50 + 2 x 2500) x 1e-6) = 5 ohm x 1.01
        {"resistance", doc->GetLoadNetworkInput(0)->resistance, 5.0 * 1.01},
        // 1 mohm x (1 + 0.6 x 50 / 100)
        {"on resistance", doc->GetPrimaryInput()->primarySeriesResistance, 1e-3 * 1.3},
        // 0.7 V x exp(-0.0036 x 50)
        {"forward voltage", doc->GetSecondaryRectifierInput(0)->diodeDrop,
         d1.m_dForwardVoltage * std::exp(d1.m_dForwardVoltageTempCoef * 50.0)},
        // No coefficient: as given.
        {"ESL", doc->GetOutputFilterInput(0)->rippleInductance, cout.m_dEsl},
    });
    // Asserting the drop is below 0.7 V pins the sign. With the inline -0.0036 /K, exp(-0.18) is
    // about 0.835, giving roughly 0.585 V.
    EXPECT_LT(doc->GetSecondaryRectifierInput(0)->diodeDrop, 0.7);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Other sections and variants.

TEST_F(AnalFillTest, LineFilterVariantsSetTheirElements) {
    // One line-filter row: the variant and the six flags expected for its inductors, damping
    // resistor, Capacitor In and Capacitor Damp.
    struct Case {
        int variant;
        int32_t first, second, damping, dampingR, source, inputCap;
    };
    // Variants 0 to 8 add elements; 9 has none, the first configuration's variant.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 0}, {2, 0, 1, 1, 1, 0, 0}, {3, 1, 1, 0, 0, 1, 0},
        {4, 1, 1, 0, 0, 1, 1}, {5, 1, 1, 0, 1, 1, 0}, {6, 1, 1, 1, 1, 1, 0}, {7, 1, 1, 0, 1, 1, 1},
        {8, 1, 1, 1, 1, 1, 1}, {9, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CLineFilter& f = *doc->GetLineFilter();
        f.SetTopology(WORD(c.variant));
        // Distinct values of 11, 12 and 13 uH and 1.5 and 2.5 ohm show which part feeds which
        // record field.
        f.GetInductorIn1().m_dInductance = 11e-6;
        f.GetInductorIn2().m_dInductance = 12e-6;
        f.GetInductorDamp().m_dInductance = 13e-6;
        f.GetResistorDamp1().m_dResistance = 1.5;
        f.GetResistorDamp2().m_dResistance = 2.5;
        ASSERT_TRUE(Fill()) << c.variant << ": " << problem;
        const LineSourceInputRec& r = *doc->GetLineSourceInput();
        EXPECT_EQ(doc->GetAnalysisSettings()->lineFilterVariant, c.variant);
        ExpectAll(std::vector<WordCase>{
            {"firstInductorOn", r.firstInductorOn, c.first},
            {"secondInductorOn", r.secondInductorOn, c.second},
            {"dampingInductorOn", r.dampingInductorOn, c.damping},
            {"dampingResistorOn", r.dampingResistorOn, c.dampingR},
            {"sourceOn (Capacitor In)", r.sourceOn, c.source},
            {"inputCapacitorOn (Capacitor Damp)", r.inputCapacitorOn, c.inputCap},
            {"timeRunFlagA", r.timeRunFlagA, c.inputCap},
        });
        // A present element carries its part's values, an absent one stays not set.
        EXPECT_EQ(r.firstInductorInductance, c.first ? 11e-6 : NOT_SET) << c.variant;
        EXPECT_EQ(r.secondInductorInductance, c.second ? 12e-6 : NOT_SET) << c.variant;
        EXPECT_EQ(r.dampingInductorInductance, c.damping ? 13e-6 : NOT_SET) << c.variant;
        // dampingResistance carries Resistor Damp2's 2.5 ohm and inputCapacitorExtraResistance
        // Resistor Damp1's 1.5 ohm; an absent one keeps NOT_SET.
        EXPECT_EQ(r.dampingResistance, c.dampingR ? 2.5 : NOT_SET) << c.variant;
        EXPECT_EQ(r.inputCapacitorExtraResistance, c.inputCap ? 1.5 : NOT_SET) << c.variant;
        // Each present inductor yields one table point and an absent one none, so the count equals
        // the 0 or 1 flag.
        EXPECT_EQ(doc->GetTable3(kLineFirstInductorTable)->count, c.first) << c.variant;
        EXPECT_EQ(doc->GetTable3(kLineSecondInductorTable)->count, c.second) << c.variant;
    }
}

TEST_F(AnalFillTest, LineRectifierCaseFromItsFormAndThePhases) {
    // One rectifier row: source type, rectifier form, expected phase count, expected rectifier
    // case and a diode bit mask.
    struct Case {
        WORD source;
        WORD form;
        int32_t phases, rectifierCase;
        unsigned diodes;  // bit n: diode n + 1
    };
    using R = CLineRectifier;
    using F = CLineFilter;
    // Worked masks: 0x51 sets bits 0, 4 and 6, i.e. diodes 1, 5 and 7 for three-phase half wave;
    // 0x0F sets diodes 1 to 4 for the bridge. The cases run 0 to 9.
    const Case cases[] = {
        {F::SOURCE_DC, R::RECT_NONE, 1, 0, 0x00},
        {F::SOURCE_DC, R::RECT_HALF_WAVE, 1, 1, 0x01},
        {F::SOURCE_2_PHASE_AC, R::RECT_HALF_WAVE, 2, 2, 0x11},
        {F::SOURCE_3_PHASE_AC, R::RECT_HALF_WAVE, 3, 3, 0x51},
        {F::SOURCE_1_PHASE_AC, R::RECT_FULL_WAVE_BRIDGE, 1, 4, 0x0F},
        {F::SOURCE_1_PHASE_AC, R::RECT_HALF_WAVE_DOUBLER, 1, 5, 0x03},
        {F::SOURCE_2_PHASE_AC, R::RECT_FULL_WAVE_SINGLE_CAP, 2, 6, 0x33},
        {F::SOURCE_2_PHASE_AC, R::RECT_MULTI_PHASE_DOUBLER, 2, 7, 0x33},
        {F::SOURCE_3_PHASE_AC, R::RECT_FULL_WAVE_SINGLE_CAP, 3, 8, 0xF3},
        {F::SOURCE_3_PHASE_AC, R::RECT_MULTI_PHASE_DOUBLER, 3, 9, 0xF3},
    };
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        // The source type alone sets the phase count: DC and one-phase give 1, two-phase 2,
        // three-phase 3.
        doc->GetLineFilter()->SetLineSourceType(c.source);
        doc->GetLineRectifier()->SetTopology(c.form);
        ASSERT_TRUE(Fill()) << c.form << "/" << c.phases << ": " << problem;
        const AnalysisSettingsRec& s = *doc->GetAnalysisSettings();
        EXPECT_EQ(s.linePhaseCount, c.phases);
        EXPECT_EQ(s.lineRectifierForm, int32_t(c.form));
        EXPECT_EQ(s.lineRectifierVariant, c.rectifierCase) << c.form << "/" << c.phases;
        const LineSourceInputRec& r = *doc->GetLineSourceInput();
        const int32_t present[8] = {r.diode1Present, r.diode2Present, r.diode3Present, r.diode4Present,
                                    r.diode5Present, r.diode6Present, r.diode7Present, r.diode8Present};
        // Bit n of the mask is compared with diode n + 1's flag, for all eight diodes.
        for (unsigned n = 0; n < 8; ++n)
            EXPECT_EQ(present[n], int32_t((c.diodes >> n) & 1u)) << "case " << c.rectifierCase << " diode " << n + 1;
    }
    // A form that no case models with the source refuses the run.
    SetUp();
    BuildFirstConfiguration(*doc);
    // Three-phase with a full-wave bridge is absent from the table above, and the fill refuses it
    // rather than choosing another case.
    doc->GetLineFilter()->SetLineSourceType(CLineFilter::SOURCE_3_PHASE_AC);
    doc->GetLineRectifier()->SetTopology(CLineRectifier::RECT_FULL_WAVE_BRIDGE);
    EXPECT_FALSE(Fill());
    EXPECT_EQ(problem, "Problem:  Analysis was not run: the line rectifier does not suit the line source.");
}

TEST_F(AnalFillTest, PrimaryVariantsSetTheirMembers) {
    // One primary row: the variant and the eleven 0/1 flags expected for its elements, in the
    // order of the table.
    struct Case {
        int variant;
        int32_t second, diode1, senseR, ct, resetWinding, resetDiode, clampCap, hasClamp, clampR, resetCap,
            clampSwitch;
    };
    // Variants come in pairs: the even one has the current sense transformer, the odd one the
    // sense resistor. The pairs add a reset winding, a reset capacitor, an active clamp, then a
    // passive clamp.
    const Case cases[] = {
        {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}, {3, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, {5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0},
        {6, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}, {7, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1},
        {8, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0}, {9, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CPrimarySection& pri = *doc->GetPrimarySection();
        pri.SetTopology(WORD(c.variant));
        // The couplings are recomputed for output 1 after each variant change, so the fill is not
        // refused over an uncomputed coupling.
        pri.GetPowerTransformer().ComputeCoupling(OutputEnables{{1, 0, 0, 0}}, TRUE);
        ASSERT_TRUE(Fill()) << c.variant << ": " << problem;
        const PrimaryInputRec& r = *doc->GetPrimaryInput();
        // The transition flags follow the elements: doubled with diode 1 (variants 0 and 1),
        // winding with the reset winding (2 and 3), clamp with a clamp capacitor (6 to 9).
        ExpectAll(std::vector<WordCase>{
            {"topology", r.topology, c.variant},
            {"switch1On", r.switch1On, 1},
            {"secondSwitchOn", r.secondSwitchOn, c.second},
            {"diode1On", r.diode1On, c.diode1},
            {"senseResistorOn", r.senseResistorOn, c.senseR},
            {"senseAmplifierOn", r.senseAmplifierOn, c.senseR},
            {"currentSenseTransformerOn", r.currentSenseTransformerOn, c.ct},
            {"senseDiodeOn", r.senseDiodeOn, c.ct},
            {"resetWindingOn", r.resetWindingOn, c.resetWinding},
            {"resetDiodeOn", r.resetDiodeOn, c.resetDiode},
            {"clampCapacitorOn", r.clampCapacitorOn, c.clampCap},
            {"hasClampCapacitor", r.hasClampCapacitor, c.hasClamp},
            {"clampResistorOn", r.clampResistorOn, c.clampR},
            {"reset capacitor", r.sectionQuantityFlagA, c.resetCap},
            {"clamp switch", r.turnOnFlagA, c.clampSwitch},
            // The switching transitions: two switches in series, a reset winding, a clamp.
            {"transitionDoubled", r.transitionDoubled, c.diode1},
            {"transitionWinding", r.transitionWinding, c.resetWinding},
            {"transitionClamp", r.transitionClamp, c.hasClamp},
            {"transitionCapE", r.transitionCapE, 0},
        });
        const CPwrTransformer& x = pri.GetPowerTransformer();
        // The clamp switch turns off after the drive's on-edge and on after its off-edge.
        const CTransistorFE& sw2 = pri.GetSwitchSW2();
        CControlSection& ctl = *doc->GetControlSection();
        const double pwm = ctl.GetComparator1().m_dDelay, limit = ctl.GetComparator2().m_dDelay;
        // SW2 pairs its edges the other way from SW1: the on-edge uses its off delay plus fall,
        // the off-edge and limit use its on delay plus rise. Without a clamp switch these are 0,
        // not NOT_SET.
        EXPECT_EQ(r.clampSwitchOnEdgeDelay, c.clampSwitch ? sw2.m_dTurnOffDelay + sw2.m_dFallTime + pwm : 0.0)
            << c.variant;
        EXPECT_EQ(r.clampSwitchOffEdgeDelay, c.clampSwitch ? sw2.m_dTurnOnDelay + sw2.m_dRiseTime + pwm : 0.0)
            << c.variant;
        EXPECT_EQ(r.clampSwitchLimitDelay, c.clampSwitch ? sw2.m_dTurnOnDelay + sw2.m_dRiseTime + limit : 0.0)
            << c.variant;
        EXPECT_EQ(r.clampSwitchCapacitance, c.clampSwitch ? sw2.m_dOutputCapacitance : 0.0) << c.variant;
        // The primary winding's capacitance is always carried; the reset winding's is 0 when there
        // is none.
        EXPECT_EQ(r.primaryWindingCapacitance, x.m_dCapacitance[CPwrTransformer::kPrimary]) << c.variant;
        EXPECT_EQ(r.resetWindingCapacitance, c.resetWinding ? x.m_dCapacitance[CPwrTransformer::kReset] : 0.0)
            << c.variant;
        // Absence is marked per field: resetTurns keeps NOT_SET while couplingPriReset becomes 0.
        EXPECT_EQ(r.resetTurns, c.resetWinding ? x.m_dTurns[CPwrTransformer::kReset] : NOT_SET) << c.variant;
        EXPECT_EQ(r.couplingPriReset,
                  c.resetWinding ? x.Coupling(CPwrTransformer::kPrimary, CPwrTransformer::kReset) : 0.0)
            << c.variant;
        EXPECT_EQ(r.clampSwitchOnResistance, c.clampSwitch ? pri.GetSwitchSW2().m_dOnResistance : NOT_SET)
            << c.variant;
        EXPECT_EQ(r.senseXfmrSecondaryTurnsCount,
                  c.ct ? pri.GetCurrentSenseTransformer().m_dSecondaryTurns : NOT_SET)
            << c.variant;
        // The sense transformer table gets one point exactly in the variants that have the
        // transformer.
        EXPECT_EQ(doc->GetTable(kSenseXfmrTable)->count, c.ct) << c.variant;
        EXPECT_EQ(r.senseSeriesResistance, c.ct ? pri.GetCurrentSenseDiode().m_dDynamicResistance : NOT_SET)
            << c.variant;
        const CTransformer& ct = pri.GetCurrentSenseTransformer();
        EXPECT_EQ(r.senseXfmrAcResistance, c.ct ? ct.m_dPrimaryAcResistance : NOT_SET) << c.variant;
        EXPECT_EQ(r.senseXfmrSecondaryAcResistance, c.ct ? ct.m_dSecondaryAcResistance : NOT_SET) << c.variant;
        EXPECT_EQ(r.senseXfmrCoreLoss, c.ct ? ct.m_dCorePowerLoss : NOT_SET) << c.variant;
        // The clamp and reset diodes' drops and resistances; one capacitance for the clamp or
        // the reset capacitor, whichever the variant has.
        const bool passiveClamp = c.clampR != 0;
        // Only whether these fields are set is checked for the passive clamp (variants 8 and 9)
        // and the reset winding, not their values.
        EXPECT_EQ(r.sectionQuantityParamH != NOT_SET, passiveClamp) << c.variant;
        EXPECT_EQ(r.runCheckParamA, passiveClamp ? pri.GetClampDiode().m_dDynamicResistance : NOT_SET) << c.variant;
        EXPECT_EQ(r.sectionQuantityParamJ != NOT_SET, c.resetWinding != 0) << c.variant;
        EXPECT_EQ(r.runCheckParamC, c.resetWinding ? pri.GetResetDiode().m_dDynamicResistance : NOT_SET) << c.variant;
        // The reset capacitor (variants 4 and 5) or the clamp capacitor (6 to 9) supplies
        // clampCapacitance. Only its presence and a positive value are checked.
        const double capacitance = c.resetCap ? pri.GetResetCapacitor().m_dCapacitance
                                   : c.hasClamp ? pri.GetClampCapacitor().m_dCapacitance
                                                : NOT_SET;
        EXPECT_EQ(r.clampCapacitance == NOT_SET, capacitance == NOT_SET) << c.variant;
        EXPECT_TRUE(capacitance == NOT_SET || r.clampCapacitance > 0.0) << c.variant;
    }
}

// Two outputs on joined windings: output 2's winding sits on output 1's.
TEST_F(AnalFillTest, JoinedSecondariesStackAndAddTheirTurns) {
    BuildFirstConfiguration(*doc);
    // Output 2 is enabled at a 20 V target, and CheckOutputs brings the requirements up to date
    // with it.
    doc->GetRequirements()->GetOutput(1)->SetEnabled(TRUE);
    doc->GetRequirements()->GetOutput(1)->SetTargetVoltage(20.0);
    doc->GetRequirements()->CheckOutputs(FALSE);
    CPwrTransformer& x = doc->GetPrimarySection()->GetPowerTransformer();
    x.m_dTurns[CPwrTransformer::kSecondary2] = 6.0;
    // Wound as secondary 1, of 6 turns for 10: (6/10)² its inductances, coupled as secondary 1.
    x.m_dOpenInductance[CPwrTransformer::kSecondary2] = 0.36 * x.m_dOpenInductance[CPwrTransformer::kSecondary1];
    x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary2) =
        0.36 * x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1);
    x.ShortedInductance(CPwrTransformer::kSecondary1, CPwrTransformer::kSecondary2) =
        0.36 * x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1);
    // Both ends of secondary 2 are joined to the adjacent winding, which makes the fill stack it
    // on secondary 1 (stack2On1).
    x.m_Connections[CPwrTransformer::kEndB] = CPwrTransformer::kAdjacentWinding;
    x.m_Connections[CPwrTransformer::kEndC] = CPwrTransformer::kAdjacentWinding;
    x.ComputeCoupling(OutputEnables{{1, 1, 0, 0}}, FALSE);
    // Output 2's sections are set to variant 0, with the choke at its defaults, so its records
    // fill alongside output 1's.
    doc->GetSecondarySection2()->SetTopology(0);
    doc->GetOutputChoke2()->SetTopology(0);
    doc->GetOutputChoke2()->SetDefaults();
    doc->Get1StgOutputFilter2()->SetTopology(0);
    doc->GetLoadNetwork2()->SetTopology(0);
    COutputChokeMutualInd& m = *doc->GetOutputChokeMutualInd();
    // Coupled chokes with k12 = 0.5 must reach coupledOutputChokes = 1 and outputChokeCoupling[0].
    m.SetCouplingEnabled(TRUE);
    m.m_dCoupling[COutputChokeMutualInd::k12] = 0.5;
    ASSERT_TRUE(Fill()) << problem;
    const PrimaryInputRec& r = *doc->GetPrimaryInput();
    EXPECT_EQ(doc->GetAnalysisSettings()->outputCount, 2);
    EXPECT_EQ(r.stack2On1, 1);
    EXPECT_EQ(r.stack1On2, 0);
    EXPECT_EQ(r.stack3On2, 0);
    EXPECT_EQ(doc->GetOutputFilterInput(0)->outputSign, 1);
    EXPECT_EQ(doc->GetOutputFilterInput(1)->outputSign, 1);
    EXPECT_EQ(doc->GetOutputFilterInput(0)->secondaryTurns, 10.0);  // N1
    // A stacked winding's output sees the turns beneath it: 6 + 10 = 16. The rectifier record
    // keeps the winding's own 6.
    EXPECT_EQ(doc->GetOutputFilterInput(1)->secondaryTurns, 16.0);  // N2 + N1
    EXPECT_EQ(doc->GetSecondaryRectifierInput(1)->windingTurns, 6.0);  // the winding's own
    EXPECT_EQ(r.couplingPriSec2, x.Coupling(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary2));
    EXPECT_EQ(r.couplingSec1Sec2, x.Coupling(CPwrTransformer::kSecondary1, CPwrTransformer::kSecondary2));
    EXPECT_EQ(r.couplingSec1Sec3, 0.0);
    EXPECT_EQ(doc->GetAnalysisSettings()->coupledOutputChokes, 1);
    EXPECT_EQ(doc->GetAnalysisSettings()->outputChokeCoupling[0], 0.5);
    EXPECT_EQ(doc->GetLoadNetworkInput(1)->outputVoltage, 20.0);
    EXPECT_EQ(doc->GetOutputChokeInput(1)->inductance, 1e-4);
    EXPECT_EQ(doc->GetTable(OutputTableIndex(2, kChokeTable))->count, 1);
}

TEST_F(AnalFillTest, OutputFilterAndLoadVariants) {
    // One filter row: the first-stage and second-stage variants and the expected flags for the
    // extra capacitors, the sensing, and the second-stage damping parts.
    struct FilterCase {
        int first, second;
        int32_t capA2, sensing, capB, capB2, dampingB, dampingL;
    };
    const FilterCase filters[] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 0}, {2, 2, 0, 1, 1, 0, 1, 0}, {3, 3, 1, 1, 1, 1, 0, 0},
        {0, 4, 0, 0, 1, 0, 1, 1}, {0, 5, 0, 0, 1, 1, 1, 0}, {0, 6, 0, 0, 1, 1, 1, 1},
    };
    // Each filter pair is applied to output 1 of a fresh first configuration.
    for (const FilterCase& c : filters) {
        SetUp();
        BuildFirstConfiguration(*doc);
        doc->Get1StgOutputFilter1()->SetTopology(WORD(c.first));
        doc->Get2StgOutputFilter1()->SetTopology(WORD(c.second));
        ASSERT_TRUE(Fill()) << c.first << "/" << c.second << ": " << problem;
        const OutputFilterInputRec& r = *doc->GetOutputFilterInput(0);
        ExpectAll(std::vector<WordCase>{
            {"first-stage variant", r.sectionQuantityFlagA, c.first},
            {"second-stage variant", r.sectionQuantityFlagB, c.second},
            {"hasCapA2", r.hasCapA2, c.capA2},
            {"senseXfmrOn", r.senseXfmrOn, c.sensing},
            {"senseDiodeOn", r.senseDiodeOn, c.sensing},
            {"hasCapB", r.hasCapB, c.capB},
            {"hasInductorB", r.hasInductorB, c.capB},
            {"hasCapB2", r.hasCapB2, c.capB2},
            {"hasDampingB", r.hasDampingB, c.dampingB},
            {"dampingInductorOn", r.dampingInductorOn, c.dampingL},
        });
        C2StgOutputFilter& f2 = *doc->Get2StgOutputFilter1();
        // Second-stage values come from the second-stage parts only when present; otherwise
        // NOT_SET.
        EXPECT_EQ(r.capBCapacitance, c.capB ? f2.GetCapacitorOut2().m_dCapacitance : NOT_SET);
        EXPECT_EQ(r.dampingResistance, c.dampingB ? f2.GetResistorDamp2().m_dResistance : NOT_SET);
        // Tables follow the flags: one point per present second-stage inductor or sense
        // transformer.
        EXPECT_EQ(doc->GetTable(OutputTableIndex(1, kSecondStageInductorTable))->count, c.capB);
        EXPECT_EQ(doc->GetTable(OutputTableIndex(1, kCapSenseXfmrTable))->count, c.sensing);
    }

    // One load row: the variant and the flags expected for its resistor, inductor, current source
    // and first branch.
    struct LoadCase {
        int variant;
        int32_t resistor, inductor, source, firstBranch;
    };
    const LoadCase loads[] = {{0, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {2, 0, 0, 1, 0}, {3, 1, 1, 1, 1}};
    for (const LoadCase& c : loads) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CLoadNetwork& ld = *doc->GetLoadNetwork1();
        ld.SetTopology(WORD(c.variant));
        // Distinct values, 1.25 A and 0.5 ohm, show that each reaches its own field.
        ld.GetCurrentSourceILoad().m_dDCMagnitude = 1.25;
        ld.GetResistorLoad1().m_dResistance = 0.5;
        ASSERT_TRUE(Fill()) << c.variant << ": " << problem;
        const LoadNetworkInputRec& r = *doc->GetLoadNetworkInput(0);
        ExpectAll(std::vector<WordCase>{
            {"load variant", r.sectionQuantityFlagA, c.variant},
            {"resistorOn", r.resistorOn, c.resistor},
            {"inductorOn", r.inductorOn, c.inductor},
            {"currentSourceOn", r.currentSourceOn, c.source},
            {"firstBranchOn", r.firstBranchOn, c.firstBranch},
            {"firstInductorOn", r.firstInductorOn, c.firstBranch},
        });
        // Absence differs here: sourceCurrent falls to 0.0 while firstResistance keeps NOT_SET.
        EXPECT_EQ(r.sourceCurrent, c.source ? 1.25 : 0.0) << c.variant;
        EXPECT_EQ(r.firstResistance, c.firstBranch ? 0.5 : NOT_SET) << c.variant;
        EXPECT_EQ(doc->GetTable(OutputTableIndex(1, kLoadInductor2Table))->count, c.inductor) << c.variant;
        EXPECT_EQ(doc->GetTable(OutputTableIndex(1, kLoadInductor1Table))->count, c.firstBranch) << c.variant;
    }
}

// The capacitor current sense network reaches the step whole: the transformer's two
// inductances for its secondary's share, Resistor Bias 2, Capacitor Bias and the diode's drop.
TEST_F(AnalFillTest, CapacitorCurrentSenseNetwork) {
    // The builder's sense network is used as given, except the diode: a zero temperature
    // coefficient makes its 0.4 V arrive unscaled.
    BuildCapacitorSense(*doc);
    C1StgOutputFilter& f1 = *doc->Get1StgOutputFilter1();
    f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.4;
    f1.GetCurrentSenseDiode().m_dForwardVoltageTempCoef = 0.0;
    ASSERT_TRUE(Fill()) << problem;
    const OutputFilterInputRec& r = *doc->GetOutputFilterInput(0);
    EXPECT_EQ(r.senseBranchAOn, 1);
    EXPECT_EQ(r.senseBranchBOn, 1);
    EXPECT_EQ(r.csScaleNum, 10e-3);
    EXPECT_EQ(r.csScaleDen, 1e-6);
    EXPECT_DOUBLE_EQ(r.csCoupling, std::sqrt(0.99));
    EXPECT_EQ(r.senseResistance, 1.0);
    EXPECT_EQ(r.csTermC, 1.0);
    EXPECT_EQ(r.biasUpperResistance, 10e3);
    EXPECT_EQ(r.csTermA, 1e3);
    EXPECT_EQ(r.filterTermParamE, 100e-12);
    EXPECT_EQ(r.biasVoltage, 1.0);
    EXPECT_EQ(r.sectionQuantityParamR, 0.4);
    EXPECT_EQ(r.senseDiodeResistance, 0.01);
    EXPECT_EQ(doc->GetTable(OutputTableIndex(1, kCapSenseXfmrTable))->points[0].magnitude, 1e-6);
}

// Each part gets a distinct value so that each record field shows its source. R1's 1e6 comes from
// the builder.
TEST_F(AnalFillTest, ErrorAmplifierNetworkOfEachVariant) {
    // R1 always; R2, C1 in 0; C3 in 0, 1, 3; R3, C2 in 0, 1, 2; Rfb in 4 to 7.
    struct Case {
        int variant;
        bool r2c1, c3, r3c2, rfb;
    };
    // Rows 4 to 7 repeat rows 0 to 3 with the feedback resistor added.
    const Case cases[] = {{0, true, true, true, false}, {1, false, true, true, false},
                          {2, false, false, true, false}, {3, false, true, false, false},
                          {4, true, true, true, true},  {5, false, true, true, true},
                          {6, false, false, true, true},  {7, false, true, false, true}};
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CVoltageErrorAmp& a = *doc->GetVoltageErrorAmp();
        a.SetTopology(WORD(c.variant));
        a.GetResistor2().m_dResistance = 2e3;
        a.GetResistor3().m_dResistance = 3e3;
        a.GetCapacitor1().m_dCapacitance = 1e-9;
        a.GetCapacitor2().m_dCapacitance = 2e-9;
        a.GetCapacitor3().m_dCapacitance = 3e-9;
        a.GetResistorFeedback().m_dResistance = 1e7;
        ASSERT_TRUE(Fill()) << c.variant << ": " << problem;
        const ControlInputRec& r = *doc->GetControlInput();
        EXPECT_EQ(r.veaVariant, c.variant);
        EXPECT_EQ(r.veaResistor1, 1e6) << c.variant;
        EXPECT_EQ(r.veaResistor2, c.r2c1 ? 2e3 : NOT_SET) << c.variant;
        EXPECT_EQ(r.veaCapacitor1, c.r2c1 ? 1e-9 : NOT_SET) << c.variant;
        EXPECT_EQ(r.veaCapacitor3, c.c3 ? 3e-9 : NOT_SET) << c.variant;
        EXPECT_EQ(r.veaResistor3, c.r3c2 ? 3e3 : NOT_SET) << c.variant;
        EXPECT_EQ(r.veaCapacitor2, c.r3c2 ? 2e-9 : NOT_SET) << c.variant;
        EXPECT_EQ(r.veaFeedbackResistor, c.rfb ? 1e7 : NOT_SET) << c.variant;
    }
}

// One control-mode row: the mode, its expected clock, feed-forward and sense-source flags, whether
// UI's offset is injected, and which comparator times the current-limit off-edge.
TEST_F(AnalFillTest, ControlModesChooseTheirSourcesAndDelays) {
    struct Case {
        int mode;
        int32_t clock, feedForward, senseSource;
        bool injectsCurrent;
        bool limitByPwm;  // the current limit runs through Comparator PWM
    };
    // Mode 3 is hysteretic: no clock, and its limit runs through Comparator PWM. Modes 0, 3 and 4
    // sense the choke and inject current; mode 1 alone feeds forward.
    const Case cases[] = {{0, 1, 0, 1, true, false}, {1, 1, 1, 0, false, false}, {2, 1, 0, 0, false, false},
                          {3, 0, 0, 1, true, true},  {4, 1, 0, 1, true, false}};
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CControlSection& ctl = *doc->GetControlSection();
        ctl.SetTopology(WORD(c.mode));
        // Sensing the choke, plus UI at 0.25 V, delays of 1e-8 and 4e-8 s, and distinct passives,
        // make each mode's choices visible in the record.
        ctl.GetFeedbackCurrentSourceVIS().m_iSensedCurrent = CCrntSensSource::SENSE_CHOKE;
        ctl.GetVoltageSourceUI().m_dDCMagnitude = 0.25;
        ctl.GetComparator1().m_dDelay = 1e-8;
        ctl.GetComparator2().m_dDelay = 4e-8;
        ctl.GetResistor9().m_dResistance = 1.6e3;
        ctl.GetResistor10().m_dResistance = 1e5;
        ctl.GetCapacitor8().m_dCapacitance = 1e-6;
        ctl.GetResistor7().m_dResistance = 100.0;
        ctl.GetCapacitor6().m_dCapacitance = 1e-10;
        ASSERT_TRUE(Fill()) << c.mode << ": " << problem;
        const ControlInputRec& r = *doc->GetControlInput();
        EXPECT_EQ(r.controlMode, c.mode);
        EXPECT_EQ(r.clockEnabled, c.clock) << c.mode;
        EXPECT_EQ(r.feedForwardOn, c.feedForward) << c.mode;
        EXPECT_EQ(r.resetSwitchOn, c.feedForward) << c.mode;
        EXPECT_EQ(r.senseSource, c.senseSource) << c.mode;
        EXPECT_EQ(r.currentInjectionOffset, c.injectsCurrent ? 0.25 : 0.0) << c.mode;
        const CTransistorFE& sw1 = doc->GetPrimarySection()->GetSwitchSW1();
        // The limit off-edge is SW1's off delay plus fall, plus 1e-8 s in mode 3 and 4e-8 s in the
        // others.
        EXPECT_DOUBLE_EQ(doc->GetPrimaryInput()->stepSetupParamQ,
                         sw1.m_dTurnOffDelay + sw1.m_dFallTime + (c.limitByPwm ? 1e-8 : 4e-8))
            << c.mode;
        // Without a clock its slopes are not set.
        if (!c.clock) {
            EXPECT_EQ(r.clockFirstSlope, NOT_SET) << c.mode;
        }
        // Hysteretic control: its reference is the comparator's logic level; R10 and C8 the
        // window's upper, filtering element, R9 its lower one; R7 and C6 filter the sense.
        EXPECT_EQ(r.referenceValue, c.mode == 3 ? ctl.GetComparator1().m_dLogicVoltage : 0.0) << c.mode;
        EXPECT_EQ(r.referenceInPercent, c.mode == 3 ? ctl.GetComparator1().m_nLogicVoltageInPercent : 0) << c.mode;
        EXPECT_EQ(r.hystOn, c.mode == 3 ? 1 : 0) << c.mode;
        if (c.mode == 3) {
            EXPECT_EQ(r.hystFilterResistance, ctl.GetResistor10().m_dResistance);
            EXPECT_EQ(r.hystDividerResistance, ctl.GetResistor9().m_dResistance);
            EXPECT_EQ(r.hystFilterCapacitance, ctl.GetCapacitor8().m_dCapacitance);
            EXPECT_EQ(r.rampResistance, ctl.GetResistor7().m_dResistance);
            EXPECT_EQ(r.rampCapacitance, ctl.GetCapacitor6().m_dCapacitance);
        }
        const COperationalAmplifier& op = ctl.GetOperationalAmplifier();
        // Only mode 4 has the current amplifier; its output limits come from the operational
        // amplifier, else NOT_SET.
        EXPECT_EQ(r.hasCurrentAmp, c.mode == 4 ? 1 : 0) << c.mode;
        EXPECT_EQ(r.currentEaUpperLimit, c.mode == 4 ? op.m_dMaximumOutput : NOT_SET) << c.mode;
        EXPECT_EQ(r.currentEaLowerLimit, c.mode == 4 ? op.m_dMinimumOutput : NOT_SET) << c.mode;
    }
}

TEST_F(AnalFillTest, InputCapacitorVariantsAndTheirDamping) {
    // One input-capacitor row: the variant and the expected doubling, upper-damping and
    // lower-damping flags.
    struct Case {
        int variant;
        int32_t doubled, upperDamping, lowerDamping;
    };
    // Variant 3 has all three; 0 has none.
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 1, 0, 0}, {3, 1, 1, 1}};
    for (const Case& c : cases) {
        SetUp();
        BuildFirstConfiguration(*doc);
        CInputCapacitor& in = *doc->GetInputCapacitor();
        in.SetTopology(WORD(c.variant));
        // Distinct values, 0.47 ohm, 2 nH and 220 uF, show which damping part feeds each field.
        in.GetResistorDamp().m_dResistance = 0.47;
        in.GetResistorDamp().m_dEsl = 2e-9;
        in.GetCapacitorDamp().m_dCapacitance = 220e-6;
        ASSERT_TRUE(Fill()) << c.variant << ": " << problem;
        const LineSourceInputRec& r = *doc->GetLineSourceInput();
        EXPECT_EQ(doc->GetAnalysisSettings()->inputCapacitorVariant, c.variant);
        ExpectAll(std::vector<WordCase>{
            {"upper bulk", r.sectionQuantityFlagA, 1},
            {"outputCapacitorDoubled", r.outputCapacitorDoubled, c.doubled},
            {"outputCapacitor2On", r.outputCapacitor2On, c.upperDamping},
            {"lower bulk damping", r.sectionQuantityFlagB, c.lowerDamping},
        });
        // The damping branch: A = Resistor Damp ESL, B = its resistance.
        EXPECT_EQ(r.dampingCoeffA, c.upperDamping ? 2e-9 : NOT_SET) << c.variant;
        EXPECT_EQ(r.dampingCoeffB, c.upperDamping ? 0.47 : NOT_SET) << c.variant;
        EXPECT_EQ(r.outputCapacitor2Capacitance, c.upperDamping ? 220e-6 : NOT_SET) << c.variant;
    }
}

// Comparator PWM2's discharge flag is the design's one switch for the soft-start reset: it
// both enables and arms it.
TEST_F(AnalFillTest, SoftStartDischargeEnablesAndArmsTheReset) {
    // A single discharge flag on Comparator PWM2 must set both reset flags, and its 0.7 V
    // threshold must be copied.
    BuildFirstConfiguration(*doc);
    CComparator& pwm2 = doc->GetControlSection()->GetComparator2();
    pwm2.m_nSoftStartDischarge = 1;
    pwm2.m_dSoftStartThreshold = 0.7;
    ASSERT_TRUE(Fill()) << problem;
    const ControlInputRec& r = *doc->GetControlInput();
    EXPECT_EQ(r.softStartResetEnabled, 1);
    EXPECT_EQ(r.softStartResetArmed, 1);
    EXPECT_EQ(r.softStartResetThreshold, 0.7);
}

// Weights in per cent become fractions; a weight counts only where its network takes part.
TEST_F(AnalFillTest, FeedbackWeightsAsFractions) {
    // Percentages become fractions: 40 gives 0.4, 60 gives 0.6, 100 gives 1.0, 50 gives 0.5. The
    // modulator RC of 2e-5 s passes through unchanged.
    BuildFirstConfiguration(*doc);
    CVoltageFeedbackNetwork& vfn = *doc->GetVoltageFeedbackNetwork();
    vfn.m_bModulatorEnable[0] = 1;
    vfn.m_dModulatorWeight[0] = 40.0;
    vfn.m_dOutputWeight[0] = 60.0;
    vfn.m_dModulatorRC[0] = 2e-5;
    CCurrentFeedbackNetwork& cfn = *doc->GetCurrentFeedbackNetwork();
    cfn.m_bOutputEnable[0] = 1;
    cfn.m_dOutputWeight[0] = 100.0;
    CCurrentLimitNetwork& cln = *doc->GetCurrentLimitNetwork();
    cln.m_bOutputEnable[0] = 1;
    cln.m_dOutputWeight[0] = 50.0;
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->dutyWeight, 0.4);
    EXPECT_EQ(doc->GetLoadNetworkInput(0)->rippleWeight, 0.6);
    EXPECT_EQ(doc->GetOutputFilterInput(0)->engineSetupParamA, 2e-5);
    // Voltage mode senses the primary: the current networks take no part.
    EXPECT_EQ(doc->GetOutputChokeInput(0)->senseWeight, 0.0);
    EXPECT_EQ(doc->GetOutputChokeInput(0)->currentSenseWeight, 0.0);

    CControlSection& ctl = *doc->GetControlSection();
    // Peak-current mode with both current sources sensing the choke brings the current networks
    // into play: 100 % becomes senseWeight 1.0 and the limit's 50 % becomes 0.5.
    ctl.SetTopology(CControlSection::PEAK_CURRENT);
    ctl.GetFeedbackCurrentSourceVIS().m_iSensedCurrent = CCrntSensSource::SENSE_CHOKE;
    ctl.GetLimitCurrentSourceVISCL().m_iSensedCurrent = CCrntSensSource::SENSE_CHOKE;
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetOutputChokeInput(0)->senseWeight, 1.0);
    EXPECT_EQ(doc->GetOutputChokeInput(0)->currentSenseWeight, 0.5);
    EXPECT_EQ(doc->GetControlInput()->senseSource, 1);
    EXPECT_EQ(doc->GetControlInput()->currentSenseSource, 1);
    // A disabled output weight counts nothing.
    vfn.m_bOutputEnable[0] = 0;
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetLoadNetworkInput(0)->rippleWeight, 0.0);
}

}  // namespace

// Transistor rectifiers: rectifier 1 turns on after the drive's on-edge and off after its
// off-edge, rectifier 2 the other way round; their channels, both body diodes and their
// ratings reach the step; diode rectifiers load no timers.
TEST_F(AnalFillTest, TransistorRectifierDelaysAndValues) {
    // Both rectifiers of output 1 are made synchronous, so the transistor timers and ratings are
    // filled.
    BuildFirstConfiguration(*doc);
    CSecondarySection& sec = *doc->GetSecondarySection1();
    sec.SetSynchronous(TRUE);
    sec.SetRectifier1Kind(CSecondarySection::SYNCHRONOUS);
    sec.SetRectifier2Kind(CSecondarySection::SYNCHRONOUS);
    CTransistorFE& q1 = sec.GetTransistorRectifier1();
    CTransistorFE& q2 = sec.GetTransistorRectifier2();
    // Distinct nanosecond figures make each sum identifiable: Q1 on 11 + 12 = 23 and off 13 + 14 =
    // 27; Q2 on 21 + 22 = 43 and off 23 + 24 = 47.
    q1.m_dTurnOnDelay = 11e-9, q1.m_dRiseTime = 12e-9, q1.m_dTurnOffDelay = 13e-9, q1.m_dFallTime = 14e-9;
    q2.m_dTurnOnDelay = 21e-9, q2.m_dRiseTime = 22e-9, q2.m_dTurnOffDelay = 23e-9, q2.m_dFallTime = 24e-9;
    q1.m_dOnResistance = 0.021, q1.m_dBodyDiodeForwardVoltage = 0.61, q1.m_dBodyDiodeResistance = 0.031;
    q1.m_dBreakdownVoltage = 41.0;
    q2.m_dOnResistance = 0.032, q2.m_dBreakdownVoltage = 52.0;
    q2.m_dBodyDiodeForwardVoltage = 0.57, q2.m_dBodyDiodeResistance = 0.043;
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->frequencyAnalysisFlagA, 1);
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->frequencyAnalysisFlagB, 1);
    CControlSection& ctl = *doc->GetControlSection();
    const double pwm = ctl.GetComparator1().m_dDelay, limit = ctl.GetComparator2().m_dDelay;
    const SecondaryRectifierInputRec& r = *doc->GetSecondaryRectifierInput(0);
    // Rectifier 1 uses 23 ns at the on-edge and 27 ns at the off-edge and limit. Rectifier 2 is
    // reversed: 47 ns at the on-edge, 43 ns at the off-edge and limit. Each adds its comparator's
    // delay.
    ExpectAll(std::vector<DoubleCase>{
        {"rectifier 1 on after the on-edge", r.rect1OnEdgeDelay, 23e-9 + pwm},
        {"rectifier 1 off after the off-edge", r.rect1OffEdgeDelay, 27e-9 + pwm},
        {"rectifier 1 off at the limit", r.rect1LimitDelay, 27e-9 + limit},
        {"rectifier 2 off after the on-edge", r.rect2OnEdgeDelay, 47e-9 + pwm},
        {"rectifier 2 on after the off-edge", r.rect2OffEdgeDelay, 43e-9 + pwm},
        {"rectifier 2 on at the limit", r.rect2LimitDelay, 43e-9 + limit},
        {"rectifier 1 channel", r.onResistance, 0.021},
        {"rectifier 1 body diode forward voltage", r.secondDiodeVoltage, 0.61},
        {"rectifier 1 body diode resistance", r.secondDiodeResistance, 0.031},
        {"rectifier 1 breakdown", r.syncRectifier1BreakdownVoltage, 41.0},
        {"rectifier 2 channel", r.secondOnResistance, 0.032},
        {"rectifier 2 breakdown", r.syncRectifier2BreakdownVoltage, 52.0},
        {"rectifier 2 body diode forward voltage", r.bodyDiode2Voltage, 0.57},
        {"rectifier 2 body diode resistance", r.bodyDiode2Resistance, 0.043},
    });
    // Back to diode rectifiers, the next fill leaves the transistor timers at 0.
    sec.SetRectifier1Kind(CSecondarySection::NON_SYNCHRONOUS);
    sec.SetRectifier2Kind(CSecondarySection::NON_SYNCHRONOUS);
    ASSERT_TRUE(Fill()) << problem;
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->rect1OnEdgeDelay, 0.0);
    EXPECT_EQ(doc->GetSecondaryRectifierInput(0)->rect2OffEdgeDelay, 0.0);
}
