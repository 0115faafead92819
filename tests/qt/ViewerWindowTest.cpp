// The viewer program's window on a viewer file: its graphs drawn, the title
// naming the file, the Graph commands available as the page allows (the
// picture stays in /tmp for a look).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <cmath>
#include <fstream>

#include "platform/core/ReportSink.h"
#include "qt/QtServices.h"
#include "viewer/ViewerWindow.h"
#include "Scratch.h"

namespace {

// Builds a viewer record with the given number of graphs and writes its encoded bytes to one
// scratch path, which is returned. Each graph gets 5000 points of a sine whose frequency rises
// with the graph's place, so no two graphs draw the same curve. Because of trunc, every call
// replaces the file the last call wrote.
std::string WriteFile(int graphs) {
    auto root = std::make_unique<CPwrQuorraViewerObj>();
    root->m_strDesignFile = "/designs/Forward.SEF   Monday, March 02, 2026, 10:15:00 AM";
    root->m_nGraphCount = uint16_t(graphs);
    for (int g = 0; g < graphs; ++g) {
        CKVXGraphObj& rec = root->Graph(g);
        rec.m_strTitle = "Viewer Graph " + std::to_string(g + 1);
        rec.m_strXLabel = "Micro Seconds";
        rec.m_strYLabel = "Amperes";
        rec.m_dXMax = 500.0;
        rec.m_dYMin = -2.0;
        rec.m_dYMax = 2.0;
        rec.m_nTraceColor = 12;
        CKVXPointStore& p = root->Points(g);
        for (int i = 0; i < 5000; ++i) {
            p.x.push_back(i * 0.1);
            p.y.push_back(std::sin(i * 0.01 * (g + 1)) * 1.5);
        }
        // The index of the last of the 5000 points pushed just above.
        p.lastIndex = 4999;
    }
    const std::vector<uint8_t> bytes = ViewerFileBytes(*root);
    const std::string path = ScratchFile("pq-viewer-test.kvx");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream is closed when out leaves scope at the return, so the whole file is on disk
    // before the caller opens it.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A pixel counts as trace only when it is strongly red: red above 180, with green and blue both
// below 80.
bool IsTrace(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }

}  // namespace

TEST(QtViewerWindow, ShowsTheFilesGraphs) {
    fw::qt::QtUi ui;
    fw::RecordingSink sink;
    // For the whole test, message boxes go to sink, so sink.boxes tells what the window reported
    // to the user.
    fw::ScopedReportSink scoped(&sink);
    CViewerWindow window;
    // Nothing open yet: nothing to work on.
    EXPECT_FALSE(window.Action("rescale")->isEnabled());

    const std::string path = WriteFile(2);
    ASSERT_TRUE(window.OpenFile(path));
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("pq-viewer-test.kvx")));
    EXPECT_TRUE(window.Action("blowUp")->isEnabled());
    EXPECT_TRUE(window.Action("print")->isEnabled());

    // The size is fixed before the grab so that the plot rectangles from LayoutOf, asked for at
    // the image's size, match the pixels grabbed.
    window.resize(1100, 800);
    const QImage image = window.PageWidget()->grab().toImage();
    image.save(ScratchPath(QStringLiteral("pq-viewer.png")));
    EXPECT_EQ(window.Page().GetGraphCount(), 2);
    for (int g = 1; g <= 2; ++g) {
        const fw::Rect plot = window.Page().LayoutOf(g, {image.width(), image.height()}).plot;
        int trace = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left; x < plot.right; ++x) trace += IsTrace(image.pixel(x, y)) ? 1 : 0;
        // There must be more trace pixels than the plot is wide, a count that a curve drawn across
        // the whole plot goes past.
        EXPECT_GT(trace, plot.Width()) << g;
    }

    window.Action("blowUp")->trigger();
    EXPECT_TRUE(window.Page().IsBlownUp());

    // A file that is not there: told, and the graphs stay.
    EXPECT_FALSE(window.OpenFile(ScratchFile("pq-viewer-test-missing.kvx")));
    // The failed open adds exactly one box on top of the empty start checked earlier.
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(window.Page().GetGraphCount(), 2);
    // The scratch file is removed only at the end, after every check that needed it.
    std::remove(path.c_str());
}
