// The hysteretic design sensing its output capacitor's current instead of its choke's: the
// first stage "Single Capacitor with Current Sensing" of the capacitor-sense design (100 uF,
// 10 mohm, 1 nH through a 1:100 current sense transformer) and Capacitor Bias cut to 10 pF
// (10 ns behind the sense node). The current feedback network takes output 1 at 100 %; the
// window and the set point are the hysteretic design's.
// The sense diode's two anti-parallel rectifiers pass the capacitor's current both ways, and
// the winding passes DC: whatever the bias, the sense swings about the node's DC, and the
// capacitor's mean current is 0. With the capacitor-sense design's bias (1 V through 10 kohm
// onto a diode without drop) that DC is 11 uV, and the window, which sits about the sense's
// mean, would need the error amplifier 21-37 mV below its 0 V floor: the drive sticks on. So
// the bias here puts rectifier 2 on for good and the node on its knee: a Schottky of 0.25 V
// (10 mohm), V Bias of 5 V through Resistor Bias 1 of 100 ohm onto Resistor Cap Sense of 11 ohm.
//   eN = Vb·Rcs/(Rcs + Rb1) = 0.4955 V,  zN = Rcs || Rb1 = 9.910 ohm
//   Is = -(eN - Vf)/(Rs + Rd + zN) = -24.50 mA   (Rs = 0.1 ohm, Rd = 0.01 ohm: rectifier 2)
//   Vn = eN + zN·Is = 0.2527 V
// The swing rides on that: (M/Ls)·zN = 0.995/100·9.910 = 0.0986 V/A (near the 0.1 V/A of the
// choke's sense in the hysteretic design) for the capacitor's +-0.4 A, +-4 mA against the
// 24.5 mA rectifier 2 carries, which stays on through every period. The window's lower edge
// is then Vn - band/2 and the control vRef = Vn + (D - 1/2)·band, about 0.23 V at D = 0.25
// (band 78.7 mV): inside the amplifier's 0-0.45 V.
// The capacitor's current commanded by the window integrates into the output by itself, so
// the error amplifier's lone integrator would leave no phase: it becomes "Two Poles, One
// Zero" (R1 = 10 kohm; R3 = 100 kohm in series with C2 = 2.7 nF, C3 = 150 pF across both).
// The loop
//   Vo -> 0.02 (feedback: 0.2 V at 10 V) -> R3/R1 -> 1/G = 10 A/V -> 1/(s·C)
// crosses over where 0.02·10·10/(w·100 uF) = 1, w = 2e4 rad/s, its zero 1/(R3·C2) = 3.7e3
// rad/s below and its pole 1/(R3·C3) = 6.7e4 rad/s above: about 60 degrees of phase. The pole
// also keeps the output ripple off the window (0.02·13 mV at the switching frequency, 0.3 %
// of the band). 3 ms run.
#include "circuit/Doc.h"
#include "designs/Designs.h"

void BuildHystereticCaps(CPwrQuorraDoc& doc) {
    BuildHysteretic(doc);
    doc.GetControlSection()->GetFeedbackCurrentSourceVIS().m_iSensedCurrent =
        CCrntSensSource::SENSE_OUTPUT_CAPACITOR;
    SetCapacitorSenseStage(*doc.Get1StgOutputFilter1(), 11.0, 10e-12);
    C1StgOutputFilter& f1 = *doc.Get1StgOutputFilter1();
    f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.25;
    f1.GetCurrentSenseDiode().m_dForwardVoltageTempCoef = 0.0;
    f1.GetResistorBias1().m_dResistance = 100.0;
    f1.GetVoltageSourceVBias().m_dDCMagnitude = 5.0;
    // The loop below is derived for the capacitor's own 10 mohm in its branch: the sense
    // windings' AC resistances at their DC ones, not the preset's 1 ohm.
    CTransformer& ct = doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer();
    ct.m_dPrimaryAcResistance = ct.m_dPrimaryDcResistance;
    ct.m_dSecondaryAcResistance = ct.m_dSecondaryDcResistance;
    CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
    const double vref = vea.GetVoltageSourceVRef().m_dDCMagnitude, top = vea.GetOperationalAmplifier().m_dMaximumOutput;
    vea.SetTopology(1);
    vea.SetDefaults();
    vea.GetResistor1().m_dResistance = 1e4;
    vea.GetResistor3().m_dResistance = 100e3;
    vea.GetCapacitor2().m_dCapacitance = 2.7e-9;
    vea.GetCapacitor3().m_dCapacitance = 150e-12;
    vea.GetOperationalAmplifier().m_dMinimumOutput = 0.0;
    vea.GetOperationalAmplifier().m_dMaximumOutput = top;
    vea.GetVoltageSourceVRef().m_dDCMagnitude = vref;
    doc.GetAnalysisConfig()->m_dTime = 3e-3;
    doc.CheckAllSections();
}
