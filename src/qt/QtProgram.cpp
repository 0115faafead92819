/*
 * Wires the application object to Qt. The constructor installs chart devices and graph-page
 * windows, and it hands idle time to the application only once the application has started. Start
 * runs the application's start-up and listens for later starts. Exec runs the Qt loop and then the
 * application's exit. An application-wide event filter passes key and mouse presses to the
 * application before they are delivered. The started_ flag gates both idle time and the filter, so
 * nothing reaches the application before InitInstance has succeeded or after the loop has ended.
 * The destructor undoes the constructor's installs in reverse order.
 */
#include "qt/QtProgram.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/MainFrm.h"
#include "graphs/GraphPageRun.h"
#include "platform/ui/System.h"
#include "qt/QtChart.h"
#include "qt/QtFrame.h"
#include "qt/QtText.h"
#include "records/Utils.h"

namespace fw::qt {

Program::Program(CDocumentFactory& factory) {
    app_.SetDocumentFactory(&factory);
    // Idle callbacks that arrive before Start or after Exec see started_ as false and report no
    // more idle work, so OnIdle never runs outside the application's lifetime.
    ui_.windows.onIdle = [this](long count) { return started_ && app_.OnIdle(count) != FALSE; };
    qApp->installEventFilter(this);
    InstallChartDevices();
    // Graph pages are parented to the frame's design window, which is looked up each time it is
    // asked for; before the frame exists this gives null.
    InstallGraphPageWindows([this]() -> QWidget* {
        QtFrame* frame = FrameWindow();
        return frame ? frame->DesignWindow() : nullptr;
    });
}

Program::~Program() {
    // Teardown runs in the reverse of the constructor's order, so the page is destroyed while its
    // window provider is still installed.
    RunGraphPage().DestroyPage();
    UninstallGraphPageWindows();
    SetChartDevices({});
    qApp->removeEventFilter(this);
    ui_.windows.onIdle = nullptr;
    ui_.sink.SetFrame(nullptr);
}

std::string Program::CommandLineOf(const QStringList& arguments) {
    std::string line;
    // Index 0 is the program's own path and is skipped, and arguments are joined without quoting:
    // {prog, a.qtf, -p} gives "a.qtf -p".
    for (int i = 1; i < arguments.size(); ++i) {
        if (i > 1) line += ' ';
        line += PathFromQ(arguments[i]);
    }
    return line;
}

bool Program::Start(const std::string& commandLine, const std::string& profilePath) {
    app_.SetCommandLine(commandLine);
    app_.SetProfilePath(profilePath);
    if (!app_.InitInstance()) return false;
    // From here on, the report sink posts messages for the main window to this frame.
    ui_.sink.SetFrame(app_.GetMainFrame());
    // A second start finds this one here. Without it the program still
    // works; only a second start cannot bring this one forward.
    if (!ui_.instances.Listen(kMainWindowClass, [this] {
            if (CMainFrame* f = app_.GetMainFrame()) f->BringToFront();
        }))
        ReportMessage1(kMainFrmModule, 1901, FALSE);
    started_ = true;
    return true;
}

int Program::Exec() {
    int code = QApplication::exec();
    // The sink and started_ are cleared before ExitInstance, so no post or idle call reaches the
    // application while it exits.
    ui_.sink.SetFrame(nullptr);
    started_ = false;
    int exit = app_.ExitInstance();
    // A nonzero loop code wins over the application's own: loop 0 with ExitInstance 3 gives 3, and
    // loop 1 gives 1.
    return code ? code : exit;
}

QtFrame* Program::FrameWindow() const {
    CMainFrame* f = app_.GetMainFrame();
    // Returns null when there is no frame or when its host is not a QtFrame.
    return f ? dynamic_cast<QtFrame*>(f->GetFrameHost()) : nullptr;
}

bool Program::eventFilter(QObject* watched, QEvent* event) {
    if (!started_ || !watched->isWidgetType()) return false;
    UiInput input = UiInput::Other;
    switch (event->type()) {
    case QEvent::KeyPress:
        // A press with Alt held counts as a system key.
        input = (static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier) ? UiInput::SysKeyDown : UiInput::KeyDown;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        // Any button other than left or right counts as middle.
        input = b == Qt::LeftButton ? UiInput::LButtonDown : b == Qt::RightButton ? UiInput::RButtonDown
                                                                                  : UiInput::MButtonDown;
        break;
    }
    case QEvent::NonClientAreaMouseButtonPress: {
        Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        input = b == Qt::LeftButton ? UiInput::NcLButtonDown : b == Qt::RightButton ? UiInput::NcRButtonDown
                                                                                    : UiInput::NcMButtonDown;
        break;
    }
    default:
        return false;
    }
    // Seen before delivery and never swallowed.
    app_.PreTranslateMessage(input);
    return false;
}

int RunProgram(int argc, char** argv, CDocumentFactory& factory) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PowerQuorra"));
    // Closing the last window does not end the loop by itself; the loop runs until something quits
    // it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Text that names this font is drawn with the substitute wherever the font is missing.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    Program program(factory);
    // A failed start ends with code 0 without running the loop. The profile path is the
    // configuration directory joined directly with the file name.
    if (!program.Start(Program::CommandLineOf(QCoreApplication::arguments()), ConfigDirectory() + "RecentFiles"))
        return 0;
    return program.Exec();
}

}  // namespace fw::qt
