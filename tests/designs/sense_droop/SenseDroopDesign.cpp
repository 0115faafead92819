// The first configuration's converter sensed by a current transformer whose core holds little:
// 1:100 turns into 10 ohm, a primary (magnetising) inductance of 50 nH, so that the sensed
// current droops visibly over the 2.5 us on-time: the loop's time constant Lm/(n²·R) is about
// 50 us, and the sense rectifier's 0.7 V, above the burden's 0.3 V, drives the magnetising
// current faster than the burden does (the droop about 16 %, 5 % of it the burden's).
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

void BuildSenseDroop(CPwrQuorraDoc& doc) {
    BuildFirstConfiguration(doc);
    CPrimarySection& pri = *doc.GetPrimarySection();
    pri.SetTopology(0);
    doc.CheckAllSections();
    pri.GetSenseResistor().m_dResistance = 10.0;
    CTransformer& ct = pri.GetCurrentSenseTransformer();
    ct.m_dPrimaryInductance = 5e-8;
    ct.m_dSecondaryInductance = 5e-4;
    // The shorted inductance its coupling stands for (the run reads the coupling).
    ct.m_dSecondaryShortedInductance = ct.m_dSecondaryInductance * (1.0 - ct.m_dCoupling * ct.m_dCoupling);
    doc.CheckAllSections();
}
