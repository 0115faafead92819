// A value a design file holds as no number is named at open as Problem Check names it, and what
// takes its place is a value its editor takes, or none: then Problem Check and Start name it as
// missing, and a save and a second open keep it so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "platform/core/Archive.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "DocTestSupport.h"

namespace {

class OpenedNames : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::unique_ptr<CPwrQuorraDoc> Open(const std::string& path) {
        TakeReplacedValues();
        auto doc = std::make_unique<CPwrQuorraDoc>();
        if (!doc->OnOpenDocument(path)) return nullptr;
        return doc;
    }
    static std::string FirstRefusal(CPwrQuorraDoc& doc) {
        CAnalysisFill fill(doc);
        fill.FillAnalysisRecords();
        return fill.GetProblem();
    }

    std::string folder_ = ::testing::TempDir() + "pq_opened_names_" + std::to_string(::getpid());
    fw::RecordingSink sink_;
    fw::ScopedReportSink scoped_{&sink_};
};

TEST_F(OpenedNames, AValueReadAsNoNumberIsNamedAsProblemCheckNamesItAndSurvivesASave) {
    const std::string kNoValue = "Problem:  Analysis was not run: the design gives no value for ";
    const std::string kShorted =
        "Power Transformer secondary 1 inductance with the primary shorted of the primary section";
    struct Case {
        const char* file;
        std::vector<std::string> named;  // at open
        std::string refusal;             // Start's first; "" when it runs
    };
    const Case cases[] = {
        // The line source's values, edited under Setup > Line Source, with the defaults their
        // editors take.
        {"lineLR-nan",
         {"The Line Inductance of the line source: read nan, used 1e-009",
          "The Line Resistance of the line source: read nan, used 1e-005"},
         ""},
        // The default 0 is below the editor's 1 nH: left without a value, not 0.
        {"aclamp-short-nan", {"The " + kShorted + ": read nan, left without a value"}, kNoValue + kShorted + "."},
        {"aclamp-short-inf", {"The " + kShorted + ": read inf, left without a value"}, kNoValue + kShorted + "."},
        // A limit pair of a frequency kind's graph goes back whole, named by its graph.
        {"j00012_noval_hy-choke-k2",
         {"The Y minimum of the graph settings of Voltage Loop Response Graph 2: read -inf, used 0",
          "The Y maximum of the graph settings of Voltage Loop Response Graph 2: read -90, used 1"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CPwrQuorraDoc> doc = Open(std::string(PQ_FIXTURES_DIR) + "/circuit/opened/" + c.file + ".SEF");
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(TakeReplacedValues(), c.named);
        EXPECT_EQ(FirstRefusal(*doc), c.refusal);
        // Saved and opened again: nothing to replace, the same refusal.
        fw::Archive ar;
        doc->Serialize(ar);
        const std::string path = folder_ + "/saved.SEF";
        test_support::WriteBytes(path, ar.Bytes());
        std::unique_ptr<CPwrQuorraDoc> again = Open(path);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(TakeReplacedValues(), std::vector<std::string>{});
        EXPECT_EQ(FirstRefusal(*again), c.refusal);
    }
}

}  // namespace
