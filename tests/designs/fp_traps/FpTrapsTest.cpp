// Every regression design runs every analysis kind with division by zero, invalid operations
// and overflow trapped: the engine never leans on an infinity or a NaN to decide anything, so
// a value that does go wrong is caught where it starts. The runs are short (a few periods, a
// sweep at one frequency): the traps look at every operation, not at the figures.
#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/SetupForms.h"
#include "designs/Designs.h"
#include "designs/SteadyStart.h"

namespace {

// What ran when a trap came: the handler can only write, so the name is kept ready.
char g_running[160] = "";

void OnTrap(int) {
    const char head[] = "\nfloating-point trap in ";
    (void)!::write(2, head, sizeof head - 1);
    (void)!::write(2, g_running, std::strlen(g_running));
    (void)!::write(2, "\n", 1);
    // Back to the default action: the faulting operation runs again and ends the program.
    std::signal(SIGFPE, SIG_DFL);
}

// Traps on for this thread (the headless runs step on it) while it lives.
class Traps {
public:
    explicit Traps(const std::string& what) {
        std::snprintf(g_running, sizeof g_running, "%s", what.c_str());
        previous_ = std::signal(SIGFPE, OnTrap);
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    }
    ~Traps() {
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::signal(SIGFPE, previous_);
    }

private:
    void (*previous_)(int);
};

class FpTrapsOf : public ::testing::TestWithParam<RegressionDesign> {};

TEST_P(FpTrapsOf, EveryKindRunsWithoutATrap) {
    const std::string name = GetParam().name;
#ifdef PQ_SANITIZE
    // Under the sanitizers one sweep stands for the four: they share the sweep's step.
    const int32_t lastKind = CAnalysisConfig::KIND_VOLTAGE_LOOP;
#else
    const int32_t lastKind = CAnalysisConfig::KIND_AMPLIFIER;
#endif
    for (int32_t kind = CAnalysisConfig::KIND_TURN_ON; kind <= lastKind; ++kind) {
        SCOPED_TRACE(kind);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        GetParam().build(doc);
        HeadlessRun run;
        {
            Traps traps(name + ", kind " + std::to_string(kind));
            if (kind == CAnalysisConfig::KIND_TURN_ON) {
                run = RunTurnOn(doc, 5.0).run;
            } else if (kind == CAnalysisConfig::KIND_STEADY_STATE) {
                run = RunSteadyStart(doc, CAnalysisConfig::INIT_FAST, 1.0).run;
            } else {
                // One point, a fifth of the switching frequency, with the design's own sine.
                const double f = doc.GetRequirements()->GetSwitchingFrequency() / 5.0;
                const double amplitude = doc.GetAnalysisConfig()->GetStimulusCfg().m_dAmplitude;
                SweepPoints sink(f, f);
                run = RunFrequencySweep(doc, kind, {f, f, 1, amplitude}, &sink);
            }
        }
        // A kind the design cannot run is refused before it steps; what runs must succeed.
        if (run.steps > 0) {
            EXPECT_EQ(run.ran, 1) << run.problem;
        }
    }
}

// magnetic_losses's core losses are its watts at its own 100 kHz: at a period of seconds its
// windings' voltages are a few millivolts and no resistance across them takes those watts, so
// the run is refused by name before a step (as CoreLossTurnOn tests). Its winding resistances,
// which these runs are about, stay.
void WithoutCoreLosses(const std::string& name, CPwrQuorraDoc& doc) {
    if (name == "magnetic_losses") SetMagneticLosses(doc, {0.05, 0.25, 0.02, 0.1, 0.0, 0.02, 0.1, 0.0});
}

// The slowest switching the Requirements take, 1 Hz (the clock with it): a period's 0.75 s
// off-time decays the filters' states far into the small numbers, and a quantity that has all
// but stopped has a rate so small that the step proposal dividing by it overflows unless such a
// rate is taken as stopped. One period of each design that reaches the small rates (a choke
// decaying through its rectifier, the line filter's and the clamps' ringing, the sense
// transformer's droop), in both kinds, traps on.
TEST(FpTrapsAtOneHertz, APeriodOfSecondsRunsWithoutATrap) {
    const char* designs[] = {"first_config", "line_filter",  "magnetic_losses", "active_clamp",
                             "peak_current", "voltage_loop", "skim_choke",      "sense_droop"};
    for (const char* name : designs) {
        for (int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(std::string(name) + ", kind " + std::to_string(kind));
            const RegressionDesign* design = nullptr;
            for (const RegressionDesign& d : RegressionDesigns())
                if (std::string(d.name) == name) design = &d;
            ASSERT_NE(design, nullptr);
            CPwrQuorraDoc doc;
            doc.OnNewDocument();
            design->build(doc);
            doc.GetRequirements()->m_dSwitchingFrequency = 1.0;
            doc.GetControlSection()->GetSawtoothClock().m_dFrequency = 1.0;
            WithoutCoreLosses(name, doc);
            doc.CheckAllSections();
            HeadlessRun run;
            {
                Traps traps(std::string(name) + " at 1 Hz, kind " + std::to_string(kind));
                run = kind == CAnalysisConfig::KIND_TURN_ON ? RunTurnOn(doc, 1.0).run
                                                            : RunSteadyStart(doc, CAnalysisConfig::INIT_FAST, 1.0).run;
            }
            EXPECT_EQ(run.ran, 1) << run.problem;
            EXPECT_GT(run.steps, 0);
        }
    }
}

// An overflow inside a step (here made by the step observer) fails the run at its next step,
// whichever start the run took, with data logging off with the message that asks for logging
// (not the control section's, which had nothing to do with it).
TEST(NonFiniteStep, FailsTheRunAtTheNextStep) {
    for (int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildSaturatingChoke(doc);
        doc.GetAnalysisConfig()->SetAnalysisKind(kind);
        int64_t steps = 0;
        const HeadlessRun run = RunDesignHeadless(doc, 3.0, nullptr, nullptr, [&steps](const AnalysisContext&) {
            if (++steps == 5) {
                volatile double big = 1e308;
                big = big * 10.0;
            }
        });
        EXPECT_EQ(run.ran, 0);
        EXPECT_EQ(steps, 5);
        EXPECT_EQ(run.problem, "Problem:  A floating point error has occurred.  For more information,\nenable data "
                               "logging in User Specified Data and re-run analysis.");
    }
}

// A switching period of seconds (the requirement at 1 Hz, the clock at 0.1 Hz, which their editors
// take): the long off-time decays the filters' states into the subnormal numbers, where a step
// proposal divided by their rate would overflow. Designs whose runs there take seconds, not minutes.
TEST(FpTraps, AClockOfTenSecondsRunsWithoutATrap) {
    for (const char* name : {"first_config", "active_clamp", "resonant_reset", "reset_winding", "two_stage",
                             "sync_rect", "magnetic_losses"}) {
        SCOPED_TRACE(name);
        const DesignEdit slow = [name](CPwrQuorraDoc& d) {
            d.GetRequirements()->m_dSwitchingFrequency = 1.0;
            d.GetControlSection()->GetSawtoothClock().m_dFrequency = 0.1;
            WithoutCoreLosses(name, d);
        };
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(name, CAnalysisConfig::KIND_TURN_ON, slow, &problem);
        ASSERT_TRUE(doc) << problem;
        HeadlessRun run;
        {
            Traps traps(std::string(name) + " clocked at 0.1 Hz");
            run = RunTurnOn(*doc, 12.0).run;
        }
        EXPECT_GT(run.steps, 0);
        EXPECT_EQ(run.ran, 1) << run.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, FpTrapsOf, ::testing::ValuesIn(RegressionDesigns()),
                         [](const ::testing::TestParamInfo<RegressionDesign>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
