/*
 * Gives the viewer program's charts their graph settings and points from a loaded viewer file. The
 * object always holds a root: an empty one from construction, then the one from the latest Open
 * that succeeded. The four point sources point into that root's stores and are attached again
 * whenever the root is replaced. Graphs are numbered 1 to 4 here, and numbers outside that range
 * get empty settings or no points.
 */
#include "graphs/ViewerData.h"

#include <algorithm>

#include "records/Utils.h"

namespace {

// The same message number used for a failed viewer file write.
constexpr UINT kMsgCannotOpenViewerFile = 52161;

}  // namespace

// Counts the points both vectors hold, and 0 when no store is attached.
size_t CKVXPoints::Count() const { return store_ ? std::min(store_->x.size(), store_->y.size()) : 0; }

// Starts with an empty root, so every getter works before any Open.
CViewerGraphData::CViewerGraphData() : root_(std::make_unique<CPwrQuorraViewerObj>()) {
    for (int i = 0; i < 4; ++i) points_[i].Attach(&root_->Points(i));
}

CViewerGraphData::~CViewerGraphData() = default;

BOOL CViewerGraphData::Open(const std::string& path) {
    // Loads into a separate root, so a failed Open keeps the file shown earlier.
    auto root = std::make_unique<CPwrQuorraViewerObj>();
    std::string reason;
    if (!LoadViewerFile(path, *root, &reason)) {
        ReportMessageWithReason(kMsgCannotOpenViewerFile, reason);
        return FALSE;
    }
    root_ = std::move(root);
    // The old root and its stores are freed by the move, so the point sources must be attached
    // again.
    for (int i = 0; i < 4; ++i) points_[i].Attach(&root_->Points(i));
    path_ = path;
    return TRUE;
}

const std::string& CViewerGraphData::GetDesignText() const { return root_->m_strDesignFile; }

int CViewerGraphData::GetGraphCount() { return std::min<int>(root_->m_nGraphCount, 4); }

chart::ChartSettings CViewerGraphData::GetSettings(int graph) {
    chart::ChartSettings s;
    // A graph number outside 1..4 gets default-constructed settings.
    if (graph < 1 || graph > 4) return s;
    const CKVXGraphObj& g = root_->Graph(graph - 1);
    s.title = g.m_strTitle;
    s.xLabel = g.m_strXLabel;
    s.yLabel = g.m_strYLabel;
    s.xMin = g.m_dXMin;
    s.xMax = g.m_dXMax;
    s.yMin = g.m_dYMin;
    s.yMax = g.m_dYMax;
    s.xMinorTicks = g.m_nXMinorTicks;
    s.yMinorTicks = g.m_nYMinorTicks;
    s.axisColor = g.m_nAxisColor;
    s.traceColor = g.m_nTraceColor;
    s.gridType = g.m_nGridType;
    s.gridColor = g.m_nGridColor;
    s.frequency = g.m_bFrequency != 0;
    return s;
}

const chart::PointSource* CViewerGraphData::GetPoints(int graph) {
    // Returns null for a graph number outside 1..4.
    return graph >= 1 && graph <= 4 ? &points_[graph - 1] : nullptr;
}

std::string CViewerGraphData::GetJobName() {
    // The part after the last '/': "/a/b/run.kvx" gives "run.kvx", and a path with no slash is
    // returned whole. It is empty before the first successful Open.
    const size_t slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}
