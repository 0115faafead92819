// Line filter pictures: topologies 0-8. The one-stage filters keep their
// inductor in the second input inductor, and which damping resistor member a
// variant shows depends on the variant.
#include "circuit/LinFil.h"
#include "analysis/context/AnalPartNames.h"
#include "schematics/SchemParts.h"

using namespace schem;

namespace {

// Given as the module of all nine line filter classes that Variant builds.
constexpr UINT kModuleLinFilDg = 56047;


// Each PART macro makes a schematic part from a caption, an editor that opens the getter's part in
// that part's own dialog class and template, and the symbol.
#define PART_L(cap, get) SchematicPart{cap, &Edit<MEMBER(CLineFilter, CInductor, get), CInductorDlg, IDD_INDUCTOR>, Symbol::Inductor}
#define PART_C(cap, get) SchematicPart{cap, &Edit<MEMBER(CLineFilter, CCapacitor, get), CCapacitorDlg, IDD_CAPACITOR>, Symbol::Capacitor}
#define PART_R(cap, get) SchematicPart{cap, &Edit<MEMBER(CLineFilter, CResistor, get), CResistorDlg, IDD_RESISTOR>, Symbol::Resistor}
// Each LABEL macro ties a label record number to a function that shows the getter's value as
// henries, farads or ohms.
#define LABEL_L(rec, get) SchematicLabel{rec, &Henries<MEMBER(CLineFilter, CInductor, get)>}
#define LABEL_C(rec, get) SchematicLabel{rec, &Farads<MEMBER(CLineFilter, CCapacitor, get)>}
#define LABEL_R(rec, get) SchematicLabel{rec, &Ohms<MEMBER(CLineFilter, CResistor, get)>}

// Two numbered arguments grow with the topology, 51550 + t and 2900 + 2t, so topology 8 gets 51558
// and 2916; parts and labels come as two separate lists.
SchematicClass Variant(WORD t, std::vector<SchematicPart> groups, std::vector<SchematicLabel> labels) {
    return {SectionKind::LineFilter, t, 51550u + t, 0, kModuleLinFilDg, 2900u + 2 * t, std::move(groups),
            std::move(labels)};
}

}  // namespace

// Built once on the first call. In every topology the n-th label sits on record 2n - 1 and shows
// the n-th part. Topologies 0-2 show only the second input inductor, titled by
// PartTitle(kLineOnly); 3-8 show both input inductors and the input capacitor. Topologies 1, 2, 5
// and 6 show damping resistor 2 as Resistor Damp, topology 4 shows damping resistor 1 under that
// caption, and 7 and 8 show both. The damping inductor appears in 2, 6 and 8, the damping
// capacitor in 4, 7 and 8.
const std::vector<SchematicClass>& LineFilterSchematics() {
    static const std::vector<SchematicClass> classes = {
        Variant(0, {PART_L(PartTitle(LossPart::kLineOnly), GetInductorIn2)}, {LABEL_L(1, GetInductorIn2)}),
        Variant(1, {PART_L(PartTitle(LossPart::kLineOnly), GetInductorIn2), PART_R("Resistor Damp", GetResistorDamp2)},
                {LABEL_L(1, GetInductorIn2), LABEL_R(3, GetResistorDamp2)}),
        Variant(2,
                {PART_L(PartTitle(LossPart::kLineOnly), GetInductorIn2), PART_R("Resistor Damp", GetResistorDamp2),
                 PART_L(PartTitle(LossPart::kLineDamping), GetInductorDamp)},
                {LABEL_L(1, GetInductorIn2), LABEL_R(3, GetResistorDamp2), LABEL_L(5, GetInductorDamp)}),
        Variant(3,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn)}),
        Variant(4,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn), PART_C("Capacitor Damp", GetCapacitorDamp),
                 PART_R("Resistor Damp", GetResistorDamp1)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn),
                 LABEL_C(7, GetCapacitorDamp), LABEL_R(9, GetResistorDamp1)}),
        Variant(5,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn), PART_R("Resistor Damp", GetResistorDamp2)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn),
                 LABEL_R(7, GetResistorDamp2)}),
        Variant(6,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn), PART_R("Resistor Damp", GetResistorDamp2),
                 PART_L(PartTitle(LossPart::kLineDamping), GetInductorDamp)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn),
                 LABEL_R(7, GetResistorDamp2), LABEL_L(9, GetInductorDamp)}),
        Variant(7,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn), PART_C("Capacitor Damp", GetCapacitorDamp),
                 PART_R("Resistor Damp1", GetResistorDamp1), PART_R("Resistor Damp2", GetResistorDamp2)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn),
                 LABEL_C(7, GetCapacitorDamp), LABEL_R(9, GetResistorDamp1), LABEL_R(11, GetResistorDamp2)}),
        Variant(8,
                {PART_L(PartTitle(LossPart::kLineFirst), GetInductorIn1), PART_L(PartTitle(LossPart::kLineSecond), GetInductorIn2),
                 PART_C("Capacitor In", GetCapacitorIn), PART_C("Capacitor Damp", GetCapacitorDamp),
                 PART_R("Resistor Damp1", GetResistorDamp1), PART_R("Resistor Damp2", GetResistorDamp2),
                 PART_L(PartTitle(LossPart::kLineDamping), GetInductorDamp)},
                {LABEL_L(1, GetInductorIn1), LABEL_L(3, GetInductorIn2), LABEL_C(5, GetCapacitorIn),
                 LABEL_C(7, GetCapacitorDamp), LABEL_R(9, GetResistorDamp1), LABEL_R(11, GetResistorDamp2),
                 LABEL_L(13, GetInductorDamp)}),
    };
    return classes;
}
