// Primary section pictures: topologies 0-9. The two-switch variants draw one
// diode record and switch SW1 twice; the single-switch variants edit the
// power transformer with its reset winding. The power transformer's editor
// gets the document's requirements.
#include "circuit/PriSec.h"
#include "analysis/context/AnalPartNames.h"
#include "schematics/SchemParts.h"

using namespace schem;

namespace {

// Module code that Variant passes to MakeClass for every primary-section class in this file.
constexpr UINT kModulePriSecDg = 56068;
using S = CPrimarySection;

// Opens the dialog Dlg, built from resource Template, on a copy of the section's power
// transformer, giving it the document's requirements, and returns whatever EditCopy returns for
// the dialog's DoModal result. The section must really be a CPrimarySection: the static_cast does
// not check.
template <class Dlg, UINT Template>
BOOL EditPowerTransformer(CSection& s, const char* caption, const SchematicContext& context) {
    return EditCopy(static_cast<S&>(s).GetPowerTransformer(), [&](CPwrTransformer& copy) {
        Dlg dlg(&copy, context.requirements, Template, caption, nullptr);
        return dlg.DoModal();
    });
}

// kXfmr and kXfmrReset share one title and differ only in dialog, template and symbol; the reset
// form is used by topologies 2 and 3.
const PartDef kXfmr{{PartTitle(LossPart::kPowerTransformer), &EditPowerTransformer<CPwrTransformerDlg, IDD_PWR_TRANSFORMER>,
                     Symbol::Transformer}};
const PartDef kXfmrReset{{PartTitle(LossPart::kPowerTransformer),
                          &EditPowerTransformer<CPwrTransformerResetDlg, IDD_PWR_TRANSFORMER_RESET>,
                          Symbol::ResetTransformer}};
const PartDef kSenseXfmr{{PartTitle(LossPart::kPrimarySense),
                          &Edit<MEMBER(S, CTransformer, GetCurrentSenseTransformer), CTransformerDlg, IDD_TRANSFORMER>,
                          Symbol::CurrentTransformer}};

// Diode parts carry a second function, Name of the same diode record, that the resistor and
// capacitor parts fill with Ohms or Farads instead; the FET parts built by PRI_FET leave it out.
#define PRI_DIODE(cap, get)                                                                                         \
    PartDef {                                                                                                       \
        {cap, &Edit<MEMBER(S, CDiode, get), CDiodeRectifierDlg, IDD_DIODE_RECTIFIER>, Symbol::Diode},               \
            &Name<MEMBER(S, CDiode, get)>                                                                           \
    }
#define PRI_FET(cap, get) \
    PartDef { {cap, &Edit<MEMBER(S, CTransistorFE, get), CTransistorFEDlg, IDD_TRANSISTOR_FE>, Symbol::Mosfet}, }

// Several entries may point at the same record: kDiodes always edits GetDiode1And2, and kSwitches,
// kSW1 and kSW2 differ in title, with kSwitches and kSW1 both editing GetSwitchSW1.
const PartDef kDiodes = PRI_DIODE(PartTitle(LossPart::kPrimaryDiodes), GetDiode1And2);
const PartDef kSenseDiode = PRI_DIODE(PartTitle(LossPart::kPrimarySenseDiode), GetCurrentSenseDiode);
const PartDef kResetDiode = PRI_DIODE(PartTitle(LossPart::kResetDiode), GetResetDiode);
const PartDef kClampDiode = PRI_DIODE(PartTitle(LossPart::kClampDiode), GetClampDiode);
const PartDef kSwitches = PRI_FET(PartTitle(LossPart::kPrimarySwitches), GetSwitchSW1);
const PartDef kSW1 = PRI_FET(PartTitle(LossPart::kPrimarySwitch1), GetSwitchSW1);
const PartDef kSW2 = PRI_FET(PartTitle(LossPart::kPrimarySwitch2), GetSwitchSW2);
const PartDef kSenseR{{PartTitle(LossPart::kPrimarySenseResistor), &Edit<MEMBER(S, CResistor, GetSenseResistor), CResistorDlg, IDD_RESISTOR>,
                       Symbol::Resistor},
                      &Ohms<MEMBER(S, CResistor, GetSenseResistor)>};
const PartDef kClampR{{PartTitle(LossPart::kClampResistor), &Edit<MEMBER(S, CResistor, GetClampResistor), CResistorDlg, IDD_RESISTOR>,
                       Symbol::Resistor},
                      &Ohms<MEMBER(S, CResistor, GetClampResistor)>};
const PartDef kResetC{{PartTitle(LossPart::kResetCapacitor),
                       &Edit<MEMBER(S, CCapacitor, GetResetCapacitor), CCapacitorDlg, IDD_CAPACITOR>, Symbol::Capacitor},
                      &Farads<MEMBER(S, CCapacitor, GetResetCapacitor)>};
const PartDef kClampC{{PartTitle(LossPart::kClampCapacitor),
                       &Edit<MEMBER(S, CCapacitor, GetClampCapacitor), CCapacitorDlg, IDD_CAPACITOR>, Symbol::Capacitor},
                      &Farads<MEMBER(S, CCapacitor, GetClampCapacitor)>};
const PartDef kAmp{{PartTitle(LossPart::kPrimarySenseAmplifier), &Edit<MEMBER(S, CAmplifier, GetSenseAmplifier), CAmplifierDlg, IDD_AMPLIFIER>,
                    Symbol::Amplifier}};

// The three numbered arguments step with the topology: for t = 3 they are 51603, 3906 and 833.
SchematicClass Variant(WORD t, const std::vector<PartDef>& parts) {
    return MakeClass(SectionKind::PrimarySection, t, 51600u + t, 0, kModulePriSecDg, 3900u + 2 * t, 830u + t, parts);
}

}  // namespace

// Built once, on first call, from a function-local static. Each variant's list is its own order,
// not a fixed one: topology 8 puts kSenseXfmr first and kXfmr sixth. A part may appear twice, as
// kDiodes and kSwitches do in topologies 0 and 1, so two positions edit one record.
const std::vector<SchematicClass>& PrimarySectionSchematics() {
    static const std::vector<SchematicClass> classes = {
        Variant(0, {kXfmr, kSenseXfmr, kDiodes, kDiodes, kSwitches, kSwitches, kSenseDiode, kSenseR}),
        Variant(1, {kXfmr, kSenseR, kDiodes, kDiodes, kSwitches, kSwitches, kAmp}),
        Variant(2, {kXfmrReset, kSenseXfmr, kResetDiode, kSW1, kSenseDiode, kSenseR}),
        Variant(3, {kXfmrReset, kSenseR, kResetDiode, kSW1, kAmp}),
        Variant(4, {kXfmr, kSenseXfmr, kSenseDiode, kSenseR, kSW1, kResetC}),
        Variant(5, {kXfmr, kSW1, kResetC, kSenseR, kAmp}),
        Variant(6, {kXfmr, kSenseXfmr, kSW1, kSW2, kSenseDiode, kSenseR, kClampC}),
        Variant(7, {kXfmr, kClampC, kSW1, kSW2, kSenseR, kAmp}),
        Variant(8, {kSenseXfmr, kClampC, kClampR, kClampDiode, kSW1, kXfmr, kSenseDiode, kSenseR}),
        Variant(9, {kXfmr, kClampC, kClampR, kClampDiode, kSW1, kSenseR, kAmp}),
    };
    return classes;
}
