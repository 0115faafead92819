// A design file holding a value that its editor would not store opens modified: a finite value
// is kept and the run refuses it by name; a value no number stands for is replaced and named in
// one box at open.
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
        std::string atOpen;  // the box at open; empty: none
        std::string atRun;   // what the run's refusal names; empty: the run goes ahead
    };
    auto line = [](CPwrQuorraDoc& d) -> CLineVoltage& { return d.GetLineFilter()->GetLineVoltage(); };
    const Case cases[] = {
        {"line AC peak of 1e300 V",
         [&](CPwrQuorraDoc& d) {
             line(d).m_dACPeakMagnitude = 1e300;
             line(d).m_dACFrequency = 60.0;
         },
         "", "the AC peak magnitude of the line filter (1e+300; from -10000 to 10000)"},
        {"line DC of 10001 V", [&](CPwrQuorraDoc& d) { line(d).m_dDCMagnitude = 10001.0; }, "",
         "the DC magnitude of the line filter (10001; from -10000 to 10000)"},
        {"line at 20 MHz",
         [&](CPwrQuorraDoc& d) {
             line(d).m_dACPeakMagnitude = 170.0;
             line(d).m_dACFrequency = 2e7;
         },
         "", "the AC frequency of the line filter (20000000; from 0 to 10000)"},
        {"line AC peak not a number", [&](CPwrQuorraDoc& d) { line(d).m_dACPeakMagnitude = nan; },
         "The SEF file held values that could not be used; each was replaced:\nline voltage AC peak magnitude: read "
         "nan, used 0",
         ""},
        {"output capacitor of 5 F",
         [](CPwrQuorraDoc& d) { d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dCapacitance = 5.0; }, "",
         "Capacitor Out 1 capacitance of the first stage output filter (its part's capacitance 5; from 1e-014 to 1)"},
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
        {"line source type 7",
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->SetLineSourceType(7); },
         kReplaced + "line filter line source type: read 7, used 999", ""},
        {"load network variant 40",
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->SetTopology(40); },
         kReplaced + "load network of output 1 variant: read 40, used 999", ""},
        // Replaced as the number is read, where no record names it: the once-per-load box.
        {"capacitor ESR not a number",
         [nan](CPwrQuorraDoc& d) { d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dEsr = nan; },
         "The SEF file has been corrupted.\nNot all data has been restored.", ""},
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
        ui_.sink.Clear();
        const bool runs = Doc().Design().PrepareAnalysis();
        EXPECT_EQ(runs, c.atRun.empty());
        if (c.atRun.empty()) continue;
        ASSERT_EQ(ui_.sink.boxes.size(), 1u);
        EXPECT_NE(ui_.sink.boxes[0].find(c.atRun), std::string::npos) << ui_.sink.boxes[0];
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
