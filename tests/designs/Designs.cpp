/*
 * Builds each regression design into a document, saves it and opens it again from that file, so
 * tests run the design as a file open reads it. RegressionDesigns maps each name to its builder.
 * OpenRegressionDesign looks the name up, writes a scratch file through WriteRegressionDesign,
 * reads it back with OpenDesignHeadless and deletes it. OpenEditedDesign applies an edit, sets the
 * analysis kind and checks the sections again. RunFrequencySweep sets the stimulus and installs
 * the frequency drivers before a headless run with cycles 0.
 */
#include "designs/Designs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "analysis/frequency/AnalFSwp.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/NonePresets.h"
#include "platform/core/ReportSink.h"

const std::vector<RegressionDesign>& RegressionDesigns() {
    // Built once, on the first call. The reference stays valid for the rest of the program, and
    // the entries keep the order listed here.
    static const std::vector<RegressionDesign> designs = {
        {"first_config", &BuildFirstConfiguration},
        {"breakdown", &BuildBreakdownConfiguration},
        {"closed_loop", &BuildClosedLoopVoltageMode},
        {"current_limit", &BuildCurrentLimit},
        {"opto_loop", &BuildOptoLoop},
        {"uvlo", &BuildUvlo},
        {"average_current", &BuildAverageCurrent},
        {"peak_current", &BuildPeakCurrent},
        {"feed_forward", &BuildFeedForward},
        {"passive_clamp", &BuildPassiveClamp},
        {"resonant_reset", &BuildResonantReset},
        {"four_outputs", &BuildFourOutputs},
        {"active_clamp", &BuildActiveClamp},
        {"reset_winding", &BuildResetWinding},
        {"ac_bridge", &BuildAcBridge},
        {"ac_doubler", &BuildAcDoubler},
        {"load_source", &BuildLoadSource},
        {"two_stage", &BuildTwoStage},
        {"coupled_chokes", &BuildCoupledChokes},
        {"voltage_loop", &BuildVoltageLoop},
        {"ac_loop", &BuildAcLoop},
        {"skim_choke", &BuildSkimChoke},
        {"hysteretic", &BuildHysteretic},
        {"capacitor_sense", &BuildCapacitorSense},
        {"line_dropout", &BuildLineDropout},
        {"line_filter", &BuildLineFilter},
        {"load_step", &BuildLoadStep},
        {"saturating_choke", &BuildSaturatingChoke},
        {"sync_rect", &BuildSyncRectifier},
        {"hysteretic_caps", &BuildHystereticCaps},
        {"magnetic_losses", &BuildMagneticLosses},
        {"sense_droop", &BuildSenseDroop},
        {"sense_loop", &BuildSenseLoop},
    };
    return designs;
}

void FinishAsSetupLeavesIt(CPwrQuorraDoc& doc) {
    // Each of these 27 getters is dereferenced in the loop below, so none may return null.
    const std::vector<CSection*> sections = {
        doc.GetLineFilter(),          doc.GetLineRectifier(),       doc.GetInputCapacitor(),
        doc.GetPrimarySection(),      doc.GetVoltageErrorAmp(),     doc.GetOptoIsolator(),
        doc.GetControlSection(),      doc.GetSecondarySection1(),   doc.GetSecondarySection2(),
        doc.GetSecondarySection3(),   doc.GetSecondarySection4(),   doc.GetOutputChoke1(),
        doc.GetOutputChoke2(),        doc.GetOutputChoke3(),        doc.GetOutputChoke4(),
        doc.Get1StgOutputFilter1(),   doc.Get1StgOutputFilter2(),   doc.Get1StgOutputFilter3(),
        doc.Get1StgOutputFilter4(),   doc.Get2StgOutputFilter1(),   doc.Get2StgOutputFilter2(),
        doc.Get2StgOutputFilter3(),   doc.Get2StgOutputFilter4(),   doc.GetLoadNetwork1(),
        doc.GetLoadNetwork2(),        doc.GetLoadNetwork3(),        doc.GetLoadNetwork4()};
    // A "None" variant, chosen in Select One, takes its presets there and still waits for a
    // picture's; every other chosen variant was opened in its picture, which applied the
    // presets before any value was set.
    for (CSection* s : sections) {
        // A section whose topology is still kTopologyNotChosen is left as it is.
        if (IsNoneVariant(*s)) ApplyNonePresets(*s);
        else if (s->GetTopology() != kTopologyNotChosen) s->ClearNeedsDefaults();
    }
}

void BuildAsSetupLeavesIt(const RegressionDesign& design, CPwrQuorraDoc& doc) {
    // Resets the document first, so the builder starts from a new design; the finishing pass runs
    // only after the build.
    doc.OnNewDocument();
    design.build(doc);
    FinishAsSetupLeavesIt(doc);
}

bool WriteRegressionDesign(const RegressionDesign& design, const std::string& path) {
    // The boxes raised while building and saving are collected and then dropped; only the save's
    // result is returned.
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    CPwrQuorraDoc doc;
    BuildAsSetupLeavesIt(design, doc);
    // OnSaveDocument returns a BOOL, so it is compared with FALSE to give a bool.
    return doc.OnSaveDocument(path) != FALSE;
}

std::unique_ptr<CPwrQuorraDoc> OpenRegressionDesign(const std::string& name, std::string* problem) {
    const RegressionDesign* design = nullptr;
    // A linear search that keeps the last entry whose name matches.
    for (const RegressionDesign& d : RegressionDesigns())
        if (name == d.name) design = &d;
    if (!design) {
        // problem may be null at these early returns.
        if (problem) *problem = "no regression design " + name;
        return nullptr;
    }
    // The process id keeps concurrent runs apart: "uvlo" in process 1234 becomes uvlo_1234.SEF in
    // the temporary directory.
    const std::string path = std::filesystem::temp_directory_path().string() + "/" + name + "_" +
                             std::to_string(::getpid()) + ".SEF";
    if (!WriteRegressionDesign(*design, path)) {
        if (problem) *problem = "cannot write " + path;
        return nullptr;
    }
    std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(path, problem);
    // The scratch file is deleted whether or not the open succeeded.
    std::remove(path.c_str());
    return doc;
}

std::unique_ptr<CPwrQuorraDoc> OpenEditedDesign(const std::string& name, int32_t kind, const DesignEdit& edit,
                                                std::string* problem) {
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign(name, problem);
    if (!doc) return nullptr;
    // The edit comes before the kind is set and the sections are checked, so the check sees the
    // edited values.
    edit(*doc);
    doc->GetAnalysisConfig()->SetAnalysisKind(kind);
    doc->CheckAllSections();
    return doc;
}

HeadlessRun RunFrequencySweep(CPwrQuorraDoc& doc, int32_t kind, const SweepStimulus& stimulus,
                              CGraphSampleSink* sink) {
    CAnalysisConfig& config = *doc.GetAnalysisConfig();
    // These settings change the document's own analysis configuration and stay in effect after the
    // sweep.
    config.SetAnalysisKind(kind);
    CFreqDomainStimulusCfg& stim = config.GetStimulusCfg();
    stim.m_dStartFrequency = stimulus.start;
    stim.m_dStopFrequency = stimulus.stop;
    stim.m_nPointsPerDecade = stimulus.pointsPerDecade;
    stim.m_dAmplitude = stimulus.amplitude;
    // The drivers are installed before the run, so the run steps the frequency analysis.
    InstallFrequencyDrivers();
    // cycles 0 keeps the design's own end time, and no figures are measured.
    return RunDesignHeadless(doc, 0, nullptr, sink);
}

void FeedTheModulator(CPwrQuorraDoc& doc, double modulatorWeight, double outputWeight, double lag) {
    CVoltageFeedbackNetwork& vfn = *doc.GetVoltageFeedbackNetwork();
    // Index 0 is output 1. The weights are per cent and the lag is the RC time in seconds; the
    // check below re-validates the sections with the new feedback.
    vfn.m_bModulatorEnable[0] = 1;
    vfn.m_dModulatorWeight[0] = modulatorWeight;
    vfn.m_dOutputWeight[0] = outputWeight;
    vfn.m_dModulatorRC[0] = lag;
    doc.CheckAllSections();
}
