// A damaged design file that still opens says which records the damage was found in, on a line
// of its own under the damaged-file message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/DocTestSupport.h"
#include "platform/core/Archive.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

TEST(DamagedFile, TheBoxSaysWhichRecordTheDamageWasFoundIn) {
    const std::string path = ::testing::TempDir() + "/pq_damaged_" + std::to_string(getpid()) + ".SEF";
    std::vector<uint8_t> bytes;
    {
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnSaveDocument(path));
        bytes = fw::ReadFileBytes(path);
    }
    // The last record's tag, with its length before it, replaced by a text that runs to the
    // end of the file: that record is lost, and nothing after it is misread.
    const std::string tag = kAnalysisConfigTag;
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    bytes.erase(at - 1, bytes.end());
    fw::Archive ar;
    ar.WriteString(std::string(300, 'x'));
    bytes.insert(bytes.end(), ar.Bytes().begin(), ar.Bytes().end());
    test_support::WriteBytes(path, bytes);

    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    CPwrQuorraDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    std::remove(path.c_str());
    EXPECT_EQ(sink.boxes, std::vector<std::string>{"The SEF file has been corrupted.\nNot all data has been restored.\n"
                                                   "Damage was found in: analysis settings."});
}

TEST(DamagedFile, EachRecordOnceInTheOrderRead) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    ResetFileWarnings();
    {
        ReadingRecord choke("output choke of output 1");
        WarnFileCorrupted();
        WarnFileCorrupted();
    }
    WarnFileCorrupted();  // outside any record: nothing to name
    {
        ReadingRecord notes("notes");
        WarnFileVersion();
    }
    EXPECT_EQ(DamagedRecords(), (std::vector<std::string>{"output choke of output 1", "notes"}));
    EXPECT_EQ(sink.boxes.size(), 1u);
    ResetFileWarnings();
    EXPECT_TRUE(DamagedRecords().empty());
}

}  // namespace
