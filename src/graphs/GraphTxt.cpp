// Graph > Save As Text: every graph of the page with its title, equation, axis labels and
// points, in CR LF lines that a spreadsheet reads.
#include <string>
#include <vector>

#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "graphs/GraphMgr.h"
#include "graphs/GraphTxt.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Format.h"
#include "records/Utils.h"

namespace {
// Raised with the system's reason when the atomic write of the text file fails.
constexpr UINT kMsgGraphTextWriteFailed = 52164;
}  // namespace

std::string GraphFileTimeText(const std::tm& t) {
    // The 24-hour clock maps to 12 hours: hour 0 gives 12 AM, 12 gives 12 PM, and 23 gives 11 PM.
    const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return fw::Format("%02d:%02d:%02d %s", hour, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
}

void CGraphMgr::SaveAsText(fw::File& file, const CAnalysisConfig& config, const std::string& pathName,
                           const std::tm& now) const {
    file.Write("File:  " + pathName + "\r\n");
    // Both the date and the time come from the same now, so they describe one moment.
    file.Write("Date:  " + SummaryDateText(now) + ", " + GraphFileTimeText(now) + "\r\n");
    // Graphs are numbered from 1. The loop stops at whichever is smaller, the page's graph count
    // or kMaxPageGraphs, and each graph is written with its own setting index in the
    // configuration.
    for (int g = 1; g <= m_nGraphCount && g <= kMaxPageGraphs; ++g) WriteGraphText(file, config, GetGraphSetting(g), g);
}

void CGraphMgr::WriteGraphText(fw::File& file, const CAnalysisConfig& config, int setting, int graph) const {
    // The title line is written only when the configuration has a title for this setting.
    if (const std::string* title = config.GetGraphTitle(setting))
        file.Write(fw::Format("%s %s %s", "\r\nGraph Title: ", title->c_str(), "\r\n"));
    // The variable equation is written only for time-domain runs.
    if (config.IsTimeDomain()) {
        if (const std::string* text = config.GetVariableText(setting))
            file.Write(fw::Format("%s %s %s", "\r\nVariable Equation: ", text->c_str(), "\r\n"));
    }
    const std::string* xLabel = config.GetXAxisLabel(setting);
    const std::string* yLabel = config.GetYAxisLabel(setting);
    // The axis line is written only when both labels exist. The captions are padded to 9 columns
    // and the x label to 34, so the y caption lines up.
    if (xLabel && yLabel)
        file.Write(fw::Format("%s%-9s%-34s%-9s%s", "\r\n", "X Axis:", xLabel->c_str(), "Y Axis:", yLabel->c_str()));
    const int last = GetLastIndex(graph);
    // A graph with no points gets a "No Data" row in place of the point rows, and three line ends
    // in place of four.
    if (last < 0) {
        file.Write(fw::Format("%s%9s%-29s%s", "\r\n", " ", "No Data ", "No Data\r\n\r\n\r\n"));
        return;
    }
    const double* xs = GetXData(graph);
    const double* ys = GetYData(graph);
    // Writes last + 1 rows, each with x and y in signed 17-digit exponent form, indented by 9
    // blanks and separated by 10.
    for (int i = 0; i <= last; ++i) file.Write(fw::Format("%s%9s%+16.16e%10s%+16.16e", "\r\n", " ", xs[i], " ", ys[i]));
    file.Write("\r\n\r\n\r\n\r\n");
}

BOOL SaveGraphsAsTextFile(const CGraphMgr& mgr, const std::string& target, const CAnalysisConfig& config,
                          const std::string& pathName, const std::tm& now) {
    // The whole text is built in memory first, so nothing touches the target until it is complete.
    fw::StringFile text;
    mgr.SaveAsText(text, config, pathName, now);
    const std::vector<uint8_t> bytes(text.text.begin(), text.text.end());
    std::string reason;
    // On failure, reason holds the system's explanation, which goes into the user message.
    if (fw::WriteFileAtomic(target, bytes, &reason)) return TRUE;
    ReportMessageWithReason(kMsgGraphTextWriteFailed, reason);
    return FALSE;
}
