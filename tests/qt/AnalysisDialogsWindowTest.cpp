// The Analysis dialog in both layouts, the equation editor with a list
// shown, and the five frequency-domain setup dialogs as real windows: every
// caption shown whole; pictures stay in /tmp.
#include <gtest/gtest.h>

#include <QListWidget>

#include "WindowChecks.h"
#include "app/AnalDlg.h"
#include "app/FreqSetupDlg.h"
#include "circuit/Doc.h"
#include "graphs/EquDlg.h"
#include "qt/QtDialog.h"
#include "qt/QtServices.h"

namespace {

TEST(QtAnalysisDialogs, AnalysisDialogInBothLayouts) {
    fw::qt::QtUi ui;
    CPwrQuorraDoc doc;
    // Both tests build a document with defaults first; the dialogs are constructed only after
    // this.
    doc.InitDefaults();
    // The two analysis kinds that give the dialog its two layouts.
    for (int32_t kind : {CAnalysisConfig::KIND_STEADY_STATE, CAnalysisConfig::KIND_AMPLIFIER}) {
        CAnalysisConfig cfg;
        cfg.SetAnalysisKind(kind);
        CAnalysisDlg dlg(&cfg);
        CheckDialogWindow(dlg, "analysis-" + std::to_string(kind), [&](fw::qt::QtDialog& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Analysis"));
            // The setup control is shown only in the amplifier layout.
            EXPECT_EQ(w.ControlWidget(IDC_ANAL_SETUP)->isVisible(), kind == CAnalysisConfig::KIND_AMPLIFIER);
        });
    }
}

TEST(QtAnalysisDialogs, EquationEditorShowsLongNamesWhole) {
    fw::qt::QtUi ui;
    CPwrQuorraDoc doc;
    doc.InitDefaults();
    // Line-source type 3 and topology 8 give the line-filter list below more than ten entries.
    doc.GetLineFilter()->SetLineSourceType(3);
    doc.GetLineFilter()->SetTopology(8);
    CTimeVarNameTable names;
    CTimeVarCatalogue catalogue;
    // The dialog reads these globals. They point at locals, so they are reset to null at the end
    // before the locals go away.
    g_pTimeVarNameTable = &names;
    g_pTimeVarCatalogue = &catalogue;
    CEquation eq;
    CEquationDlg dlg(&eq, "Time Domain Variable 1", nullptr);
    CheckDialogWindow(dlg, "equation", [&](fw::qt::QtDialog& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Time Domain Variable 1"));
        // Clicking the line-filter button fills the item list.
        dlg.UserClicked(IDC_EQU_LINE_FILTER);
        auto* list = qobject_cast<QListWidget*>(w.ControlWidget(IDC_EQU_ITEMS));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 10);
        int widest = 0;
        // Each entry's width is measured with the list's own font; the widest must fit the
        // viewport, so no name is cut.
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        EXPECT_LE(widest, list->viewport()->width());
        // Entry 13, a multiply and the number 2.5 make three tokens in the equation.
        dlg.UserSelected(IDC_EQU_ITEMS, 13);
        dlg.UserClicked(IDC_EQU_ENTER_ITEM);
        dlg.UserClicked(IDC_EQU_MULTIPLY);
        dlg.UserTyped(IDC_EQU_NUMBER, "2.5");
        dlg.UserClicked(IDC_EQU_ENTER_NUMBER);
        EXPECT_EQ(eq.GetTokens().GetCount(), 3);
        w.grab().toImage().save(ScratchPath(QStringLiteral("pq-equation-filled.png")));
    });
    g_pTimeVarNameTable = nullptr;
    g_pTimeVarCatalogue = nullptr;
}

TEST(QtAnalysisDialogs, FrequencySetupDialogs) {
    fw::qt::QtUi ui;
    CPwrQuorraDoc doc;
    doc.InitDefaults();
    CFreqDomainStimulusCfg stim;
    // Four shared graph configurations; the peak-current and amplifier dialogs take only the first
    // two.
    CGraphCfg g[4];
    CVoltageLoopSetupDlg voltage(&stim, &g[0], &g[1], &g[2], &g[3]);
    CheckDialogWindow(voltage, "freq-voltage-loop", [](fw::qt::QtDialog& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Voltage Loop Response Setup"));
    });
    CAvgCurrentLoopSetupDlg avg(&stim, &g[0], &g[1], &g[2], &g[3]);
    // With no check function, only CheckDialogWindow's own checks run.
    CheckDialogWindow(avg, "freq-avg-current-loop");
    CPeakCurrentLoopSetupDlg peak(&stim, &g[0], &g[1]);
    CheckDialogWindow(peak, "freq-peak-current-loop");
    CInputToOutputSetupDlg i2o(&stim, &g[0], &g[1], &g[2], &g[3]);
    CheckDialogWindow(i2o, "freq-input-to-output");
    CAmplifierSetupDlg amp(&stim, &g[0], &g[1]);
    CheckDialogWindow(amp, "freq-amplifier");
}

}  // namespace
