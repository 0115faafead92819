// Message reporting for every module: string-table messages in a message
// box or not, internal codes as module name and number, the once-per-load
// file warnings, the log "PwrQuorra.log", and the floating-point status check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"

// Window messages from the worker and the reporting to the main frame.
constexpr UINT WM_ANALYSIS_PROGRESS = 0x8001;
// Its codes: 0..100 per cent of the run, 998 settling, 999 busy, 1000 cleared; above 1000 the
// core-loss search at its trial (code - 1000).
constexpr int32_t kCoreLossProgress = 1000;
constexpr UINT WM_ANALYSIS_DONE = 0x8002;
constexpr UINT WM_ANALYSIS_STOP = 0x8003;
constexpr UINT WM_ANALYSIS_ABORT = 0x8004;

// Shared constants of the analysis modules.
constexpr double TWO_PI = 6.283185307179586476925286766559;
constexpr double RAD_TO_DEG = 57.295779513082320876798154814105;
constexpr double SMALL_TOLERANCE = 5e-10;

void ReportMessage(UINT id, BOOL showBox);
void ReportMessage1(UINT id, int value, BOOL showBox);
void ReportMessage2(UINT id, int value1, int value2, BOOL showBox);
void ReportText(const char* text, BOOL showBox);
// The message in a box, with the system's reason on a line of its own when there is one.
void ReportMessageWithReason(UINT id, const std::string& reason);

void ReportMessageFirstBox(UINT id);
void ReportMessage1FirstBox(UINT id, int value);
void ReportMessage2FirstBox(UINT id, int value1, int value2);
// A text built from string-table entries, in the first box as the messages above.
void ReportTextFirstBox(const std::string& text);
void ResetFirstMessageFlag();
// Whether a message has taken the first box since the flag was last reset.
bool FirstMessageShown();

void WarnFileCorrupted();
void WarnFileVersion();
void WarnOlderFileVersion();
void ResetFileWarnings();
// The record a design file read is in (named as messages name it, "output choke of output 1"),
// while the object lives: damage a file warning reports is noted as found there.
class ReadingRecord {
public:
    explicit ReadingRecord(std::string name);
    ~ReadingRecord();
    ReadingRecord(const ReadingRecord&) = delete;
    ReadingRecord& operator=(const ReadingRecord&) = delete;

private:
    std::string previous_;
};
// The records in which a file warning found damage since the last reset, in the order read.
std::vector<std::string> DamagedRecords();
// TRUE when a file warning (52080 or 52081) was shown since the last reset.
BOOL FileWarningShown();
// Which of the two was shown first since the last reset (the one the user saw), or 0.
UINT FirstFileWarning();

// While a design file is read (NonFiniteHold alive), a NaN or an infinity that a field list
// read into a field is held until its loader names it (TakeNonFiniteRead); one that no loader
// takes is damage without a name, warned of by WarnUnnamedNonFinite once the file is read.
// Outside a hold such a number is warned of at once.
class NonFiniteHold {
public:
    NonFiniteHold();
    ~NonFiniteHold();  // forgets what is still held, without a warning
    NonFiniteHold(const NonFiniteHold&) = delete;
    NonFiniteHold& operator=(const NonFiniteHold&) = delete;
};
bool TakeNonFiniteRead(const double* field, double& read);
// Whether any read is still held for its loader to name.
bool AnyNonFiniteHeld();
// The same for a choice (an enumeration) a loader replaced with its default: held, with the
// value read, for the open to name by section and part; outside a hold it is warned of at once.
void HoldReplacedChoice(const int32_t* field, int32_t read);
bool TakeReplacedChoice(const int32_t* field, int32_t& read);
void WarnUnnamedNonFinite();

// A value as every message names it: its part (when it has one), its field and the section
// where it is edited, "Capacitor Out1 ESR of the first stage output filter of output 1". A part
// named after its one value names that value once ("Line Inductance of the line source").
std::string NameOfValue(const std::string& part, const std::string& field, const std::string& section);

// Records one replaced value of the file being read, named by NameOfValue.
void NoteReplacedValue(const std::string& section, const std::string& field, double read, double used);
// The same for a value already named (NameOfValue): what the read did with it ("used 1", "left
// without a value").
void NoteReplacedNamed(const std::string& name, double read, const std::string& outcome);
// Records what the read replaced that no one number says, as one whole line that opens with the
// name of what it replaced.
void NoteReplacedLine(const std::string& line);
// The replaced values noted since the last call, one line each ("The AC frequency of the line
// source: read nan, used 0"), and forgets them.
std::vector<std::string> TakeReplacedValues();

void AppendToLog(std::string& text);

BOOL CheckFloatingPointStatus();
void Beep();

double InterpolateLogX(double x0, double x, double x1, double y0, double y1);
int CompareDoubles(const double* a, const double* b);

// The application object's answer to "is data logging on"; an empty function
// means there is no application object, and nothing is logged.
void SetLoggingQuery(std::function<bool()> query);
// Where the log is written (default "PwrQuorra.log" in the current folder).
void SetLogPath(const std::string& path);
// Back to the state of a fresh program start (the next logged report truncates).
void ResetLogStarted();
