// The example designs a newcomer opens first are regression designs as the project's own code
// writes them today: each is byte for byte what its generator writes, opens without a message
// and runs. A generator or file format that moves on fails here until the example is written
// again (build/pq_run_design --write DIR, then copy DIR/<name>.SEF to examples/).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "circuit/Doc.h"
#include "circuit/OpenCheck.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Archive.h"
#include "platform/core/ReportSink.h"

namespace {

const std::filesystem::path kExamples = std::filesystem::path(PQ_SOURCE_DIR) / "examples";

const RegressionDesign* FindDesign(const std::string& name) {
    for (const RegressionDesign& d : RegressionDesigns())
        if (name == d.name) return &d;
    return nullptr;
}

}  // namespace

TEST(Examples, EachIsARegressionDesignAsWrittenTodayThatOpensCleanAndRuns) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples))
        if (entry.path().extension() == ".SEF") names.insert(entry.path().stem().string());
    ASSERT_FALSE(names.empty()) << kExamples;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const RegressionDesign* design = FindDesign(name);
        ASSERT_NE(design, nullptr) << "no regression design of that name";
        const std::string example = (kExamples / (name + ".SEF")).string();
        const std::string fresh = (std::filesystem::temp_directory_path() / (name + ".fresh.SEF")).string();
        ASSERT_TRUE(WriteRegressionDesign(*design, fresh));
        EXPECT_EQ(fw::ReadFileBytes(example), fw::ReadFileBytes(fresh)) << "written again by its generator, it differs";
        std::filesystem::remove(fresh);

        fw::RecordingSink sink;
        fw::ScopedReportSink scoped(&sink);
        std::string problem;
        auto doc = OpenDesignHeadless(example, &problem);
        ASSERT_NE(doc, nullptr) << problem;
        EXPECT_TRUE(sink.boxes.empty());
        const HeadlessRun run = RunDesignHeadless(*doc, 3.0, nullptr, nullptr);
        EXPECT_EQ(run.ran, 1) << run.problem;
    }
}

// What a tool writes for a user is what the editors would have written: no section still
// waiting for its presets over values that were set (its editor's first opening would replace
// them).
TEST(Examples, NoDesignWrittenForAUserWaitsForPresetsOverItsValues) {
    for (const RegressionDesign& design : RegressionDesigns()) {
        SCOPED_TRACE(design.name);
        fw::RecordingSink sink;
        fw::ScopedReportSink scoped(&sink);
        CPwrQuorraDoc doc;
        BuildAsSetupLeavesIt(design, doc);
        EXPECT_EQ(SectionsWithPresetsOverSetValues(doc), std::vector<std::string>{});
    }
}
