// The peak-current design sensed by a current transformer in place of its 0.1 ohm resistor, the
// part's preset (1:100 turns) into a 10 ohm burden, 0.1 V per ampere of switch current as the
// resistor gave, through the preset 0.7 V diode: the loop ends each pulse on the transformer's
// reading.
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

void BuildSenseLoop(CPwrQuorraDoc& doc) {
    BuildPeakCurrent(doc);
    CPrimarySection& pri = *doc.GetPrimarySection();
    pri.SetTopology(0);
    doc.CheckAllSections();
    pri.GetSenseResistor().m_dResistance = 10.0;
    CTransformer& ct = pri.GetCurrentSenseTransformer();
    ct.m_dPrimaryAcResistance = ct.m_dSecondaryAcResistance = 1e-3;
    ct.m_dPrimaryInductance = 1e-6;
    ct.m_dSecondaryInductance = 1e-2;
    // The shorted inductance its coupling stands for (the run reads the coupling).
    ct.m_dSecondaryShortedInductance = ct.m_dSecondaryInductance * (1.0 - ct.m_dCoupling * ct.m_dCoupling);
    doc.CheckAllSections();
}
