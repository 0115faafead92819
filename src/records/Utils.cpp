#include "records/Utils.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <time.h>
#include <mutex>

#include "platform/core/Archive.h"
#include "platform/core/Format.h"
#include "platform/core/FpStatus.h"
#include "platform/core/ReportSink.h"
#include "resources/StringTable.h"

namespace {

constexpr UINT kUnrecoverableError = 52148;
constexpr UINT kUtilsModule = 56082;
constexpr UINT kValuesLine = 56083;
constexpr int kCodeUnknownId = 10002;

// The log is written under a lock so that two threads cannot both truncate it.
std::mutex g_logMutex;
bool g_logStarted = false;
std::string g_logPath = "PwrQuorra.log";
std::function<bool()> g_loggingQuery;

std::atomic<int> g_fileWarningShown{0};
// The record being read on this thread, and where the warnings found damage.
thread_local std::string t_readingRecord;
std::mutex g_damagedMutex;
std::vector<std::string> g_damagedRecords;

void NoteDamagedRecord() {
    if (t_readingRecord.empty()) return;
    std::lock_guard<std::mutex> lock(g_damagedMutex);
    if (g_damagedRecords.empty() || g_damagedRecords.back() != t_readingRecord)
        g_damagedRecords.push_back(t_readingRecord);
}
std::atomic<int> g_olderVersionShown{0};
std::atomic<int> g_firstBoxShown{0};

bool LoggingOn() {
    std::function<bool()> q;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        q = g_loggingQuery;
    }
    return q && q();
}

void Deliver(std::string text, BOOL showBox) {
    if (showBox) fw::GetReportSink().MessageBox(text);
    if (LoggingOn()) AppendToLog(text);
}

// An id without text is the program's own fault: said in a box whatever the caller asked,
// with the id and the first value it carried, so that it is found and mended rather than
// leaving the user with nothing.
void ReportUnknownId(UINT id, int v1) {
    const std::string text = fw::Substitute(res::FindString(kUtilsModule), std::to_string(kCodeUnknownId)) + "\n" +
                             fw::Substitute(res::FindString(kValuesLine), std::to_string(id), std::to_string(v1));
    std::fprintf(stderr, "internal error: string %u has no text\n", id);
    Deliver(text, TRUE);
}

void Report(UINT id, int nValues, int v1, int v2, BOOL showBox) {
    const char* raw = res::FindString(id);
    if (!raw) {
        ReportUnknownId(id, v1);
        return;
    }
    std::string text = raw;
    if (nValues >= 1) {
        text = fw::Substitute(text, std::to_string(v1), nValues >= 2 ? std::to_string(v2) : std::string("%2"));
    }
    if (showBox) fw::GetReportSink().MessageBox(text);
    if (nValues == 0 && id == kUnrecoverableError) fw::GetReportSink().PostToMainWindow(WM_ANALYSIS_ABORT, 0, 0);
    if (LoggingOn()) AppendToLog(text);
}

// A NaN or an infinity read from a design file took its field's default. One read into a
// known field waits for its loader to name it; any other is said once per load, as other
// damage is.
struct NonFiniteRead {
    const void* field;  // a number's, or a choice's (HoldReplacedChoice)
    double read;
};
std::mutex g_nonFiniteMutex;
std::vector<NonFiniteRead> g_nonFinite;
int g_nonFiniteHolds = 0;

void OnNonFinite(const double* field, double read) {
    {
        std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
        if (field && g_nonFiniteHolds > 0) {
            g_nonFinite.push_back({field, read});
            return;
        }
    }
    WarnFileCorrupted();
}

[[maybe_unused]] const bool g_nonFiniteHooked = (fw::Archive::SetNonFiniteHook(&OnNonFinite), true);

std::mutex g_replacedMutex;
std::vector<std::string> g_replaced;
// A file damaged throughout names its first values; the rest are counted.
constexpr size_t kMaxNamed = 20;
size_t g_unnamed = 0;

BOOL TakeFirstBox() {
    return g_firstBoxShown.exchange(1) ? FALSE : TRUE;
}

}  // namespace

void ReportMessage(UINT id, BOOL showBox) { Report(id, 0, 0, 0, showBox); }
void ReportMessage1(UINT id, int value, BOOL showBox) { Report(id, 1, value, 0, showBox); }
void ReportMessage2(UINT id, int value1, int value2, BOOL showBox) { Report(id, 2, value1, value2, showBox); }
void ReportText(const char* text, BOOL showBox) { Deliver(text ? text : "", showBox); }
void ReportMessageWithReason(UINT id, const std::string& reason) {
    const char* raw = res::FindString(id);
    if (!raw || reason.empty()) {
        ReportMessage(id, TRUE);
        return;
    }
    Deliver(std::string(raw) + "\n" + reason, TRUE);
}

void ReportMessageFirstBox(UINT id) { ReportMessage(id, TakeFirstBox()); }
void ReportMessage1FirstBox(UINT id, int value) { ReportMessage1(id, value, TakeFirstBox()); }
void ReportMessage2FirstBox(UINT id, int value1, int value2) { ReportMessage2(id, value1, value2, TakeFirstBox()); }
void ReportTextFirstBox(const std::string& text) { Deliver(text, TakeFirstBox()); }
void ResetFirstMessageFlag() { g_firstBoxShown = 0; }
bool FirstMessageShown() { return g_firstBoxShown.load() != 0; }

void WarnFileCorrupted() {
    NoteDamagedRecord();
    if (g_fileWarningShown) return;
    ReportMessage(52080, TRUE);
    g_fileWarningShown = 52080;
}

void WarnFileVersion() {
    NoteDamagedRecord();
    if (g_fileWarningShown) return;
    ReportMessage(52081, TRUE);
    g_fileWarningShown = 52081;
}

void WarnOlderFileVersion() {
    if (g_olderVersionShown) return;
    ReportMessage(54035, TRUE);
    g_olderVersionShown = 1;
}

void ResetFileWarnings() {
    {
        std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
        g_nonFinite.clear();
    }
    {
        std::lock_guard<std::mutex> lock(g_damagedMutex);
        g_damagedRecords.clear();
    }
    g_fileWarningShown = 0;
    g_olderVersionShown = 0;
}

ReadingRecord::ReadingRecord(std::string name) : previous_(std::move(t_readingRecord)) {
    t_readingRecord = std::move(name);
}

ReadingRecord::~ReadingRecord() { t_readingRecord = std::move(previous_); }

std::vector<std::string> DamagedRecords() {
    std::lock_guard<std::mutex> lock(g_damagedMutex);
    return g_damagedRecords;
}

BOOL FileWarningShown() { return g_fileWarningShown ? TRUE : FALSE; }

UINT FirstFileWarning() { return UINT(g_fileWarningShown.load()); }

NonFiniteHold::NonFiniteHold() {
    std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
    ++g_nonFiniteHolds;
}

NonFiniteHold::~NonFiniteHold() {
    std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
    if (--g_nonFiniteHolds == 0) g_nonFinite.clear();
}

namespace {

bool TakeHeld(const void* field, double& read) {
    std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
    // The latest read into the field is the one it holds.
    for (auto it = g_nonFinite.rbegin(); it != g_nonFinite.rend(); ++it) {
        if (it->field != field) continue;
        read = it->read;
        g_nonFinite.erase(std::next(it).base());
        return true;
    }
    return false;
}

}  // namespace

bool TakeNonFiniteRead(const double* field, double& read) { return TakeHeld(field, read); }

bool AnyNonFiniteHeld() {
    std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
    return !g_nonFinite.empty();
}

void HoldReplacedChoice(const int32_t* field, int32_t read) {
    {
        std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
        if (field && g_nonFiniteHolds > 0) {
            g_nonFinite.push_back({field, double(read)});
            return;
        }
    }
    WarnFileCorrupted();
}

bool TakeReplacedChoice(const int32_t* field, int32_t& read) {
    double held = 0.0;
    if (!TakeHeld(field, held)) return false;
    read = int32_t(held);
    return true;
}

void WarnUnnamedNonFinite() {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(g_nonFiniteMutex);
        any = !g_nonFinite.empty();
        g_nonFinite.clear();
    }
    if (any) WarnFileCorrupted();
}

std::string NameOfValue(const std::string& part, const std::string& field, const std::string& section) {
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    std::string named = part;
    const std::string p = lower(part), f = lower(field);
    const bool partSaysIt = p.size() > f.size() && p.compare(p.size() - f.size(), f.size(), f) == 0 &&
                            p[p.size() - f.size() - 1] == ' ';
    if (part.empty())
        named = field;
    else if (!partSaysIt && !field.empty())
        named += " " + field;
    return section.empty() ? named : named + " of the " + section;
}

void NoteReplacedValue(const std::string& section, const std::string& field, double read, double used) {
    NoteReplacedNamed(NameOfValue("", field, section), read, "used " + fw::Format("%.15g", used));
}

void NoteReplacedNamed(const std::string& name, double read, const std::string& outcome) {
    NoteReplacedLine("The " + name + ": read " + fw::Format("%.15g", read) + ", " + outcome);
}

void NoteReplacedLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_replacedMutex);
    if (g_replaced.size() == kMaxNamed) {
        ++g_unnamed;
        return;
    }
    g_replaced.push_back(line);
}

std::vector<std::string> TakeReplacedValues() {
    std::lock_guard<std::mutex> lock(g_replacedMutex);
    std::vector<std::string> lines;
    lines.swap(g_replaced);
    if (g_unnamed) lines.push_back(fw::Format("and %d more", int(g_unnamed)));
    g_unnamed = 0;
    return lines;
}

void AppendToLog(std::string& text) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    FILE* f = nullptr;
    if (!g_logStarted) {
        f = std::fopen(g_logPath.c_str(), "wb");
        if (!f) return;
        g_logStarted = true;
        char stamp[128] = {0};
        std::time_t now = std::time(nullptr);
        std::tm tmNow{};
        localtime_r(&now, &tmNow);
        // English date and time whatever locale the toolkit adopted.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (cLocale) strftime_l(stamp, sizeof stamp, "%c", &tmNow, cLocale);
        else std::strftime(stamp, sizeof stamp, "%c", &tmNow);
        std::string line = std::string(stamp) + " \r\n";
        std::fwrite(line.data(), 1, line.size(), f);
    } else {
        f = std::fopen(g_logPath.c_str(), "ab");
        if (!f) return;
    }
    text += "\r\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    std::fclose(f);
}

// Writes the first raised fault to the log, one that left an infinity or a NaN before an
// underflow, and returns TRUE only for such a one.
BOOL CheckFloatingPointStatus() {
    // A flag that left an infinity or a NaN stays raised: the run's own finite check, the same
    // with data logging on or off, is what stops it. Whatever else is raised is done with here.
    const unsigned s = fw::ReadFpStatusKeeping(fw::kFpNonFinite);
    UINT id = 0;
    if (s & fw::kFpZeroDivide) id = 52168;
    else if (s & fw::kFpOverflow) id = 52125;
    else if (s & fw::kFpInvalid) id = 52086;
    else if (s & fw::kFpUnderflow) id = 52146;
    if (!id) return FALSE;
    ReportMessage(id, FALSE);
    // An underflow is a value too small to hold, taken as zero: written down, not a fault.
    return (s & fw::kFpNonFinite) ? TRUE : FALSE;
}

void Beep() { fw::GetReportSink().Beep(); }

double InterpolateLogX(double x0, double x, double x1, double y0, double y1) {
    return y0 + (std::log(x) - std::log(x0)) / (std::log(x1) - std::log(x0)) * (y1 - y0);
}

int CompareDoubles(const double* a, const double* b) {
    if (*a < *b) return -1;
    if (*a > *b) return 1;
    return 0;
}

void SetLoggingQuery(std::function<bool()> query) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_loggingQuery = std::move(query);
}

void SetLogPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logPath = path;
}

void ResetLogStarted() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logStarted = false;
}
