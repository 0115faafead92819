// A value a design file holds as no number is named at open as Problem Check names it, and what
// takes its place is a value its editor takes, or none: then Problem Check and Start name it as
// missing, the summary and Problem Check show no number for it, and a save writes no number there
// again, so that a second open names it as the first did.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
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

// Where a file holds doubles that are not numbers: the offsets of their first bytes.
std::vector<size_t> NoNumbersIn(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        double v = 0.0;
        std::memcpy(&v, bytes.data() + i, 8);
        if (!std::isfinite(v)) at.push_back(i);
    }
    return at;
}

TEST_F(OpenedNames, AValueReadAsNoNumberIsNamedAsProblemCheckNamesItAndSurvivesASave) {
    const std::string kNoValue = "Problem:  Analysis was not run: the design gives no value for ";
    const std::string kShorted =
        "Power Transformer secondary 1 inductance with the primary shorted of the primary section";
    struct Case {
        const char* file;
        std::vector<std::string> named;       // at open
        std::vector<std::string> namedAgain;  // at open after a save
        std::string refusal;                  // Start's first; "" when it runs
        std::string summaryLine;              // a line of the summary
    };
    const std::string kSummaryNoValue =
        "\r\n      Inductance, Primary Winding Shorted:  no value\r\n      Intrawinding Capacitance:  1.000e-013 "
        "farad\r\n      Coupling Coefficient to Primary:  no value";
    const Case cases[] = {
        // The line source's values, edited under Setup > Line Source, with the defaults their
        // editors take: a save writes those.
        {"lineLR-nan",
         {"The Line Inductance of the line source: read nan, used 1e-009",
          "The Line Resistance of the line source: read nan, used 1e-005"},
         {},
         "",
         ""},
        // The default 0 is below the editor's 1 nH: left without a value, not 0; a save writes no
        // number there, as the file held.
        {"aclamp-short-nan",
         {"The " + kShorted + ": read nan, left without a value"},
         {"The " + kShorted + ": read nan, left without a value"},
         kNoValue + kShorted + ".",
         kSummaryNoValue},
        {"aclamp-short-inf",
         {"The " + kShorted + ": read inf, left without a value"},
         {"The " + kShorted + ": read nan, left without a value"},
         kNoValue + kShorted + ".",
         kSummaryNoValue},
        // A limit pair of a frequency kind's graph goes back whole, named by its graph.
        {"j00012_noval_hy-choke-k2",
         {"The Y minimum of the graph settings of Voltage Loop Response Graph 2: read -inf, used 0",
          "The Y maximum of the graph settings of Voltage Loop Response Graph 2: read -90, used 1"},
         {},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(PQ_FIXTURES_DIR) + "/circuit/opened/" + c.file + ".SEF";
        std::unique_ptr<CPwrQuorraDoc> doc = Open(file);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(TakeReplacedValues(), c.named);
        EXPECT_EQ(FirstRefusal(*doc), c.refusal);

        // Wherever the user reads the value: no number stands for it.
        fw::StringFile summary;
        ASSERT_TRUE(doc->WriteSummaryText(summary));
        if (!c.summaryLine.empty()) {
            EXPECT_NE(summary.text.find(c.summaryLine), std::string::npos);
        }
        sink_.Clear();
        doc->SetShowMessages(TRUE);
        doc->CheckAllSections();
        std::string checked;
        for (const std::string& box : sink_.boxes) checked += box + "\n";
        if (!c.refusal.empty()) {
            EXPECT_NE(checked.find(kShorted), std::string::npos) << checked;
        }
        for (const std::string& text : {summary.text, checked})
            for (const char* marker : {"987654", "9.877e+008"}) EXPECT_EQ(text.find(marker), std::string::npos) << text;

        // Saved and opened again: what was left without a value is named again and refused again.
        fw::Archive ar;
        doc->Serialize(ar);
        // Where a value was left without one, the save holds no number as the file did; a value
        // used in place of none is saved as a number.
        const bool leftWithout = !c.refusal.empty();
        EXPECT_EQ(NoNumbersIn(ar.Bytes()) == NoNumbersIn(test_support::ReadBytes(file)), leftWithout);
        const std::string path = folder_ + "/saved.SEF";
        test_support::WriteBytes(path, ar.Bytes());
        std::unique_ptr<CPwrQuorraDoc> again = Open(path);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(TakeReplacedValues(), c.namedAgain);
        EXPECT_EQ(FirstRefusal(*again), c.refusal);
    }
}

}  // namespace
