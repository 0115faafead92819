// The fill of the primary section and each output's transformer winding and rectifiers.
#include "circuit/AnalFillSupport.h"
#include "analysis/context/AnalPartNames.h"

#include "platform/core/Format.h"

using namespace fill_support;

namespace {
// The comparators' delays that the switches' edge delays add come from the control section.
const std::string kControlSection = "control section";
}  // namespace

// Fills the primary input record from the primary section, or leaves it untouched when the section
// is not chosen. The topology number picks which parts are present, and those flags then gate
// which part values are written. Each value goes through Put with this section's label and a
// readable name. CheckForm runs after a part's values have been put.
void CAnalysisFill::FillPrimaryInput() {
    CPrimarySection& pri = *m_doc.GetPrimarySection();
    if (!Chosen(pri)) return;
    PrimaryInputRec& r = *m_doc.GetPrimaryInput();
    const char* sec = "primary section";
    const int v = pri.GetTopology();
    // Odd topologies sense current with the resistor, direct sense and amplifier; even ones use
    // the current sense transformer and its diode. For example, v = 3 gives the resistor path and
    // v = 2 the transformer path.
    const bool odd = (v % 2) == 1;
    using X = CPwrTransformer;
    const CPwrTransformer& xfmr = pri.GetPowerTransformer();
    // The arrangement depends on the requirements as well as the section; its up and down arrays
    // feed the joined-secondary flags below.
    const CPrimarySection::WindingArrangement w = pri.GetWindingArrangement(*m_doc.GetRequirements());

    // Members of each variant.
    r.topology = v;
    r.switch1On = 1;                                               // SW1 in every variant
    // Only variants 0 and 1 have the second switch and the primary diodes. transitionDoubled later
    // copies diode1On, so it follows the same set.
    r.secondSwitchOn = Flag(IsIn(v, {0, 1}));                       // the two-switch second switch
    r.diode1On = Flag(IsIn(v, {0, 1}));                             // diode 1 and diode 2
    r.senseResistorOn = Flag(odd);                                  // sense resistor in the switch path
    r.directSenseOn = Flag(odd);
    r.senseAmplifierOn = Flag(odd);
    r.currentSenseTransformerOn = Flag(!odd);
    r.senseDiodeOn = Flag(!odd);                                    // current sense diode
    r.powerTransformerOn = 1;
    // Only variants 2 and 3 have a reset winding, and that flag later gates every reset-winding
    // value and coupling.
    r.resetWindingOn = Flag(IsIn(v, {2, 3}));
    // This covers the reset diode of variants 2 and 3 and the clamp diode of variants 8 and 9.
    r.resetDiodeOn = Flag(IsIn(v, {2, 3, 8, 9}));                   // reset diode or clamp diode
    // This is on for 4 to 9 because it covers the reset capacitor (4, 5) and the clamp capacitor
    // (6 to 9). For example, v = 8 sets resetDiodeOn, clampCapacitorOn, hasClampCapacitor and
    // clampResistorOn, but leaves resetWindingOn at 0.
    r.clampCapacitorOn = Flag(IsIn(v, {4, 5, 6, 7, 8, 9}));         // reset or clamp capacitor
    r.hasClampCapacitor = Flag(IsIn(v, {6, 7, 8, 9}));              // clamps charged by the reset volt-seconds
    r.clampResistorOn = Flag(IsIn(v, {8, 9}));
    r.sectionQuantityFlagA = Flag(IsIn(v, {4, 5}));                 // reset capacitor
    // The clamp switch is taken from the section, not derived from the topology number.
    r.turnOnFlagA = Flag(pri.HasClampSwitch());                     // clamp switch SW2
    r.primarySign = 1;                                              // the primary is the reference winding
    // Joined secondaries: the upper output's rectifier also sees the lower winding (up) or
    // the reverse (down).
    r.stack2On1 = w.up[0];
    r.stack1On2 = w.down[0];
    r.stack3On2 = w.up[1];
    r.stack2On3 = w.down[1];
    r.stack4On3 = w.up[2];
    r.stack3On4 = w.down[2];

    // Power transformer.
    Put(r.primaryTurns, xfmr.m_dTurns[X::kPrimary], sec, "primary turns");
    Put(r.magnetizingInductanceNominal, xfmr.m_dOpenInductance[X::kPrimary], sec, "primary inductance");
    Put(r.primaryWindingResistance, xfmr.m_dDcResistance[X::kPrimary], sec, "primary DC resistance");
    Put(r.primaryWindingAcResistance, xfmr.m_dAcResistance[X::kPrimary], sec, "primary AC resistance");
    Put(r.transformerCoreLoss, xfmr.m_dCorePowerLoss, sec, "transformer core loss");
    // A coupling of 0 between windings that exist was never computed (the
    // editor's range keeps a computed one above 0): such a winding would run
    // dead, so the run is refused by its name. Windings whose values are refused
    // give no coupling either: those values are named, not the coupling again.
    const std::vector<forms::Outside> windingsOutside =
        forms::PowerTransformerOutside(xfmr, m_outputs, r.resetWindingOn != 0);
    // This starts true only when no winding value is refused, and the lambda clears it for any
    // coupling outside (0, 1]. A NaN coupling also clears it, since both comparisons are false for
    // NaN.
    bool couplingsHeld = windingsOutside.empty();
    // The lambda reads the coupling of a winding pair and puts it under the given name. A zero
    // coupling fails with the pair's name only when no winding value was refused, so one bad
    // winding is not reported twice.
    auto coupling = [&](double& field, int earlier, int later, const char* name, const std::string& pair) {
        const double k = xfmr.Coupling(earlier, later);
        Put(field, k, sec, name);
        if (k == 0.0 && windingsOutside.empty()) Fail(kZeroCouplingMessage, pair);
        if (!(k > 0.0 && k <= 1.0)) couplingsHeld = false;
    };
    // Only the reset winding's name gets a leading "the ", so pairs read as "the primary and the
    // …".
    auto winding = [](int w) { return (w == X::kReset ? "the " : "") + forms::WindingName(w); };
    // There are four fields, so this loop relies on m_outputs being at most 4.
    double* priSec[4] = {&r.couplingPriSec1, &r.couplingPriSec2, &r.couplingPriSec3, &r.couplingPriSec4};
    for (int k = 1; k <= m_outputs; ++k)  // k(Sk; P)
        coupling(*priSec[k - 1], X::kPrimary, X::kPrimary + k, "secondary coupling", "the primary and " + winding(k));
    struct SecPair {
        int j, k;
        double* field;
    };
    // These are the six pairs j < k of four secondaries. A pair is used only when k is within
    // m_outputs; for example, three outputs use (1,2), (1,3) and (2,3).
    const SecPair pairs[6] = {{1, 2, &r.couplingSec1Sec2}, {1, 3, &r.couplingSec1Sec3}, {1, 4, &r.couplingSec1Sec4},
                              {2, 3, &r.couplingSec2Sec3}, {2, 4, &r.couplingSec2Sec4}, {3, 4, &r.couplingSec3Sec4}};
    for (const SecPair& p : pairs)
        if (p.k <= m_outputs)  // k(Sk; Sj)
            coupling(*p.field, X::kPrimary + p.j, X::kPrimary + p.k, "secondary coupling",
                     winding(p.j) + " and " + winding(p.k));
    // Reset winding values and couplings are written only for variants 2 and 3, so the reset
    // fields keep their presets otherwise.
    if (r.resetWindingOn) {
        Put(r.resetTurns, xfmr.m_dTurns[X::kReset], sec, "reset winding turns");
        Put(r.resetWindingNominal, xfmr.m_dOpenInductance[X::kReset], sec, "reset winding inductance");
        Put(r.resetWindingResistance, xfmr.m_dDcResistance[X::kReset], sec, "reset winding DC resistance");
        Put(r.resetWindingAcResistance, xfmr.m_dAcResistance[X::kReset], sec, "reset winding AC resistance");
        coupling(r.couplingPriReset, X::kPrimary, X::kReset, "reset winding coupling",
                 "the primary and " + winding(X::kReset));
        double* resetSec[4] = {&r.couplingResetSec1, &r.couplingResetSec2, &r.couplingResetSec3,
                               &r.couplingResetSec4};
        // Here the secondary is passed as the earlier winding and the reset winding as the later
        // one.
        for (int k = 1; k <= m_outputs; ++k)  // k(Reset; Sk)
            coupling(*resetSec[k - 1], X::kPrimary + k, X::kReset, "reset winding coupling",
                     winding(k) + " and " + winding(X::kReset));
    }
    // Couplings each pair may have that no transformer has together (the grid's ranges hold each
    // pair alone): named by their windings. Named only where every coupling is one the
    // inductances give, or it would be a knock-on of the values named above.
    // The value to change is named with the range that mends them.
    if (couplingsHeld) {
        // The check runs only when every coupling lies in (0, 1]. The result names the windings,
        // the value to change (what), its range (min to max), a later index and any further
        // changes.
        const forms::GridMend mend = forms::MendUnrealizableGrid(xfmr, m_outputs, r.resetWindingOn != 0);
        const std::vector<int>& set = mend.windings;
        const std::string names = forms::WindingsText(set);
        // The message text joins the part title, the value's name, the section, the range printed
        // with %.15g, and the shorted-inductance unit.
        const std::string value = std::string(PartTitle(LossPart::kPowerTransformer)) + " " + mend.what + " of the " +
                                  sec + fw::Format(" from %.15g to %.15g ", mend.min, mend.max) +
                                  forms::kWindingShortedInductance.unit;
        // There are three outcomes: a mend with no other changes, a mend followed by further
        // changes, or, when later is negative and windings are named, an unrealizable grid with no
        // mend. An empty set with a negative later index reports nothing.
        if (mend.later >= 0 && mend.alsoChange.empty())
            Fail(kMendGridMessage, names, value);
        else if (mend.later >= 0)
            Fail(kMendGridWithOthersMessage, names, value + forms::ThenChangeText(mend));
        else if (!set.empty())
            Fail(kUnrealizableGridMessage, names);
    }
    // The power transformer's saturation table is scaled from the primary's open inductance.
    FillSaturationTable(kPowerXfmrTable, xfmr.m_CoreSatChar, xfmr.m_dOpenInductance[X::kPrimary],
                        PartTitle(LossPart::kPowerTransformer));
    // Refused winding values are reported here, after the couplings, whose zero-value failures
    // were suppressed because of them.
    FailOutside(windingsOutside, sec, PartTitle(LossPart::kPowerTransformer));

    // Switch SW1 (both switches of the two-switch variants).
    const CTransistorFE& sw1 = pri.GetSwitchSW1();
    const std::string sw1Name = pri.SwitchTitle(1);
    const std::string sw2Name = pri.SwitchTitle(2);
    CControlSection& ctl = *m_doc.GetControlSection();
    // PWM-driven edges add comparator 1's delay, while current-limit edges add the limit
    // comparator's delay instead.
    const double pwmDelay = ctl.GetComparator1().m_dDelay;
    const double limitDelay = LimitComparatorDelay(ctl);
    Put(r.primarySeriesResistance, OnResistanceAt(sw1), sec, sw1Name + " on resistance");        // at T
    Put(r.switch1DiodeParamA, sw1.m_dBodyDiodeForwardVoltage, sec, sw1Name + " body diode forward voltage");
    Put(r.switch1DiodeParamB, sw1.m_dBodyDiodeResistance, sec, sw1Name + " body diode resistance");
    Put(r.switchBreakdownVoltage, sw1.m_dBreakdownVoltage, sec, sw1Name + " breakdown voltage");
    // An edge delay is the switch's own delay plus its transition time plus the comparator's
    // delay. For example, a 20 ns turn-on delay, 10 ns rise and 50 ns comparator give 80 ns.
    Put(r.turnOnDelay, sw1.m_dTurnOnDelay + sw1.m_dRiseTime + pwmDelay, sec, sw1Name + " turn on delay",
        kControlSection);
    Put(r.stepSetupParamP, sw1.m_dTurnOffDelay + sw1.m_dFallTime + pwmDelay, sec, sw1Name + " turn off delay",
        kControlSection);
    // This differs from the previous turn-off delay only in using the limit comparator's delay.
    Put(r.stepSetupParamQ, sw1.m_dTurnOffDelay + sw1.m_dFallTime + limitDelay, sec,
        sw1Name + " current limit turn off delay", kControlSection);
    Put(r.stepSetupParamR, sw1.m_dOutputCapacitance, sec, sw1Name + " output capacitance");
    CheckForm(sw1, forms::kTransistorFE, sec, sw1Name);
    // The output leakage delays (stepSetupParamB to E) keep their preset 0: the coupled
    // windings already model the commutation, so a delay would count it twice.

    // The switching transitions: the two switches in series of the two-switch variants, the
    // reset winding, the clamp's capacitor; the winding capacitances of the transformer.
    r.transitionDoubled = r.diode1On;
    r.transitionWinding = r.resetWindingOn;
    r.transitionClamp = r.hasClampCapacitor;
    // Winding capacitances are assigned directly rather than through Put, so no name or section is
    // attached to them.
    r.primaryWindingCapacitance = xfmr.m_dCapacitance[X::kPrimary];
    // The reset winding's capacitance is copied only when a reset winding exists.
    if (r.resetWindingOn) r.resetWindingCapacitance = xfmr.m_dCapacitance[X::kReset];

    // SW2's delays mirror SW1's. Its on-edge delay uses turn-off times and its limit delay uses
    // turn-on times, because SW2 switches opposite to the drive.
    if (pri.HasClampSwitch()) {
        const CTransistorFE& sw2 = pri.GetSwitchSW2();
        // SW2 turns off after the drive's on-edge and on after its off-edge.
        Put(r.clampSwitchOnEdgeDelay, sw2.m_dTurnOffDelay + sw2.m_dFallTime + pwmDelay, sec, sw2Name + " turn off delay",
            kControlSection);
        Put(r.clampSwitchOffEdgeDelay, sw2.m_dTurnOnDelay + sw2.m_dRiseTime + pwmDelay, sec, sw2Name + " turn on delay",
            kControlSection);
        Put(r.clampSwitchLimitDelay, sw2.m_dTurnOnDelay + sw2.m_dRiseTime + limitDelay, sec,
            sw2Name + " current limit turn on delay", kControlSection);
        // This capacitance is assigned directly, without Put.
        r.clampSwitchCapacitance = sw2.m_dOutputCapacitance;
        Put(r.clampSwitchOnResistance, OnResistanceAt(sw2), sec, sw2Name + " on resistance");
        Put(r.clampSwitchDiodeParamA, sw2.m_dBodyDiodeForwardVoltage, sec, sw2Name + " body diode forward voltage");
        Put(r.clampSwitchDiodeParamB, sw2.m_dBodyDiodeResistance, sec, sw2Name + " body diode resistance");
        Put(r.clampSwitchBreakdownVoltage, sw2.m_dBreakdownVoltage, sec, sw2Name + " breakdown voltage");
        CheckForm(sw2, forms::kTransistorFE, sec, sw2Name);
    }
    // A single diode part supplies the values for both primary diodes of variants 0 and 1.
    if (r.diode1On) {
        CDiode& d = pri.GetDiode1And2();
        const std::string diodes = PartTitle(LossPart::kPrimaryDiodes);
        Put(r.sectionQuantityParamI, ForwardVoltageAt(d), sec, diodes + " forward voltage");  // at T
        Put(r.runCheckParamB, d.m_dDynamicResistance, sec, diodes + " dynamic resistance");
        Put(r.stepSetupParamG, d.m_dJunctionCapacitance, sec, diodes + " junction capacitance");
        Put(r.rectifierBreakdownVoltage, d.m_dBreakdownVoltage, sec, diodes + " breakdown voltage");
        CheckForm(d, forms::kDiodeRectifier, sec, diodes);
    }
    // The reset and clamp diodes share this lambda. Their topology sets (2, 3 and 8, 9) are
    // disjoint, so at most one call runs.
    auto resetOrClampDiode = [&](const CDiode& d, double& breakdown, double& forward, double& dynamic,
                                 double& junction, const std::string& name) {
        Put(breakdown, d.m_dBreakdownVoltage, sec, name + " breakdown voltage");
        Put(forward, ForwardVoltageAt(d), sec, name + " forward voltage");  // at T
        Put(dynamic, d.m_dDynamicResistance, sec, name + " dynamic resistance");
        Put(junction, d.m_dJunctionCapacitance, sec, name + " junction capacitance");
        CheckForm(d, forms::kDiodeRectifier, sec, name);
    };
    if (IsIn(v, {2, 3}))
        resetOrClampDiode(pri.GetResetDiode(), r.resetRectifierBreakdownVoltage, r.sectionQuantityParamJ,
                          r.runCheckParamC, r.stepSetupParamH, PartTitle(LossPart::kResetDiode));
    if (IsIn(v, {8, 9}))
        resetOrClampDiode(pri.GetClampDiode(), r.clampRectifierBreakdownVoltage, r.sectionQuantityParamH,
                          r.runCheckParamA, r.stepSetupParamF, PartTitle(LossPart::kClampDiode));
    // The reset capacitor of variants 4 and 5 writes clampCapacitance, the same field the clamp
    // capacitor writes. Their sets are disjoint, so only one ever writes it.
    if (IsIn(v, {4, 5})) {
        CCapacitor& c = pri.GetResetCapacitor();
        const std::string name = PartTitle(LossPart::kResetCapacitor);
        Put(r.resetCapacitorBreakdownVoltage, c.m_dBreakdownVoltage, sec, name + " breakdown voltage");
        Put(r.clampCapacitance, CapacitanceAt(c), sec, name + " capacitance");  // the model's one capacitor
        CheckForm(c, forms::kCapacitor, sec, name);
    }
    // The clamp capacitor is present in variants 6 to 9.
    if (r.hasClampCapacitor) {
        CCapacitor& c = pri.GetClampCapacitor();
        const std::string name = PartTitle(LossPart::kClampCapacitor);
        Put(r.clampCapacitance, CapacitanceAt(c), sec, name + " capacitance");
        Put(r.clampCapacitorBreakdownVoltage, c.m_dBreakdownVoltage, sec, name + " breakdown voltage");
        CheckForm(c, forms::kCapacitor, sec, name);
    }
    // The clamp resistor is present only in variants 8 and 9.
    if (r.clampResistorOn) {
        const std::string name = PartTitle(LossPart::kClampResistor);
        Put(r.clampResistance, ResistanceAt(pri.GetClampResistor()), sec, name + " resistance");
        CheckForm(pri.GetClampResistor(), forms::kResistor, sec, name);
    }

    // Current sense.
    CResistor& rs = pri.GetSenseResistor();
    const std::string resistor = PartTitle(LossPart::kPrimarySenseResistor);
    Put(r.senseResistance, ResistanceAt(rs), sec, resistor + " resistance");
    // Resistor sensing also needs the resistor's ESL and the amplifier's gain.
    if (odd) {
        const std::string amplifier = PartTitle(LossPart::kPrimarySenseAmplifier);
        Put(r.senseResistorInductance, rs.m_dEsl, sec, resistor + " ESL");
        Put(r.senseAmpGain, pri.GetSenseAmplifier().m_dVoltageGain, sec, amplifier + " gain");
        CheckForm(pri.GetSenseAmplifier(), forms::kAmplifier, sec, amplifier);
    } else {
        // Transformer sensing fills the transformer's windings, turns, core loss and diode
        // instead.
        CTransformer& ct = pri.GetCurrentSenseTransformer();
        const std::string sense = PartTitle(LossPart::kPrimarySense);
        Put(r.senseXfmrCoupling, ct.m_dCoupling, sec, sense + " coupling");
        // The windings' DC resistances; their AC resistances and the core loss come in through
        // the loss means.
        Put(r.senseXfmrWindingResistance, ct.m_dPrimaryDcResistance, sec, sense + " resistance");
        Put(r.senseXfmrPrimaryTurnsCount, ct.m_dPrimaryTurns, sec, sense + " primary turns");
        Put(r.senseXfmrSecondaryResistance, ct.m_dSecondaryDcResistance, sec,
            sense + " secondary resistance");
        Put(r.senseXfmrSecondaryTurnsCount, ct.m_dSecondaryTurns, sec,
            sense + " secondary turns");
        Put(r.senseXfmrSecondaryNominal, ct.m_dSecondaryInductance, sec,
            sense + " secondary inductance");
        Put(r.senseXfmrAcResistance, ct.m_dPrimaryAcResistance, sec, sense + " AC resistance");
        Put(r.senseXfmrSecondaryAcResistance, ct.m_dSecondaryAcResistance, sec,
            sense + " secondary AC resistance");
        Put(r.senseXfmrCoreLoss, ct.m_dCorePowerLoss, sec, sense + " core loss");
        const std::string diode = PartTitle(LossPart::kPrimarySenseDiode);
        Put(r.senseRectifierBreakdownVoltage, pri.GetCurrentSenseDiode().m_dBreakdownVoltage, sec,
            diode + " breakdown voltage");
        Put(r.senseRectifierForwardVoltage, ForwardVoltageAt(pri.GetCurrentSenseDiode()), sec,
            diode + " forward voltage");  // at T
        // The sense path's further series element is the current sense diode.
        Put(r.senseSeriesResistance, pri.GetCurrentSenseDiode().m_dDynamicResistance, sec,
            diode + " dynamic resistance");
        // The sense transformer's saturation table is scaled from its primary inductance.
        FillSaturationTable(kSenseXfmrTable, ct.m_CoreSatChar, ct.m_dPrimaryInductance, PartTitle(LossPart::kPrimarySense));
        CheckForm(ct, forms::kSenseTransformer, sec, sense);
        CheckForm(pri.GetCurrentSenseDiode(), forms::kDiodeRectifier, sec, diode);
    }
    CheckForm(rs, forms::kResistor, sec, resistor);
}

// ---------------------------------------------------------------------------------------
void CAnalysisFill::FillSecondaryRectifierInput(int k) {
    CSecondarySection& s = SecondaryOf(m_doc, k);
    SecondaryRectifierInputRec& r = *m_doc.GetSecondaryRectifierInput(k - 1);
    const CVoltageFeedbackNetwork& vfn = *m_doc.GetVoltageFeedbackNetwork();
    const size_t i = size_t(k - 1);
    // Modulator k's weight counts when the network enables it.
    const char* vsec = "voltage feedback network";
    // The percentage becomes a fraction, and a disabled modulator gives 0 whatever is stored. For
    // example, an enabled weight of 40 becomes 0.4.
    Put(r.dutyWeight, vfn.m_bModulatorEnable[i] ? vfn.m_dModulatorWeight[i] / 100.0 : 0.0,  // per cent
        vsec, fw::Format("modulator %d weight", k));
    // Its editor takes an output's weights whether or not they are ticked.
    CheckValue(vfn.m_dModulatorWeight[i], 0.0, forms::kWeight.max,
               fw::Format("modulator %d weight of the voltage feedback network", k), forms::kWeight.unit, vsec);
    CPrimarySection& pri = *m_doc.GetPrimarySection();
    // The winding values depend only on the primary section being chosen, not on this output's
    // secondary.
    if (Chosen(pri)) {
        using X = CPwrTransformer;
        const CPwrTransformer& xfmr = pri.GetPowerTransformer();
        // Named as the primary section's check of the transformer names the winding.
        const char* sec = "primary section";
        const std::string winding = "Power Transformer " + forms::WindingName(X::kPrimary + k);
        // This is the same winding index, kPrimary + k, that the primary fill uses for this
        // output's couplings.
        const size_t w = size_t(X::kPrimary + k);
        Put(r.windingTurns, xfmr.m_dTurns[w], sec, winding + " turns");
        Put(r.nominalWindingInductance, xfmr.m_dOpenInductance[w], sec, winding + " open circuit inductance");
        Put(r.windingResistance, xfmr.m_dDcResistance[w], sec, winding + " DC resistance");
        Put(r.windingAcResistance, xfmr.m_dAcResistance[w], sec, winding + " AC resistance");
        Put(r.stepSetupParamC, xfmr.m_dCapacitance[w], sec, winding + " capacitance");
    }
    // Without a chosen secondary, the rectifier fields keep their presets.
    if (!Chosen(s)) return;
    const std::string sec = OfOutput("secondary section", k);
    // Both rectifier flags are set for every chosen secondary.
    r.sectionQuantityFlagA = 1;                                                 // rectifier 1
    r.sectionQuantityFlagB = 1;                                                 // rectifier 2
    // Each rectifier is transistor-based only when its kind is synchronous. resistiveRectifier
    // instead follows the section's IsSynchronous.
    r.frequencyAnalysisFlagA = Flag(s.GetRectifier1Kind() == CSecondarySection::SYNCHRONOUS);
    r.frequencyAnalysisFlagB = Flag(s.GetRectifier2Kind() == CSecondarySection::SYNCHRONOUS);
    r.resistiveRectifier = Flag(s.IsSynchronous());
    // The diode values are filled even when a rectifier is synchronous.
    CDiode& d1 = s.GetDiodeRectifier1();
    CDiode& d2 = s.GetDiodeRectifier2();
    Put(r.diodeDrop, ForwardVoltageAt(d1), sec, "Diode Rectifier 1 forward voltage");     // at T
    Put(r.dynamicResistance, d1.m_dDynamicResistance, sec, "Diode Rectifier 1 dynamic resistance");
    Put(r.rectifier1BreakdownVoltage, d1.m_dBreakdownVoltage, sec, "Diode Rectifier 1 breakdown voltage");
    Put(r.stepSetupParamA, d1.m_dJunctionCapacitance, sec, "Diode Rectifier 1 junction capacitance");
    Put(r.forwardVoltage, ForwardVoltageAt(d2), sec, "Diode Rectifier 2 forward voltage");  // at T
    Put(r.secondDynamicResistance, d2.m_dDynamicResistance, sec, "Diode Rectifier 2 dynamic resistance");
    Put(r.rectifier2BreakdownVoltage, d2.m_dBreakdownVoltage, sec, "Diode Rectifier 2 breakdown voltage");
    Put(r.stepSetupParamB, d2.m_dJunctionCapacitance, sec, "Diode Rectifier 2 junction capacitance");
    CheckForm(d1, forms::kDiodeRectifier, sec, "Diode Rectifier 1");
    CheckForm(d2, forms::kDiodeRectifier, sec, "Diode Rectifier 2");
    // The transistor rectifiers' drive delays: rectifier 1 turns on after the drive's on-edge,
    // rectifier 2 after its off-edge.
    CControlSection& ctl = *m_doc.GetControlSection();
    const double pwmDelay = ctl.GetComparator1().m_dDelay;
    const double limitDelay = LimitComparatorDelay(ctl);
    // Rectifier 1's delays are the transistor's own times plus the comparator delay, as for the
    // primary switch.
    if (r.frequencyAnalysisFlagA) {
        const CTransistorFE& q = s.GetTransistorRectifier1();
        Put(r.rect1OnEdgeDelay, q.m_dTurnOnDelay + q.m_dRiseTime + pwmDelay, sec,
            "Transistor Rectifier 1 turn on delay", kControlSection);
        Put(r.rect1OffEdgeDelay, q.m_dTurnOffDelay + q.m_dFallTime + pwmDelay, sec,
            "Transistor Rectifier 1 turn off delay", kControlSection);
        Put(r.rect1LimitDelay, q.m_dTurnOffDelay + q.m_dFallTime + limitDelay, sec,
            "Transistor Rectifier 1 current limit turn off delay", kControlSection);
    }
    // Rectifier 2 mirrors rectifier 1. Its on-edge uses turn-off times and its limit delay uses
    // turn-on times.
    if (r.frequencyAnalysisFlagB) {
        const CTransistorFE& q = s.GetTransistorRectifier2();
        Put(r.rect2OnEdgeDelay, q.m_dTurnOffDelay + q.m_dFallTime + pwmDelay, sec,
            "Transistor Rectifier 2 turn off delay", kControlSection);
        Put(r.rect2OffEdgeDelay, q.m_dTurnOnDelay + q.m_dRiseTime + pwmDelay, sec,
            "Transistor Rectifier 2 turn on delay", kControlSection);
        Put(r.rect2LimitDelay, q.m_dTurnOnDelay + q.m_dRiseTime + limitDelay, sec,
            "Transistor Rectifier 2 current limit turn on delay", kControlSection);
    }
    // This block is gated by the same flag as the delays above and fills the transistor's
    // conduction and breakdown values.
    if (r.frequencyAnalysisFlagA) {
        CTransistorFE& q = s.GetTransistorRectifier1();
        Put(r.onResistance, OnResistanceAt(q), sec, "Transistor Rectifier 1 on resistance");
        Put(r.syncRectifier1BreakdownVoltage, q.m_dBreakdownVoltage, sec,
            "Transistor Rectifier 1 breakdown voltage");
        Put(r.secondDiodeVoltage, q.m_dBodyDiodeForwardVoltage, sec, "Transistor Rectifier 1 body diode voltage");
        Put(r.secondDiodeResistance, q.m_dBodyDiodeResistance, sec, "Transistor Rectifier 1 body diode resistance");
        CheckForm(q, forms::kTransistorFE, sec, "Transistor Rectifier 1");
    }
    // Rectifier 2's transistor values go into their own fields, and its CheckForm runs after its
    // values are put.
    if (r.frequencyAnalysisFlagB) {
        CTransistorFE& q = s.GetTransistorRectifier2();
        Put(r.secondOnResistance, OnResistanceAt(q), sec, "Transistor Rectifier 2 on resistance");
        Put(r.syncRectifier2BreakdownVoltage, q.m_dBreakdownVoltage, sec,
            "Transistor Rectifier 2 breakdown voltage");
        Put(r.bodyDiode2Voltage, q.m_dBodyDiodeForwardVoltage, sec, "Transistor Rectifier 2 body diode voltage");
        Put(r.bodyDiode2Resistance, q.m_dBodyDiodeResistance, sec, "Transistor Rectifier 2 body diode resistance");
        CheckForm(q, forms::kTransistorFE, sec, "Transistor Rectifier 2");
    }
}
