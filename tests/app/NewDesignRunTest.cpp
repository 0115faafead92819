// A new design as a user makes it: File New, Requirements with its outputs enabled, the line
// source with 48 V entered, then every Setup section at the first variant its list offers, each
// picture closed with OK so that the parts keep their presets. Problem Check names nothing of the
// power transformer, Start takes the design, and a short turn-on runs to its end.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/AnalSupport.h"
#include "app/DesignDoc.h"
#include "circuit/PriSec.h"
#include "designs/AnalHeadless.h"
#include "schematics/SchemDlg.h"
#include "setup/LinVltDg.h"
#include "setup/RequireDg.h"
#include "setup/SelctDlg.h"
#include "setup/SetupMgr.h"
#include "support/Golden.h"
#include "support/ReadFile.h"

namespace {

// Switching periods of the turn-on: enough for the soft start to switch the primary and every
// rectifier many times.
constexpr double kPeriods = 30.0;

struct NewDesign {
    const char* name;
    int outputs;
    WORD primaryVariant;
    // The design as saved, a fixture that the engine's tests run; nullptr: none.
    const char* fixture = nullptr;
};
void PrintTo(const NewDesign& row, std::ostream* os) { *os << row.name; }

class NewDesignRun : public AppTest, public ::testing::WithParamInterface<NewDesign> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app_.SetDocumentFactory(&designs_);
        ASSERT_TRUE(Start(""));
    }
    CPwrQuorraDoc& Design() { return app_.GetDocument()->Design(); }

    void Run(UINT command) { EXPECT_TRUE(Frame().ExecuteCommand(command)) << command; }
    void Fill(UINT templateId, std::vector<std::pair<int, const char*>> fields, std::vector<int> clicks = {}) {
        ui_.windows.Script(templateId, [fields, clicks](fw::Dialog& d) {
            for (int id : clicks) d.UserClicked(id);
            for (const auto& f : fields) d.UserTyped(f.first, f.second);
            d.UserClicked(fw::IDOK);
        });
    }
    // A Setup command: the variant chosen (for the output when given), its picture closed with
    // OK; a "None" variant has no picture.
    void Section(UINT command, UINT selectId, SectionKind kind, WORD variant, int output = -1) {
        std::vector<int> clicks;
        if (output >= 0) clicks.push_back(IDC_SELECT_OUTPUT1 + output);
        clicks.push_back(IDC_SELECT_VARIANT0 + variant);
        Fill(selectId, {}, clicks);
        if (variant != CSetupMgr::NoneVariant(kind))
            ui_.windows.Script(IDD_SCHEMATIC, [](fw::Dialog& d) { d.UserClicked(fw::IDOK); });
        Run(command);
    }

    void MakeNewDesign(const NewDesign& row) {
        app_.OnFileNew();
        ASSERT_NE(app_.GetDocument(), nullptr);
        std::vector<int> enable;
        for (int k = 1; k < row.outputs; ++k) enable.push_back(IDC_REQ_OUTPUT1_ENABLED + k);
        Fill(IDD_REQUIREMENTS, {}, enable);
        Run(ID_SETUP_REQUIREMENTS);
        Fill(IDD_LINE_VOLTAGE, {{IDC_DC_MAGNITUDE, "48"}});
        Fill(IDD_SELECT_LINE_SOURCE, {}, {IDC_LINE_SOURCE_DC, IDC_LINE_VOLTAGE});
        Run(ID_SETUP_LINE_SOURCE);

        Section(ID_SETUP_LINE_FILTER, IDD_SELECT_LINE_FILTER, SectionKind::LineFilter, 0);
        Section(ID_SETUP_LINE_RECTIFIER, IDD_SELECT_LINE_RECTIFIER, SectionKind::LineRectifier, 0);
        Section(ID_SETUP_INPUT_CAPACITOR, IDD_SELECT_INPUT_CAPACITOR, SectionKind::InputCapacitor, 0);
        Section(ID_SETUP_PRIMARY_SECTION, IDD_SELECT_PRIMARY_SECTION, SectionKind::PrimarySection, row.primaryVariant);
        for (int k = 0; k < row.outputs; ++k) {
            Section(ID_SETUP_SECONDARY_SECTION, IDD_SELECT_SECONDARY_SECTION, SectionKind::SecondarySection, 0, k);
            Section(ID_SETUP_OUTPUT_CHOKE, IDD_SELECT_OUTPUT_CHOKE, SectionKind::OutputChoke, 0, k);
            Section(ID_SETUP_FIRST_STAGE_FILTER, IDD_SELECT_FIRST_STAGE_FILTER, SectionKind::FirstStageOutputFilter,
                    0, k);
            Section(ID_SETUP_SECOND_STAGE_FILTER, IDD_SELECT_SECOND_STAGE_FILTER,
                    SectionKind::SecondStageOutputFilter, 0, k);
            Section(ID_SETUP_LOAD_NETWORK, IDD_SELECT_LOAD_NETWORK, SectionKind::LoadNetwork, 0, k);
        }
        Section(ID_SETUP_CONTROL_SECTION, IDD_SELECT_CONTROL_SECTION, SectionKind::ControlSection, 0);
        Section(ID_SETUP_ERROR_AMPLIFIER, IDD_SELECT_VOLTAGE_ERROR_AMP, SectionKind::VoltageErrorAmp, 0);
        Section(ID_SETUP_OPTO_ISOLATOR, IDD_SELECT_OPTO_ISOLATOR, SectionKind::OptoIsolator, 0);

        for (const auto& [id, left] : ui_.windows.scripts) EXPECT_TRUE(left.empty()) << "unused script of " << id;
        EXPECT_EQ(ui_.sink.boxes, std::vector<std::string>{});
        EXPECT_EQ(Design().GetRequirements()->CountEnabledOutputs(), row.outputs);
    }

    CDesignDocFactory designs_;
};

// The power transformer's own words, the grid refusal's and the unreachable target's.
bool AboutTheTransformer(const std::string& text) {
    for (const char* words : {"ransformer", "physically realizable", "winding", "secondary ", "turns",
                              "open circuit inductance", "shorted", "coupling"})
        if (text.find(words) != std::string::npos) return true;
    return false;
}

TEST_P(NewDesignRun, ProblemCheckNamesNoTransformerAndATurnOnRuns) {
    const NewDesign& row = GetParam();
    MakeNewDesign(row);
    if (HasFailure()) return;
    CPwrQuorraDoc& design = Design();
    if (row.fixture) {
        const std::string path = (std::filesystem::temp_directory_path() / row.fixture).string();
        ASSERT_TRUE(design.OnSaveDocument(path));
        test_support::ExpectGolden("designs", row.fixture, test_support::ReadAll(path));
        std::filesystem::remove(path);
    }
    design.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);

    ui_.sink.Clear();
    Run(ID_ANALYSIS_PROBLEM_CHECK);
    for (const std::string& box : ui_.sink.boxes) EXPECT_FALSE(AboutTheTransformer(box)) << box;
    for (const RunRefusal& r : design.JudgeRun()) EXPECT_FALSE(AboutTheTransformer(r.text)) << r.text;

    // Analysis > Start once its dialog closes with a start.
    ui_.sink.Clear();
    const bool takes = PrepareRun(design) != FALSE;
    if (takes) design.StopAnalysis();
    ASSERT_TRUE(takes) << (ui_.sink.boxes.empty() ? std::string("(refused without a word)") : ui_.sink.boxes.front());

    const HeadlessRun run = RunDesignHeadless(design, kPeriods, nullptr, nullptr);
    EXPECT_EQ(run.ran, 1) << run.problem;
    EXPECT_GT(run.steps, int64_t(kPeriods));
}

INSTANTIATE_TEST_SUITE_P(FirstVariants, NewDesignRun,
                         ::testing::Values(NewDesign{"one_output", 1, 0}, NewDesign{"two_outputs", 2, 0},
                                           NewDesign{"three_outputs", 3, 0}, NewDesign{"four_outputs", 4, 0},
                                           NewDesign{"one_output_reset_winding", 1, CPrimarySection::SINGLE_SWITCH_XFMR},
                                           NewDesign{"three_outputs_reset_winding", 3,
                                                     CPrimarySection::SINGLE_SWITCH_XFMR,
                                                     "reset_winding_three_outputs_preset.SEF"},
                                           NewDesign{"four_outputs_reset_winding", 4,
                                                     CPrimarySection::SINGLE_SWITCH_XFMR}),
                         [](const ::testing::TestParamInfo<NewDesign>& info) { return std::string(info.param.name); });

}  // namespace
