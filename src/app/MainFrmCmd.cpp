// The main frame's commands and the rules that make them available.
#include <cctype>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "app/AnalDlg.h"
#include "app/AnalSupport.h"
#include "app/MainFrm.h"
#include "app/Morvane.h"
#include "app/NotesDlg.h"
#include "app/SetupCmds.h"
#include "app/USDataDlg.h"
#include "app/WaitCursor.h"
#include "circuit/Doc.h"
#include "graphs/GraphMgr.h"
#include "graphs/GraphPageRun.h"
#include "graphs/GraphTxt.h"
#include "graphs/KXGraph.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

constexpr UINT kMsgInsufficientMemory = 52094;
constexpr UINT kMsgCannotSaveSummaryText = 59161;  // names the file and that it is the design summary
constexpr UINT kMsgSaveAsUntitled = 54004;
constexpr const char* kUntitledFile = "Untitled.SEF";

// Pairs a command id with the availability rule of its menu item. RegisterCommands installs one
// update handler for each pair, and RuleOfCommand searches the pairs in order.
struct CommandRule {
    UINT id;
    CmdRule rule;
};

// Menu 101 and the Stop item that replaces Start during a run.
constexpr CommandRule kCommandRules[] = {
    {fw::ID_FILE_NEW, CmdRule::R1},
    {fw::ID_FILE_OPEN, CmdRule::R1},
    {fw::ID_FILE_SAVE, CmdRule::R2},
    {fw::ID_FILE_SAVE_AS, CmdRule::R2},
    {ID_FILE_SAVE_AS_TEXT, CmdRule::R2},
    {fw::ID_FILE_PRINT, CmdRule::R2},
    {fw::ID_FILE_PRINT_PREVIEW, CmdRule::R2},
    {fw::ID_FILE_PRINT_SETUP, CmdRule::R2},
    {ID_SETUP_REQUIREMENTS, CmdRule::R2},
    {ID_SETUP_LINE_SOURCE, CmdRule::R2},
    {ID_SETUP_LINE_FILTER, CmdRule::R2},
    {ID_SETUP_LINE_RECTIFIER, CmdRule::R3},
    {ID_SETUP_INPUT_CAPACITOR, CmdRule::R4},
    {ID_SETUP_PRIMARY_SECTION, CmdRule::R2},
    {ID_SETUP_SECONDARY_SECTION, CmdRule::R5},
    {ID_SETUP_FIRST_STAGE_FILTER, CmdRule::R2},
    {ID_SETUP_SECOND_STAGE_FILTER, CmdRule::R2},
    {ID_SETUP_OUTPUT_CHOKE, CmdRule::R2},
    {ID_SETUP_LOAD_NETWORK, CmdRule::R2},
    {ID_SETUP_VOLTAGE_FEEDBACK, CmdRule::R2},
    {ID_SETUP_ERROR_AMPLIFIER, CmdRule::R2},
    {ID_SETUP_OPTO_ISOLATOR, CmdRule::R2},
    {ID_SETUP_CONTROL_SECTION, CmdRule::R2},
    {ID_SETUP_CURRENT_FEEDBACK, CmdRule::R6},
    {ID_SETUP_CURRENT_LIMIT, CmdRule::R7},
    {ID_ANALYSIS_USER_SPECIFIED, CmdRule::R2},
    {ID_ANALYSIS_PROBLEM_CHECK, CmdRule::R2},
    {ID_ANALYSIS_START, CmdRule::R8},
    {ID_ANALYSIS_STOP, CmdRule::Always},
    {ID_ANALYSIS_NOTES, CmdRule::R2},
    {ID_GRAPH_BLOW_UP, CmdRule::R10},
    {ID_GRAPH_RESCALE, CmdRule::R9},
    {ID_GRAPH_RESTORE, CmdRule::R9},
    {ID_GRAPH_PRINT, CmdRule::R9},
    {ID_GRAPH_COPY, CmdRule::R9},
    {ID_GRAPH_SAVE_AS_TEXT, CmdRule::R9},
    {ID_GRAPH_SAVE_FOR_VIEWER, CmdRule::R9},
    {ID_GRAPH_START_VIEWER, CmdRule::R11},
    {ID_VIEW_CIRCUIT, CmdRule::R2},
    {ID_VIEW_MESSAGES, CmdRule::Always},
};

// The Setup commands in menu-id order; their handlers' codes for a missing
// design run from 1906 in this order.
constexpr UINT kSetupCommands[] = {
    ID_SETUP_REQUIREMENTS,       ID_SETUP_LINE_SOURCE,         ID_SETUP_LINE_FILTER,      ID_SETUP_LINE_RECTIFIER,
    ID_SETUP_INPUT_CAPACITOR,    ID_SETUP_PRIMARY_SECTION,     ID_SETUP_SECONDARY_SECTION, ID_SETUP_OUTPUT_CHOKE,
    ID_SETUP_FIRST_STAGE_FILTER, ID_SETUP_SECOND_STAGE_FILTER, ID_SETUP_LOAD_NETWORK,      ID_SETUP_VOLTAGE_FEEDBACK,
    ID_SETUP_ERROR_AMPLIFIER,    ID_SETUP_OPTO_ISOLATOR,       ID_SETUP_CONTROL_SECTION,  ID_SETUP_CURRENT_FEEDBACK,
    ID_SETUP_CURRENT_LIMIT,
};
// ConnectSetupCommand adds an id's position in kSetupCommands to this base. For example,
// ID_SETUP_LINE_FILTER is third and gets 1908. An id absent from the list walks the whole loop and
// gets 1906 + 17.
constexpr int kFirstSetupCode = 1906;

// The design's name with ".txt" in place of the design file's extension.
std::string SummaryTextFileName(std::string name) {
    // The extension is compared without regard to case, so "Design.sef" and "Design.SEF" both give
    // "Design.txt". A name no longer than the extension is left whole: ".SEF" gives ".SEF.txt" and
    // "Notes" gives "Notes.txt".
    const std::string ext = ".SEF";
    if (name.size() > ext.size()) {
        std::string tail = name.substr(name.size() - ext.size());
        for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (tail == ext) name.resize(name.size() - ext.size());
    }
    return name + ".txt";
}

// Two reports: first the handler's own code under the main frame module, then the shared
// insufficient-memory message.
void ReportOutOfMemory(int code) {
    ReportMessage1(kMainFrmModule, code, FALSE);
    ReportMessage(kMsgInsufficientMemory, TRUE);
}

}  // namespace

// R2 (design open, no analysis running) is the base of most rules. R9 (graph idle and holding
// data) is the base of the graph rules. Values that no case handles fall through to false.
bool IsRuleMet(CmdRule rule, const CommandState& s) {
    const bool r2 = s.designOpen && !s.running;
    const bool r9 = !s.graphRunning && s.graphHasData;
    switch (rule) {
    case CmdRule::Framework:
    case CmdRule::Always: return true;
    // With no design open, New and Open stay available. With a design open, they are available
    // only while its analysis is not running.
    case CmdRule::R1: return !s.designOpen || !s.running;
    case CmdRule::R2: return r2;
    case CmdRule::R3: return r2 && s.lineSourceType != kTopologyNotChosen;
    case CmdRule::R4: return r2 && s.lineRectifierVariant != kTopologyNotChosen;
    case CmdRule::R5: return r2 && s.primaryVariant != kTopologyNotChosen;
    // Both the current-feedback and current-limit items need at least two enabled outputs; with
    // one output they stay grey whatever the control section says.
    case CmdRule::R6: return r2 && s.enabledOutputs >= 2 && s.feedbackSourceNotPrimary;
    case CmdRule::R7: return r2 && s.enabledOutputs >= 2 && s.limitSourceChoke;
    // Unlike R2, this rule does not look at s.running, so Start depends only on an open design
    // whose circuit is complete.
    case CmdRule::R8: return s.designOpen && s.circuitComplete;
    case CmdRule::R9: return r9;
    case CmdRule::R10: return r9 && s.graphCount >= 2;
    // s.viewerFound is not filled by GetCommandState; the update handler sets it just before this
    // rule is tested.
    case CmdRule::R11: return !s.graphRunning && s.viewerFound;
    }
    return false;
}

// Returns the first matching entry. Ids not in kCommandRules get Framework, which IsRuleMet always
// allows.
CmdRule RuleOfCommand(UINT id) {
    for (const CommandRule& r : kCommandRules)
        if (r.id == id) return r.rule;
    return CmdRule::Framework;
}

bool IsMessagesChecked(const CommandState& s) { return s.designOpen && s.showMessages; }

bool IsBlowUpChecked(const CommandState& s) { return s.graphBlownUp; }

// With no document, every design field keeps CommandState's own initial value. Graph fields are
// read only when graphs_ exists. Each update handler calls this afresh, so the state is never
// cached between menu updates.
CommandState CMainFrame::GetCommandState() const {
    CommandState s;
    if (CDocumentHost* host = app_.GetDocument()) {
        CPwrQuorraDoc& doc = host->Design();
        s.designOpen = true;
        s.running = host->IsAnalysisRunning() != FALSE;
        s.lineSourceType = doc.GetLineFilter()->GetLineSourceType();
        s.lineRectifierVariant = doc.GetLineRectifier()->GetTopology();
        s.primaryVariant = doc.GetPrimarySection()->GetTopology();
        s.enabledOutputs = doc.GetRequirements()->CountEnabledOutputs();
        s.feedbackSourceNotPrimary = doc.GetControlSection()->IsFeedbackSourceNotPrimary() != FALSE;
        s.limitSourceChoke = doc.GetControlSection()->IsLimitSourceChoke() != FALSE;
        s.circuitComplete = doc.GetCircuitComplete() != FALSE;
        s.showMessages = doc.GetShowMessages() != FALSE;
    }
    s.graphRunning = IsGraphRunning();
    if (graphs_) {
        s.graphHasData = graphs_->HasGraphData() != FALSE;
        s.graphCount = graphs_->GetGraphCount();
        s.graphBlownUp = graphs_->IsBlownUp() != FALSE;
    }
    return s;
}

void CMainFrame::RegisterCommands() {
    fw::CommandMap& m = Commands();
    for (const CommandRule& r : kCommandRules) {
        const UINT id = r.id;
        const CmdRule rule = r.rule;
        // id and rule are captured by value because r belongs to the loop. Only Messages and Blow
        // Up also set a check mark.
        m.OnUpdate(id, [this, id, rule](fw::CmdUI& ui) {
            CommandState s = GetCommandState();
            // The viewer's file is looked up on disk only for commands whose rule reads it, not on
            // every menu update.
            if (rule == CmdRule::R11) s.viewerFound = app_.IsViewerInstalled();
            ui.Enable(IsRuleMet(rule, s));
            if (id == ID_VIEW_MESSAGES) ui.SetCheck(IsMessagesChecked(s) ? 1 : 0);
            if (id == ID_GRAPH_BLOW_UP) ui.SetCheck(IsBlowUpChecked(s) ? 1 : 0);
        });
    }

    // Asked at each update rather than captured once, because the document and its run state
    // change between calls.
    auto running = [this] {
        CDocumentHost* doc = app_.GetDocument();
        return doc && doc->IsAnalysisRunning();
    };
    m.OnCommandRange(fw::ID_FILE_MRU_FILE1, fw::ID_FILE_MRU_FILE1 + 3, [this](UINT id) {
        size_t index = id - fw::ID_FILE_MRU_FILE1;
        // The menu may hold fewer recent files than the four ids allow, so an index past the
        // list's end does nothing.
        if (index >= app_.RecentFiles().Size()) return;
        // The path is copied before opening, because a successful open adds it to the list again
        // and can move the entries.
        std::string path = app_.RecentFiles()[index];
        app_.OpenDocumentFile(path);
        // A design that could not be opened leaves the list.
        if (app_.LastOpenFailed()) {
            // The failed path is searched by value, not by index. Saving the old design during the
            // open can add a new path to the list and shift the positions.
            for (size_t i = 0; i < app_.RecentFiles().Size(); ++i) {
                if (app_.RecentFiles()[i] == path) {
                    app_.RecentFiles().Remove(i);
                    break;
                }
            }
            UpdateRecentFileMenu();
        }
    });
    m.OnUpdateRange(fw::ID_FILE_MRU_FILE1, fw::ID_FILE_MRU_FILE1 + 3, [this, running](fw::CmdUI& ui) {
        size_t index = ui.m_nID - fw::ID_FILE_MRU_FILE1;
        // A recent file can be picked only while files can be opened and no analysis is running.
        ui.Enable(index < app_.RecentFiles().Size() && app_.CanOpenFiles() && !running());
    });

    m.OnCommand(fw::ID_APP_EXIT, [this] { app_.OnAppExit(); });
    m.OnCommand(fw::ID_VIEW_TOOLBAR, [this] { ShowToolBar(!GetToolBar().visible); });
    m.OnUpdate(fw::ID_VIEW_TOOLBAR, [this](fw::CmdUI& ui) { ui.SetCheck(GetToolBar().visible ? 1 : 0); });
    m.OnCommand(fw::ID_VIEW_STATUS_BAR, [this] { ShowStatusBar(!GetStatusBar().visible); });
    m.OnUpdate(fw::ID_VIEW_STATUS_BAR, [this](fw::CmdUI& ui) { ui.SetCheck(GetStatusBar().visible ? 1 : 0); });

    m.OnCommand(ID_FILE_SAVE_AS_TEXT, [this] { OnFileSaveAsText(); });
    m.OnCommand(fw::ID_FILE_PRINT, [this] {
        if (CPwrQuorraView* view = GetActiveView()) view->OnFilePrint();
    });
    m.OnCommand(fw::ID_FILE_PRINT_PREVIEW, [this] {
        if (CPwrQuorraView* view = GetActiveView()) view->OnFilePrintPreview();
    });
    m.OnCommand(ID_ANALYSIS_USER_SPECIFIED, [this] { OnAnalysisUserSpecified(); });
    m.OnCommand(ID_ANALYSIS_PROBLEM_CHECK, [this] { OnAnalysisProblemCheck(); });
    m.OnCommand(ID_ANALYSIS_NOTES, [this] { OnAnalysisNotes(); });
    m.OnCommand(ID_ANALYSIS_STOP, [this] { OnAnalysisStop(); });
    m.OnCommand(ID_ANALYSIS_START, [this] { OnAnalysisStart(); });
    m.OnCommand(ID_VIEW_MESSAGES, [this] { OnViewMessages(); });
    m.OnCommand(ID_GRAPH_START_VIEWER, [this] { app_.StartViewer(); });
    m.OnCommand(ID_GRAPH_SAVE_AS_TEXT, [this] { OnGraphSaveAsText(); });
    m.OnCommand(ID_GRAPH_SAVE_FOR_VIEWER, [this] { OnGraphSaveForViewer(); });
    // Blow Up, Rescale and Restore show through the one-shot redraw.
    m.OnCommand(ID_GRAPH_BLOW_UP, [this] {
        // Each of the three graph view changes only alters the page. The timer named
        // ID_GRAPH_REDRAW, whose id matches the redraw command registered below, then repaints it.
        RunGraphPage().Page().BlowUp();
        SetTimer(ID_GRAPH_REDRAW, 1);
    });
    m.OnCommand(ID_GRAPH_RESCALE, [this] {
        RunGraphPage().Page().Rescale();
        SetTimer(ID_GRAPH_REDRAW, 1);
    });
    m.OnCommand(ID_GRAPH_RESTORE, [this] {
        RunGraphPage().Page().Restore();
        SetTimer(ID_GRAPH_REDRAW, 1);
    });
    m.OnCommand(ID_GRAPH_PRINT, [this] {
        // The blown-up graph is a job of its own: its file never replaces the whole page's.
        const auto& page = RunGraphPage().Page();
        // For example, a blown-up page showing graph 3 proposes "Graph 3"; otherwise the whole
        // page's job name is proposed.
        view_.ProposePrintFile(page.IsBlownUp() ? "Graph " + std::to_string(page.GetSelectedGraph())
                                                : RunGraphPage().GetJobName());
        RunGraphPage().Page().Print();
    });
    m.OnCommand(ID_GRAPH_COPY, [] { RunGraphPage().Page().Copy(); });
    m.OnCommand(ID_GRAPH_REDRAW, [] { RunGraphPage().Page().RedrawPage(); });

    // Panes 2 to 5 show their text only while a design is open.
    auto designOpen = [this] { return app_.GetDocument() != nullptr; };
    // These indicator panes are greyed whenever no document is set in the application.
    for (UINT indicator : {ID_INDICATOR_CIRCUIT, ID_INDICATOR_MODE, ID_INDICATOR_OUTPUTS, ID_INDICATOR_PROGRESS})
        m.OnUpdate(indicator, [designOpen](fw::CmdUI& ui) { ui.Enable(designOpen()); });

    // The Setup menu handlers are connected last, through ConnectSetupCommand, so that each gets
    // its code for the no-design report.
    ConnectSetupCommands(*this);
}

void CMainFrame::ConnectCommand(UINT id, std::function<void()> handler) { Commands().OnCommand(id, std::move(handler)); }

void CMainFrame::ConnectSetupCommand(UINT id, std::function<void(CPwrQuorraDoc&)> handler) {
    int code = kFirstSetupCode;
    for (UINT setup : kSetupCommands) {
        if (setup == id) break;
        ++code;
    }
    // The document is looked up each time the command runs, because the application replaces it on
    // New and Open. Without a design, the handler is never called.
    Commands().OnCommand(id, [this, code, handler = std::move(handler)] {
        CDocumentHost* host = app_.GetDocument();
        if (!host) {
            ReportMessage1(kMainFrmModule, code, FALSE);
            return;
        }
        handler(host->Design());
    });
}

// The summary is formatted into memory first. Only then is the file written, so a formatting
// failure never touches the disk.
void CMainFrame::OnFileSaveAsText() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1905, FALSE);
        return;
    }
    fw::FileDialogRequest request;
    request.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    request.defaultExtension = "txt";
    request.overwritePrompt = true;
    request.initialFolder = app_.FileDialogFolder();
    // For example, an untitled design titled "Morvane1" proposes "Morvane1.txt", and "Design.SEF"
    // proposes "Design.txt".
    request.initialPath = SummaryTextFileName(PlainTitle(*host));
    std::string path;
    if (!app_.AskSaveFileName(request, path)) return;
    // Formatted whole, then written beside the old summary and renamed over it: a full disk
    // keeps the previous text and is told as an open failure is.
    fw::StringFile text;
    bool ok;
    {
        // The wait cursor covers only the formatting and is gone before any report box appears.
        CWaitCursor wait;
        ok = host->Design().WriteSummaryText(text) != FALSE;
    }
    std::string reason;
    // Short-circuits when formatting failed, leaving reason empty, so the box then carries only
    // the file message.
    ok = ok && fw::WriteFileAtomic(path, std::vector<uint8_t>(text.text.begin(), text.text.end()), &reason);
    if (!ok) {
        ReportMessage1(kMainFrmModule, 1936, FALSE);
        const char* text = res::FindString(kMsgCannotSaveSummaryText);
        // When the string table lacks the message, "%1" makes the box show the path alone.
        std::string box = fw::Substitute(text ? text : "%1", path);
        if (!reason.empty()) box += "\n" + reason;
        ReportText(box.c_str(), TRUE);
    }
}

void CMainFrame::OnAnalysisUserSpecified() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1926, FALSE);
        return;
    }
    // The dialog edits a heap copy, so Cancel leaves the design's data untouched. A failed
    // allocation is reported with code 1927 and nothing opens.
    std::unique_ptr<CUSData> copy;
    try {
        copy = std::make_unique<CUSData>();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(1927);
        return;
    }
    CUSData& design = *host->Design().GetUSData();
    *copy = design;
    CUSDataDlg dlg(copy.get(), this);
    if (dlg.DoModal() != fw::IDOK) return;
    // The logging switch is not part of the design file: changing it alone
    // leaves the design unmodified.
    design.SetDataLogging(copy->GetDataLogging());
    // The design is overwritten and marked modified only when the edited copy differs. Because the
    // logging switch was copied across first, a change to logging alone compares equal.
    if (*copy != design) {
        design = *copy;
        host->SetModifiedFlag(TRUE);
    }
}

void CMainFrame::OnAnalysisProblemCheck() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1923, FALSE);
        return;
    }
    CPwrQuorraDoc& doc = host->Design();
    // Messages are forced on so the check's findings are shown even when the user hid them. The
    // user's setting is restored afterwards. The two beeps mark the start and end of the check.
    const BOOL shown = doc.GetShowMessages();
    doc.SetShowMessages(TRUE);
    Beep();
    doc.CheckAllSections();
    Beep();
    doc.SetShowMessages(shown);
}

void CMainFrame::OnAnalysisNotes() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1924, FALSE);
        return;
    }
    // The same copy, edit and compare pattern as the user-specified data. Its no-design code is
    // 1924 and its allocation code is 1925.
    std::unique_ptr<CMiscData> copy;
    try {
        copy = std::make_unique<CMiscData>();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(1925);
        return;
    }
    CMiscData& design = *host->Design().GetMiscData();
    *copy = design;
    CNotesDlg dlg(copy.get(), this);
    if (dlg.DoModal() != fw::IDOK) return;
    if (*copy != design) {
        design = *copy;
        host->SetModifiedFlag(TRUE);
    }
}

void CMainFrame::OnViewMessages() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1904, FALSE);
        return;
    }
    // The toggled value is what IsMessagesChecked reads to set the menu check mark.
    host->Design().ToggleShowMessages();
}

namespace {

// The save dialog of the graph files, in the design's folder: no question before an
// existing file is replaced.
// The file offered is named after the design; the graph text is kept apart
// from the summary text, which takes the design's plain name.
bool AskGraphFile(CPwrQuorraApp& app, const CDocumentHost& doc, const char* filter, const char* extension,
                  const std::string& suffix, std::string& path) {
    fw::FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = extension;
    request.initialFolder = app.FileDialogFolder();
    std::string name = SummaryTextFileName(PlainTitle(doc));
    // SummaryTextFileName always ends its result with the four characters ".txt", so this strip
    // leaves the design's base name. For example, "Design.SEF" with suffix " - Graphs" gives
    // "Design - Graphs.txt", and with the viewer extension gives "Design.kvx".
    name.resize(name.size() - 4);  // ".txt"
    request.initialPath = name + suffix + "." + extension;
    request.overwritePrompt = false;
    return app.AskSaveFileName(request, path);
}

}  // namespace

void CMainFrame::OnGraphSaveAsText() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1934, FALSE);
        return;
    }
    std::string path;
    if (!AskGraphFile(app_, *host, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "txt", " - Graphs", path))
        return;
    CWaitCursor wait;
    // The local time of the save is passed to the text writer. localtime_r fills local in place.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Code 1934 serves both the missing design and a failed write.
    if (!SaveGraphsAsTextFile(GraphMgr(), path, *host->Design().GetAnalysisConfig(), host->GetPathName(), local))
        ReportMessage1(kMainFrmModule, 1934, FALSE);
}

void CMainFrame::OnGraphSaveForViewer() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1935, FALSE);
        return;
    }
    std::string path;
    if (!AskGraphFile(app_, *host, "Viewer Files (*.kvx)|*.kvx|All Files (*.*)|*.*||", "kvx", "", path)) return;
    CWaitCursor wait;
    CPwrQuorraDoc& doc = host->Design();
    // The design's path and its notes go into the viewer file together with the analysis settings.
    if (!SaveGraphsForViewerFile(GraphMgr(), path, *doc.GetAnalysisConfig(), host->GetPathName(),
                                 doc.GetMiscData()->GetNotes()))
        ReportMessage1(kMainFrmModule, 1935, FALSE);
}

void CMainFrame::OnAnalysisStart() {
    CDocumentHost* host = app_.GetDocument();
    if (!host) {
        ReportMessage1(kMainFrmModule, 1928, FALSE);
        return;
    }
    CPwrQuorraDoc& doc = host->Design();
    // As in the other dialogs, the settings are edited in a copy; allocation failure reports 1929.
    std::unique_ptr<CAnalysisConfig> copy;
    try {
        copy = std::make_unique<CAnalysisConfig>();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(1929);
        return;
    }
    CAnalysisConfig& design = *doc.GetAnalysisConfig();
    *copy = design;
    // The setup-open flag is set only for the dialog and the save after it. Both ways out of the
    // dialog clear it before returning or starting the run.
    doc.SetAnalysisSetupOpen(TRUE);
    CAnalysisDlg dlg(copy.get(), IDD_ANALYSIS, nullptr);
    if (dlg.DoModal() != fw::IDOK) {
        doc.SetAnalysisSetupOpen(FALSE);
        return;
    }
    // The comparison is taken before the copy is assigned back, because afterwards the two would
    // always be equal.
    const bool changed = *copy != design;
    // Copied even when equal: the frequency graphs for the run are set at OK
    // and are not part of the comparison.
    design = *copy;
    const int command = dlg.GetChosenCommand();
    // Start-and-save sets both flags, Save-only sets save and Start-only sets start. Any other
    // command leaves both false, so only the copied settings and the cleared flag remain.
    const bool save = command == static_cast<int>(ID_START_AND_SAVE) || command == static_cast<int>(ID_SAVE_ONLY);
    const bool start = command == static_cast<int>(ID_START_AND_SAVE) || command == static_cast<int>(ID_START_ONLY);
    if (changed) {
        design.MarkChanged();
        // Through the host, which keeps the flag the save below reads.
        host->SetModifiedFlag(TRUE);
        // A Start that follows names what it refuses itself: not twice.
        doc.CheckAllSections(!start);
    }
    // A save happens only if the design is modified by now. A titled design is saved in place
    // through the application; an untitled one is offered a copy under kUntitledFile.
    if (save && host->IsModified()) {
        if (!host->GetPathName().empty()) {
            app_.OnFileSave();
        } else {
            const char* question = res::FindString(kMsgSaveAsUntitled);
            // Saved beside the program's working folder; the design itself stays untitled.
            if (fw::MessageBox(question ? question : "", fw::MB_YESNO) == fw::IDYES && host->SaveCopyAs(kUntitledFile))
                UpdateTitle();
        }
    }
    doc.SetAnalysisSetupOpen(FALSE);
    if (!start) return;
    // If PrepareRun refuses, the menu still shows Start and nothing runs.
    if (!PrepareRun(doc)) return;
    // The menu switches to Stop before the run begins and goes back to Start if the run cannot
    // start.
    SetStartStopMenu(TRUE);
    if (!doc.StartAnalysis()) SetStartStopMenu(FALSE);
}
