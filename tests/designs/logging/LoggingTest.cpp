// Data logging is a diagnostic: it adds to the log and changes nothing else. Every regression
// design (the examples among them) runs a short turn-on, a short steady state and a one-point
// sweep with logging off and on; each pair must end the same way, with the same messages, step
// for step the same values and the same sweep points.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/USData.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/Utils.h"

namespace {

// Switching periods of the time-domain runs: enough for the control to act and the rectifiers to
// commutate many times over.
constexpr double kPeriods = 20.0;

// Logging as the program started with "~!" has it: the run's switch on and the log written (one
// log per process: ctest runs the designs side by side).
class ScopedLogging {
public:
    explicit ScopedLogging(bool on) : on_(on) {
        path_ = ::testing::TempDir() + "/PwrQuorra_logging_" + std::to_string(::getpid()) + ".log";
        std::remove(path_.c_str());
        SetLogPath(path_);
        ResetLogStarted();
        if (on) SetLoggingQuery([] { return true; });
    }
    ~ScopedLogging() {
        SetLoggingQuery(nullptr);
        std::remove(path_.c_str());
    }
    void Apply(CPwrQuorraDoc& doc) const { doc.GetUSData()->SetDataLogging(on_ ? TRUE : FALSE); }
    std::string Log() const {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

private:
    bool on_;
    std::string path_;
};

// What a run gave: its end, its messages and, step by step, the values its graphs and figures
// are made of (bit for bit).
struct Outcome {
    HeadlessRun run;
    std::vector<uint64_t> trace;
    std::map<int, std::map<double, double>> points;  // a sweep's: quantity -> frequency -> value
};

void Trace(const AnalysisContext& c, std::vector<uint64_t>& out) {
    const auto put = [&out](double v) { out.push_back(std::bit_cast<uint64_t>(v)); };
    put(c.stepState.time);
    put(c.inputCapacitor.inputVoltage);
    put(c.primary.primaryWindingCurrent);
    put(c.primary.switch1DrainVoltage);
    put(c.control.pwmControlVoltage);
    put(c.control.veaOutput);
    for (int32_t j = 0; j < c.pSettings->outputCount && j < kMaxOutputs; ++j) {
        put(c.outputFilter[j].outputVoltage);
        put(c.outputChoke[j].chokeCurrent);
        put(c.secondaryRectifier[j].rectifierCurrent);
    }
}

enum class Kind { kTurnOn, kSteadyState, kSweep };

// A time-domain run takes `periods` switching periods (0: the design's own analysis time).
Outcome RunLogged(const std::function<void(CPwrQuorraDoc&)>& build, Kind kind, double periods, bool logging,
                  std::string* log = nullptr) {
    ScopedLogging scoped(logging);
    CPwrQuorraDoc doc;
    build(doc);
    scoped.Apply(doc);
    Outcome o;
    if (kind == Kind::kSweep) {
        // One point, a fifth of the switching frequency, with the design's own sine.
        const double f = doc.GetRequirements()->GetSwitchingFrequency() / 5.0;
        const double amplitude = doc.GetAnalysisConfig()->GetStimulusCfg().m_dAmplitude;
        SweepPoints sink(f, f);
        o.run = RunFrequencySweep(doc, CAnalysisConfig::KIND_VOLTAGE_LOOP, {f, f, 1, amplitude}, &sink);
        o.points = sink.points;
    } else {
        doc.GetAnalysisConfig()->SetAnalysisKind(kind == Kind::kTurnOn ? CAnalysisConfig::KIND_TURN_ON
                                                                       : CAnalysisConfig::KIND_STEADY_STATE);
        o.run = RunDesignHeadless(doc, periods, nullptr, nullptr,
                                  [&o](const AnalysisContext& c) { Trace(c, o.trace); });
    }
    if (log) *log = scoped.Log();
    return o;
}

// The first entry where the traces part, or -1.
long FirstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

void ExpectSameOutcome(const std::function<void(CPwrQuorraDoc&)>& build, Kind kind, double periods) {
    const Outcome off = RunLogged(build, kind, periods, false);
    const Outcome on = RunLogged(build, kind, periods, true);
    EXPECT_EQ(on.run.ran, off.run.ran) << "off: " << off.run.problem << "\non: " << on.run.problem;
    EXPECT_EQ(on.run.messages, off.run.messages);
    EXPECT_EQ(on.run.steps, off.run.steps);
    EXPECT_EQ(FirstDifference(on.trace, off.trace), -1);
    EXPECT_EQ(on.points, off.points);
}

const char* KindName(Kind kind) {
    return kind == Kind::kTurnOn ? "turn_on" : kind == Kind::kSteadyState ? "steady_state" : "sweep";
}

// One ctest entry per design and run kind: each stays a short run.
class LoggingOf : public ::testing::TestWithParam<std::tuple<RegressionDesign, Kind>> {};

TEST_P(LoggingOf, ChangesNoRunsOutcomeOrFigures) {
    const RegressionDesign design = std::get<0>(GetParam());
    const auto build = [design](CPwrQuorraDoc& doc) {
        doc.OnNewDocument();
        design.build(doc);
    };
    ExpectSameOutcome(build, std::get<1>(GetParam()), kPeriods);
}

INSTANTIATE_TEST_SUITE_P(Designs, LoggingOf,
                         ::testing::Combine(::testing::ValuesIn(RegressionDesigns()),
                                            ::testing::Values(Kind::kTurnOn, Kind::kSteadyState, Kind::kSweep)),
                         [](const ::testing::TestParamInfo<std::tuple<RegressionDesign, Kind>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    KindName(std::get<1>(info.param));
                         });

// A new design at its presets with a 48 V line, its whole analysis time: its quantities fall below
// the doubles' normal range on the way. Logged, that is a line in the log; the run succeeds, as
// it does without logging.
TEST(LoggingOfANewDesign, AnUnderflowIsLoggedNotAFailure) {
    const std::string path = std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/new_design_one_output_48V.SEF";
    const auto build = [&path](CPwrQuorraDoc& doc) { ASSERT_TRUE(doc.OnOpenDocument(path)); };
    for (Kind kind : {Kind::kTurnOn, Kind::kSteadyState}) {
        SCOPED_TRACE(int(kind));
        std::string log;
        const Outcome on = RunLogged(build, kind, 0.0, true, &log);
        EXPECT_EQ(on.run.ran, 1) << on.run.problem;
        EXPECT_NE(log.find("_SW_UNDERFLOW"), std::string::npos) << on.run.steps << "\n" << log.substr(0, 2000);
        ExpectSameOutcome(build, kind, 0.0);
    }
}

}  // namespace
