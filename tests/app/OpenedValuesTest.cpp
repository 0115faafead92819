// A design file holding a value that its editor would not store opens modified: a finite value
// is kept and the run refuses it by name; a value no number stands for is replaced and named in
// one box at open, as Problem Check names it where it does (else by its section, its part and its
// field). One whose default its editor refuses is left without a value, which the run names. A
// section that a replaced value leaves not chosen makes the design incomplete.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

#include "AppFixture.h"
#include "app/DesignDoc.h"
#include "designs/Designs.h"

namespace {

class OpenedValuesTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app_.SetDocumentFactory(&designs_);
        dir_ = ::testing::TempDir() + "/pq-opened-" + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(Start(""));
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        AppTest::TearDown();
    }
    CDocumentHost& Doc() { return *app_.GetDocument(); }

    CDesignDocFactory designs_;
    std::string dir_;
};

TEST_F(OpenedValuesTest, AValueNoEditorStoresIsNamedAndTheDesignOpensModified) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string kReplaced = "The SEF file held values that could not be used; each was replaced:\n";
    struct Case {
        const char* name;
        std::function<void(CPwrQuorraDoc&)> spoil;
        std::string atOpen;   // the box at open; empty: none
        std::string atRun;    // what the run's refusal names; empty: the run goes ahead
        std::string atCheck = "";  // what Problem Check names of a design left incomplete; empty: complete
    };
    auto line = [](CPwrQuorraDoc& d) -> CLineVoltage& { return d.GetLineFilter()->GetLineVoltage(); };
    const Case cases[] = {
        {"line AC peak of 1e300 V",
         [&](CPwrQuorraDoc& d) {
             line(d).m_dACPeakMagnitude = 1e300;
             line(d).m_dACFrequency = 60.0;
         },
         "", "the AC peak magnitude of the line source (1e+300 volts; from -10000 to 10000 volts)"},
        {"line DC of 10001 V", [&](CPwrQuorraDoc& d) { line(d).m_dDCMagnitude = 10001.0; }, "",
         "the DC magnitude of the line source (10001 volts; from -10000 to 10000 volts)"},
        {"line at 20 MHz",
         [&](CPwrQuorraDoc& d) {
             line(d).m_dACPeakMagnitude = 170.0;
             line(d).m_dACFrequency = 2e7;
         },
         "", "the AC frequency of the line source (20000000 hertz; from 0 to 10000000 hertz)"},
        {"line AC peak not a number", [&](CPwrQuorraDoc& d) { line(d).m_dACPeakMagnitude = nan; },
         kReplaced + "The AC peak magnitude of the line source: read nan, used 0",
         ""},
        {"output capacitor of 5 F",
         [](CPwrQuorraDoc& d) { d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dCapacitance = 5.0; }, "",
         "Capacitor Out1 capacitance of the first stage output filter of output 1 (5 farads; from 1e-014 to 1 farads)"},
        {"transformer of 0.1 turns",
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetPowerTransformer().m_dTurns[CPwrTransformer::kPrimary] = 0.1;
         },
         "", "Power Transformer primary turns of the primary section (0.1; from 0.5 to 10000)"},
        // Each loader names what it replaces.
        {"switching frequency not a number",
         [nan](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = nan; },
         kReplaced + "requirements switching frequency: read nan, used 100000", ""},
        {"output target voltage infinite",
         [](CPwrQuorraDoc& d) {
             d.GetRequirements()->GetOutput(0)->m_dTargetVoltage = std::numeric_limits<double>::infinity();
         },
         kReplaced + "requirements output 1 target voltage: read inf, used 5", ""},
        {"iteration limit of 3 and a step factor not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetUSData()->m_nIterationLimit = 3;
             d.GetUSData()->m_dSmallStepFactor = nan;
         },
         kReplaced + "user specified data iteration limit: read 3, used 50\nuser specified data small step factor: "
                     "read nan, used 0.98",
         ""},
        {"analysis kind 99 and time not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->m_nAnalysisKind = 99;
             d.GetAnalysisConfig()->m_dTime = nan;
         },
         kReplaced + "analysis settings time: read nan, used 0.001\nanalysis settings analysis kind: read 99, used 1",
         ""},
        {"sweep from 1000 down to 10 Hz",
         [](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStartFrequency = 1000.0;
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStopFrequency = 10.0;
         },
         kReplaced + "frequency settings start frequency: read 1000, used 1\nfrequency settings stop frequency: read "
                     "10, used 100",
         ""},
        {"graph trace color 42 and Y maximum not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->GetGraphCfg(0)->m_nTraceColor = 42;
             d.GetAnalysisConfig()->GetGraphCfg(0)->m_dYMax = nan;
         },
         // The maximum's default is below the design's minimum, so the pair goes back whole.
         kReplaced + "graph settings trace color: read 42, used 2\ngraph settings Y minimum: read 10, used "
                     "0\ngraph settings Y maximum: read nan, used 1",
         ""},
        // A section that a replaced value leaves not chosen is not complete: Start is not offered,
        // and Problem Check and a run both name the section.
        {"line source type 7",
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->SetLineSourceType(7); },
         kReplaced + "line filter line source type: read 7, used 999", "Problem:  Line Source has not been chosen.",
         "Problem:  Line Source has not been chosen."},
        {"load network variant 40",
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->SetTopology(40); },
         kReplaced + "load network of output 1 variant: read 40, used 999", "Problem:  Load Network 1 has not been chosen.",
         "Problem:  Load Network 1 has not been chosen."},
        // A part's number that the file holds as no number at all: named as Problem Check names it,
        // the part as its editor titles it and the number as the editor's form labels it.
        {"capacitor ESR not a number",
         [nan](CPwrQuorraDoc& d) { d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dEsr = nan; },
         kReplaced + "The Capacitor Out1 ESR of the first stage output filter of output 1: read nan, used 0", ""},
        {"sense resistor infinite",
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetSenseResistor().m_dResistance = std::numeric_limits<double>::infinity();
         },
         kReplaced + "The Sense Resistor resistance of the primary section: read inf, used 1e-008", ""},
        {"line rectifier diode forward voltage not a number",
         [nan](CPwrQuorraDoc& d) { d.GetLineRectifier()->GetDiode().m_dForwardVoltage = nan; },
         kReplaced + "The diode forward voltage of the line rectifier: read nan, used 0", ""},
        {"choke DC resistance minus infinity",
         [](CPwrQuorraDoc& d) {
             d.GetOutputChoke1()->GetInductorOut1().m_dDcResistance = -std::numeric_limits<double>::infinity();
         },
         // Its default 0 is below the editor's 1 uohm: left without a value.
         kReplaced + "The Inductor Out1 DC resistance of the output choke of output 1: read -inf, left without a value",
         "the design gives no value for Inductor Out1 DC resistance of the output choke of output 1."},
        {"choke saturation point not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetOutputChoke1()->GetInductorOut1().m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(nan, 1e-4));
         },
         kReplaced + "output choke of output 1 Inductor Out1 core saturation point 1 current: read nan, used 0", ""},
        {"power transformer winding resistance not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetPowerTransformer().m_dDcResistance[CPwrTransformer::kSecondary1] = nan;
         },
         kReplaced + "The Power Transformer secondary 1 DC resistance of the primary section: read nan, left without a "
                     "value",
         "the design gives no value for Power Transformer secondary 1 DC resistance of the primary section."},
        // Numbers of a record that several editors share, and one that no editor shows.
        {"comparator soft start threshold not a number",
         [nan](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator2().m_dSoftStartThreshold = nan; },
         kReplaced + "The Comparator PWM2 soft start threshold of the control section: read nan, used 5", ""},
        {"reference transient point not a number",
         [nan](CPwrQuorraDoc& d) {
             CObTimeMagnitude point;
             point.m_dMagnitude = nan;
             d.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_Transient.AddCopy(0, point);
         },
         kReplaced + "voltage error amplifier Voltage Source VRef transient point 1 magnitude: read nan, used 0", ""},
        {"sense transformer coupling not a number",
         [nan](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetCurrentSenseTransformer().m_dCoupling = nan; },
         kReplaced + "primary section Current Sense Transformer coupling coefficient: read nan, used 1", ""},
        {"unused output's load resistor not a number",
         [nan](CPwrQuorraDoc& d) { d.GetLoadNetwork3()->GetResistorLoad2().m_dResistance = nan; },
         kReplaced + "load network of output 3 Resistor Load2 resistance: read nan, used 1e-005", ""},
        {"feedback weight not a number",
         [nan](CPwrQuorraDoc& d) { d.GetVoltageFeedbackNetwork()->m_dOutputWeight[0] = nan; },
         kReplaced + "The output 1 weight of the voltage feedback network: read nan, used 100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(FALSE);
        app_.OnFileNew();
        BuildFirstConfiguration(Doc().Design());
        c.spoil(Doc().Design());
        const std::string path = dir_ + "/spoilt.SEF";
        ASSERT_TRUE(Doc().OnSaveDocument(path));
        Doc().SetModifiedFlag(FALSE);
        ASSERT_TRUE(app_.CloseCurrentDocument());
        ui_.sink.Clear();
        ASSERT_NE(app_.OpenDocumentFile(path), nullptr);
        EXPECT_EQ(ui_.sink.boxes, c.atOpen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.atOpen});
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Doc().Design().GetCircuitComplete() != FALSE, c.atCheck.empty());
        ui_.sink.Clear();
        const bool runs = Doc().Design().PrepareAnalysis();
        EXPECT_EQ(runs, c.atRun.empty());
        if (!c.atRun.empty()) {
            // One row's failure leaves the other rows to run.
            EXPECT_EQ(ui_.sink.boxes.size(), 1u);
            if (!ui_.sink.boxes.empty()) {
                EXPECT_NE(ui_.sink.boxes[0].find(c.atRun), std::string::npos) << ui_.sink.boxes[0];
            }
        }
        if (c.atCheck.empty()) continue;
        ui_.sink.Clear();
        Frame().OnAnalysisProblemCheck();
        EXPECT_NE(std::find(ui_.sink.boxes.begin(), ui_.sink.boxes.end(), c.atCheck), ui_.sink.boxes.end());
    }
    // A design whose values its editors all take opens as it was saved.
    Doc().SetModifiedFlag(FALSE);
    app_.OnFileNew();
    BuildFirstConfiguration(Doc().Design());
    const std::string path = dir_ + "/sound.SEF";
    ASSERT_TRUE(Doc().OnSaveDocument(path));
    Doc().SetModifiedFlag(FALSE);
    ASSERT_TRUE(app_.CloseCurrentDocument());
    ui_.sink.Clear();
    ASSERT_NE(app_.OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(ui_.sink.boxes.empty());
    EXPECT_FALSE(Doc().IsModified());
}

}  // namespace
