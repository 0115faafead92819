// The output choke's pictures: the output inductor with its current sense,
// and the same with a skim inductor.
#include "circuit/OutChk.h"
#include "analysis/context/AnalPartNames.h"
#include "schematics/SchemParts.h"

using namespace schem;

namespace {

// The module number passed to `MakeClass` for both output-choke variants.
constexpr UINT kModuleOutChkDg = 56058;
using S = COutputChoke;

// The title comes from `PartTitle`, like the skim inductor's. The label shows, in henries, the
// same inductor that the dialog edits.
const PartDef kOut{{PartTitle(LossPart::kChoke), &Edit<MEMBER(S, CInductor, GetInductorOut1), CInductorDlg, IDD_INDUCTOR>,
                    Symbol::Inductor},
                   &Henries<MEMBER(S, CInductor, GetInductorOut1)>};
// Only topology 1 has the skim inductor, and there it comes before `kOut`.
const PartDef kSkim{{PartTitle(LossPart::kSkim), &Edit<MEMBER(S, CInductor, GetSkimInductor), CInductorDlg, IDD_INDUCTOR>,
                     Symbol::Inductor},
                    &Henries<MEMBER(S, CInductor, GetSkimInductor)>};
const PartDef kSense{{"Resistor Sense", &Edit<MEMBER(S, CResistor, GetSenseResistor), CResistorDlg, IDD_RESISTOR>,
                      Symbol::Resistor},
                     &Ohms<MEMBER(S, CResistor, GetSenseResistor)>};
// Has no second member, so the sense amplifier shows no value label.
const PartDef kAmp{{"Sense Amplifier", &Edit<MEMBER(S, CAmplifier, GetSenseAmplifier), CAmplifierDlg, IDD_AMPLIFIER>,
                    Symbol::Amplifier}};

}  // namespace

// Built once and shared. Topology 1's numbers are one above topology 0's, except the second one,
// which is two above (3303 against 3301).
const std::vector<SchematicClass>& OutputChokeSchematics() {
    static const std::vector<SchematicClass> classes = {
        MakeClass(SectionKind::OutputChoke, 0, 51650, 2, kModuleOutChkDg, 3301, 860, {kOut, kSense, kAmp}),
        MakeClass(SectionKind::OutputChoke, 1, 51651, 2, kModuleOutChkDg, 3303, 861, {kSkim, kOut, kSense, kAmp}),
    };
    return classes;
}
