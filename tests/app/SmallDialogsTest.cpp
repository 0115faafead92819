// The About, Notes and User Specified Data dialogs, the commands that commit
// their copies, Problem Check and File > Save As Text.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppFixture.h"
#include "app/AboutDlg.h"
#include "app/NotesDlg.h"
#include "app/USDataDlg.h"

namespace {

// The script runs while DoModal is in progress, so the three static texts are read as the open
// dialog shows them, and the OK click is what lets DoModal return IDOK; the expected strings are
// compared only after it returns.
TEST(AboutBox, ShowsTheVersionAndBuild) {
    fw::FakeUi ui;
    std::map<int, std::string> texts;
    ui.windows.Script(IDD_ABOUTBOX, [&](fw::Dialog& d) {
        for (int id : {IDC_ABOUT_VERSION, IDC_ABOUT_BUILD_DATE, IDC_ABOUT_BUILD_TIME}) texts[id] = d.GetDlgItemText(id);
        d.UserClicked(fw::IDOK);
    });
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), fw::IDOK);
    EXPECT_EQ(texts[IDC_ABOUT_VERSION], "1.00");
    EXPECT_EQ(texts[IDC_ABOUT_BUILD_DATE], "Sep 27 2002");
    EXPECT_EQ(texts[IDC_ABOUT_BUILD_TIME], "19:50:00");
}

// Each case types one text into one field and presses OK. A non-null message means exactly that
// one box, the dialog still open with focus moved to the offending field, and the test expects
// DoModal to return IDCANCEL when the script ends with the dialog unclosed.
TEST(USDataDialog, RangesAndMessages) {
    struct Case {
        int id;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    // Rows sit on both sides of each bound: for the off resistance 100 and 1e9 pass while 99.9 and
    // 1.1e9 fail, and "1 kohm" gets the plain not-a-number message instead of the range message.
    // The step limits' bounds are printed with three exponent digits, as in "1e-009".
    const Case cases[] = {
        {IDC_US_OFF_RESISTANCE, "100", nullptr},
        {IDC_US_OFF_RESISTANCE, "1e9", nullptr},
        {IDC_US_OFF_RESISTANCE, "99.9", "Please enter a number between 100 and 1000000000 ohms."},
        {IDC_US_OFF_RESISTANCE, "1.1e9", "Please enter a number between 100 and 1000000000 ohms."},
        {IDC_US_OFF_RESISTANCE, "1 kohm", "Please enter a number."},
        {IDC_US_ITERATION_LIMIT, "5", nullptr},
        {IDC_US_ITERATION_LIMIT, "1000", nullptr},
        {IDC_US_ITERATION_LIMIT, "4", "Please enter an integer between 5 and 1000."},
        {IDC_US_ITERATION_LIMIT, "1001", "Please enter an integer between 5 and 1000."},
        {IDC_US_ITERATION_LIMIT, "50.5", "Please enter an integer."},
        {IDC_US_STABILIZATION_CYCLES, "0", nullptr},
        {IDC_US_STABILIZATION_CYCLES, "10000", nullptr},
        {IDC_US_STABILIZATION_CYCLES, "-1", "Please enter an integer between 0 and 10000."},
        {IDC_US_STABILIZATION_CYCLES, "10001", "Please enter an integer between 0 and 10000."},
        {IDC_US_LARGE_STEP_FACTOR, "0.5", nullptr},
        {IDC_US_LARGE_STEP_FACTOR, "0.9999", nullptr},
        {IDC_US_LARGE_STEP_FACTOR, "0.49", "Please enter a number between 0.5 and 0.9999."},
        {IDC_US_LARGE_STEP_FACTOR, "1", "Please enter a number between 0.5 and 0.9999."},
        {IDC_US_LARGE_STEP_LIMIT, "1e-9", nullptr},
        {IDC_US_LARGE_STEP_LIMIT, "2e-5", "Please enter a number between 1e-009 and 1e-005 seconds."},
        {IDC_US_LARGE_STEP_LIMIT, "9e-10", "Please enter a number between 1e-009 and 1e-005 seconds."},
        {IDC_US_SMALL_STEP_FACTOR, "0.8", nullptr},
        {IDC_US_SMALL_STEP_FACTOR, "0.9999", "Please enter a number between 0.8 and 0.999."},
        {IDC_US_SMALL_STEP_LIMIT, "1e-6", nullptr},
        {IDC_US_SMALL_STEP_LIMIT, "1e-11", "Please enter a number between 1e-010 and 1e-006 seconds."},
        {IDC_US_SMALL_STEP_LIMIT, "2e-6", "Please enter a number between 1e-010 and 1e-006 seconds."},
    };
    // A fresh FakeUi and CUSData for every case, so boxes, focus and typed values from one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        fw::FakeUi ui;
        CUSData data;
        int focus = 0;
        bool ended = false;
        ui.windows.Script(IDD_US_DATA, [&](fw::Dialog& d) {
            d.UserTyped(c.id, c.text);
            d.UserClicked(fw::IDOK);
            // IsEnded and GetFocusId are read inside the script, right after the OK click, so they
            // capture the state the validation left before the script finishes and DoModal
            // returns.
            ended = d.IsEnded();
            focus = d.GetFocusId();
        });
        CUSDataDlg dlg(&data);
        int result = dlg.DoModal();
        if (c.message) {
            // The streamed id and text name the failing row in the test output, since the loop has
            // no other label.
            EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{c.message}) << c.id << " " << c.text;
            EXPECT_FALSE(ended) << c.text;
            EXPECT_EQ(focus, c.id) << c.text;
            EXPECT_EQ(result, fw::IDCANCEL);
        } else {
            EXPECT_TRUE(ui.sink.boxes.empty()) << c.id << " " << c.text;
            EXPECT_EQ(result, fw::IDOK) << c.text;
        }
    }
}

TEST(USDataDialog, DefaultRestoresEveryFieldWithLoggingOff) {
    fw::FakeUi ui;
    CUSData data;
    // 2.5e5 must appear as the plain decimal "250000", not in exponent form, as the first check in
    // the script asserts.
    data.m_dOffResistance = 2.5e5;
    data.m_nIterationLimit = 700;
    data.m_nStabilizationCycles = 0;
    data.m_nDataSampling = CUSData::SAMPLING_PEAK;
    data.m_dLargeStepFactor = 0.6;
    data.m_dLargeStepLowerLimit = 2e-6;
    data.m_dSmallStepFactor = 0.85;
    data.m_dSmallStepLowerLimit = 5e-9;
    data.m_bDataLogging = 1;
    std::map<int, std::string> shown;
    bool endedByDefault = true;
    ui.windows.Script(IDD_US_DATA, [&](fw::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_US_OFF_RESISTANCE), "250000");
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_US_SAMPLING_PEAK));
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_US_DATA_LOGGING));
        // Default must not close the dialog (endedByDefault is checked after DoModal) and must
        // reset the radio buttons to None and clear logging as well as refilling the edits.
        d.UserClicked(IDC_US_DEFAULT);
        endedByDefault = d.IsEnded();
        for (int id : {IDC_US_OFF_RESISTANCE, IDC_US_ITERATION_LIMIT, IDC_US_STABILIZATION_CYCLES,
                       IDC_US_LARGE_STEP_FACTOR, IDC_US_LARGE_STEP_LIMIT, IDC_US_SMALL_STEP_FACTOR,
                       IDC_US_SMALL_STEP_LIMIT})
            shown[id] = d.GetDlgItemText(id);
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_US_SAMPLING_NONE));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_US_SAMPLING_PEAK));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_US_DATA_LOGGING));
        d.UserClicked(fw::IDOK);
    });
    CUSDataDlg dlg(&data);
    EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    EXPECT_FALSE(endedByDefault);
    // The two step limits come back in the three-digit exponent form, "1e-007" and "3e-008", while
    // the other defaults print as plain decimals.
    EXPECT_EQ(shown, (std::map<int, std::string>{{IDC_US_OFF_RESISTANCE, "1000000"},
                                                 {IDC_US_ITERATION_LIMIT, "50"},
                                                 {IDC_US_STABILIZATION_CYCLES, "10"},
                                                 {IDC_US_LARGE_STEP_FACTOR, "0.9"},
                                                 {IDC_US_LARGE_STEP_LIMIT, "1e-007"},
                                                 {IDC_US_SMALL_STEP_FACTOR, "0.98"},
                                                 {IDC_US_SMALL_STEP_LIMIT, "3e-008"}}));
    // A freshly constructed CUSData holds the defaults, so data must not compare unequal to it
    // after OK. Logging is asserted on its own line as well.
    CUSData defaults;
    EXPECT_FALSE(data != defaults);
    EXPECT_EQ(data.m_bDataLogging, 0);
    EXPECT_EQ(data.m_dSmallStepLowerLimit, 3e-8);  // exact, not re-read from "3e-008" rounded
}

// Enter in the iteration field with a valid 60 (within 5 to 1000) must beep once, show no box and
// leave the dialog open; the Cancel click afterwards is what ends DoModal.
TEST(USDataDialog, EnterInAFieldChecksAndBeepsButStaysOpen) {
    fw::FakeUi ui;
    CUSData data;
    bool ended = true;
    ui.windows.Script(IDD_US_DATA, [&](fw::Dialog& d) {
        d.UserFocus(IDC_US_ITERATION_LIMIT);
        d.UserTyped(IDC_US_ITERATION_LIMIT, "60");
        d.UserPressedEnter();
        ended = d.IsEnded();
        d.UserClicked(fw::IDCANCEL);
    });
    CUSDataDlg dlg(&data);
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    EXPECT_FALSE(ended);
    EXPECT_EQ(ui.sink.beeps, 1);
    EXPECT_TRUE(ui.sink.boxes.empty());
}

// ---------------------------------------------------------------------------
// The commands

class CommandTest : public AppTest {
protected:
    // Starts the app with an empty argument and refreshes the command UI so the enabled state of
    // each command is current before a test sends it.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start(""));
        Frame().UpdateCommandUI();
    }
    // The open document's design, which the committed dialog copies are written into.
    CPwrQuorraDoc& Design() { return app_.GetDocument()->Design(); }
};

TEST_F(CommandTest, AboutFromTheHelpMenu) {
    EXPECT_TRUE(Frame().OnUserCommand(fw::ID_APP_ABOUT));
    // The list records every modal dialog run, so this asserts the command ran the About box and
    // nothing else.
    EXPECT_EQ(ui_.windows.modalRuns, std::vector<UINT>{IDD_ABOUTBOX});
}

// Three runs of one command on one design, in order: the second and third runs expect the logging
// state the first one left.
TEST_F(CommandTest, UserSpecifiedCommitRules) {
    // A reference into the live design, so every assertion sees the values each run committed.
    CUSData& design = *Design().GetUSData();
    // Only the logging switch: taken, the design stays unmodified.
    ui_.windows.Script(IDD_US_DATA, [](fw::Dialog& d) {
        d.UserClicked(IDC_US_DATA_LOGGING);
        d.UserClicked(fw::IDOK);
    });
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_USER_SPECIFIED));
    EXPECT_TRUE(design.GetDataLogging());
    EXPECT_FALSE(doc_.modified);

    // Cancel leaves the design untouched.
    ui_.windows.Script(IDD_US_DATA, [](fw::Dialog& d) {
        d.UserTyped(IDC_US_OFF_RESISTANCE, "5000");
        d.UserClicked(IDC_US_DATA_LOGGING);
        d.UserClicked(fw::IDCANCEL);
    });
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_USER_SPECIFIED));
    // 1.0e6 is the default off resistance (the Default test shows "1000000"), so the typed 5000
    // was dropped, and the logging click was dropped with it.
    EXPECT_EQ(design.GetOffResistance(), 1.0e6);
    EXPECT_TRUE(design.GetDataLogging());
    EXPECT_FALSE(doc_.modified);

    // Anything else: committed and modified.
    ui_.windows.Script(IDD_US_DATA, [](fw::Dialog& d) {
        d.UserTyped(IDC_US_OFF_RESISTANCE, "5000");
        d.UserClicked(IDC_US_SAMPLING_AVERAGE);
        d.UserClicked(fw::IDOK);
    });
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_USER_SPECIFIED));
    EXPECT_EQ(design.GetOffResistance(), 5000.0);
    EXPECT_EQ(design.GetDataSampling(), CUSData::SAMPLING_AVERAGE);
    // This run does not click logging, so logging stays as the first run left it.
    EXPECT_TRUE(design.GetDataLogging());
    EXPECT_TRUE(doc_.modified);
}

// Cancel discards the typing, OK with the text unchanged leaves the document unmodified, and OK
// with new text commits it and marks the document modified.
TEST_F(CommandTest, NotesCommitRules) {
    CMiscData& misc = *Design().GetMiscData();
    ui_.windows.Script(IDD_NOTES, [](fw::Dialog& d) {
        d.UserTyped(IDC_NOTES_TEXT, "12 V rail, first prototype");
        d.UserClicked(fw::IDCANCEL);
    });
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_NOTES));
    EXPECT_EQ(misc.GetNotes(), "");
    EXPECT_FALSE(doc_.modified);

    ui_.windows.Script(IDD_NOTES, [](fw::Dialog& d) { d.UserClicked(fw::IDOK); });
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_NOTES));
    EXPECT_FALSE(doc_.modified);

    std::string seen;
    ui_.windows.Script(IDD_NOTES, [&](fw::Dialog& d) {
        seen = d.GetDlgItemText(IDC_NOTES_TEXT);
        d.UserTyped(IDC_NOTES_TEXT, "12 V rail,\r\nfirst prototype");
        d.UserClicked(fw::IDOK);
    });
    // Set after the script is installed but before the command runs, so the dialog opens showing
    // "old", which the script captures in seen.
    misc.SetNotes("old");
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_NOTES));
    EXPECT_EQ(seen, "old");
    // The CRLF typed in the multi-line edit is stored exactly as typed.
    EXPECT_EQ(misc.GetNotes(), "12 V rail,\r\nfirst prototype");
    EXPECT_TRUE(doc_.modified);
}

TEST_F(CommandTest, ProblemCheckShowsFindingsAndKeepsTheMessagesSetting) {
    ASSERT_FALSE(Design().GetShowMessages());
    // With Messages off the section checks of a new design report nothing.
    Design().CheckAllSections();
    ASSERT_TRUE(ui_.sink.boxes.empty());
    // With Messages off, CheckAllSections alone showed nothing, yet Problem Check must show its
    // findings, beep twice and leave the Messages setting as it found it.
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_PROBLEM_CHECK));
    EXPECT_FALSE(ui_.sink.boxes.empty());
    EXPECT_EQ(ui_.sink.beeps, 2);
    EXPECT_FALSE(Design().GetShowMessages());

    // Repeated with Messages on, to show the setting is restored either way rather than forced
    // off.
    Design().SetShowMessages(TRUE);
    ui_.sink.Clear();
    EXPECT_TRUE(Frame().OnUserCommand(ID_ANALYSIS_PROBLEM_CHECK));
    EXPECT_TRUE(Design().GetShowMessages());
}

TEST_F(CommandTest, SaveAsTextWritesTheSummary) {
    // The process id keeps the path unique between concurrent test processes.
    std::string path = ::testing::TempDir() + "/pq-summary-" + std::to_string(getpid()) + ".txt";
    // An existing file is replaced once the dialog has asked, as Save As asks.
    { std::ofstream(path) << "old content that is longer than nothing"; }
    // Each answer is the file dialog's reply to one request, and this one path answers the single
    // Save As request.
    ui_.files.answers = {path};
    EXPECT_TRUE(Frame().OnUserCommand(ID_FILE_SAVE_AS_TEXT));
    ASSERT_EQ(ui_.files.requests.size(), 1u);
    EXPECT_EQ(ui_.files.requests[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(ui_.files.requests[0].defaultExtension, "txt");
    // With the overwrite prompt requested from the file dialog, replacing the pre-written file
    // needs no further box, which the empty boxes check below confirms.
    EXPECT_TRUE(ui_.files.requests[0].overwritePrompt);
    // Binary mode keeps the "\r\n" line ends exactly as written, so the "Type:" search can include
    // them.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    // rfind with position 0 succeeds only when the text starts with "File:  ".
    EXPECT_EQ(text.rfind("File:  ", 0), 0u) << text;
    EXPECT_NE(text.find("Type:  Single Ended Forward\r\n"), std::string::npos);
    // The old, longer content must be gone entirely, so the file was truncated rather than
    // overwritten in place.
    EXPECT_EQ(text.find("old content"), std::string::npos);
    EXPECT_TRUE(ui_.sink.boxes.empty());
    // Any wait cursor raised during the save must have been released, bringing the depth back to
    // 0.
    EXPECT_EQ(ui_.windows.waitCursorDepth, 0);
    std::remove(path.c_str());

    // Cancelled: nothing happens.
    ui_.files.answers = {std::nullopt};
    EXPECT_TRUE(Frame().OnUserCommand(ID_FILE_SAVE_AS_TEXT));
    EXPECT_TRUE(ui_.sink.boxes.empty());
}

TEST_F(CommandTest, SaveAsTextFailuresAreReported) {
    // Answers the logging query with yes, so each failure writes to the log that Log() searches
    // below.
    SetLoggingQuery([] { return true; });
    // Each with the system's reason, as a design's save gives it.
    const std::string folder = ::testing::TempDir() + "/pq-text-" + std::to_string(getpid());
    // The folder holds a FIFO and a read-only file, each of which makes the save fail in its own
    // way.
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe.txt";
    // mkfifo creates a named pipe, which is not a regular file, and that is the case the pipe row
    // expects the save to refuse.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string readOnly = folder + "/read-only.txt";
    std::ofstream(readOnly) << "previous";
    // Mode 0444 removes write permission; the read after the loop shows the failed replace left
    // "previous" in place.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {::testing::TempDir() + "/no-such-folder-" + std::to_string(getpid()) + "/summary.txt",
         "cannot create file: No such file or directory"},
        {"/dev/full", "cannot write file: No space left on device"},
        {fifo, "cannot write to a pipe, socket or block device: not a regular file"},
        {folder + "/" + std::string(300, 'n') + ".txt", "cannot replace file: File name too long"},
        {readOnly, "cannot replace file: the file is read-only (Permission denied)"},
    };
    for (const auto& c : cases) {
        // Writes to /dev/full fail with "No space left on device"; the row is skipped on a machine
        // without the device.
        if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;  // a machine without it
        ui_.sink.Clear();
        // The log state and log file are reset for each case, so each search finds only that
        // case's own entry.
        ResetLogStarted();
        std::remove(logPath_.c_str());
        ui_.files.answers = {c.path};
        EXPECT_TRUE(Frame().OnUserCommand(ID_FILE_SAVE_AS_TEXT));
        // The file by its name and what it was to hold.
        EXPECT_EQ(ui_.sink.boxes, std::vector<std::string>{"Problem:  Could not save the design summary as the text file " +
                                                           c.path + ": the file on disk has not been changed.\n" +
                                                           c.reason})
            << c.path;
        // Each failure must also leave this entry in the log, as well as showing its box.
        EXPECT_NE(Log().find("MainFrm:   CODE 1936"), std::string::npos) << c.path;
    }
    std::ifstream kept(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous");
    // remove_all also deletes the FIFO and the read-only file, because removing an entry depends
    // on the folder's permissions, not the file's.
    std::filesystem::remove_all(folder);
}

}  // namespace
