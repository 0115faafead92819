// Wall time of a frequency sweep in the program against the headless runner: the real main
// window (offscreen) opens the design, the run starts as the Analysis dialog's Start starts it,
// and the time runs to the result box; the runner (pq_run_design beside this program) runs the
// same design and points, alternately, so a busy machine weighs on both alike.
//   SweepBench DESIGN.SEF [--kind 2..5] [--sweep START STOP PER_DECADE] [--rounds N]
// Prints per round program_s=<x> runner_s=<y>, the user-interface thread's CPU time during the
// program's run and the warnings it showed as it ran (named on stderr; the sweep runs past
// them), then the medians and their ratio, the widget paints and loop waits of the program's
// runs, and how many spinner positions the progress pane drew (it must turn).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "analysis/frequency/AnalFSwp.h"
#include "app/AnalEngineLink.h"
#include "app/DesignDoc.h"
#include "app/MainFrm.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "qt/QtFrame.h"
#include "qt/QtProgram.h"

namespace {

struct Options {
    std::string design;
    int kind = CAnalysisConfig::KIND_VOLTAGE_LOOP;
    bool sweep = false;
    double start = 0.0, stop = 0.0;
    int perDecade = 0;
    int rounds = 3;
};

int Usage() {
    std::fprintf(stderr, "usage: SweepBench DESIGN.SEF [--kind 2..5] [--sweep START STOP PER_DECADE] [--rounds N]\n");
    return 2;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Counts the spinner positions the progress pane draws.
struct PaneSpy : QObject {
    QLabel* label = nullptr;
    bool counting = false;
    std::set<QString> drawn;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (counting && e->type() == QEvent::Paint) {
            ++paints;
            drawn.insert(label->text());
        }
        return false;
    }
};

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts every widget's paint while a sweep runs: the user-interface thread's drawing.
struct AllPaints : QObject {
    bool counting = false;
    int paints = 0;
    int waits = 0;  // the loop about to wait for events: one idle pass each
    // The result box as it shows: watched, not polled, so no timer of ours wakes the loop.
    std::function<void(QMessageBox*)> onBox;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (counting && e->type() == QEvent::Paint) ++paints;
        if (e->type() == QEvent::Show && onBox)
            if (auto* box = qobject_cast<QMessageBox*>(o)) onBox(box);
        return false;
    }
};
AllPaints g_allPaints;

// The sweep as the program runs it, timed from the start to the result box; uiCpu is what the
// user-interface thread spent meanwhile (painting, posts, timers).
double ProgramSweep(fw::qt::Program& p, PaneSpy& spy, bool& ok, double& uiCpu, int& warnings) {
    CPwrQuorraDoc& doc = p.App().GetDocument()->Design();
    CMainFrame& frame = *p.App().GetMainFrame();
    QString result;
    double seconds = 0.0;
    QElapsedTimer clock;
    // The program's own loop waits for events; a loop of processEvents would spin beside the worker.
    QEventLoop loop;
    g_allPaints.onBox = [&](QMessageBox* box) {
        QTimer::singleShot(0, box, [box] { box->accept(); });
        // A box while the run goes on (a part past its breakdown) is a warning the sweep runs
        // past; the result is the box the frame shows once the run has ended.
        if (doc.IsAnalysisRunning()) {
            std::fprintf(stderr, "warning: %s\n", qPrintable(box->text()));
            ++warnings;
            return;
        }
        if (result.isEmpty()) {
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiCpu;
            spy.counting = false;
            g_allPaints.counting = false;
        }
        result = box->text();
        loop.quit();
    };
    ok = false;
    if (!doc.PrepareAnalysis() || !CheckAnalysisCanRun(doc)) return 0.0;
    spy.counting = true;
    g_allPaints.counting = true;
    uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    clock.start();
    frame.SetStartStopMenu(TRUE);
    if (!doc.StartAnalysis()) return 0.0;
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    g_allPaints.onBox = nullptr;
    if (doc.IsAnalysisRunning()) {
        // No result in time: the run is stopped, so that the program can end.
        std::fprintf(stderr, "program: no result within 600 s\n");
        doc.StopAnalysis();
        return seconds;
    }
    // Successful, with or without a note on a graph left empty.
    ok = result.startsWith(QStringLiteral("Analysis was successful"));
    if (!ok) std::fprintf(stderr, "program: %s\n", qPrintable(result));
    return seconds;
}

// The runner's own figure for the same file.
double RunnerSweep(const QString& runner, const QString& design, int kind, bool& ok) {
    QProcess process;
    process.start(runner, {design, QStringLiteral("--kind"), QString::number(kind)});
    ok = false;
    if (!process.waitForFinished(600000)) return 0.0;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("sweep_s="));
    if (process.exitCode() != 0 || at < 0) {
        std::fprintf(stderr, "runner: %s%s\n", qPrintable(out), process.readAllStandardError().constData());
        return 0.0;
    }
    ok = true;
    return out.mid(at + 8).section(QLatin1Char(' '), 0, 0).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kind" && i + 1 < argc) o.kind = std::atoi(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc) o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--sweep" && i + 3 < argc) {
            o.sweep = true;
            o.start = std::atof(argv[++i]);
            o.stop = std::atof(argv[++i]);
            o.perDecade = std::atoi(argv[++i]);
        } else if (o.design.empty() && !arg.empty() && arg[0] != '-') o.design = arg;
        else return Usage();
    }
    if (o.design.empty() || o.kind < CAnalysisConfig::KIND_VOLTAGE_LOOP || o.kind > 5) return Usage();

    QApplication qapp(argc, argv);
    CDesignDocFactory documents;
    fw::qt::Program p(documents);
    if (!p.Start("", "")) return 1;
    // A box the opening raises (a design read with a remark) is named and answered.
    QTimer opening;
    QObject::connect(&opening, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            const auto* message = qobject_cast<QMessageBox*>(box);
            std::fprintf(stderr, "opening: %s\n", qPrintable(message ? message->text() : box->windowTitle()));
            box->accept();
        }
    });
    opening.start(20);
    CDocumentHost* host = p.App().OpenDocumentFile(o.design);
    opening.stop();
    if (!host) {
        std::fprintf(stderr, "%s: the design could not be opened\n", o.design.c_str());
        return 1;
    }
    CPwrQuorraDoc& doc = host->Design();
    CAnalysisConfig& config = *doc.GetAnalysisConfig();
    config.SetAnalysisKind(o.kind);
    const int first = 8 + 4 * (o.kind - CAnalysisConfig::KIND_VOLTAGE_LOOP);
    if (o.sweep) {
        CFreqDomainStimulusCfg& stim = config.GetStimulusCfg();
        stim.m_dStartFrequency = o.start;
        stim.m_dStopFrequency = o.stop;
        stim.m_nPointsPerDecade = o.perDecade;
        for (int g = first; g < first + 4; ++g) {
            config.GetGraphCfg(g)->m_dXMin = o.start;
            config.GetGraphCfg(g)->m_dXMax = o.stop;
        }
    }
    // As the Analysis dialog's OK does: the run's graphs take the kind's own settings.
    for (int i = 0; i < 4; ++i) *config.GetGraphCfg(4 + i) = *config.GetGraphCfg(first + i);
    // The runner reads the same design and points from a copy.
    const QString copy = QDir::temp().filePath(QStringLiteral("SweepBench_%1.SEF").arg(QCoreApplication::applicationPid()));
    if (!host->SaveCopyAs(copy.toStdString())) {
        std::fprintf(stderr, "the design's copy could not be written\n");
        return 1;
    }
    const QString runner = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pq_run_design"));
    // A desktop-sized window: the page is drawn at the size a user sees it.
    p.FrameWindow()->resize(1600, 1000);
    QCoreApplication::processEvents();

    qapp.installEventFilter(&g_allPaints);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &g_allPaints, [] {
        if (g_allPaints.counting) ++g_allPaints.waits;
    });
    PaneSpy spy;
    spy.label = p.FrameWindow()->StatusPane(4);
    if (spy.label) spy.label->installEventFilter(&spy);
    std::vector<double> program, runner_s, ui;
    int points = 0;
    for (int r = 0; r < o.rounds; ++r) {
        bool okRunner = false, okProgram = false;
        const double rs = RunnerSweep(runner, copy, o.kind, okRunner);
        double uiCpu = 0.0;
        int warnings = 0;
        const double ps = ProgramSweep(p, spy, okProgram, uiCpu, warnings);
        points = LastSweepPointCount();
        if (!okRunner || !okProgram) {
            QFile::remove(copy);
            return 1;
        }
        runner_s.push_back(rs);
        program.push_back(ps);
        ui.push_back(uiCpu);
        std::printf("round=%d program_s=%.3f runner_s=%.3f ui_thread_cpu_s=%.3f points=%d warnings=%d\n", r + 1, ps, rs,
                    uiCpu, points, warnings);
        std::fflush(stdout);
    }
    QFile::remove(copy);
    static const std::set<QString> kSpinner = {"   |", "   /", "  ---", "   \\"};
    int turns = 0;
    for (const QString& s : spy.drawn) turns += kSpinner.count(s) ? 1 : 0;
    const double pm = Median(program), rm = Median(runner_s);
    std::printf(
        "points=%d program_median_s=%.3f runner_median_s=%.3f ratio=%.3f ui_thread_cpu_median_s=%.3f widget_paints=%d "
        "loop_waits=%d pane_paints=%d spinner_positions=%d\n",
        points, pm, rm, rm > 0 ? pm / rm : 0.0, Median(ui), g_allPaints.paints, g_allPaints.waits, spy.paints, turns);
    host->SetModifiedFlag(FALSE);
    return 0;
}
