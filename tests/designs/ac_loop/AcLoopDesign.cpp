// The voltage-loop design fed from the AC bridge's line: 60 V peak at 400 Hz through a
// full-wave bridge into 150 uF, the bulk rippling at 800 Hz, the output filter 100 uH and
// 10 uF (resonance 5 kHz). The sweeps run from 1 kHz to 4 kHz, three points a decade, landing
// on 1 kHz, 2.15 kHz and 4 kHz (the graphs' end), between the ripple's harmonics.
#include "circuit/Doc.h"
#include "designs/Designs.h"

void BuildAcLoop(CPwrQuorraDoc& doc) {
    BuildVoltageLoop(doc);
    FeedFromAcLine(doc, false);
    CAnalysisConfig& config = *doc.GetAnalysisConfig();
    CFreqDomainStimulusCfg& stim = config.GetStimulusCfg();
    stim.m_dStartFrequency = 1000.0;
    stim.m_dStopFrequency = 4000.0;
    for (int g = 8; g < 20; ++g) {
        config.GetGraphCfg(g)->m_dXMin = 1000.0;
        config.GetGraphCfg(g)->m_dXMax = 4000.0;
    }
    doc.CheckAllSections();
}

// The same converter on a 60 Hz line under an integrating error amplifier ("Three Poles, Two
// Zeroes": R1 10k in parallel with R2 1.11k + C1 5.73 nF; C3 2.12 nF beside R3 1.5k + C2
// 42.4 nF; zeros at 2.5 kHz, poles at 25 and 50 kHz). The bulk is 1000 uF, rippling about 4 V
// at 120 Hz; switched at 120 kHz, a line period holds 2000 switching periods. The loop's
// model crosses 0 dB near 8 kHz and stands 20 dB high at the ripple's 120 Hz. The sweeps run
// from 1 kHz to 10 kHz, two points a decade.
void BuildAcMainsLoop(CPwrQuorraDoc& doc) {
    BuildAcLoop(doc);
    doc.GetRequirements()->m_dSwitchingFrequency = 120e3;
    doc.GetControlSection()->GetSawtoothClock().m_dFrequency = 120e3;
    CLineFilter& filter = *doc.GetLineFilter();
    filter.GetLineVoltage().m_dACFrequency = 60.0;
    doc.GetInputCapacitor()->GetCapacitorIn().m_dCapacitance = 1000e-6;

    CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
    const double vref = vea.GetVoltageSourceVRef().m_dDCMagnitude;
    vea.SetTopology(0);
    vea.SetDefaults();
    vea.GetVoltageSourceVRef().m_dDCMagnitude = vref;
    vea.GetResistor1().m_dResistance = 10e3;
    vea.GetResistor2().m_dResistance = 1.11e3;
    vea.GetCapacitor1().m_dCapacitance = 5.73e-9;
    vea.GetResistor3().m_dResistance = 1.5e3;
    vea.GetCapacitor2().m_dCapacitance = 42.4e-9;
    vea.GetCapacitor3().m_dCapacitance = 2.12e-9;

    CAnalysisConfig& config = *doc.GetAnalysisConfig();
    CFreqDomainStimulusCfg& stim = config.GetStimulusCfg();
    stim.m_dStartFrequency = 1000.0;
    stim.m_dStopFrequency = 10e3;
    stim.m_nPointsPerDecade = 2;
    // Each sweep's four graphs from setting 8 on, kinds 2 to 5.
    for (int g = 8; g < 24; ++g) {
        config.GetGraphCfg(g)->m_dXMin = 1000.0;
        config.GetGraphCfg(g)->m_dXMax = 10e3;
    }
    doc.CheckAllSections();
}
