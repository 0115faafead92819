// An example opened from its file shows its own values in every editor: each Setup command
// run and closed with OK, with no edit, leaves the design as the file holds it.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/DesignDoc.h"
#include "circuit/DocTestSupport.h"
#include "schematics/SchemBase.h"
#include "setup/RequireDg.h"
#include "setup/SelctDlg.h"
#include "setup/WeightDg.h"

namespace {

// Examples are read from the source tree, so the test sees the same .SEF files that are checked in
// beside the code.
const std::filesystem::path kExamples = std::filesystem::path(PQ_SOURCE_DIR) / "examples";

// The fixture opens designs through its own factory and queues scripted answers for each dialog
// before the command that opens it runs.
class ExampleEditorsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // This is set before Start runs, so every document the app builds from here on comes from
        // designs_.
        app_.SetDocumentFactory(&designs_);
        // Choosing an output in a Select One marks the design changed; closing does not save.
        ui_.windows.threeWayDefault = fw::IDNO;
        ASSERT_TRUE(Start(""));
    }
    // Queues a script for the dialog with this template: it presses click first, when click is
    // non-zero, then OK. With click left at 0 the dialog is just accepted as it stands.
    void Ok(UINT templateId, int click = 0) {
        ui_.windows.Script(templateId, [click](fw::Dialog& d) {
            if (click) d.UserClicked(click);
            d.UserClicked(fw::IDOK);
        });
    }
    // On failure the command id is streamed, so the report names the editor that refused to run.
    void Run(UINT command) { EXPECT_TRUE(Frame().ExecuteCommand(command)) << command; }
    // The command's Select One taken as it opens, then its picture.
    void Section(UINT selectId, UINT command) {
        // Both scripts are queued before Run because the command opens the picture and the Select
        // One while it executes.
        Ok(IDD_SCHEMATIC);
        Ok(selectId);
        Run(command);
    }
    // The Select One first picks the output's button: output 2 clicks IDC_SELECT_OUTPUT1 + 2.
    void PerOutput(UINT selectId, UINT command, int output) {
        Ok(IDD_SCHEMATIC);
        Ok(selectId, IDC_SELECT_OUTPUT1 + output);
        Run(command);
    }

    // The factory is a fixture member, so it outlives every document the app opens during a test.
    CDesignDocFactory designs_;
};

TEST_F(ExampleEditorsTest, EveryEditorClosedWithOkKeepsTheExamplesValues) {
    // A std::set sorts the paths, so the examples run in a fixed order and SCOPED_TRACE names the
    // one that fails.
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples))
        if (entry.path().extension() == ".SEF") files.insert(entry.path());
    // Fails when no example is found, rather than letting the loop pass without checking anything.
    ASSERT_FALSE(files.empty()) << kExamples;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // A second, independent load of the same file serves as the reference; no editor ever
        // touches it.
        CPwrQuorraDoc asFiled;
        ASSERT_TRUE(asFiled.OnOpenDocument(file.string()));
        ASSERT_NE(app_.OpenDocumentFile(file.string()), nullptr);
        CPwrQuorraDoc& design = app_.GetDocument()->Design();
        // The freshly opened design must already equal the file, so any later difference comes
        // from the editors.
        ASSERT_EQ(test_support::DifferingRecords(design, asFiled), std::vector<std::string>{});

        // The requirements editor opens its form directly, with no Select One or picture.
        Ok(IDD_REQUIREMENTS);
        Run(ID_SETUP_REQUIREMENTS);
        Ok(IDD_SELECT_LINE_SOURCE);
        Run(ID_SETUP_LINE_SOURCE);
        // A "None" variant has no picture: its Select One alone.
        const bool filter = design.GetLineFilter()->GetTopology() != CLineFilter::FILTER_NONE;
        if (filter) Ok(IDD_SCHEMATIC);
        Ok(IDD_SELECT_LINE_FILTER);
        Run(ID_SETUP_LINE_FILTER);
        // A rectifier topology of 0 gets no picture, the same as a filter of FILTER_NONE.
        const bool rectifier = design.GetLineRectifier()->GetTopology() != 0;
        if (rectifier) Ok(IDD_SCHEMATIC);
        Ok(IDD_SELECT_LINE_RECTIFIER);
        Run(ID_SETUP_LINE_RECTIFIER);
        Section(IDD_SELECT_INPUT_CAPACITOR, ID_SETUP_INPUT_CAPACITOR);
        Section(IDD_SELECT_PRIMARY_SECTION, ID_SETUP_PRIMARY_SECTION);
        // Only enabled outputs are edited; queuing scripts for a disabled one would leave dialogs
        // that never open, and the check below would fail.
        for (int k = 0; k < 4; ++k) {
            if (!design.GetRequirements()->IsOutputEnabled(k)) continue;
            SCOPED_TRACE("output " + std::to_string(k + 1));
            PerOutput(IDD_SELECT_SECONDARY_SECTION, ID_SETUP_SECONDARY_SECTION, k);
            PerOutput(IDD_SELECT_OUTPUT_CHOKE, ID_SETUP_OUTPUT_CHOKE, k);
            PerOutput(IDD_SELECT_FIRST_STAGE_FILTER, ID_SETUP_FIRST_STAGE_FILTER, k);
            // Each output has its own second-stage filter getter, so the array maps k to that
            // output's filter.
            const C2StgOutputFilter* second[] = {design.Get2StgOutputFilter1(), design.Get2StgOutputFilter2(),
                                                 design.Get2StgOutputFilter3(), design.Get2StgOutputFilter4()};
            // PerOutput is not used here because the picture opens only when this output's filter
            // topology is non-zero.
            if (second[k]->GetTopology() != 0) Ok(IDD_SCHEMATIC);
            Ok(IDD_SELECT_SECOND_STAGE_FILTER, IDC_SELECT_OUTPUT1 + k);
            Run(ID_SETUP_SECOND_STAGE_FILTER);
            PerOutput(IDD_SELECT_LOAD_NETWORK, ID_SETUP_LOAD_NETWORK, k);
        }
        // Voltage feedback goes straight to its weighting form.
        Ok(IDD_VOLTAGE_FEEDBACK_WEIGHTING);
        Run(ID_SETUP_VOLTAGE_FEEDBACK);
        Section(IDD_SELECT_VOLTAGE_ERROR_AMP, ID_SETUP_ERROR_AMPLIFIER);
        const bool opto = design.GetOptoIsolator()->GetTopology() != COptoIsolator::kTopologyNone;
        if (opto) Ok(IDD_SCHEMATIC);
        Ok(IDD_SELECT_OPTO_ISOLATOR);
        Run(ID_SETUP_OPTO_ISOLATOR);
        Section(IDD_SELECT_CONTROL_SECTION, ID_SETUP_CONTROL_SECTION);
        // The current networks where the control mode and the outputs offer them.
        for (auto [command, form] : {std::pair{ID_SETUP_CURRENT_FEEDBACK, IDD_CURRENT_FEEDBACK_WEIGHTING},
                                     std::pair{ID_SETUP_CURRENT_LIMIT, IDD_CURRENT_LIMIT_WEIGHTING}}) {
            // Command UI is refreshed first, so the menu's enabled state follows the design that
            // was just edited.
            Frame().UpdateCommandUI();
            if (!Frame().GetMenu().FindCommand(command)->enabled) continue;
            Ok(form);
            Run(command);
        }

        // A script left over means its dialog never opened, so the commands took another path than
        // the one scripted.
        for (const auto& [id, left] : ui_.windows.scripts) EXPECT_TRUE(left.empty()) << "dialog " << id << " not opened";
        // Any message box means an editor complained. The message after << is only evaluated when
        // the expectation fails, so front() is never read from an empty list.
        EXPECT_TRUE(ui_.sink.boxes.empty()) << ui_.sink.boxes.front();
        // Leftover scripts and boxes are cleared so the next example starts clean.
        ui_.windows.scripts.clear();
        ui_.sink.boxes.clear();
        // The misc data records which command ran last (the auto-design word), no value.
        std::vector<std::string> differing = test_support::DifferingRecords(design, asFiled);
        // std::erase drops every "misc data" entry before the comparison.
        std::erase(differing, std::string("misc data"));
        EXPECT_EQ(differing, std::vector<std::string>{});
        // The design is closed before the next file, so GetDocument() then refers to the newly
        // opened example.
        ASSERT_TRUE(app_.CloseCurrentDocument());
    }
}

}  // namespace
