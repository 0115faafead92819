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
