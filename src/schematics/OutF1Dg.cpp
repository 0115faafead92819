// First-stage output filter pictures: topologies 0-3, one per output.
#include "circuit/OutFil1.h"
#include "analysis/context/AnalPartNames.h"
#include "schematics/SchemParts.h"

using namespace schem;

namespace {

// The module number that `Variant` passes to `MakeClass` for all four first-stage topologies.
constexpr UINT kModuleOutF1Dg = 56060;
using S = C1StgOutputFilter;

// Drawn with the polar capacitor symbol, unlike the damping and bias capacitors. It heads every
// topology's list.
const PartDef kOut1{{"Capacitor Out1", &Edit<MEMBER(S, CCapacitor, GetCapacitorOut1), CCapacitorDlg, IDD_CAPACITOR>,
                     Symbol::PolarCapacitor},
                    &Farads<MEMBER(S, CCapacitor, GetCapacitorOut1)>};
const PartDef kDamp1{{"Capacitor Damp1", &Edit<MEMBER(S, CCapacitor, GetCapacitorDamp1), CCapacitorDlg, IDD_CAPACITOR>,
                      Symbol::Capacitor},
                     &Farads<MEMBER(S, CCapacitor, GetCapacitorDamp1)>};
const PartDef kRDamp1{{"Resistor Damp1", &Edit<MEMBER(S, CResistor, GetResistorDamp1), CResistorDlg, IDD_RESISTOR>,
                       Symbol::Resistor},
                      &Ohms<MEMBER(S, CResistor, GetResistorDamp1)>};
// Opens the anti-parallel diode dialog through `CDiodeRectifierDlg2`. Its label is the diode's
// name rather than a value.
const PartDef kDiode{{"Current Sense Diode",
                      &Edit<MEMBER(S, CDiode, GetCurrentSenseDiode), CDiodeRectifierDlg2, IDD_DIODE_ANTI_PARALLEL>,
                      Symbol::Diode},
                     &Name<MEMBER(S, CDiode, GetCurrentSenseDiode)>};
// The title comes from `PartTitle`. The transformer has no label function, so it shows no value.
const PartDef kXfmr{{PartTitle(LossPart::kCapacitorSense),
                     &Edit<MEMBER(S, CTransformer, GetCurrentSenseTransformer), CTransformerDlg, IDD_TRANSFORMER>,
                     Symbol::CurrentTransformer}};
const PartDef kCapSense{{"Resistor Cap Sense",
                         &Edit<MEMBER(S, CResistor, GetResistorCapSense), CResistorDlg, IDD_RESISTOR>, Symbol::Resistor},
                        &Ohms<MEMBER(S, CResistor, GetResistorCapSense)>};
const PartDef kBias1{{"Resistor Bias 1", &Edit<MEMBER(S, CResistor, GetResistorBias1), CResistorDlg, IDD_RESISTOR>,
                      Symbol::Resistor},
                     &Ohms<MEMBER(S, CResistor, GetResistorBias1)>};
// A DC source, edited with the DC source dialog, and shown without a label.
const PartDef kVBias{{"Voltage Source V Bias",
                      &Edit<MEMBER(S, CCrntVoltSource, GetVoltageSourceVBias), CDCSourceDlg, IDD_DC_VOLTAGE_SOURCE>,
                      Symbol::VoltageSource}};
const PartDef kBias2{{"Resistor Bias 2", &Edit<MEMBER(S, CResistor, GetResistorBias2), CResistorDlg, IDD_RESISTOR>,
                      Symbol::Resistor},
                     &Ohms<MEMBER(S, CResistor, GetResistorBias2)>};
// Uses the short capacitor dialog (`CCapacitorDlg2` with `IDD_CAPACITOR_SHORT`), unlike the output
// and damping capacitors.
const PartDef kCBias{{"Capacitor Bias", &Edit<MEMBER(S, CCapacitor, GetCapacitorBias), CCapacitorDlg2, IDD_CAPACITOR_SHORT>,
                      Symbol::Capacitor},
                     &Farads<MEMBER(S, CCapacitor, GetCapacitorBias)>};

// Per-topology numbers from `t`: topology 2 gives 51662, 3404 and 872. The middle number steps by
// two, so no two topologies share it.
SchematicClass Variant(WORD t, const std::vector<PartDef>& parts) {
    return MakeClass(SectionKind::FirstStageOutputFilter, t, 51660u + t, 3, kModuleOutF1Dg, 3400u + 2 * t, 870u + t,
                     parts);
}

}  // namespace

// Topologies 2 and 3 add the current-sense network. Topology 3 is topology 2 with topology 1's
// damping pair appended at the end. The vector is built once and shared by every caller.
const std::vector<SchematicClass>& FirstStageFilterSchematics() {
    static const std::vector<SchematicClass> classes = {
        Variant(0, {kOut1}),
        Variant(1, {kOut1, kDamp1, kRDamp1}),
        Variant(2, {kOut1, kDiode, kXfmr, kCapSense, kBias1, kVBias, kBias2, kCBias}),
        Variant(3, {kOut1, kDiode, kXfmr, kCapSense, kBias1, kVBias, kBias2, kCBias, kDamp1, kRDamp1}),
    };
    return classes;
}
