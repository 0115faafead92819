// Graph > Save As Text and Save For Viewer from the frame, and the store each run plots into.
#include <filesystem>
#include <functional>

#include "AppFixture.h"
#include "app/DesignDoc.h"
#include "app/GraphLink.h"
#include "app/View.h"
#include "platform/ui/Canvas.h"
#include "graphs/GraphMgr.h"
#include "graphs/GraphPageRun.h"
#include "graphs/KXGraph.h"

namespace {

// Every test starts with a single plotted graph in the shared graph manager and a scratch folder
// that is removed afterward.
class GraphSaveTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start(""));
        // The process id in the folder name keeps test processes running in parallel out of each
        // other's files.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("pq-graph-save-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // One time-domain graph with two points.
        CGraphMgr& mgr = GraphMgr();
        // Reset's count matches the graph ids attached next: Reset(1) for graph 1 here, Reset(2)
        // for graphs 1 and 2 further down.
        mgr.Reset(1);
        const WORD ids[kGraphItemIds] = {};
        mgr.AttachGraph(1, 0, ids, 0.0, 10.0);
        mgr.SetGraphSource(1, 1);
        // The samples (1, 2) and (3, -4) are what the text and viewer checks look for, for example
        // the y values {2, -4}.
        mgr.PlotSample(1, 1.0, 2.0, 0.0);
        mgr.PlotSample(1, 3.0, -4.0, 0.0);
        // Graph config index 0 holds the title of graph id 1.
        Design().GetAnalysisConfig()->GetGraphCfg(0)->m_strTitle = "Output voltage";
        // The refresh lets the frame see the new data, so the graph save commands are enabled.
        Frame().UpdateCommandUI();
    }
    void TearDown() override {
        // GraphMgr is shared between tests, so it is emptied here for whichever test runs next.
        GraphMgr().Reset(0);
        std::filesystem::remove_all(dir_);
        AppTest::TearDown();
    }
    CPwrQuorraDoc& Design() { return app_.GetDocument()->Design(); }
    // Neither graph save runs nor asks for a file.
    void ExpectNoGraphSaves() {
        Frame().UpdateCommandUI();
        // An answer is queued so that a dialog, if one did open, would receive a path; the empty
        // requests list then proves that none opened.
        ui_.files.answers = {(dir_ / "x.txt").string()};
        // OnUserCommand returns false for a command that is disabled.
        EXPECT_FALSE(Frame().OnUserCommand(ID_GRAPH_SAVE_AS_TEXT));
        EXPECT_FALSE(Frame().OnUserCommand(ID_GRAPH_SAVE_FOR_VIEWER));
        EXPECT_TRUE(ui_.files.requests.empty());
    }

    std::filesystem::path dir_;
};

TEST_F(GraphSaveTest, SaveAsTextWritesThePage) {
    const std::string path = (dir_ / "graphs.txt").string();
    ui_.files.answers = {path};
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_SAVE_AS_TEXT));
    ASSERT_EQ(ui_.files.requests.size(), 1u);
    EXPECT_EQ(ui_.files.requests[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(ui_.files.requests[0].defaultExtension, "txt");
    // The proposed name is the design's plain title followed by " - Graphs.txt".
    EXPECT_EQ(ui_.files.requests[0].initialPath, PlainTitle(*app_.GetDocument()) + " - Graphs.txt");
    EXPECT_FALSE(ui_.files.requests[0].overwritePrompt);
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    // rfind with position 0 tests for a prefix; the file uses CRLF line endings.
    EXPECT_EQ(text.rfind("File:  \r\nDate:  ", 0), 0u) << text;
    EXPECT_NE(text.find("Graph Title:  Output voltage \r\n"), std::string::npos);
    // Values are written in signed scientific notation with a three-digit exponent, and the last
    // point is followed by blank lines.
    EXPECT_NE(text.find("+3.0000000000000000e+000          -4.0000000000000000e+000\r\n\r\n\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(ui_.sink.boxes.empty());
    // A depth of 0 shows that every wait cursor the save pushed was popped again.
    EXPECT_EQ(ui_.windows.waitCursorDepth, 0);

    // Cancelled: nothing is written.
    ui_.files.answers = {std::nullopt};
    // The file from the first save is removed, so exists() below reflects only the cancelled run.
    std::filesystem::remove(path);
    // A cancelled dialog still counts as a handled command.
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_SAVE_AS_TEXT));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Both graph saves start where the user last saved a file, since this design has no folder yet.
TEST_F(GraphSaveTest, SavesStartInTheFolderLastUsed) {
    // The first save sets dir_ as the last folder used; the loop then cancels each command and
    // checks only where its dialog starts.
    ui_.files.answers = {(dir_ / "first.txt").string()};
    ASSERT_TRUE(Frame().OnUserCommand(ID_GRAPH_SAVE_AS_TEXT));
    for (UINT command : {ID_GRAPH_SAVE_AS_TEXT, ID_GRAPH_SAVE_FOR_VIEWER}) {
        SCOPED_TRACE(command);
        ui_.files.requests.clear();
        ui_.files.answers = {std::nullopt};
        EXPECT_TRUE(Frame().OnUserCommand(command));
        ASSERT_EQ(ui_.files.requests.size(), 1u);
        EXPECT_EQ(std::filesystem::path(ui_.files.requests[0].initialFolder), dir_);
    }
}

TEST_F(GraphSaveTest, SaveForViewerWritesAFileTheReaderTakes) {
    const std::string path = (dir_ / "graphs.kvx").string();
    // The design's notes are carried into the viewer file's header.
    Design().GetMiscData()->SetNotes("prototype B");
    ui_.files.answers = {path};
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_SAVE_FOR_VIEWER));
    ASSERT_EQ(ui_.files.requests.size(), 1u);
    EXPECT_EQ(ui_.files.requests[0].filter, "Viewer Files (*.kvx)|*.kvx|All Files (*.*)|*.*||");
    EXPECT_EQ(ui_.files.requests[0].defaultExtension, "kvx");
    EXPECT_EQ(ui_.files.requests[0].initialPath, PlainTitle(*app_.GetDocument()) + ".kvx");
    CPwrQuorraViewerObj root;
    // The file is read back with the viewer reader, not compared byte for byte.
    ASSERT_TRUE(LoadViewerFile(path, root));
    EXPECT_TRUE(ui_.sink.boxes.empty());
    EXPECT_EQ(root.m_strNotes, "prototype B");
    // This design was not loaded from a file, and the header holds this text where a timestamp
    // would go.
    EXPECT_EQ(root.m_strDesignFile, "   < file timestamp unknown >");
    ASSERT_EQ(root.m_nGraphCount, 1);
    EXPECT_EQ(root.Graph(0).m_strTitle, "Output voltage");
    // Both samples' y values appear in plotting order.
    EXPECT_EQ(root.Points(0).y, (std::vector<double>{2.0, -4.0}));
}

TEST_F(GraphSaveTest, FailedSavesAreToldAndLeaveNoFile) {
    // The query answers yes, so each failure's code is written to Log() and can be checked.
    SetLoggingQuery([] { return true; });
    struct Case {
        UINT command;
        const char* box;
        const char* code;
    };
    const Case cases[] = {
        {ID_GRAPH_SAVE_AS_TEXT, "A problem occurred writing the graph data text file.", "MainFrm:   CODE 1934"},
        {ID_GRAPH_SAVE_FOR_VIEWER, "Problem:  Could not open KVXViewer file for graph data", "MainFrm:   CODE 1935"},
    };
    for (const Case& c : cases) {
        ui_.sink.Clear();
        // The "missing" folder is never created, so the save cannot create the file, and the
        // system's reason is appended after a newline.
        const std::string path = (dir_ / "missing" / "graphs").string();
        ui_.files.answers = {path};
        EXPECT_TRUE(Frame().OnUserCommand(c.command));
        // With the system's reason.
        EXPECT_EQ(ui_.sink.boxes, std::vector<std::string>{std::string(c.box) + "\ncannot create file: No such file or directory"});
        EXPECT_NE(Log().find(c.code), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(GraphSaveTest, TheSavesNeedGraphDataAndNoRun) {
    // Reset without attaching a graph leaves no data, so both saves stay disabled.
    GraphMgr().Reset(1);
    ExpectNoGraphSaves();
}

// Opening or making another design empties the page and the progress pane: nothing of the last
// design's run can be exported, printed or read as the new one's.
TEST_F(GraphSaveTest, AnotherDesignStartsOnEmptyGraphs) {
    struct Case {
        const char* name;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"open", [this] { ASSERT_NE(app_.OpenDocumentFile((dir_ / "other.SEF").string()), nullptr); }},
        {"new", [this] { Frame().OnUserCommand(fw::ID_FILE_NEW); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGraphMgr& mgr = GraphMgr();
        mgr.Reset(1);
        const WORD ids[kGraphItemIds] = {};
        mgr.AttachGraph(1, 0, ids, 0.0, 10.0);
        mgr.PlotSample(1, 1.0, 2.0, 0.0);
        mgr.PlotSample(1, 3.0, -4.0, 0.0);
        // Progress text is set so that clearing the pane to "  " can be observed.
        Frame().SetProgressText("100%");
        Frame().UpdateCommandUI();
        ASSERT_TRUE(mgr.HasGraphData());
        // The serial must change, proving the document really was replaced; otherwise the
        // empty-data checks could pass without anything happening.
        const uint64_t before = app_.GetDocumentSerial();
        c.replace();
        ASSERT_NE(app_.GetDocumentSerial(), before);
        EXPECT_FALSE(mgr.HasGraphData());
        EXPECT_EQ(Frame().GetStatusBar().GetPaneText(CMainFrame::kPaneProgress), "  ");
        ExpectNoGraphSaves();
    }
}

// Each print job proposes its own file in the design's folder: a graph print after a summary print
// never offers (and so never silently overwrites) the summary's PDF.
TEST_F(GraphSaveTest, EachPrintJobProposesAFileNamedAfterTheDesignAndTheJob) {
    // A design named buck in dir_ fixes both the folder and the title used in every proposed print
    // file.
    ASSERT_NE(app_.OpenDocumentFile((dir_ / "buck.SEF").string()), nullptr);
    CGraphMgr& mgr = GraphMgr();
    mgr.Reset(2);
    const WORD ids[kGraphItemIds] = {};
    mgr.AttachGraph(1, 0, ids, 0.0, 10.0);
    mgr.PlotSample(1, 1.0, 2.0, 0.0);
    mgr.PlotSample(1, 3.0, -4.0, 0.0);
    mgr.AttachGraph(2, 0, ids, 0.0, 10.0);  // Blow Up needs a second graph
    mgr.PlotSample(2, 1.0, 2.0, 0.0);
    Frame().UpdateCommandUI();
    // The summary print comes first, then the graph page print.
    EXPECT_TRUE(Frame().OnUserCommand(fw::ID_FILE_PRINT));
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_PRINT));
    {  // the page is laid out at its first paint, as on the screen
        fw::RecordingCanvas dc({800, 600});
        chart::CanvasSurface surface(dc);
        RunGraphPage().Page().Paint(surface, {800, 600});
    }
    // Blow Up works on the page laid out by the Paint above.
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_BLOW_UP));
    EXPECT_TRUE(Frame().OnUserCommand(ID_GRAPH_PRINT));
    // One proposal per job, in order: the summary, the graph page, then the blown-up graph 1.
    EXPECT_EQ(ui_.printing.proposedFiles,
              (std::vector<std::string>{(dir_ / "buck - Summary.pdf").string(), (dir_ / "buck - Graphs.pdf").string(),
                                        (dir_ / "buck - Graph 1.pdf").string()}));
    // A picture's caption holds a colon and other names may hold what other disks refuse.
    CPwrQuorraView* view = Frame().GetActiveView();
    ASSERT_NE(view, nullptr);
    const struct {
        const char* job;
        const char* file;
    } cases[] = {
        {"Primary Section: Single Switch Forward", "buck - Primary Section - Single Switch Forward.pdf"},
        {"Output 1: Choke", "buck - Output 1 - Choke.pdf"},
        {"a/b\\c*d?e\"f<g>h|i", "buck - a b c d e f g h i.pdf"},
    };
    // Reserved characters become spaces and a colon becomes " - ", so "Output 1: Choke" turns into
    // "buck - Output 1 - Choke.pdf".
    for (const auto& c : cases) EXPECT_EQ(view->PrintFileFor(c.job), (dir_ / c.file).string()) << c.job;
}

TEST_F(GraphSaveTest, TheLinkFindsAGraphWithoutAPoint) {
    // With no graphs attached there is no empty graph to find.
    EXPECT_FALSE(AppGraphLink().HasEmptyGraph());
    CGraphMgr& mgr = GraphMgr();
    mgr.Reset(2);
    const WORD ids[kGraphItemIds] = {};
    mgr.AttachGraph(1, 0, ids, 0.0, 10.0);
    // Graph 2 spans x from 20 to 30, so the sample at x = 1 leaves it pointless and the one at x =
    // 25 fills it.
    mgr.AttachGraph(2, 0, ids, 20.0, 30.0);
    mgr.PlotSample(1, 1.0, 2.0, 0.0);
    mgr.PlotSample(2, 1.0, 2.0, 0.0);  // outside graph 2's range
    EXPECT_TRUE(AppGraphLink().HasEmptyGraph());
    mgr.PlotSample(2, 25.0, 2.0, 0.0);
    EXPECT_FALSE(AppGraphLink().HasEmptyGraph());
}

TEST(DesignDocumentTest, RunsPlotIntoTheGraphManager) {
    CDesignDocument doc;
    // A document built on its own, without the app, already sends its run's samples to the shared
    // GraphMgr.
    EXPECT_EQ(doc.Design().GetThreadParams().pGraphSink, static_cast<CGraphSampleSink*>(&GraphMgr()));
}

}  // namespace
