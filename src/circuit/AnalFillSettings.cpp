// The fill of the analysis settings: the run's kind, times, steps and sweep.
#include "circuit/AnalFillSupport.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Format.h"

using namespace fill_support;

void CAnalysisFill::FillAnalysisSettings() {
    AnalysisSettingsRec& s = *m_doc.GetAnalysisSettings();
    const CAnalysisConfig& cfg = *m_doc.GetAnalysisConfig();
    const CRequirements& req = *m_doc.GetRequirements();
    const CUSData& us = *m_doc.GetUSData();
    const COutputChokeMutualInd& mutual = *m_doc.GetOutputChokeMutualInd();
    CLineFilter& filter = *m_doc.GetLineFilter();
    const char* sec = "analysis settings";

    s.analysisKind = cfg.GetAnalysisKind();                                               // analysis kind
    s.skipInitializationLoop = Flag(cfg.GetInitMode() == CAnalysisConfig::INIT_FAST);    // fast initialisation
    s.coupledOutputChokes = Flag(mutual.IsCouplingEnabled() && m_outputs > 1);          // magnetic coupling box
    const int pairs[COutputChokeMutualInd::kPairs][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    // The couplings' own section, so that what derives from them follows them alone.
    const char* csec = "output choke coupling";
    for (int p = 0; p < COutputChokeMutualInd::kPairs; ++p)                              // k12 .. k34
        Put(s.outputChokeCoupling[p], s.coupledOutputChokes ? mutual.Coupling(COutputChokeMutualInd::Pair(p)) : 0.0,
            csec, fw::Format("output %d coupling to output %d", pairs[p][1], pairs[p][0]),
            OfOutput("output choke", pairs[p][1]));
    if (s.coupledOutputChokes) {
        // The couplings come from each pair's later winding with the earlier one shorted, which
        // its editor holds between 0 and that winding's open circuit inductance: the choke's, or
        // while the choke's is refused, the largest its editor takes.
        const forms::Row<CInductor>& chokeInductance = *forms::kInductor.Find(&CInductor::m_dInductance);
        for (int p = 0; p < COutputChokeMutualInd::kPairs; ++p) {
            const int earlier = pairs[p][0], later = pairs[p][1];
            if (later > m_outputs || later > mutual.GetOutputCount()) continue;
            const double open = mutual.OpenInductance(later);
            const bool openRefused =
                forms::Unusable(open) || forms::OutsideRange(open, chokeInductance.min, chokeInductance.max);
            CheckValue(mutual.m_dShorted[size_t(p)], forms::kChokeShortedInductance.min,
                       openRefused ? chokeInductance.max : open,
                       fw::Format("output %d inductance with output %d shorted of the output choke coupling", later,
                                  earlier),
                       forms::kChokeShortedInductance.unit, csec);
        }
    }
    s.outputCount = m_outputs;                                                           // enabled outputs
    const WORD source = filter.GetLineSourceType();
    s.linePhaseCount = (source == CLineFilter::SOURCE_DC) ? 1 : (source <= 3 ? int32_t(source) : 0);  // source type
    const CLineRectifier& rect = *m_doc.GetLineRectifier();
    if (Chosen(rect) && s.linePhaseCount > 0) {
        s.lineRectifierForm = rect.GetTopology();                                        // rectifier topology
        const int rectifierCase = LineRectifierCase(rect.GetTopology(), s.linePhaseCount);
        if (rectifierCase < 0)
            Fail(kRectifierMessage, "");
        else
            s.lineRectifierVariant = rectifierCase;                                     // form x phases
    }
    if (Chosen(filter)) s.lineFilterVariant = filter.GetTopology();                      // line filter topology
    if (Chosen(*m_doc.GetInputCapacitor())) s.inputCapacitorVariant = m_doc.GetInputCapacitor()->GetTopology();

    Put(s.openResistance, us.GetOffResistance(), sec, "off resistance");
    Put(s.largeStepAttenuationFactor, us.GetLargeStepFactor(), sec, "large time step attenuation factor");
    Put(s.largeStepAttenuationLimit, us.GetLargeStepLowerLimit(), sec, "large time step lower limit");
    Put(s.smallStepAttenuationFactor, us.GetSmallStepFactor(), sec, "small time step attenuation factor");
    Put(s.smallStepAttenuationLimit, us.GetSmallStepLowerLimit(), sec, "small time step lower limit");
    s.initIterationLimit = us.GetIterationLimit();                                       // iteration limit
    s.stabilisationCycles = us.GetStabilizationCycles();                                 // stabilization cycles
    const std::string ofSettings = std::string(" of the ") + sec;
    CheckLimits(us.GetOffResistance(), forms::kOffResistance, ofSettings, sec);
    CheckLimits(us.GetLargeStepFactor(), forms::kLargeStepFactor, ofSettings, sec);
    CheckLimits(us.GetLargeStepLowerLimit(), forms::kLargeStepLowerLimit, ofSettings, sec);
    CheckLimits(us.GetSmallStepFactor(), forms::kSmallStepFactor, ofSettings, sec);
    CheckLimits(us.GetSmallStepLowerLimit(), forms::kSmallStepLowerLimit, ofSettings, sec);
    CheckLimits(s.initIterationLimit, forms::kIterationLimit, ofSettings, sec);
    CheckLimits(s.stabilisationCycles, forms::kStabilizationCycles, ofSettings, sec);

    const double f = req.GetSwitchingFrequency();                                        // target frequency
    const double period = 1.0 / f;
    CheckLimits(f, forms::kSwitchingFrequency, " of the requirements", kEveryScope);
    CheckLimits(req.GetOperatingTemp(), forms::kOperatingTemp, " of the requirements", kEveryScope);
    Put(s.switchingFrequency, f, sec, "switching frequency");
    Put(s.switchingPeriodSetting, period, sec, "switching period");                      // 1 / f
    Put(s.targetSwitchingPeriod, period, sec, "target switching period");                // 1 / f
    Put(s.endTime, cfg.GetTime(), sec, "analysis time");                                 // total time
    FillStepTimes(s, cfg);                                                               // graph windows
    Put(s.initialTimeStep, period / kStepsPerPeriod, sec, "largest time step");          // T_s / 100
    Put(s.stepSetupParamB, kOverlapTimeStep, sec, "overlap time step");                 // 10 ns
    Put(s.comparatorHysteresisLimit, kMaxCyclePeriods * period, sec, "longest cycle");  // 10 T_s

    // The swept sine of the frequency analyses.
    const CFreqDomainStimulusCfg& stim = cfg.GetStimulusCfg();
    s.sweepStartFrequency = stim.m_dStartFrequency;
    s.sweepEndFrequency = stim.m_dStopFrequency;
    s.sweepFactor = std::pow(10.0, 1.0 / std::max(1, stim.m_nPointsPerDecade));
    s.stimulusAmplitude = stim.m_dAmplitude;
    if (cfg.IsFrequencyDomain()) {
        // The sweep's editor holds it to the switching frequency; while that is refused (by its
        // range or as faster than the run follows), to the widest any frequency the run takes
        // gives, so that the switching frequency is named and not the sweep it moved.
        const forms::Limits& fLimits = forms::kSwitchingFrequency;
        const double fastest = std::min(fLimits.max, forms::kFastestSwitching);
        const bool held = std::isfinite(f) && f >= fLimits.min && f <= fastest;
        const double top = held ? f : fastest;
        const double bottom = (held ? f : fLimits.min) / 1000000.0;
        // The range's source and its figure go with the refusal.
        const std::string at = held ? fw::Format("%.15g hertz", f)
                                    : fw::Format("%.15g hertz, itself refused: the widest range the analysis takes", f);
        if (forms::OutsideRange(stim.m_dStartFrequency, bottom, top))
            Fail(kSweepRangeMessage,
                 "sweep start frequency of the analysis settings (" +
                     forms::RangeText(stim.m_dStartFrequency, bottom, top, "hertz") + ")",
                 at);
        if (forms::OutsideRange(stim.m_dStopFrequency, 1.0, top))
            Fail(kSweepRangeMessage,
                 "sweep stop frequency of the analysis settings (" +
                     forms::RangeText(stim.m_dStopFrequency, 1.0, top, "hertz") + ")",
                 at);
        CheckValue(stim.m_nPointsPerDecade, 1, CFreqDomainStimulusCfg::kMaxPointsPerDecade,
                   "sweep points per decade of the analysis settings", "", sec);
        CheckValue(stim.m_dAmplitude, 0.000001, 1000.0, "stimulus amplitude of the analysis settings", "", sec);
    }
    s.inputToOutputOutput = stim.GetChoice(CFreqDomainStimulusCfg::CHOICE_I2O_OUTPUT);
    s.amplifierOutput = stim.GetChoice(CFreqDomainStimulusCfg::CHOICE_AMP_OUTPUT);
    const auto window = [&stim](double& max, double& min, int phase) {
        max = stim.m_dMaxPhase[size_t(phase)];
        min = max - 360.0;
    };
    window(s.voltageLoopPhaseMax1, s.voltageLoopPhaseMin1, 0);  // loop phase
    window(s.voltageLoopPhaseMax2, s.voltageLoopPhaseMin2, 1);  // control to feedback phase
    window(s.voltageLoopPhaseMax3, s.voltageLoopPhaseMin3, 2);  // error amplifier phase
    // Outside average current mode the current loop's setup is the peak or hysteretic one,
    // whose loop phase has its own maximum (entry 6).
    const bool averageCurrent = m_doc.GetControlSection()->GetTopology() == CAnalysisConfig::kAverageCurrentModeTopology;
    window(s.currentLoopPhaseMax1, s.currentLoopPhaseMin1, averageCurrent ? 3 : 6);
    window(s.currentLoopPhaseMax2, s.currentLoopPhaseMin2, 4);
    window(s.currentLoopPhaseMax3, s.currentLoopPhaseMin3, 5);
    window(s.inputToOutputPhaseMax1, s.inputToOutputPhaseMin1, 7);
    window(s.inputToOutputPhaseMax2, s.inputToOutputPhaseMin2, 8);
    window(s.inputToOutputPhaseMax3, s.inputToOutputPhaseMin3, 9);
    window(s.amplifierPhaseMax, s.amplifierPhaseMin, 10);
}
