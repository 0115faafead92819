// The conduction consistency tests on a hand-built context: a consistent two-switch forward
// in its on state logs nothing; each inconsistency logs its own code (and only the codes
// that the same state also breaks); nothing runs with checks off or a low bulk voltage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalChck.h"
#include "support/ReportCapture.h"

namespace {

// The fixture gives every row its own AnalysisRun. ctx_ is a raw pointer into the run that run_
// owns, so it is valid only until run_ is reset or replaced.
class ConsistencyLog : public test_support::ReportCaptureTest {
protected:
    // Two-switch forward, one output, switch 1 on and the forward rectifier carrying the
    // choke current; 48 V bulk, undervoltage turn-on at 1 V.
    void NewContext() {
        run_.reset();
        run_ = std::make_unique<AnalysisRun>(block_);
        ctx_ = run_->Context();
        AnalysisContext& c = *ctx_;
        // The checks run only with this on. RunOnlyWithChecksOnAndTheBulkUp shows that clearing it
        // logs nothing.
        c.pSettings->loggingOn = 1;
        c.pSettings->outputCount = 1;
        // The bulk must be above this level for any check to run: 1.0 V logs nothing, 1.01 V logs.
        c.pControlInput->lockoutLevelA = 1.0;
        c.inputCapacitor.inputVoltage = 48.0;
        PrimaryInputRec& pi = *c.pPrimaryInput;
        // The passive and active clamp rows clear secondSwitchOn and diode1On to leave this
        // arrangement.
        pi.switch1On = pi.secondSwitchOn = pi.diode1On = 1;
        pi.primaryTurns = 10.0;
        pi.sectionQuantityParamI = 0.7;  // rectifier pair Vf
        // The body diode rows use -1.5 V, which is past 2 × 0.7 V in reverse.
        pi.switch1DiodeParamA = 0.7;     // switch 1 body diode Vf
        PrimaryStateRec& p = c.primary;
        // The same state in the current record and the snapshot means the step has no state
        // change. Setting the snapshot to 1 silences both pair tests.
        p.switchState = c.primarySnapshot.switchState = 2;
        p.switch1Conducting = 1;
        p.primaryWindingVoltage = 47.0;
        p.transformerPrimaryCurrent = p.primaryWindingCurrent = 1.0;
        p.switch1VoltageCopy = 0.001;
        p.switch1Resistance = 1e-3;
        p.switch1DrainToSourceCurrent = 1.0;
        // Both pair diodes sit reverse-biased across the 48 V bulk.
        p.diode1Voltage = p.diode2Voltage = -48.0;
        SecondaryRectifierInputRec& ri = *c.pSecondaryRectifierInput[0];
        ri.sectionQuantityFlagA = ri.sectionQuantityFlagB = 1;
        // These give the secondary's bounds. The freewheel test trips at 1.5 V (past 1.4 V), and
        // the forward test trips at 2.5 V (past 2 × 0.7 + 1 = 2.4 V).
        ri.diodeDrop = ri.forwardVoltage = 0.7;
        OutputFilterInputRec& fi = *c.pOutputFilterInput[0];
        fi.outputSign = 1;
        // Equal turns keep the secondary's 47 V consistent with the primary winding's 47 V.
        fi.secondaryTurns = 10.0;
        SecondaryRectifierStateRec& r = c.secondaryRectifier[0];
        r.rectifier1On = 1;
        r.diodeConducting = 0;
        r.rectifier1AnodeToCathodeVoltage = 0.7;
        r.rectifierVoltage = -46.0;
        r.rectifierSectionInputVoltage = 47.0;
        r.rectifiedVoltage = 46.0;
        r.rectifierCurrent = 2.0;
        c.secondaryWinding[0].windingVoltage = 47.0;
        c.outputChoke[0].chokeCurrent = 2.0;
        // With this flag clear, a choke current with neither rectifier on logs 13215 as well as
        // 13210.
        c.outputChoke[0].chokeFlagA = 1;
    }
    // SetUp builds the first context. Table rows call NewContext again so that no row sees an
    // earlier row's changes.
    void SetUp() override {
        ReportCaptureTest::SetUp();
        NewContext();
    }
    // The run is released before the base class's own teardown.
    void TearDown() override {
        run_.reset();
        ReportCaptureTest::TearDown();
    }

    // The codes of one step's checks, sorted.
    std::vector<int> Logged() {
        RestartLog();
        // Floating-point flags raised by earlier code are cleared before the checks run.
        std::feclearexcept(FE_ALL_EXCEPT);
        // The call returns 1 even when codes are logged: a finding is written to the log, not
        // returned as a failure.
        EXPECT_EQ(CheckSwitchQuantities(), 1);
        const std::string log = Log();
        std::vector<int> codes;
        const std::string mark = "AnalChck:  CODE ";
        // The search restarts one character past each match, so each marked code is read once.
        // Codes logged without this exact prefix are not collected.
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
            codes.push_back(std::stoi(log.substr(at + mark.size())));
        // Sorting lets each row list its codes in ascending order, whatever order the log wrote
        // them in.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    AnalysisThreadParams block_;
    std::unique_ptr<AnalysisRun> run_;
    AnalysisContext* ctx_ = nullptr;
};

using Codes = std::vector<int>;

// The baseline context must log no code at all. Each row below departs from it by the fewest
// fields needed.
TEST_F(ConsistencyLog, ConsistentOnStateLogsNothing) { EXPECT_EQ(Logged(), Codes{}); }

TEST_F(ConsistencyLog, EachInconsistencyLogsItsCode) {
    struct Row {
        const char* name;
        std::function<void(AnalysisContext&)> make;
        Codes codes;
    };
    // Each row's list is the exact set expected, so a code that the change also triggers, or fails
    // to trigger, fails the row.
    const Row rows[] = {
        {"switch 1 and the clamp switch conduct together", [](AnalysisContext& c) { c.primary.clampSwitchActive = 1; },
         {13244}},
        {"primary winding above 1.2 x bulk", [](AnalysisContext& c) { c.primary.primaryWindingVoltage = 57.6; },
         {13245}},
        {"line diode 3 blocks beyond 2 Vf",
         [](AnalysisContext& c) {
             c.pLineSourceInput->diode3Present = 1;
             c.pLineSourceInput->rectifierForwardVoltage = 0.9;
             // 1.81 V is just past 2 × 0.9 = 1.8 V.
             c.lineRectifier.diode3Voltage = 1.81;
         },
         {13251}},
        {"rectifier pair blocks forward, state unchanged",
         [](AnalysisContext& c) { c.primary.diode1Voltage = 1.5; }, {13263}},
        {"rectifier pair 2 blocks forward, state unchanged",
         [](AnalysisContext& c) { c.primary.diode2Voltage = 1.5; }, {13243}},
        {"rectifier pair quiet in the step the state changes",
         [](AnalysisContext& c) {
             c.primary.diode1Voltage = c.primary.diode2Voltage = 1.5;
             // The state changes from 1 to 2 in this step, and that quiets both pair tests even
             // though both pair diodes are forward.
             c.primarySnapshot.switchState = 1;
         },
         {}},
        {"switch 1 body diode off under reverse drain voltage",
         [](AnalysisContext& c) { c.primary.switch1VoltageCopy = -1.5; }, {13248}},
        {"switch 1 body diode off under the channel's reverse drop",
         [](AnalysisContext& c) { c.primary.switch1DrainToSourceCurrent = -1500.0; }, {13247}},
        {"freewheel diode blocks beyond 2 Vf", [](AnalysisContext& c) { c.secondaryRectifier[0].rectifierVoltage = 1.5; },
         {13257}},
        {"switch 2 body diode blocks beyond 2 Vf (diode 2 still below its own 2 Vf)",
         [](AnalysisContext& c) {
             SecondaryRectifierInputRec& ri = *c.pSecondaryRectifierInput[0];
             ri.resistiveRectifier = ri.frequencyAnalysisFlagB = 1;
             ri.bodyDiode2Voltage = 0.4;
             // 0.81 V is past the body diode's 2 × 0.4 = 0.8 V but below the freewheel diode's 1.4
             // V, so only 13258 is logged.
             c.secondaryRectifier[0].rectifierVoltage = 0.81;
         },
         {13258}},
        {"switch 2 body diode conducting at that voltage",
         [](AnalysisContext& c) {
             SecondaryRectifierInputRec& ri = *c.pSecondaryRectifierInput[0];
             ri.resistiveRectifier = ri.frequencyAnalysisFlagB = 1;
             ri.bodyDiode2Voltage = 0.4;
             c.secondaryRectifier[0].rectifierVoltage = 0.81;
             // A conducting body diode makes the same 0.81 V consistent.
             c.secondaryRectifier[0].bodyDiode2Conducting = 1;
         },
         {}},
        {"no transistor at rectifier 2: no body diode to test",
         [](AnalysisContext& c) {
             c.pSecondaryRectifierInput[0]->bodyDiode2Voltage = 0.4;
             c.secondaryRectifier[0].rectifierVoltage = 0.81;
         },
         {}},
        {"forward diode blocks beyond 2 Vf + 1 V",
         [](AnalysisContext& c) {
             SecondaryRectifierStateRec& r = c.secondaryRectifier[0];
             r.rectifier1On = 0;
             r.diodeConducting = 1;
             // The forward rectifier is now off with 2.5 V across it, past 2.4 V.
             r.rectifier1AnodeToCathodeVoltage = 2.5;
         },
         {13259}},
        {"forward diode test waits in state 0",
         [](AnalysisContext& c) {
             SecondaryRectifierStateRec& r = c.secondaryRectifier[0];
             r.rectifier1On = 0;
             r.diodeConducting = 1;
             r.rectifier1AnodeToCathodeVoltage = 2.5;
             // In state 0 with no primary current, the forward diode test is skipped.
             c.primary.switchState = c.primarySnapshot.switchState = 0;
             c.primary.transformerPrimaryCurrent = 0.0;
         },
         {}},
        {"secondary winding beyond the turns ratio",
         [](AnalysisContext& c) { c.secondaryWinding[0].windingVoltage = 63.1; }, {13238}},
        {"rectifier output beyond its input",
         [](AnalysisContext& c) { c.secondaryRectifier[0].rectifiedVoltage = 57.4; }, {13240}},
        {"rectifier output beyond what the bulk allows",
         [](AnalysisContext& c) {
             // Raising the input to 60 V keeps 13240 quiet. Only the bulk's bound trips: 62.41 V
             // is past 1.3 × 48 = 62.4 V.
             c.secondaryRectifier[0].rectifierSectionInputVoltage = 60.0;
             c.secondaryRectifier[0].rectifiedVoltage = 62.41;
         },
         {13203}},
        // A lossy choke's winding current circulates in its core-loss resistance only while both
        // rectifiers are open; while either conducts, the node is the rectifier's, and an output
        // beyond its input (57.4 V) and beyond the bulk's 1.3·48 V = 62.4 V is a fault as ever.
        {"lossy choke, forward rectifier conducting, output beyond both limits",
         [](AnalysisContext& c) {
             c.engine.loss.chokeOn[0] = 1;
             c.secondaryRectifier[0].rectifiedVoltage = 62.5;
         },
         {13203, 13240}},
        {"lossy choke, freewheel rectifier conducting, output beyond both limits",
         [](AnalysisContext& c) {
             c.engine.loss.chokeOn[0] = 1;
             SecondaryRectifierStateRec& r = c.secondaryRectifier[0];
             r.rectifier1On = 0;
             r.diodeConducting = 1;
             r.rectifiedVoltage = 62.5;
         },
         {13203, 13240}},
        {"lossy choke, both rectifiers open: the core-loss resistance sets the node",
         [](AnalysisContext& c) {
             c.engine.loss.chokeOn[0] = 1;
             SecondaryRectifierStateRec& r = c.secondaryRectifier[0];
             r.rectifier1On = 0;
             // Only 13210, the choke current with both rectifiers open, is logged. Neither output
             // bound applies here.
             r.rectifiedVoltage = 62.5;
         },
         {13210}},
        {"state 2 with switch 1 off", [](AnalysisContext& c) { c.primary.switch1Conducting = 0; }, {13222}},
        {"state 2 with the rectifier pair on", [](AnalysisContext& c) { c.primary.resetRectifiersOn = 1; }, {13225}},
        {"reset state with primary current and the pair off",
         [](AnalysisContext& c) {
             c.primary.switchState = c.primarySnapshot.switchState = 1;
             c.primary.switch1Conducting = 0;
             c.secondaryRectifier[0].rectifier1On = 0;
             // In the reset state the primary still carries 1 A while the pair is off, which is
             // 13228.
             c.secondaryRectifier[0].diodeConducting = 1;
         },
         {13228}},
        {"choke current with neither rectifier on",
         [](AnalysisContext& c) { c.secondaryRectifier[0].rectifier1On = 0; }, {13210}},
        {"choke current with neither rectifier on, choke flag clear",
         [](AnalysisContext& c) {
             c.secondaryRectifier[0].rectifier1On = 0;
             c.outputChoke[0].chokeFlagA = 0;
         },
         {13210, 13215}},
        {"forward rectifier on in the reset, choke flag clear",
         [](AnalysisContext& c) {
             c.primary.switchState = c.primarySnapshot.switchState = 1;
             c.primary.switch1Conducting = 0;
             c.primary.resetRectifiersOn = 1;
             // The forward rectifier is still on in the reset with the flag clear, which is 13214.
             c.outputChoke[0].chokeFlagA = 0;
         },
         {13214}},
        {"passive clamp: reset current with the clamp rectifier off",
         [](AnalysisContext& c) {
             // Clearing the second switch and diode1 while setting the reset diode gives the
             // passive clamp.
             c.pPrimaryInput->secondSwitchOn = c.pPrimaryInput->diode1On = 0;
             c.pPrimaryInput->resetDiodeOn = 1;
             c.primary.switchState = c.primarySnapshot.switchState = 1;
             c.primary.switch1Conducting = 0;
             c.secondaryRectifier[0].rectifier1On = 0;
             c.secondaryRectifier[0].diodeConducting = 1;
         },
         {13232}},
        {"active clamp channel on while switch 1 is",
         [](AnalysisContext& c) {
             c.pPrimaryInput->turnOnFlagA = 1;
             // With the active clamp, its channel on beside switch 1 logs 13223 in addition to
             // 13244.
             c.primary.clampSwitchActive = 1;
         },
         {13223, 13244}},
        // (A turn-on hands the clamp's current to the bulk's ESL through it.)
        {"active clamp body diode on while switch 1 is",
         [](AnalysisContext& c) {
             c.pPrimaryInput->turnOnFlagA = 1;
             // The body diode in place of the channel logs nothing.
             c.primary.clampSwitchDiodeConducting = 1;
         },
         {}},
        {"active clamp in the reset with neither clamp device on",
         [](AnalysisContext& c) {
             PrimaryInputRec& pi = *c.pPrimaryInput;
             pi.secondSwitchOn = pi.diode1On = 0;
             pi.turnOnFlagA = 1;
             c.primary.switchState = c.primarySnapshot.switchState = 1;
             c.primary.switch1Conducting = 0;
             // A reverse primary current in the reset with no clamp device on logs both 13230 and
             // 13231.
             c.primary.transformerPrimaryCurrent = -1.0;
             c.secondaryRectifier[0].rectifier1On = 0;
             c.secondaryRectifier[0].diodeConducting = 1;
         },
         {13230, 13231}},
        {"active clamp before the first pulse: the open switch's leakage needs no clamp",
         [](AnalysisContext& c) {
             PrimaryInputRec& pi = *c.pPrimaryInput;
             pi.secondSwitchOn = pi.diode1On = 0;
             pi.turnOnFlagA = 1;
             c.primary.switchState = c.primarySnapshot.switchState = 0;
             c.primary.switch1Conducting = 0;
             // A 2 µA leakage in state 0 logs nothing.
             c.primary.primaryWindingCurrent = c.primary.transformerPrimaryCurrent = 2e-6;
             c.secondaryRectifier[0].rectifier1On = 0;
             c.secondaryRectifier[0].diodeConducting = 1;
         },
         {}},
        {"clamp switch body diode blocks beyond 2 Vf",
         [](AnalysisContext& c) {
             c.pPrimaryInput->turnOnFlagA = 1;
             c.pPrimaryInput->clampSwitchDiodeParamA = 0.7;
             // -1.5 V is past 2 × 0.7 V.
             c.primary.clampSwitchAux4 = -1.5;
         },
         {13265}},
        {"clamp rectifier blocks beyond 2 Vf",
         [](AnalysisContext& c) {
             c.pPrimaryInput->resetDiodeOn = 1;
             c.pPrimaryInput->sectionQuantityParamH = 0.7;
             c.primary.resetDiodeVoltage = 1.5;
         },
         {13261}},
        {"current sense rectifier blocks beyond 2 Vf",
         [](AnalysisContext& c) {
             c.pPrimaryInput->senseDiodeOn = c.pPrimaryInput->currentSenseTransformerOn = 1;
             c.pPrimaryInput->senseRectifierForwardVoltage = 0.7;
             // The sense transformer is not conducting, so the rectifier's 1.5 V is tested against
             // 2 × 0.7 V. The next row sets it conducting, and the same voltage logs nothing.
             c.engine.senseTransformerConducting = 0;
             c.primary.currentSenseRectifierAnodeToCathodeVoltage = 1.5;
         },
         {13262}},
        {"current sense rectifier conducting",
         [](AnalysisContext& c) {
             c.pPrimaryInput->senseDiodeOn = c.pPrimaryInput->currentSenseTransformerOn = 1;
             c.pPrimaryInput->senseRectifierForwardVoltage = 0.7;
             c.engine.senseTransformerConducting = 1;
             c.primary.currentSenseRectifierAnodeToCathodeVoltage = 1.5;
         },
         {}},
        {"clamp rectifier on while switch 1 is",
         [](AnalysisContext& c) {
             c.pPrimaryInput->resetDiodeOn = 1;
             c.primary.clampRectifierOn = 1;
         },
         {13226}},
        {"reset rectifier on while switch 1 is",
         [](AnalysisContext& c) {
             c.pPrimaryInput->resetDiodeOn = c.pPrimaryInput->resetWindingOn = 1;
             // The reset rectifier on beside switch 1 is its own code, separate from the clamp
             // rectifier's 13226.
             c.primary.resetRectifierOn = 1;
         },
         {13227}},
        {"reset rectifier blocks beyond 2 Vf",
         [](AnalysisContext& c) {
             c.pPrimaryInput->resetDiodeOn = c.pPrimaryInput->resetWindingOn = 1;
             c.pPrimaryInput->sectionQuantityParamJ = 0.7;
             c.primary.senseAmpVoltage = 1.5;
         },
         {13264}},
        {"reset winding current with the reset rectifier off",
         [](AnalysisContext& c) {
             PrimaryInputRec& pi = *c.pPrimaryInput;
             pi.secondSwitchOn = pi.diode1On = 0;
             pi.resetDiodeOn = pi.resetWindingOn = 1;
             c.primary.switchState = c.primarySnapshot.switchState = 1;
             c.primary.switch1Conducting = 0;
             // In the reset, the reset winding carries 0.5 A while its rectifier is off.
             c.primary.resetWindingCurrent = 0.5;
             c.secondaryRectifier[0].rectifier1On = 0;
             c.secondaryRectifier[0].diodeConducting = 1;
         },
         {13229}},
        {"reset winding voltage below its reverse bound",
         [](AnalysisContext& c) {
             PrimaryInputRec& pi = *c.pPrimaryInput;
             pi.secondSwitchOn = pi.diode1On = 0;
             pi.resetDiodeOn = pi.resetWindingOn = 1;
             pi.resetTurns = 10.0;
             pi.sectionQuantityParamJ = 0.7;
             // Each of the two reset winding rows logs 13209 together with the bound it breaks:
             // 13239 for the reverse bound, 13241 for the forward bound.
             c.primary.resetWindingVoltage = -72.0;  // -1.5 x 48
         },
         {13209, 13239}},
        {"reset winding voltage above its forward bound",
         [](AnalysisContext& c) {
             PrimaryInputRec& pi = *c.pPrimaryInput;
             pi.secondSwitchOn = pi.diode1On = 0;
             pi.resetDiodeOn = pi.resetWindingOn = 1;
             pi.resetTurns = 10.0;
             pi.sectionQuantityParamJ = 0.7;
             c.primary.resetWindingVoltage = 72.7;
         },
         {13209, 13241}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        NewContext();
        r.make(*ctx_);
        // Only rows that log a code are run a second time.
        EXPECT_EQ(Logged(), r.codes);
        // A finding is logged again at every step it holds.
        if (!r.codes.empty()) {
            EXPECT_EQ(Logged(), r.codes);
        }
    }
}

TEST_F(ConsistencyLog, RunOnlyWithChecksOnAndTheBulkUp) {
    ctx_->primary.switch1Conducting = 0;  // would log 13222
    ctx_->pSettings->loggingOn = 0;
    EXPECT_EQ(Logged(), Codes{});
    ctx_->pSettings->loggingOn = 1;
    // 1.0 V equals the 1 V level, which is not above it, so nothing runs.
    ctx_->inputCapacitor.inputVoltage = 1.0;  // not above the 1 V threshold
    EXPECT_EQ(Logged(), Codes{});
    ctx_->inputCapacitor.inputVoltage = 1.01;  // the 46 V output is now beyond what it allows too
    // The 47 V primary winding is past 1.2 × 1.01 V, yet logs nothing: at 2 V and below the
    // winding tests are skipped. 13203 comes from 46 V being past 1.3 × 1.01 ≈ 1.31 V.
    EXPECT_EQ(Logged(), (Codes{13203, 13222}));
}

// At 2 V and below the winding tests skip; at 1 V and below the output test too.
TEST_F(ConsistencyLog, LowBulkSkipsTheWindingAndOutputTests) {
    // Lowering the level keeps both 2 V and 1 V of bulk above it, so only the voltage-dependent
    // skips decide what runs.
    ctx_->pControlInput->lockoutLevelA = 0.5;
    // At 2 V the primary winding test is skipped, so this value logs nothing.
    ctx_->primary.primaryWindingVoltage = 2.4;            // 1.2 x 2 V
    ctx_->secondaryRectifier[0].rectifiedVoltage = 2.61;  // above 2 V x 1.3
    // A 10 V input keeps 13240 quiet for the 2.61 V output.
    ctx_->secondaryRectifier[0].rectifierSectionInputVoltage = 10.0;
    ctx_->secondaryWinding[0].windingVoltage = 1.0;
    ctx_->inputCapacitor.inputVoltage = 2.0;
    // 2.61 V is past 1.3 × 2 = 2.6 V, and the output test still runs at 2 V.
    EXPECT_EQ(Logged(), Codes{13203});
    ctx_->inputCapacitor.inputVoltage = 1.0;
    ctx_->secondaryRectifier[0].rectifiedVoltage = 1.31;
    // At 1 V, 1.31 V would be past 1.3 × 1 V, but the output test is skipped too.
    EXPECT_EQ(Logged(), Codes{});
}

}  // namespace
