/*
 * Connects the main view to the run graph page and to printing. The view holds no design of its
 * own and reads the application's. It keeps one page per open design, replacing it when the
 * document serial shows a different design under the same window. Printing draws either a circuit
 * item through a file-wide printer object or the design summary. Before each job the view proposes
 * a PDF file named after the design and the job. PrintItem chooses the item, prints it, then
 * resets the choice to the summary, so File Print always prints the summary.
 */
#include "app/View.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/CircuitPage.h"
#include "app/MainFrm.h"
#include "app/Morvane.h"
#include "app/SummaryPage.h"
#include "graphs/GraphPageRun.h"

// May return null when no design is open; every caller below checks for this.
CDocumentHost* CPwrQuorraView::GetDocument() const { return app_.GetDocument(); }

void CPwrQuorraView::OnDesignWindow(bool open) {
    // A file opened over a design replaces it without closing the window:
    // the old design's curves must not stay on the page under the new name.
    const uint64_t serial = open ? app_.GetDocumentSerial() : 0;
    // Nothing to do when both the page state and the design serial match. Closing uses serial 0,
    // so a closed window matches only a closed state.
    if (open == pageCreated_ && serial == pageSerial_) return;
    // The old page goes before a new one is made, so at most one page exists at a time.
    if (pageCreated_) RunGraphPage().DestroyPage();
    pageCreated_ = open;
    pageSerial_ = serial;
    if (open) OnInitialUpdate();
}

void CPwrQuorraView::OnInitialUpdate() { RunGraphPage().CreatePage(); }

bool CPwrQuorraView::OnPreparePrinting(fw::PrintInfo& info) {
    info.hidePrintToFile = true;
    info.noPageNumbers = true;
    return true;
}

namespace {

CCircuitPagePrinter* g_circuitPage = nullptr;

}  // namespace

void CPwrQuorraView::SetCircuitPagePrinter(CCircuitPagePrinter* printer) { g_circuitPage = printer; }

void CPwrQuorraView::OnPrint(fw::Canvas& dc, fw::PrintInfo& info) {
    // Half-inch margins in the device's own units.
    const int mx = static_cast<int>(0.5 * dc.PixelsPerInchX());
    const int my = static_cast<int>(0.5 * dc.PixelsPerInchY());
    fw::Rect area = info.drawArea;
    area.Deflate(mx, my);
    // Any id other than kPrintSummary is a circuit item set by PrintItem.
    if (printBitmapId_ != kPrintSummary) {
        // With no printer registered, circuit items print nothing.
        if (!g_circuitPage) return;
        g_circuitPage->PrintHeader(dc, area, *this);
        // The picture starts one margin lower, leaving that band at the top to the header.
        area.top += my;
        g_circuitPage->PrintPicture(dc, area, *this);
        return;
    }
    CDocumentHost* doc = GetDocument();
    if (!doc) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The summary is stamped with the local time at which it prints; localtime_r is the POSIX
    // reentrant form.
    localtime_r(&now, &local);
    PrintDesignSummary(dc, area, doc->GetPathName(), doc->Design(), local);
}

namespace {

// A printer-file dialog offers the job's name as the file name.
std::string JobName(const CDocumentHost* doc) { return doc ? PlainTitle(*doc) : std::string(); }

// A name a file can carry on any disk it may be copied to: no folder separators, line breaks or
// characters other systems refuse; a caption's colon reads as a dash.
std::string FileNamePart(const std::string& text) {
    // First pass: a colon becomes " -" and each refused character a blank. The '\0' test is needed
    // because strchr would otherwise match the string's terminator. For example, "A:\tB" becomes
    // "A - B".
    std::string spaced;
    for (char c : text) {
        if (c == ':') spaced += " -";
        else if (c != '\0' && std::strchr("/\\\r\n\t*?\"<>|", c)) spaced += ' ';
        else spaced += c;
    }
    // Second pass collapses runs of blanks and drops leading ones, and the loop below trims
    // trailing ones. For example, "  a   b " becomes "a b".
    std::string out;
    for (char c : spaced)
        if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string CPwrQuorraView::PrintFileFor(const std::string& job) const {
    std::string folder = app_.FileDialogFolder();
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        std::error_code ec;
        // HOME is used only when it is an absolute path. Otherwise the current folder is used, and
        // if reading it fails the empty result falls back to the root.
        folder = home && *home == '/' ? std::string(home) : std::filesystem::current_path(ec).string();
        if (folder.empty()) folder = "/";
    }
    if (folder.back() != '/') folder += '/';
    const CDocumentHost* doc = GetDocument();
    std::string design = doc ? FileNamePart(PlainTitle(*doc)) : std::string();
    // A case-insensitive ".SEF" ending is stripped, so "buck.sef" gives "buck". A title that is
    // only ".sef" is kept, because its size is not over 4.
    if (design.size() > 4) {
        std::string ext = design.substr(design.size() - 4);
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (ext == ".SEF") design.resize(design.size() - 4);
    }
    const std::string name = FileNamePart(job);
    // Design "buck" and job "Summary" give "buck - Summary.pdf"; with no design the name is
    // "Summary.pdf", and with neither it is ".pdf".
    return folder + (design.empty() ? name : name.empty() ? design : design + " - " + name) + ".pdf";
}

void CPwrQuorraView::ProposePrintFile(const std::string& job) const { fw::Printing().ProposeOutputFile(PrintFileFor(job)); }

void CPwrQuorraView::PrintItem(int bitmapId, int titleId, int output) {
    printBitmapId_ = bitmapId;
    printTitleId_ = titleId;
    printOutput_ = output;
    // The file name is built from the same title the circuit page shows for this item and output.
    ProposePrintFile(CircuitPageTitle(titleId, output));
    fw::Printing().Print(*this, JobName(GetDocument()), true);
    // Reset after the job, so a later OnFilePrint prints the summary.
    printBitmapId_ = kPrintSummary;
}

void CPwrQuorraView::OnFilePrint() {
    // Relies on printBitmapId_ being kPrintSummary between PrintItem calls.
    ProposePrintFile("Summary");
    fw::Printing().Print(*this, JobName(GetDocument()), true);
}

void CPwrQuorraView::OnFilePrintPreview() { fw::Printing().PrintPreview(*this, JobName(GetDocument())); }

CPwrQuorraView* GetActivePwrQuorraView() {
    // A null at any step (no application, no frame) yields null.
    CPwrQuorraApp* app = CPwrQuorraApp::Get();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->GetActiveView() : nullptr;
}
