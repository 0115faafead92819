// Problem Check names whatever Analysis > Start would refuse of a design's values, in Start's own
// words. The table holds one design for each refusal Start can give: each is started as the user
// starts it (the Analysis dialog's Start Only), and Problem Check must then show Start's text. The
// refusals are read from the sources that make them (the fill and the engine's check): a message
// found there with no row here, and no reason why no design reaches it, fails the test, so a new
// refusal needs its row, and the row shows whether Problem Check sees it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "AppFixture.h"
#include "app/AnalSupport.h"
#include "app/DesignDoc.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"
#include "support/GridNoOneValue.h"

namespace {

namespace fs = std::filesystem;

// The sections' own messages (a section left not chosen) come before the run's refusals of values.
constexpr UINT kFirstValueRefusal = 58000;
// Problem Check's list of what Start would refuse.
constexpr UINT kRefusedAtStart = 58350;

struct Refusal {
    const char* name;
    UINT message;  // the refusal Start gives
    void (*build)(CPwrQuorraDoc&);
    std::function<void(CPwrQuorraDoc&)> spoil;
    int32_t kind = CAnalysisConfig::KIND_TURN_ON;
    bool throughFile = false;  // the value is saved and the design opened from the file
};

// The refusals no design reaches: the fill or a section's own check refuses the value first (by its
// editor's range, as missing or by unchoosing the section), or the fill never writes it. Each says
// which.
const std::map<UINT, const char*> kGuards = {
    {58303, "a line rectifier that does not suit the line, which the rectifier's own check unchooses (52110)"},
    {58400, "an analysis kind the loader replaces; every kind's steady-state start covers every filled design"},
    {58401, "a rectifier or input capacitor that does not suit the line, which their own checks unchoose (52110, "
            "52106)"},
    {58402, "a primary variant the fill refuses first (58305)"},
    {58403, "the output's variants the fill refuses first (58305), a regulated target not above 0 V likewise (58968)"},
    {58404, "a control variant the fill refuses first (58305)"},
    {58406, "records filled some other way than by the fill"},
    {58911, "a grid that no one inductance of its latest winding, within its editor's range, makes a transformer's "
            "(the row of 58912 holds the same refusal with a value that does)"},
    {58720, "the rectifier transistor's on resistance, from 1e-6 ohm in its editor (58304)"},
    {58740, "the sources' values, numbers within their editors' ranges (58300, 58304)"},
    {58741, "the modulator weight and lag, within their editors' ranges (58304)"},
    {58943, "the current ramp's parts, within their editors' ranges (58304)"},
    {58944, "the feed forward ramp's parts, within their editors' ranges (58304)"},
    {58945, "the hysteretic network's parts, within their editors' ranges (58304)"},
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Every message a refusal site of the fill or of the engine's check names: a string-table id that
// opens with "Problem:".
std::set<UINT> RefusalMessagesInTheSources() {
    const fs::path root = PQ_SOURCE_DIR;
    std::vector<fs::path> files = {root / "src/circuit/AnalFillSupport.h", root / "src/analysis/timedomain/AnalCaps.cpp"};
    for (const auto& e : fs::directory_iterator(root / "src/circuit"))
        if (e.path().filename().string().rfind("AnalFill", 0) == 0 && e.path().extension() == ".cpp")
            files.push_back(e.path());
    std::set<UINT> ids;
    const std::regex number(R"(\b(5\d{4})\b)");
    for (const fs::path& f : files) {
        const std::string text = ReadAll(f);
        EXPECT_FALSE(text.empty()) << f;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
            const UINT id = UINT(std::stoul((*it)[1]));
            const char* message = res::FindString(id);
            if (message && std::string(message).rfind("Problem:", 0) == 0) ids.insert(id);
        }
    }
    return ids;
}

// The words of a message before its first inserted value.
std::string Lead(UINT message) {
    const char* text = res::FindString(message);
    const std::string s = text ? text : "";
    return s.substr(0, s.find("%1"));
}

void AddSaturationPoint(CInductor& l, double current, double inductance) {
    l.m_CoreSatChar.m_arPoints.AddCopy(l.m_CoreSatChar.m_arPoints.GetCount(), CObCurrentInductance(current, inductance));
}

void AddTransientPoint(CCrntVoltSource& s, double time, double magnitude) {
    CObTimeMagnitude p;
    p.m_dTime = time;
    p.m_dMagnitude = magnitude;
    s.m_Transient.AddCopy(s.m_Transient.GetCount(), p);
}

// A section's variant that no list offers: the open leaves the section not chosen.
template <class Get>
std::function<void(CPwrQuorraDoc&)> Unlisted(Get section) {
    return [section](CPwrQuorraDoc& d) { section(d).SetTopology(77); };
}

std::vector<Refusal> Refusals() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Cfg = CAnalysisConfig;
    return {
        // The fill.
        {"a line AC peak far beyond its editor's range", 58304, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude = 1e300;
             d.GetLineFilter()->GetLineVoltage().m_dACFrequency = 60.0;
         },
         Cfg::KIND_TURN_ON, true},
        {"an off resistance that is no number", 58300, BuildFirstConfiguration,
         [nan](CPwrQuorraDoc& d) { d.GetUSData()->m_dOffResistance = nan; }},
        {"a choke saturation point's inductance that is no number in the file", 58301, BuildFirstConfiguration,
         [nan](CPwrQuorraDoc& d) { AddSaturationPoint(d.GetOutputChoke1()->GetInductorOut1(), 1.0, nan); },
         Cfg::KIND_TURN_ON, true},
        {"a reference transient whose times fall", 58302, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             CCrntVoltSource& ref = d.GetVoltageErrorAmp()->GetVoltageSourceVRef();
             AddTransientPoint(ref, 2e-3, 1.0);
             AddTransientPoint(ref, 1e-3, 2.0);
         },
         Cfg::KIND_TURN_ON, true},
        {"a load network variant past its list, set by a program", 58305, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->SetTopology(77); }},
        {"a sweep starting above the switching frequency", 58308, BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetAnalysisConfig()->GetStimulusCfg().m_dStartFrequency = 1e7; },
         Cfg::KIND_VOLTAGE_LOOP},
        // (An open computes the couplings again from the windings.)
        {"a power transformer whose coupling to its secondary was never computed", 58910, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetPowerTransformer().Coupling(CPwrTransformer::kPrimary,
                                                                   CPwrTransformer::kSecondary1) = 0.0;
         }},
        {"a line faster than the switching can follow", 58967, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             FeedFromAcLine(d, false);
             d.GetLineFilter()->GetLineVoltage().m_dACFrequency = 1e6;
         }},
        // A negative peak is the same line in opposite phase: three times the switching, refused alike.
        {"a line of negative peak faster than the switching can follow", 58967, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             FeedFromAcLine(d, false);
             CLineVoltage& v = d.GetLineFilter()->GetLineVoltage();
             v.m_dACPeakMagnitude = -std::fabs(v.m_dACPeakMagnitude);
             v.m_dACFrequency = 3.0 * d.GetRequirements()->GetSwitchingFrequency();
         }},
        {"a regulated output's target below 0 V", 58968, BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(-10.0); }},
        {"a regulated output's target below what the run resolves", 58969, BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(1e-170); }},
        {"switching too fast for the run's edge timing", 58963, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.GetRequirements()->m_dSwitchingFrequency = 3e7;
             d.GetControlSection()->GetSawtoothClock().m_dFrequency = 3e7;
             CTransistorFE& sw = d.GetPrimarySection()->GetSwitchSW1();
             sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = 1e-9;
             d.GetControlSection()->GetComparator1().m_dDelay = 1e-9;
             d.GetControlSection()->GetComparator2().m_dDelay = 1e-9;
         }},
        {"an active clamp with less leakage than the run follows there", 59030, BuildActiveClamp,
         [](CPwrQuorraDoc& d) {
             CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
             x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1) = 1e-9;
             OutputEnables enables;
             enables.flags = {1, 0, 0, 0};
             x.ComputeCoupling(enables, FALSE);
         }},
        {"switching too fast for the primary switch's delays", 52139, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 1e7; }},
        // Sections the open left not chosen.
        {"a line source type no list offers", 52111, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->SetLineSourceType(7); }, Cfg::KIND_TURN_ON, true},
        {"a line filter variant no list offers", 52109, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetLineFilter(); }), Cfg::KIND_TURN_ON, true},
        {"a line rectifier variant no list offers", 52110, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetLineRectifier(); }), Cfg::KIND_TURN_ON, true},
        {"an input capacitor variant no list offers", 52106, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetInputCapacitor(); }), Cfg::KIND_TURN_ON, true},
        {"a primary section variant no list offers", 52116, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetPrimarySection(); }), Cfg::KIND_TURN_ON, true},
        {"an error amplifier variant no list offers", 52120, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetVoltageErrorAmp(); }), Cfg::KIND_TURN_ON, true},
        {"an opto-isolator variant no list offers", 52113, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetOptoIsolator(); }), Cfg::KIND_TURN_ON, true},
        {"a control section variant no list offers", 52102, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetControlSection(); }), Cfg::KIND_TURN_ON, true},
        {"a secondary section variant no list offers", 52118, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetSecondarySection1(); }), Cfg::KIND_TURN_ON, true},
        {"an output choke variant no list offers", 52115, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); }), Cfg::KIND_TURN_ON, true},
        {"a first stage filter variant no list offers", 52099, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.Get1StgOutputFilter1(); }), Cfg::KIND_TURN_ON, true},
        {"a second stage filter variant no list offers", 52100, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.Get2StgOutputFilter1(); }), Cfg::KIND_TURN_ON, true},
        {"a load network variant no list offers", 52107, BuildFirstConfiguration,
         Unlisted([](CPwrQuorraDoc& d) -> CSection& { return *d.GetLoadNetwork1(); }), Cfg::KIND_TURN_ON, true},
        // The engine's check of what the fill wrote.
        {"hysteretic control with the PWM logic voltage 0 in the file", 58948, BuildHysteretic,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator1().m_dLogicVoltage = 0.0; }, Cfg::KIND_TURN_ON,
         true},
        {"hysteretic control sensing the primary switch", 58946, BuildHysteretic,
         [](CPwrQuorraDoc& d) {
             d.GetControlSection()->GetFeedbackCurrentSourceVIS().m_iSensedCurrent = CCrntSensSource::SENSE_PRIMARY_SWITCH;
         }},
        {"a sweep of hysteretic control sensing the capacitors", 58947, BuildHystereticCaps, nullptr,
         Cfg::KIND_VOLTAGE_LOOP},
        {"a current loop sweep of voltage-mode control", 58881, BuildClosedLoopVoltageMode, nullptr,
         Cfg::KIND_CURRENT_LOOP},
        {"an error amplifier whose op amp has its maximum output at its minimum", 58940, BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             COperationalAmplifier& op = d.GetVoltageErrorAmp()->GetOperationalAmplifier();
             op.m_dMaximumOutput = op.m_dMinimumOutput;
         }},
        {"an opto-isolator amplifier with its maximum output at its minimum", 58941, BuildOptoLoop,
         [](CPwrQuorraDoc& d) {
             COptoIsolator& o = *d.GetOptoIsolator();
             o.SetTopology(3);
             o.SetDefaults();
             o.GetOperationalAmplifier().m_dMaximumOutput = o.GetOperationalAmplifier().m_dMinimumOutput;
         }},
        {"a current amplifier with its maximum output at its minimum", 58942, BuildAverageCurrent,
         [](CPwrQuorraDoc& d) {
             COperationalAmplifier& op = d.GetControlSection()->GetOperationalAmplifier();
             op.m_dMaximumOutput = op.m_dMinimumOutput;
         }},
        {"a capacitor sense transformer with a coupling above 1 in the file", 58921, BuildCapacitorSense,
         [](CPwrQuorraDoc& d) { d.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCoupling = 1.5; },
         Cfg::KIND_TURN_ON, true},
        {"a current sense transformer with no coupling in the file", 58900, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             CPrimarySection& pri = *d.GetPrimarySection();
             pri.SetTopology(0);
             pri.SetDefaults();
             pri.GetCurrentSenseTransformer().m_dCoupling = 0.0;
         },
         Cfg::KIND_TURN_ON, true},
        {"a steady state of a load sine with no period in common with the line", 58430, BuildLoadSource,
         [](CPwrQuorraDoc& d) {
             FeedFromAcLine(d, false);
             // The 400 Hz line repeats every 250 switching periods; the load's sine at best every 382
             // (3 of its periods), so the two together only after 47750, past the search's cap.
             d.GetLoadNetwork1()->GetCurrentSourceILoad().m_dACFrequency = 785.5459;
         },
         Cfg::KIND_STEADY_STATE},
        {"a secondary stacked on the windings either side of it", 58901, BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             // Secondary 2 grounded at its end C, 4 at its end H: 2 to 3 stacks 3 on 2, 3 to 4
             // stacks 3 on 4.
             using X = CPwrTransformer;
             auto& ends = d.GetPrimarySection()->GetPowerTransformer().m_Connections;
             ends[X::kEndC] = X::kGround;
             ends[X::kEndD] = ends[X::kEndE] = ends[X::kEndF] = ends[X::kEndG] = X::kAdjacentWinding;
             ends[X::kEndH] = X::kGround;
         }},
        {"coupled chokes coupled wholly", 58920, BuildCoupledChokes,
         [](CPwrQuorraDoc& d) { d.GetOutputChokeMutualInd()->m_dShorted[0] = 0.0; }},
        // Each pair within its range, the three together in no transformer: sqrt(3.98) > sqrt(0.1) +
        // sqrt(2) (uH), read back from the file as the user would open it.
        {"a transformer's shorted inductances no transformer has together", 58912, BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             using X = CPwrTransformer;
             CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
             x.ShortedInductance(X::kPrimary, X::kSecondary1) = 100e-9;
             OutputEnables all;
             all.flags = {1, 1, 1, 1};
             x.ComputeCoupling(all, FALSE);
         },
         CAnalysisConfig::KIND_TURN_ON, true},
        // No value of the three changed alone mends them and keeps secondary 3's sets with them:
        // the value to change first, and the windings to change after it.
        {"a transformer grid no one value mends keeping the others", 58915, BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
             test_support::SetGridNoOneValueMends(x);
             OutputEnables all;
             all.flags = {1, 1, 1, 1};
             x.ComputeCoupling(all, FALSE);
         },
         CAnalysisConfig::KIND_TURN_ON, true},
    };
}

class StartJudge : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("pq-judge-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        app_.SetDocumentFactory(&designs_);
        ASSERT_TRUE(Start(""));
    }
    void TearDown() override {
        fs::remove_all(dir_);
        AppTest::TearDown();
    }
    CPwrQuorraDoc& Design() { return app_.GetDocument()->Design(); }

    // A new design as the row builds and spoils it, opened from its file when the row says so.
    void Make(const Refusal& r) {
        Design().SetModifiedFlag(FALSE);
        app_.OnFileNew();
        r.build(Design());
        Design().GetAnalysisConfig()->SetAnalysisKind(r.kind);
        if (r.spoil) r.spoil(Design());
        // A file holds what it holds: the sections' checks come at its open.
        if (!r.throughFile) Design().CheckAllSections();
        if (!r.throughFile) return;
        const std::string path = (dir_ / "row.SEF").string();
        ASSERT_TRUE(Design().OnSaveDocument(path));
        Design().SetModifiedFlag(FALSE);
        ASSERT_TRUE(app_.CloseCurrentDocument());
        ui_.sink.Clear();
        ASSERT_NE(app_.OpenDocumentFile(path), nullptr);
        // With View > Messages off, opening the design names no refusal: Problem Check does.
        ASSERT_FALSE(Design().GetShowMessages());
        for (const std::string& box : ui_.sink.boxes) EXPECT_EQ(box.find(Lead(kRefusedAtStart)), std::string::npos);
    }
    // What Analysis > Start does once its dialog closes with a start: whether the run would
    // start, and the boxes shown. Nothing is left prepared.
    bool StartTakes(std::vector<std::string>& boxes) {
        ui_.sink.Clear();
        const bool takes = PrepareRun(Design()) != FALSE;
        if (takes) Design().StopAnalysis();
        boxes = ui_.sink.boxes;
        return takes;
    }
    std::vector<std::string> StartBoxes() {
        std::vector<std::string> boxes;
        EXPECT_FALSE(StartTakes(boxes)) << "the run would start";
        return boxes;
    }
    bool StartOffered() {
        Frame().UpdateCommandUI();
        const fw::MenuItem* m = Frame().GetMenu().FindCommand(ID_ANALYSIS_START);
        return m && m->enabled;
    }
    std::vector<std::string> ProblemCheckBoxes() {
        ui_.sink.Clear();
        Frame().OnAnalysisProblemCheck();
        return ui_.sink.boxes;
    }

    CDesignDocFactory designs_;
    fs::path dir_;
};

TEST_F(StartJudge, ProblemCheckNamesEveryRefusalOfStartInItsWords) {
    std::set<UINT> driven;
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.name);
        Make(r);
        const BOOL shown = Design().GetShowMessages();
        const bool complete = Design().GetCircuitComplete() != FALSE;
        const std::vector<std::string> start = StartBoxes();
        ASSERT_FALSE(start.empty()) << "Start refused nothing";
        EXPECT_EQ(start[0].rfind(Lead(r.message), 0), 0u) << start[0];
        if (start[0].rfind(Lead(r.message), 0) == 0) driven.insert(r.message);
        const std::vector<std::string> check = ProblemCheckBoxes();
        EXPECT_EQ(Design().GetShowMessages(), shown);
        // A design still incomplete is not offered to Start at all; Problem Check names what
        // is missing (its sections' own words, which are also the run's refusal of a section
        // left not chosen).
        EXPECT_EQ(StartOffered(), complete);
        // A value's refusal is reached with the design complete, where Start is offered.
        EXPECT_TRUE(complete || r.message < kFirstValueRefusal) << "the design is not complete";
        EXPECT_FALSE(check.empty());
        bool named = false;
        for (const std::string& box : check) named = named || box.find(RefusalListEntry(start[0])) != std::string::npos;
        if (complete || r.message < kFirstValueRefusal) {
            EXPECT_TRUE(named) << "Start: " << start[0] << "\nProblem Check: "
                           << (check.empty() ? std::string("(nothing)") : check.back());
        }
    }
    // Every refusal of the sources has its row, or the reason no design reaches it.
    for (const UINT id : RefusalMessagesInTheSources()) {
        EXPECT_TRUE(driven.count(id) || kGuards.count(id))
            << id << " (" << Lead(id) << "...): a refusal with no row and no reason";
    }
}

// The other way round: of a design Start takes, Problem Check names no refusal (the sections' own
// warnings stand), so a refusal Start gives outside the judgement it shares with Problem Check
// shows here.
TEST_F(StartJudge, ADesignStartTakesHasNoRefusalAtProblemCheck) {
    using Cfg = CAnalysisConfig;
    const struct {
        void (*build)(CPwrQuorraDoc&);
        int32_t kind;
    } designs[] = {{BuildFirstConfiguration, Cfg::KIND_TURN_ON}, {BuildClosedLoopVoltageMode, Cfg::KIND_VOLTAGE_LOOP},
                   {BuildPeakCurrent, Cfg::KIND_CURRENT_LOOP},   {BuildAverageCurrent, Cfg::KIND_STEADY_STATE},
                   {BuildFeedForward, Cfg::KIND_TURN_ON},        {BuildOptoLoop, Cfg::KIND_TURN_ON},
                   {BuildHysteretic, Cfg::KIND_TURN_ON},         {BuildHystereticCaps, Cfg::KIND_STEADY_STATE},
                   {BuildCoupledChokes, Cfg::KIND_TURN_ON},      {BuildFourOutputs, Cfg::KIND_TURN_ON},
                   {BuildAcBridge, Cfg::KIND_STEADY_STATE},      {BuildAcDoubler, Cfg::KIND_TURN_ON},
                   {BuildLoadSource, Cfg::KIND_TURN_ON},         {BuildCapacitorSense, Cfg::KIND_TURN_ON},
                   {BuildSyncRectifier, Cfg::KIND_TURN_ON},      {BuildActiveClamp, Cfg::KIND_TURN_ON},
                   {BuildResonantReset, Cfg::KIND_TURN_ON},      {BuildResetWinding, Cfg::KIND_TURN_ON}};
    for (const auto& d : designs) {
        SCOPED_TRACE(&d - designs);
        Make({"sound", 0, d.build, nullptr, d.kind});
        std::vector<std::string> start;
        EXPECT_TRUE(StartTakes(start)) << (start.empty() ? std::string() : start.front());
        for (const std::string& box : ProblemCheckBoxes()) EXPECT_EQ(box.rfind("Problem:", 0), std::string::npos) << box;
    }
}

// Coupled chokes whose coupling no choke has: the refusal names the pair, in one line, whichever
// pair it is.
TEST_F(StartJudge, AChokeCouplingOutOfRangeIsNamedByItsOutputs) {
    const int pairs[COutputChokeMutualInd::kPairs][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    for (int p = 0; p < COutputChokeMutualInd::kPairs; ++p) {
        SCOPED_TRACE(p);
        Make({"four coupled chokes, one pair wholly", 0, BuildFourOutputs, [p](CPwrQuorraDoc& d) {
                  COutputChokeMutualInd& m = *d.GetOutputChokeMutualInd();
                  m.SetCouplingEnabled(TRUE);
                  const double open = d.GetOutputChoke1()->GetInductorOut1().m_dInductance;
                  for (int q = 0; q < COutputChokeMutualInd::kPairs; ++q) m.m_dShorted[size_t(q)] = p == q ? 0.0 : open / 2;
              }});
        const std::vector<std::string> start = StartBoxes();
        ASSERT_FALSE(start.empty());
        EXPECT_EQ(start[0], fw::Format("Problem:  Analysis was not run: the output chokes of output %d and output %d "
                                       "have a coupling coefficient that is not between 0 and 1.",
                                       pairs[p][0], pairs[p][1]));
    }
}

// Shown once, the whole list: each refusal the fill finds, in Start's words, and the first of them
// is what Start shows.
TEST_F(StartJudge, ProblemCheckListsEveryRefusalOfTheFillAtOnce) {
    Make({"two values", 0, BuildFirstConfiguration, [](CPwrQuorraDoc& d) {
              d.GetLineFilter()->GetLineVoltage().m_dDCMagnitude = 20000.0;
              d.GetLoadNetwork1()->GetResistorLoad2().m_dEsl = 1e300;
          }});
    const std::vector<std::string> start = StartBoxes();
    ASSERT_FALSE(start.empty());
    const std::vector<std::string> check = ProblemCheckBoxes();
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0].rfind(Lead(kRefusedAtStart), 0), 0u);
    EXPECT_EQ(check[0],
              "Problem:  Analysis > Start will not run this design:\n\n"
              "The DC magnitude of the line source (20000 volts; from -10000 to 10000 "
              "volts) lies outside the range its part editor allows.\n\n"
              "The Resistor Load2 ESL of the load network of output 1 (1e+300 henries; from 0 to "
              "10000 henries) lies outside the range its part editor allows.");
    EXPECT_EQ(check[0].find(RefusalListEntry(start[0])),
              std::string("Problem:  Analysis > Start will not run this design:\n\n").size());
}

// How often each of the keys is found among the refusals, and the refusals no key finds.
struct Tally {
    std::map<std::string, int> found;
    std::vector<std::string> unmatched;
};
Tally Count(const std::vector<RunRefusal>& refusals, const std::vector<std::string>& keys) {
    Tally t;
    for (const std::string& k : keys) t.found[k] = 0;
    for (const RunRefusal& r : refusals) {
        bool any = false;
        for (const std::string& k : keys)
            if (r.text.find(k) != std::string::npos) {
                ++t.found[k];
                any = true;
            }
        if (!any) t.unmatched.push_back(r.text);
    }
    return t;
}

// Each value Start would refuse is listed once, in one wording, named by its part, its section and
// (for an output's sections) its output: two bad values of one part, the same part bad on two
// outputs, and values from which the run derives another (a temperature-scaled resistance, a
// slope from a duty ratio) are never listed twice.
TEST_F(StartJudge, EachRefusedValueIsListedOnceByItsSectionAndOutput) {
    const struct {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> spoil;
        std::vector<std::string> listed;  // one entry each, and no other
        bool throughFile = false;
    } cases[] = {
        {"two bad values of SW1", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetSwitchSW1().m_dOnResistance = -1.0;
             d.GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay = -1.0;
         },
         {"he Field Effect Transistor SW1 and SW2 on resistance of the primary section (-1 ohms; from 1e-006 to 100000 ohms)",
          "he Field Effect Transistor SW1 and SW2 turn on delay of the primary section (-1 seconds; from 1e-009 to "}},
        {"a capacitor's ESR and ESL", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dEsr = -1.0;
             d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dEsl = -1.0;
         },
         {"he Capacitor Out1 ESR of the first stage output filter of output 1 (-1 ohms",
          "he Capacitor Out1 ESL of the first stage output filter of output 1 (-1 henries"}},
        {"the choke inductance of outputs 1 and 2", BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             d.GetOutputChoke1()->GetInductorOut1().m_dInductance = -1.0;
             d.GetOutputChoke2()->GetInductorOut1().m_dInductance = -1.0;
         },
         {"he Inductor Out1 inductance of the output choke of output 1 (-1 henries",
          "he Inductor Out1 inductance of the output choke of output 2 (-1 henries"}},
        {"a rectifier diode and a load resistor of output 3", BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             d.GetSecondarySection3()->GetDiodeRectifier1().m_dForwardVoltage = -1.0;
             d.GetLoadNetwork3()->GetResistorLoad2().m_dResistance = -1.0;
         },
         {"he Diode Rectifier 1 forward voltage of the secondary section of output 3 (-1 volts",
          "he Resistor Load2 resistance of the load network of output 3 (-1 ohms"}},
        // The scaled resistance overflows: its part's two fields are what is wrong.
        {"a load resistor and its coefficient far out", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = -1e300;
             d.GetLoadNetwork1()->GetResistorLoad2().m_dTempCoefQuad = 1e300;
         },
         {"he Resistor Load2 resistance of the load network of output 1 (-1e+300 ohms",
          "he Resistor Load2 quadratic temperature coefficient of the load network of output 1 (1e+300 "}},
        {"the sense resistor", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSenseResistor().m_dResistance = -1.0; },
         {"he Sense Resistor resistance of the primary section (-1 ohms"}},
        {"a clock that never rises, in the file", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetSawtoothClock().m_dPositiveSlopeDutyRatio = 0.0; },
         {"he Sawtooth Clock positive slope duty ratio of the control section (0 per cent"}, true},
        // Every scaled value of every section follows the temperature: named once, by itself.
        {"an operating temperature far out, in the file", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             d.GetRequirements()->m_dOperatingTemp = 1e300;
             d.GetLoadNetwork1()->GetResistorLoad2().m_dTempCoefQuad = 1.0;
         },
         {"he operating temperature of the requirements (1e+300 degrees Celsius"}, true},
        // The windings give no coupling: their values are named, not the coupling.
        {"a winding's inductance shorted far out, in the file", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             using X = CPwrTransformer;
             CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
             x.ShortedInductance(X::kPrimary, X::kSecondary1) = -1.0;
             x.Coupling(X::kPrimary, X::kSecondary1) = 0.0;
         },
         {"he Power Transformer secondary 1 inductance with the primary shorted of the primary section (-1 henries"},
         true},
        {"the secondary winding of output 2", BuildFourOutputs,
         [](CPwrQuorraDoc& d) {
             d.GetPrimarySection()->GetPowerTransformer().m_dTurns[CPwrTransformer::kSecondary2] = -1.0;
             d.GetPrimarySection()->GetPowerTransformer().m_dDcResistance[CPwrTransformer::kSecondary2] = -1.0;
         },
         {"he Power Transformer secondary 2 turns of the primary section (-1;",
          "he Power Transformer secondary 2 DC resistance of the primary section (-1 ohms"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make({c.name, 0, c.build, c.spoil, CAnalysisConfig::KIND_TURN_ON, c.throughFile});
        const std::vector<RunRefusal> refusals = Design().JudgeRun();
        const Tally t = Count(refusals, c.listed);
        for (const auto& [key, n] : t.found) EXPECT_EQ(n, 1) << key;
        for (const std::string& other : t.unmatched) ADD_FAILURE() << "also listed: " << other;
        // The box lists them so, Start's own refusal first.
        const std::vector<std::string> start = StartBoxes();
        ASSERT_FALSE(start.empty());
        ASSERT_FALSE(refusals.empty());
        EXPECT_EQ(start[0], refusals[0].text);
        // (A section's own check may add its warning in a box of its own.)
        std::string list = Lead(kRefusedAtStart);
        for (const RunRefusal& r : refusals) list += "\n\n" + RefusalListEntry(r.text);
        const std::vector<std::string> check = ProblemCheckBoxes();
        EXPECT_EQ(std::count(check.begin(), check.end(), list), 1);
    }
}

// A damaged file with many values no editor takes, on every output: Problem Check lists each once;
// Start refuses the first listed, and once that is put right, the next, until the design runs.
TEST_F(StartJudge, ADamagedFileListsEveryValueAndStartRefusesThemInThatOrder) {
    struct Spoilt {
        std::string key;
        std::function<double&(CPwrQuorraDoc&)> field;
        double bad;
        double was = 0.0;
    };
    std::vector<Spoilt> spoilt;
    auto add = [&spoilt](std::string key, std::function<double&(CPwrQuorraDoc&)> field, double bad) {
        spoilt.push_back({std::move(key), std::move(field), bad});
    };
    using P = CPwrTransformer;
    add("he Field Effect Transistor SW1 and SW2 on resistance of the primary section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetPrimarySection()->GetSwitchSW1().m_dOnResistance; }, -1.0);
    add("he Field Effect Transistor SW1 and SW2 turn on delay of the primary section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay; }, -1.0);
    add("he Field Effect Transistor SW1 and SW2 breakdown voltage of the primary section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetPrimarySection()->GetSwitchSW1().m_dBreakdownVoltage; }, -1e300);
    add("he Power Transformer primary capacitance of the primary section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetPrimarySection()->GetPowerTransformer().m_dCapacitance[P::kPrimary]; }, -1.0);
    add("he Sawtooth Clock positive slope duty ratio of the control section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetControlSection()->GetSawtoothClock().m_dPositiveSlopeDutyRatio; }, 0.0);
    add("he Capacitor SS capacitance of the control section (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetControlSection()->GetCapacitorSS().m_dCapacitance; }, 0.0);
    add("he DC magnitude of the line source (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetLineFilter()->GetLineVoltage().m_dDCMagnitude; }, 1e300);
    add("he Resistor 1 resistance of the voltage error amplifier (", [](CPwrQuorraDoc& d) -> double& {
        return d.GetVoltageErrorAmp()->GetResistor1().m_dResistance; }, -1e300);
    for (int k = 1; k <= 4; ++k) {
        const std::string out = fw::Format(" of output %d (", k);
        add("he Diode Rectifier 1 forward voltage of the secondary section" + out, [k](CPwrQuorraDoc& d) -> double& {
            return (k == 1 ? d.GetSecondarySection1() : k == 2 ? d.GetSecondarySection2()
                    : k == 3 ? d.GetSecondarySection3() : d.GetSecondarySection4())->GetDiodeRectifier1().m_dForwardVoltage;
        }, -1.0);
        add("he Diode Rectifier 2 junction capacitance of the secondary section" + out, [k](CPwrQuorraDoc& d) -> double& {
            return (k == 1 ? d.GetSecondarySection1() : k == 2 ? d.GetSecondarySection2()
                    : k == 3 ? d.GetSecondarySection3() : d.GetSecondarySection4())->GetDiodeRectifier2().m_dJunctionCapacitance;
        }, 1.0);
        auto choke = [k](CPwrQuorraDoc& d) -> CInductor& {
            return (k == 1 ? d.GetOutputChoke1() : k == 2 ? d.GetOutputChoke2()
                    : k == 3 ? d.GetOutputChoke3() : d.GetOutputChoke4())->GetInductorOut1();
        };
        add("he Inductor Out1 inductance of the output choke" + out,
            [choke](CPwrQuorraDoc& d) -> double& { return choke(d).m_dInductance; }, -1.0);
        add("he Inductor Out1 core loss of the output choke" + out,
            [choke](CPwrQuorraDoc& d) -> double& { return choke(d).m_dCorePowerLoss; }, -1e300);
        auto cap = [k](CPwrQuorraDoc& d) -> CCapacitor& {
            return (k == 1 ? d.Get1StgOutputFilter1() : k == 2 ? d.Get1StgOutputFilter2()
                    : k == 3 ? d.Get1StgOutputFilter3() : d.Get1StgOutputFilter4())->GetCapacitorOut1();
        };
        add("he Capacitor Out1 ESR of the first stage output filter" + out,
            [cap](CPwrQuorraDoc& d) -> double& { return cap(d).m_dEsr; }, -1.0);
        add("he Capacitor Out1 ESL of the first stage output filter" + out,
            [cap](CPwrQuorraDoc& d) -> double& { return cap(d).m_dEsl; }, -1.0);
        add("he Capacitor Out1 capacitance of the first stage output filter" + out,
            [cap](CPwrQuorraDoc& d) -> double& { return cap(d).m_dCapacitance; }, 0.0);
        auto load = [k](CPwrQuorraDoc& d) -> CResistor& {
            return (k == 1 ? d.GetLoadNetwork1() : k == 2 ? d.GetLoadNetwork2()
                    : k == 3 ? d.GetLoadNetwork3() : d.GetLoadNetwork4())->GetResistorLoad2();
        };
        add("he Resistor Load2 resistance of the load network" + out,
            [load](CPwrQuorraDoc& d) -> double& { return load(d).m_dResistance; }, -1e300);
        add("he Resistor Load2 linear temperature coefficient of the load network" + out,
            [load](CPwrQuorraDoc& d) -> double& { return load(d).m_dTempCoefLinear; }, 1e300);
    }
    Make({"many bad values", 0, BuildFourOutputs,
          [&spoilt](CPwrQuorraDoc& d) {
              for (Spoilt& s : spoilt) {
                  s.was = s.field(d);
                  s.field(d) = s.bad;
              }
          },
          CAnalysisConfig::KIND_TURN_ON, true});
    std::vector<std::string> keys;
    for (const Spoilt& s : spoilt) keys.push_back(s.key);

    // The box lists every one of them, in Start's order.
    std::vector<RunRefusal> refusals = Design().JudgeRun();
    for (const std::string& other : Count(refusals, keys).unmatched) ADD_FAILURE() << "also listed: " << other;
    ASSERT_EQ(refusals.size(), spoilt.size());
    const std::vector<std::string> check = ProblemCheckBoxes();
    ASSERT_EQ(check.size(), 1u);
    size_t at = 0;
    for (const RunRefusal& r : refusals) {
        at = check[0].find("\n\n" + RefusalListEntry(r.text), at);
        ASSERT_NE(at, std::string::npos) << r.text;
        ++at;
    }
    EXPECT_EQ(check[0].find("more."), std::string::npos);

    for (size_t left = spoilt.size(); left > 0; --left) {
        const Tally t = Count(refusals, keys);
        for (const std::string& other : t.unmatched) ADD_FAILURE() << "also listed: " << other;
        ASSERT_EQ(refusals.size(), left);
        const std::vector<std::string> start = StartBoxes();
        ASSERT_FALSE(start.empty());
        ASSERT_EQ(start[0], refusals[0].text);
        // Put right what the first names.
        auto first = std::find_if(spoilt.begin(), spoilt.end(),
                                  [&](const Spoilt& s) { return refusals[0].text.find(s.key) != std::string::npos; });
        ASSERT_NE(first, spoilt.end()) << refusals[0].text;
        // Each value still wrong, once; none put right.
        for (const Spoilt& s : spoilt) EXPECT_EQ(t.found.at(s.key), s.field(Design()) == s.was ? 0 : 1) << s.key;
        first->field(Design()) = first->was;
        const std::vector<RunRefusal> next = Design().JudgeRun();
        // The rest, in their order.
        ASSERT_EQ(next.size(), refusals.size() - 1);
        for (size_t i = 0; i < next.size(); ++i) EXPECT_EQ(next[i].text, refusals[i + 1].text);
        refusals = next;
    }
    std::vector<std::string> boxes;
    EXPECT_TRUE(StartTakes(boxes)) << (boxes.empty() ? std::string() : boxes.front());
}

// A file can hold hundreds of values no editor takes: the box, which scrolls, lists every one.
TEST_F(StartJudge, ALongListIsListedWhole) {
    Make({"25 transient points past their range", 0, BuildFirstConfiguration, [](CPwrQuorraDoc& d) {
              for (int i = 0; i < 25; ++i)
                  AddTransientPoint(d.GetVoltageErrorAmp()->GetVoltageSourceVRef(), 1e-4 * (i + 1), 20000.0);
          }});
    const std::vector<std::string> check = ProblemCheckBoxes();
    ASSERT_EQ(check.size(), 1u);
    EXPECT_NE(check[0].find("magnitude of point 1 of the transient table"), std::string::npos);
    EXPECT_NE(check[0].find("magnitude of point 25 of the transient table"), std::string::npos);
    EXPECT_EQ(check[0].find("more."), std::string::npos);
}

}  // namespace

