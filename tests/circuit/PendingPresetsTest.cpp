// A file whose section still waits for its presets over values that were set (written by a
// tool, not by the editors) opens with the values kept and the section no longer waiting, so
// that its editor's first opening does not replace them. A section that truly waits keeps
// waiting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "circuit/Doc.h"
#include "circuit/NonePresets.h"
#include "circuit/OpenCheck.h"
#include "platform/core/ReportSink.h"

namespace {

TEST(PendingPresets, ValuesSetUnderPendingPresetsAreKeptAtOpenAndATrueWaitIsNot) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    const std::string path = ::testing::TempDir() + "/pq_pending_" + std::to_string(getpid()) + ".SEF";
    {
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        // Presets applied, then a value set, the flag left as a tool left it.
        CLoadNetwork& load = *doc.GetLoadNetwork1();
        load.SetTopology(0);
        load.SetDefaults();
        load.GetResistorLoad2().m_dResistance = 5.0;
        // The presets applied and nothing set: opening the editor changes nothing.
        doc.Get1StgOutputFilter1()->SetTopology(0);
        doc.Get1StgOutputFilter1()->SetDefaults();
        // Chosen, a new section's values: its presets are still to come.
        doc.GetInputCapacitor()->SetTopology(0);
        // No line filter, as Select One leaves it (its own presets) with a line source set: the
        // source is no part the presets set, and the "None" presets were set by no one.
        CLineFilter& filter = *doc.GetLineFilter();
        filter.SetTopology(CLineFilter::FILTER_NONE);
        ApplyNonePresets(filter);
        filter.SetLineSourceType(CLineFilter::SOURCE_DC);
        filter.GetLineVoltage().m_dDCMagnitude = 48.0;
        // Not chosen: whatever it holds, the variant chosen later brings its presets.
        doc.GetControlSection()->GetResistor4().m_dResistance = 12345.0;

        EXPECT_EQ(SectionsWithPresetsOverSetValues(doc), std::vector<std::string>{"load network of output 1"});
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CPwrQuorraDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    std::remove(path.c_str());
    EXPECT_FALSE(opened.GetLoadNetwork1()->NeedsDefaults());
    EXPECT_EQ(opened.GetLoadNetwork1()->GetResistorLoad2().m_dResistance, 5.0);
    EXPECT_TRUE(opened.Get1StgOutputFilter1()->NeedsDefaults());
    EXPECT_TRUE(opened.GetInputCapacitor()->NeedsDefaults());
    EXPECT_TRUE(opened.GetLineFilter()->NeedsDefaults());
    EXPECT_EQ(opened.GetLineFilter()->GetLineVoltage().m_dDCMagnitude, 48.0);
    EXPECT_TRUE(opened.GetControlSection()->NeedsDefaults());
    EXPECT_EQ(SectionsWithPresetsOverSetValues(opened), std::vector<std::string>{});
    EXPECT_TRUE(sink.boxes.empty());
}

}  // namespace
