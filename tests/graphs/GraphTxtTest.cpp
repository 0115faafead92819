/*
 * Checks the graph manager's plain-text export of a graph page. The page carries a header with the
 * design file's name and the run's date, then for each graph its title, equation and axis labels,
 * followed by its data lines or "No Data". Every line ends in CR LF. The fixture comes from
 * GraphStoreTest, which supplies mgr_, doc_ and sink_. Each test first fills the page through
 * StartRun, SetGraphSource and PlotSample, then renders it with Text(). The last test instead
 * writes a real file to check that a file is either replaced whole or the failure is reported in a
 * message box.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphs/GraphTestSupport.h"
#include "graphs/GraphTxt.h"
#include "platform/core/File.h"
#include "support/Golden.h"
#include "support/ReadFile.h"

using test_support::CountOf;

namespace {

class GraphTxtTest : public test_support::GraphStoreTest {
protected:
    // Thursday, December 10, 2026, 16:05:09.
    static std::tm Now() {
        // Fields are set by hand so the header is the same on every machine; as std::tm requires,
        // tm_year counts from 1900 and tm_mon from 0.
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 10;
        t.tm_wday = 4;
        t.tm_hour = 16;
        t.tm_min = 5;
        t.tm_sec = 9;
        return t;
    }

    CAnalysisConfig& Config() { return *doc_->GetAnalysisConfig(); }

    // A time-domain page of four graphs showing variables 1..4; graph 2 stays empty, graph
    // 3 holds one point.
    void FillTimePage() {
        StartRun(4, -10.0, 1000.0);
        for (int g = 1; g <= 4; ++g) {
            mgr_->SetGraphSource(g, g);
            CGraphCfg& cfg = *Config().GetGraphCfg(g - 1);
            cfg.m_strTitle = "Output " + std::to_string(g);
            cfg.m_strXAxisLabel = "Micro Seconds";
            cfg.m_strYAxisLabel = g == 4 ? "Amperes" : "Volts";
            Config().GetEquation(g)->m_strText = "V.OUT" + std::to_string(g) + " * 2";
        }
        // The values cover zero, a negative, a large magnitude and 999.999. They are printed with
        // a sixteen-digit mantissa and a three-digit signed exponent, as the expected strings
        // below show.
        const double xs1[] = {0.0, 12.5, 999.999};
        const double ys1[] = {4.7e-6, -1.0, 123456789.0};
        for (int i = 0; i < 3; ++i) mgr_->PlotSample(1, xs1[i], ys1[i], 0.0);
        // Graph 3's lone y of 1e-300 gives the one-point case matched in PiecesOfThePage.
        mgr_->PlotSample(3, 1.0, 1e-300, 0.0);
        const double xs4[] = {-10.0, 0.1, 0.2, 0.30000000000000004};
        for (double x : xs4) mgr_->PlotSample(4, x, x * -3.0, 0.0);
        mgr_->SetRunning(FALSE);
    }

    std::string Text() {
        fw::StringFile f;
        // Writes into an in-memory StringFile, so the tests compare the export without touching
        // the disk; the fixed Now() keeps the date line reproducible.
        mgr_->SaveAsText(f, Config(), "/home/designer/buck converter.SEF", Now());
        return f.text;
    }
};

TEST_F(GraphTxtTest, TimeDomainPageMatchesItsGoldenFile) {
    FillTimePage();
    test_support::ExpectGolden("graphs", "time_page.txt", Text());
}

TEST_F(GraphTxtTest, PiecesOfThePage) {
    FillTimePage();
    const std::string text = Text();
    // rfind at position 0 returning 0 means the header opens the text; the hour 16 comes out as 04
    // PM.
    EXPECT_EQ(text.rfind("File:  /home/designer/buck converter.SEF\r\nDate:  Thursday, December 10, 2026, 04:05:09 PM\r\n", 0), 0u);
    // Graph 2 has its title and axis blocks, then the no-data line.
    EXPECT_NE(text.find("\r\nGraph Title:  Output 2 \r\n\r\nVariable Equation:  V.OUT2 * 2 \r\n"
                        "\r\nX Axis:  Micro Seconds                     Y Axis:  Volts"
                        "\r\n         No Data                      No Data\r\n\r\n\r\n"),
              std::string::npos);
    // One point: one data line and four line ends.
    EXPECT_NE(text.find("Y Axis:  Volts\r\n         +1.0000000000000000e+000          +1.0000000000000000e-300\r\n\r\n\r\n\r\n"),
              std::string::npos);
    // Only x columns are followed by the column gap. An exponent of +000 there occurs for graph
    // 1's 0.0 and graph 3's 1.0, which gives two; graph 4's x values carry e+001 or e-001.
    EXPECT_EQ(CountOf(text, "e+000          "), 2);
    // Every line ends in CR LF.
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
}

TEST_F(GraphTxtTest, FrequencyGraphsHaveNoEquationAndMissingPiecesAreLeftOut) {
    // A voltage-loop kind makes the page frequency-domain, so the x axis reads Hertz and the y
    // axis Decibels.
    StartRun(2, 10.0, 1e6, CUSData::SAMPLING_NONE, CAnalysisConfig::KIND_VOLTAGE_LOOP);
    // Graph 1 shows gain quantity 1 on the user's graph 1; graph 2 names a user graph
    // without a quantity, so it has no title and no y label.
    mgr_->SetGraphSource(1, 1);
    mgr_->SetGraphQuantity(1, 1);
    mgr_->SetChoiceQuantity(1, 1);
    mgr_->SetGraphSource(2, 2);
    // An equation is set so the test shows that frequency graphs leave it out even when one
    // exists.
    Config().GetEquation(1)->m_strText = "never shown";
    mgr_->PlotSample(1, 100.0, -3.0, 0.0);
    mgr_->PlotSample(2, 100.0, 45.0, 0.0);
    const std::string text = Text();
    EXPECT_EQ(text.find("Variable Equation"), std::string::npos);
    EXPECT_EQ(CountOf(text, "Graph Title:"), 1);
    EXPECT_EQ(CountOf(text, "X Axis:  Hertz"), 1);
    EXPECT_NE(text.find("Y Axis:  Decibels\r\n         +1.0000000000000000e+002          -3.0000000000000000e+000\r\n"),
              std::string::npos);
    // Graph 2: its point follows the previous graph's end directly.
    EXPECT_NE(text.find("\r\n\r\n\r\n\r\n\r\n         +1.0000000000000000e+002          +4.5000000000000000e+001\r\n\r\n\r\n\r\n"),
              std::string::npos);
}

// The date line's clock: the hour of 12 hours before AM or PM, never 23:44:04 PM.
TEST(GraphFileTimeText, TwelveHourClock) {
    const struct {
        int hour, min, sec;
        const char* text;
    } cases[] = {
        {0, 0, 0, "12:00:00 AM"},  {0, 59, 59, "12:59:59 AM"}, {9, 30, 0, "09:30:00 AM"}, {11, 59, 59, "11:59:59 AM"},
        {12, 0, 0, "12:00:00 PM"}, {13, 1, 2, "01:01:02 PM"},  {23, 44, 4, "11:44:04 PM"},
    };
    for (const auto& c : cases) {
        // Only the clock fields are set; the cases cover midnight, the last AM second, noon and
        // late evening.
        std::tm t{};
        t.tm_hour = c.hour;
        t.tm_min = c.min;
        t.tm_sec = c.sec;
        EXPECT_EQ(GraphFileTimeText(t), c.text) << c.hour << ":" << c.min;
    }
}

TEST_F(GraphTxtTest, AnEmptyPageWritesTheHeaderOnly) {
    // Reset(0) leaves no graphs, so only the two header lines are written.
    mgr_->Reset(0);
    EXPECT_EQ(Text(), "File:  /home/designer/buck converter.SEF\r\nDate:  Thursday, December 10, 2026, 04:05:09 PM\r\n");
}

TEST_F(GraphTxtTest, SavingReplacesTheFileWholeOrTellsTheUserAndLeavesNothing) {
    FillTimePage();
    // The process id in the folder name keeps concurrent test processes from sharing a folder.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("graph_txt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "graphs.txt").string();
    { std::ofstream(target) << "old"; }
    EXPECT_TRUE(SaveGraphsAsTextFile(*mgr_, target, Config(), "/home/designer/buck converter.SEF", Now()));
    EXPECT_EQ(test_support::ReadAll(target), Text());
    EXPECT_TRUE(sink_.boxes.empty());

    const std::string missing = (dir / "no such folder" / "graphs.txt").string();
    // The parent folder does not exist: the save returns false, shows one box holding the system's
    // reason, and creates no file.
    EXPECT_FALSE(SaveGraphsAsTextFile(*mgr_, missing, Config(), "", Now()));
    ASSERT_EQ(sink_.boxes.size(), 1u);
    // With the system's reason.
    EXPECT_EQ(sink_.boxes[0], "A problem occurred writing the graph data text file.\ncannot create file: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A file its owner has made read-only keeps its text, as a design file does.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    sink_.boxes.clear();
    // With write permission removed the save fails, and the earlier export stays byte-for-byte in
    // place.
    EXPECT_FALSE(SaveGraphsAsTextFile(*mgr_, target, Config(), "", Now()));
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{"A problem occurred writing the graph data text file.\n"
                                                    "cannot replace file: the file is read-only (Permission denied)"});
    EXPECT_EQ(test_support::ReadAll(target), Text());
    std::filesystem::remove_all(dir);
}

}  // namespace
