/*
 * Exercises CPwrQuorraApp start-up and exit: how the command line becomes a single new or open
 * call on the document factory plus the logging switch, single-instance handling, frame and splash
 * creation, resource pack loading, splash timing and closing, the logging query, and saving and
 * reloading the recent-file list. Most tests use the AppTest fixture's Start, app_, ui_, doc_ and
 * Log. Tests that loop build a fresh FakeUi, factory and app for each case, so recorded calls
 * never carry over. Fake UI settings such as the clock, window results and program directory are
 * set before InitInstance so start-up sees them. Tests that touch the real file system work under
 * TempDir with the process id in the name and remove what they made.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <future>

#include "AppFixture.h"
#include "app/DesignDoc.h"

namespace {

// Each row checks that start-up makes exactly one factory call and sets logging as expected, and
// that a document exists afterwards.
TEST_F(AppTest, CommandLines) {
    struct Case {
        const char* line;
        std::string call;  // what the document was asked
        bool logging;
    };
    // Only a line starting with "~!" turns logging on, and anything after it is ignored; every
    // other line starting with "~", and the empty line, makes a new design. A line not starting
    // with "~" is taken as a path, so "!~" is a file name.
    const Case cases[] = {
        {"", "new", false},
        {"~", "new", false},
        {"~x", "new", false},
        {"~~", "new", false},
        {"~!", "new", true},
        {"~!more", "new", true},
        {"/designs/my converter.SEF", "open /designs/my converter.SEF", false},
        // A relative path is opened from the current folder, by its whole name.
        {"!~", "open " + std::filesystem::current_path().string() + "/!~", false},
    };
    for (const Case& c : cases) {
        FakeDocState state;
        FakeDocFactory factory(state);
        fw::FakeUi ui;
        CPwrQuorraApp app;
        app.SetDocumentFactory(&factory);
        app.SetCommandLine(c.line);
        ASSERT_TRUE(app.InitInstance()) << c.line;
        EXPECT_EQ(state.calls, std::vector<std::string>{c.call}) << c.line;
        // IsLoggingOn returns a BOOL, so it is turned into a bool by comparing with FALSE.
        EXPECT_EQ(app.IsLoggingOn() != FALSE, c.logging) << c.line;
        ASSERT_NE(app.GetDocument(), nullptr);
    }
}

TEST_F(AppTest, LoggingFromTheCommandLineIsAnnouncedInTheLog) {
    // The announcement ends with CRLF, so the check includes "\r\n".
    ASSERT_TRUE(Start("~!"));
    EXPECT_NE(Log().find("Data logging has been enabled.\r\n"), std::string::npos);
    EXPECT_TRUE(ui_.sink.boxes.empty());  // logged, not shown
}

TEST_F(AppTest, TildeBangInAnEmptyFolderWritesTheLogThere) {
    // The log's default place is the current folder.
    char cwd[4096];
    // The current folder is saved so it can be restored after the log has been read.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string dir = ::testing::TempDir() + "/pq-empty-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    SetLogPath("PwrQuorra.log");
    ResetLogStarted();
    {
        // The real document factory is used here rather than the fake.
        CDesignDocFactory standIn;
        fw::FakeUi ui;
        CPwrQuorraApp app;
        app.SetDocumentFactory(&standIn);
        app.SetCommandLine("~!");
        ASSERT_TRUE(app.InitInstance());
    }
    // The log is read only after the block has ended and the app has been destroyed.
    std::ifstream f(dir + "/PwrQuorra.log", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string log = ss.str();
    // Restored before any check, so later tests run from the original folder.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(log.find("Data logging has been enabled."), std::string::npos);
    // The missing resource pack is logged as well (application module, code 3502).
    EXPECT_NE(log.find("Morvane:   CODE 3502"), std::string::npos);
    std::remove((dir + "/PwrQuorra.log").c_str());
    rmdir(dir.c_str());
}

TEST_F(AppTest, ASecondInstanceBringsTheFirstForwardAndEnds) {
    // When the instance mark is already held, start-up acquires the named semaphore, brings the
    // named window forward and returns false, with no frame, no document call and no message box.
    ui_.instances.acquireResult = fw::InstanceGuard::Result::AlreadyRunning;
    EXPECT_FALSE(Start(""));
    EXPECT_EQ(ui_.instances.acquired, std::vector<std::string>{"TQuorraPowerQuorraDesignerInstanceSemaphore"});
    EXPECT_EQ(ui_.instances.broughtToFront, std::vector<std::string>{"TQuorraPowerQuorraDesigner"});
    EXPECT_EQ(app_.GetMainFrame(), nullptr);
    EXPECT_TRUE(doc_.calls.empty());
    EXPECT_TRUE(ui_.sink.boxes.empty());
}

TEST_F(AppTest, AFailedInstanceMarkEndsSilently) {
    // A failed acquire also returns false, but nothing is brought forward.
    ui_.instances.acquireResult = fw::InstanceGuard::Result::Failed;
    EXPECT_FALSE(Start(""));
    EXPECT_TRUE(ui_.instances.broughtToFront.empty());
    EXPECT_EQ(app_.GetMainFrame(), nullptr);
}

TEST_F(AppTest, TheFrameFillsTheWorkAreaAndTheSplashIsUp) {
    // The frame takes the work area exactly. The title is the program name followed by the child's
    // title. The splash gets timer 1 at 500 ms and records the fake clock's time. The wait cursor
    // is used and its depth is back to 0.
    ui_.windows.workArea = {0, 0, 1600, 860};
    ASSERT_TRUE(Start(""));
    EXPECT_EQ(Frame().GetWindowRect(), (fw::Rect{0, 0, 1600, 860}));
    EXPECT_TRUE(Frame().IsWindowVisible());
    EXPECT_TRUE(Frame().AcceptsFiles());
    EXPECT_EQ(Frame().GetWindowText(), "Power Quorra Designer - Morvane1");
    EXPECT_TRUE(Frame().HasChild());
    EXPECT_EQ(Frame().GetChildTitle(), "Morvane1");
    ASSERT_TRUE(app_.IsSplashUp());
    EXPECT_TRUE(app_.GetSplash()->IsWindowVisible());
    EXPECT_EQ(ui_.timers.Interval(*app_.GetSplash(), 1), 500u);
    EXPECT_EQ(app_.GetSplashStartTime(), ui_.clock.now);
    EXPECT_EQ(ui_.windows.waitCursorDepth, 0);
    EXPECT_GT(ui_.windows.waitCursorUses, 0);
}

// A start-up that opens a file: the load's message boxes see the frame of no
// design (blank panes, only what needs no design available), not placeholders.
TEST_F(AppTest, ALoadAtStartUpSeesTheFrameOfNoDesign) {
    // Runs once with an open that fails and once with one that succeeds. duringOpen runs while the
    // fake open is in progress and records every status pane after pane 0, every enabled
    // non-separator tool button, and which of three menu commands are enabled.
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "file opens" : "file fails");
        FakeDocState state;
        FakeDocFactory factory(state);
        fw::FakeUi ui;
        CPwrQuorraApp app;
        app.SetDocumentFactory(&factory);
        app.SetCommandLine("/d/design.SEF");
        state.openResult = opens;
        std::vector<std::string> panes;
        std::vector<std::string> available;
        state.duringOpen = [&] {
            CMainFrame& frame = *app.GetMainFrame();
            for (int i = 1; i < frame.GetStatusBar().GetCount(); ++i) panes.push_back(frame.GetStatusBar().DisplayedText(i));
            for (const fw::ToolButton& b : frame.GetToolBar().Buttons())
                if (!(b.style & fw::TBBS_SEPARATOR) && b.enabled) available.push_back(std::to_string(b.id));
            for (UINT id : {fw::ID_FILE_SAVE, UINT(ID_SETUP_REQUIREMENTS), UINT(ID_ANALYSIS_NOTES)})
                if (frame.GetMenu().FindCommand(id)->enabled) available.push_back("menu " + std::to_string(id));
        };
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(panes, std::vector<std::string>(4, ""));
        // New and Open, and the commands that do not need a design.
        EXPECT_EQ(available, (std::vector<std::string>{"57600", "57601", "57664"}));
        // The document is kept only when the open succeeded.
        EXPECT_EQ(app.GetDocument() != nullptr, opens);
        if (opens) {
            // The status panes are filled in on idle; a design with one output shows the singular
            // "1 Output".
            app.OnIdle(0);
            EXPECT_EQ(app.GetMainFrame()->GetStatusBar().DisplayedText(CMainFrame::kPaneOutputs), "1 Output");
        }
    }
}

TEST_F(AppTest, FrameThatCannotBeCreatedEndsStartUp) {
    // If the frame cannot be created, start-up returns false and no frame is kept.
    ui_.windows.frameResult = false;
    EXPECT_FALSE(Start(""));
    EXPECT_EQ(app_.GetMainFrame(), nullptr);
}

TEST_F(AppTest, ResourcePackBesideTheProgram) {
    std::string dir = ::testing::TempDir() + "/pq-pack-" + std::to_string(getpid()) + "/";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ui_.processes.programDirectory = dir;
    // Writes a pack holding one image under id 400 next to the program.
    ASSERT_TRUE(fw::ResourcePack::Write(dir + kResourceLibraryName, {{400, fw::Image(2, 2, 0xFF000000u)}}));
    ASSERT_TRUE(Start("~!"));
    ASSERT_NE(app_.GetResourceLibrary(), nullptr);
    EXPECT_EQ(app_.GetResourceLibrary()->Count(), 1u);
    // Logging is on ("~!"), so a failed load would have written CODE 3502; its absence confirms
    // the pack loaded.
    EXPECT_EQ(Log().find("CODE 3502"), std::string::npos);
    std::remove((dir + kResourceLibraryName).c_str());
    rmdir(dir.c_str());
}

TEST_F(AppTest, MissingResourcePackIsLoggedAndStartUpGoesOn) {
    // A folder that does not exist stands for a missing pack: the library stays null, the code is
    // logged, and the document is still made.
    ui_.processes.programDirectory = ::testing::TempDir() + "/nowhere/";
    ASSERT_TRUE(Start("~!"));
    EXPECT_EQ(app_.GetResourceLibrary(), nullptr);
    EXPECT_NE(Log().find("Morvane:   CODE 3502"), std::string::npos);
    EXPECT_NE(app_.GetDocument(), nullptr);
}

// The splash stays up for more than 2500 ms of idle time, unless a key or a
// click comes first; the tick count may wrap in between.
TEST_F(AppTest, SplashMinimumTime) {
    // 0xFFFFFF00 + 256 reaches 2^32, so after 2500 ms the clock reads 2244. Elapsed time must
    // still come out as 2500, which is not more than the minimum. OnIdle returns true so idle
    // processing continues while the splash waits.
    ui_.clock.now = 0xFFFFFF00u;  // wraps 256 ms after start
    ASSERT_TRUE(Start(""));
    ui_.clock.Advance(2500);
    EXPECT_TRUE(app_.OnIdle(0));
    EXPECT_TRUE(app_.IsSplashUp());
    // At 2501 ms the minimum is exceeded; the splash closes and its dialog host, the last one
    // created, is destroyed.
    ui_.clock.Advance(1);
    app_.OnIdle(0);
    EXPECT_FALSE(app_.IsSplashUp());
    EXPECT_TRUE(ui_.windows.dialogHosts.back()->destroyed);
}

TEST_F(AppTest, KeysAndClicksCloseTheSplashAndStillGoThrough) {
    // For each input kind, a fresh app's splash survives an unrelated message but closes on the
    // input. PreTranslateMessage still returns false, so the message is dispatched.
    for (UiInput input : {UiInput::KeyDown, UiInput::SysKeyDown, UiInput::LButtonDown, UiInput::RButtonDown,
                          UiInput::MButtonDown, UiInput::NcLButtonDown, UiInput::NcRButtonDown,
                          UiInput::NcMButtonDown}) {
        fw::FakeUi ui;
        FakeDocState state;
        FakeDocFactory factory(state);
        CPwrQuorraApp app;
        app.SetDocumentFactory(&factory);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_FALSE(app.PreTranslateMessage(UiInput::Other));
        EXPECT_TRUE(app.IsSplashUp());
        EXPECT_FALSE(app.PreTranslateMessage(input));  // not swallowed
        EXPECT_FALSE(app.IsSplashUp());
    }
}

TEST_F(AppTest, WithoutASplashStartUpGoesOn) {
    // A failed modeless create leaves no splash, but start-up continues and a later idle call has
    // nothing to close.
    ui_.windows.modelessResult = false;
    ASSERT_TRUE(Start(""));
    EXPECT_FALSE(app_.IsSplashUp());
    EXPECT_NE(app_.GetDocument(), nullptr);
    ui_.clock.Advance(10);
    app_.OnIdle(0);  // nothing to close
    // The failure is an internal code of the Splash module.
    SetLoggingQuery([] { return true; });
    CSplashWnd splash;
    EXPECT_FALSE(splash.Create(nullptr));
    EXPECT_NE(Log().find("Splash:    CODE 21100"), std::string::npos);
}

TEST_F(AppTest, SplashIconButtonIsTwiceTheIconSizePlusEight) {
    // With 32 px icons the button is 72 by 72, and with 48 px it is 104 by 104.
    for (fw::Size icon : {fw::Size{32, 32}, fw::Size{48, 48}}) {
        fw::FakeUi ui;
        ui.windows.iconSize = icon;
        CSplashWnd splash;
        ASSERT_TRUE(splash.Create(nullptr));
        fw::Rect r = splash.GetDlgItem(IDC_SPLASH_ICON)->GetRect();
        EXPECT_EQ(r.Width(), icon.cx * 2 + 8);
        EXPECT_EQ(r.Height(), icon.cy * 2 + 8);
    }
}

TEST_F(AppTest, SplashIconIsFramedWithAShadowOverWhatLiesBeneath) {
    CIconButton button;
    fw::RecordingCanvas dc;
    dc.grabbable = true;
    // For a 72 by 72 item, the background behind the icon is grabbed at 2,2 over 64 by 64, twice
    // the 32 px image. A hollow frame spans 0 to 68, and two 4 px shadow strips fill the right and
    // bottom edges. The 32 by 32 image is then stretched to 2,2-66,66.
    button.DrawItem(dc, {0, 0, 72, 72});
    EXPECT_EQ(dc.ops, (std::vector<std::string>{
                          "grab 2,2 64x64",
                          "rect 0,0-68,68 hollow",
                          "fill 68,4-72,72 808080",
                          "fill 4,68-72,72 808080",
                          "image 32x32 0,0-32,32 -> 2,2-66,66",
                      }));
}

TEST_F(AppTest, LoggingQueryIsInstalledAtStart) {
    ASSERT_TRUE(Start(""));
    // The design's logging switch alone does not enable logging while the design is not running.
    doc_.loggingSwitch = TRUE;
    // The log's started state is reset so the announcement is looked for anew.
    ResetLogStarted();
    ReportMessage(53010, FALSE);  // not running: the design's switch does not count
    EXPECT_EQ(Log(), "");
    doc_.running = TRUE;
    ReportMessage(53010, FALSE);
    EXPECT_NE(Log().find("Data logging has been enabled."), std::string::npos);
}

TEST_F(AppTest, IsLoggingOnCases) {
    ASSERT_TRUE(Start(""));
    struct Case {
        BOOL running, loggingSwitch, expected;
    };
    // Logging is on only when the design is both running and switched on.
    for (Case c : {Case{FALSE, FALSE, FALSE}, Case{FALSE, TRUE, FALSE}, Case{TRUE, FALSE, FALSE}, Case{TRUE, TRUE, TRUE}}) {
        doc_.running = c.running;
        doc_.loggingSwitch = c.loggingSwitch;
        EXPECT_EQ(app_.IsLoggingOn(), c.expected);
    }
    doc_.running = FALSE;
    ASSERT_TRUE(app_.CloseCurrentDocument());
    // With the document closed, logging is off.
    EXPECT_FALSE(app_.IsLoggingOn());
}

TEST_F(AppTest, ExitInstanceKeepsTheRecentFiles) {
    std::string profile = ::testing::TempDir() + "/recent-test-" + std::to_string(getpid()) + ".txt";
    std::remove(profile.c_str());
    app_.SetProfilePath(profile);
    ASSERT_TRUE(Start("/d/one.SEF"));
    // ExitInstance returns 0 and writes the recent list to the profile path; a fresh list loaded
    // from there holds the one opened file.
    EXPECT_EQ(app_.ExitInstance(), 0);
    fw::RecentFileList again;
    again.Load(profile);
    ASSERT_EQ(again.Size(), 1u);
    EXPECT_EQ(again[0], "/d/one.SEF");
    std::remove(profile.c_str());
}

// A full list of the longest paths the file system takes (every folder as long as a name may
// be, the whole as long as a path may be) comes back whole after a restart, in its order, on
// the File menu as before.
TEST_F(AppTest, AFullListOfTheLongestPathsSurvivesARestart) {
    const std::string root = ::testing::TempDir() + "/pq-longest-" + std::to_string(getpid());
    std::filesystem::create_directories(root);
    const std::string base = std::filesystem::canonical(root).string();
    // The longest name the file system allows in this folder.
    const long nameMax = ::pathconf(base.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 8);
    const size_t longest = PATH_MAX - 1;  // PATH_MAX counts the terminating zero
    // Folders of the longest names; then one folder and the file's name share what is left.
    const size_t n = size_t(nameMax);
    std::string folder = base;
    // Folders of n characters are added while more than 2n+2 characters remain. The last letter
    // changes with the path's length. The loop ends with at most 2n+2 left for the last folder and
    // the file.
    while (longest - folder.size() > 2 * n + 2) {
        folder += "/" + std::string(n - 1, 'd') + char('a' + folder.size() % 26);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    }
    // The last folder takes left-2-nameSize characters and the file name takes nameSize+1 with its
    // slash, so the path is exactly longest. With n 255 and left 400, nameSize is 255 and the last
    // folder is 143 characters.
    const size_t left = longest - folder.size(), nameSize = std::min(n, left - 3);
    folder += "/" + std::string(left - 2 - nameSize, 'e');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    std::vector<std::string> paths;
    for (char k : {'1', '2', '3', '4'}) {
        // nameSize-5 letters, one digit and ".SEF" make nameSize characters.
        const std::string path = folder + "/" + std::string(nameSize - 5, 'n') + k + ".SEF";
        ASSERT_EQ(path.size(), longest);
        std::ofstream(path) << "x";
        ASSERT_TRUE(std::filesystem::exists(path));
        paths.push_back(path);
    }
    const std::string profile = root + "/RecentFiles";
    app_.SetProfilePath(profile);
    ASSERT_TRUE(Start(""));
    for (const std::string& p : paths) ASSERT_NE(app_.OpenDocumentFile(p), nullptr);
    EXPECT_EQ(app_.ExitInstance(), 0);
    // A profile larger than four full paths shows all four were written whole.
    ASSERT_GT(std::filesystem::file_size(profile), 4 * longest);

    FakeDocState state;
    FakeDocFactory factory(state);
    CPwrQuorraApp again;
    again.SetDocumentFactory(&factory);
    again.SetProfilePath(profile);
    again.SetCommandLine("");
    ASSERT_TRUE(again.InitInstance());
    ASSERT_EQ(again.RecentFiles().Size(), 4u);
    // The list comes back newest first, so the last opened path is entry 0.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again.RecentFiles()[i], paths[3 - i]) << i;
    std::vector<std::string> menu;
    // Every popup is scanned for commands in the first four recent-file ids; each entry reads "&1
    // path", "&2 path" and so on.
    for (const fw::MenuItem& popup : again.GetMainFrame()->GetMenu().items)
        for (const fw::MenuItem& item : popup.items)
            if (item.kind == fw::MenuItem::Command && item.id >= fw::ID_FILE_MRU_FILE1 && item.id < fw::ID_FILE_MRU_FILE1 + 4)
                menu.push_back(item.text);
    ASSERT_EQ(menu.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(menu[i], "&" + std::to_string(i + 1) + " " + paths[3 - i]);
    EXPECT_EQ(again.ExitInstance(), 0);
    std::filesystem::remove_all(root);
}

// The recent-file list in the settings folder is read as a design is: a pipe in its place
// starts the program at once with an empty list (a window appears), and the exit neither waits
// on it nor replaces it.
TEST_F(AppTest, APipeInPlaceOfTheRecentFilesStartsAtOnce) {
    const std::string profile = ::testing::TempDir() + "/recent-fifo-" + std::to_string(getpid());
    std::remove(profile.c_str());
    // A FIFO stands in the profile's place. Start-up must not block reading it, and exit must
    // leave it a FIFO rather than replace it with a file.
    ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
    app_.SetProfilePath(profile);
    // A start or exit that waited on the pipe would wait for ever: ctest's timeout ends the
    // test then.
    EXPECT_TRUE(Start(""));
    EXPECT_NE(app_.GetMainFrame(), nullptr);
    EXPECT_EQ(app_.ExitInstance(), 0);
    struct stat st;
    ASSERT_EQ(::stat(profile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::remove(profile.c_str());
}

}  // namespace
