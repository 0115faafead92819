// A design file holding a value that its editor would not store opens modified: a finite value
// is kept and the run refuses it by name; a value no number stands for is replaced and named in
// one box at open, as Problem Check names it where it does (else by its section, its part and its
// field). One whose default its editor refuses is left without a value, which the run names. A
// section that a replaced value leaves not chosen makes the design incomplete.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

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
         kReplaced + "The switching frequency of the requirements: read nan, used 100000", ""},
        {"output target voltage infinite",
         [](CPwrQuorraDoc& d) {
             d.GetRequirements()->GetOutput(0)->m_dTargetVoltage = std::numeric_limits<double>::infinity();
         },
         kReplaced + "The output 1 target voltage of the requirements: read inf, used 5", ""},
        {"iteration limit of 3 and a step factor not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetUSData()->m_nIterationLimit = 3;
             d.GetUSData()->m_dSmallStepFactor = nan;
         },
         kReplaced + "The iteration limit of the analysis settings: read 3, used 50\nThe small time step attenuation "
                     "factor of the analysis settings: read nan, used 0.98",
         ""},
        {"analysis kind 99 and time not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->m_nAnalysisKind = 99;
             d.GetAnalysisConfig()->m_dTime = nan;
         },
         kReplaced + "The analysis time of the analysis settings: read nan, used 0.001\nThe analysis kind of the analysis "
                     "settings: read 99, used 1",
         ""},
        {"sweep from 1000 down to 10 Hz",
         [](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStartFrequency = 1000.0;
             d.GetAnalysisConfig()->GetStimulusCfg().m_dStopFrequency = 10.0;
         },
         kReplaced + "The sweep start frequency of the analysis settings: read 1000, used 1\nThe sweep stop frequency "
                     "of the analysis settings: read 10, used 100",
         ""},
        {"graph trace color 42 and Y maximum not a number",
         [nan](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->GetGraphCfg(0)->m_nTraceColor = 42;
             d.GetAnalysisConfig()->GetGraphCfg(0)->m_dYMax = nan;
         },
         // The maximum's default is below the design's minimum, so the pair goes back whole.
         kReplaced + "The trace color of the graph settings of Time 1 Graph: read 42, used 2\nThe Y minimum of the "
                     "graph settings of Time 1 Graph: read 10, used 0\nThe Y maximum of the graph settings of Time 1 "
                     "Graph: read nan, used 1",
         ""},
        // A section that a replaced value leaves not chosen is not complete: Start is not offered,
        // and Problem Check and a run both name the section.
        {"line source type 7",
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->SetLineSourceType(7); },
         kReplaced + "The line source type of the line filter: read 7, used 999", "Problem:  Line Source has not been chosen.",
         "Problem:  Line Source has not been chosen."},
        {"load network variant 40",
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->SetTopology(40); },
         kReplaced + "The variant of the load network of output 1: read 40, used 999", "Problem:  Load Network 1 has not been chosen.",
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
         kReplaced + "The current of point 1 of the core saturation characteristic of Inductor Out1 of output 1: read nan, used 0", ""},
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
         kReplaced + "The magnitude of point 1 of the transient table of VRef of the voltage error amplifier: read nan, used 0", ""},
        {"sense transformer coupling not a number",
         [nan](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetCurrentSenseTransformer().m_dCoupling = nan; },
         kReplaced + "The Current Sense Transformer coupling coefficient of the primary section: read nan, used 1", ""},
        {"unused output's load resistor not a number",
         [nan](CPwrQuorraDoc& d) { d.GetLoadNetwork3()->GetResistorLoad2().m_dResistance = nan; },
         kReplaced + "The Resistor Load2 resistance of the load network of output 3: read nan, used 1e-005", ""},
        // The same naming for a transformer's turns, a run setting and a frequency kind's graph.
        {"transformer primary turns not a number",
         [nan](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().m_dTurns[CPwrTransformer::kPrimary] = nan; },
         kReplaced + "The Power Transformer primary turns of the primary section: read nan, used 1", ""},
        {"large step lower limit minus infinity",
         [](CPwrQuorraDoc& d) { d.GetUSData()->m_dLargeStepLowerLimit = -std::numeric_limits<double>::infinity(); },
         kReplaced + "The large time step lower limit of the analysis settings: read -inf, used 1e-007", ""},
        {"a voltage loop graph's Y range upside down",
         [](CPwrQuorraDoc& d) {
             d.GetAnalysisConfig()->GetGraphCfg(9)->m_dYMin = 10.0;
             d.GetAnalysisConfig()->GetGraphCfg(9)->m_dYMax = -90.0;
         },
         kReplaced + "The Y minimum of the graph settings of Voltage Loop Response Graph 2: read 10, used 0\nThe Y "
                     "maximum of the graph settings of Voltage Loop Response Graph 2: read -90, used 1",
         ""},
        {"an amplifier graph's trace color 9",
         [](CPwrQuorraDoc& d) { d.GetAnalysisConfig()->GetGraphCfg(23)->m_nTraceColor = 9; },
         kReplaced + "The trace color of the graph settings of Amplifier Graph 4: read 9, used 2", ""},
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
        // One naming for every line: the value as Problem Check names values, what was read, what
        // took its place.
        if (!ui_.sink.boxes.empty()) {
            std::istringstream lines(ui_.sink.boxes[0].substr(ui_.sink.boxes[0].find('\n') + 1));
            const std::regex oneNaming(R"(The [^:]+ of the [^:]+: read \S+, (used \S+|left without a value))");
            for (std::string line; std::getline(lines, line);) {
                EXPECT_TRUE(std::regex_match(line, oneNaming)) << line;
            }
        }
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
