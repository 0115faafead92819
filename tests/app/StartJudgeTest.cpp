// Problem Check names whatever Analysis > Start would refuse of a design's values, in Start's own
// words. The table holds one design for each refusal Start can give: each is started as the user
// starts it (the Analysis dialog's Start Only), and Problem Check must then show Start's text. The
// refusals are read from the sources that make them (the fill and the engine's check): a message
// found there with no row here, and no reason why no design reaches it, fails the test, so a new
// refusal needs its row, and the row shows whether Problem Check sees it.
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
#include "resources/StringTable.h"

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
        {"a power transformer with no coupling to its secondary", 58910, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
             x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1) =
                 x.m_dOpenInductance[CPwrTransformer::kSecondary1];
         },
         Cfg::KIND_TURN_ON, true},
        {"a line faster than the switching can follow", 58967, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             FeedFromAcLine(d, false);
             d.GetLineFilter()->GetLineVoltage().m_dACFrequency = 1e6;
         }},
        {"a regulated output's target below 0 V", 58968, BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(-10.0); }},
        {"switching too fast for the run's edge timing", 58963, BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             d.GetRequirements()->m_dSwitchingFrequency = 3e7;
             d.GetControlSection()->GetSawtoothClock().m_dFrequency = 3e7;
             CTransistorFE& sw = d.GetPrimarySection()->GetSwitchSW1();
             sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = 1e-9;
             d.GetControlSection()->GetComparator1().m_dDelay = 1e-9;
             d.GetControlSection()->GetComparator2().m_dDelay = 1e-9;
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
        for (const std::string& box : check) named = named || box.find(start[0]) != std::string::npos;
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
              "Problem:  Analysis was not run: the DC magnitude of the line filter (20000 volts; from -10000 to 10000 "
              "volts) lies outside the range its part editor allows.\n\n"
              "Problem:  Analysis was not run: the Resistor Load2 ESL of the load network (1e+300 henries; from 0 to "
              "10000 henries) lies outside the range its part editor allows.");
    EXPECT_EQ(check[0].find(start[0]), std::string("Problem:  Analysis > Start will not run this design:\n\n").size());
}

// A file can hold hundreds of values no editor takes: the box lists the first 20 and counts the rest.
TEST_F(StartJudge, ALongListIsCut) {
    Make({"25 transient points past their range", 0, BuildFirstConfiguration, [](CPwrQuorraDoc& d) {
              for (int i = 0; i < 25; ++i)
                  AddTransientPoint(d.GetVoltageErrorAmp()->GetVoltageSourceVRef(), 1e-4 * (i + 1), 20000.0);
          }});
    const std::vector<std::string> check = ProblemCheckBoxes();
    ASSERT_EQ(check.size(), 1u);
    EXPECT_NE(check[0].find("magnitude of point 20 of the transient table"), std::string::npos);
    EXPECT_EQ(check[0].find("magnitude of point 21 of the transient table"), std::string::npos);
    const std::string more = "\n\n...and 5 more.";
    EXPECT_EQ(check[0].rfind(more), check[0].size() - more.size());
}

}  // namespace
