// The circuit table (src/analysis/models/AnalCircuits.cpp), which the pictures are drawn against,
// held against what the engine runs: every variant of a section is filled into the input
// records, and the presence flags the engine builds that variant from (the elements its
// models stamp), or for the control networks the values the fill writes only for the parts a
// variant has, must number the table's parts of each kind. Where only the variant number
// picks a part, the engine's own rule for it is read (the line rectifier's diodes of each
// case, the control modes that sense a current), which the fill reads too. A variant whose
// elements change in the fill and the engine, the table left as it was, fails here; so does a
// table entry for a variant the section no longer offers, or one missing for a variant it does.
// The line rectifier's nets are held as well, against the network its model builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/context/AnalVariants.h"
#include "analysis/models/AnalCircuits.h"
#include "analysis/models/AnalMLrc.h"
#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "platform/core/ReportSink.h"

namespace {

using K = CircuitPartKind;
using Counts = std::map<K, int>;

// The records after the fill, for a section's count rule.
struct Filled {
    const AnalysisSettingsRec& settings;
    const LineSourceInputRec& line;
    const PrimaryInputRec& primary;
    const SecondaryRectifierInputRec& secondary;
    const OutputChokeInputRec& choke;
    const OutputFilterInputRec& filter;
    const LoadNetworkInputRec& load;
    const ControlInputRec& control;
};

struct SectionRule {
    const char* name;
    CircuitSection section;
    int variants;                                      // 0 .. variants-1
    std::function<CSection&(CPwrQuorraDoc&)> of;       // the section in the design
    std::function<Counts(const Filled&)> counts;       // the parts of each kind the flags switch on
    // The designs a variant is filled on, run 0 .. runs-1: the first configuration, or for the
    // variants that need another line side (the doubler's capacitors, the line's phases) the
    // design that has it; false for a run that the variant does not take.
    std::function<bool(CPwrQuorraDoc&, int, int)> build = [](CPwrQuorraDoc& d, int, int) {
        BuildFirstConfiguration(d);
        return true;
    };
    int runs = 1;
};

int On(int32_t flag) { return flag != 0 ? 1 : 0; }
// A part whose value the fill wrote: the networks the engine builds from the values present.
int Set(double value) { return value != NOT_SET ? 1 : 0; }

const std::vector<SectionRule>& Rules() {
    static const std::vector<SectionRule> rules = {
        {"line filter", CircuitSection::LineFilter, 9, [](CPwrQuorraDoc& d) -> CSection& { return *d.GetLineFilter(); },
         [](const Filled& f) {
             const LineSourceInputRec& r = f.line;
             // The damping branch (a capacitor and its resistor) beside the filter capacitor.
             return Counts{{K::Inductor, On(r.firstInductorOn) + On(r.secondInductorOn) + On(r.dampingInductorOn)},
                           {K::Capacitor, On(r.sourceOn) + On(r.inputCapacitorOn)},
                           {K::Resistor, On(r.dampingResistorOn) + On(r.inputCapacitorOn)}};
         }},
        {"line rectifier", CircuitSection::LineRectifier, 6,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetLineRectifier(); },
         [](const Filled& f) {
             const LineSourceInputRec& r = f.line;
             // The table draws one phase: every phase of a case has the same diodes, so the
             // diodes present are the phases times the table's.
             const int present = On(r.diode1Present) + On(r.diode2Present) + On(r.diode3Present) +
                                 On(r.diode4Present) + On(r.diode5Present) + On(r.diode6Present) +
                                 On(r.diode7Present) + On(r.diode8Present);
             const int phases = f.settings.linePhaseCount;
             return Counts{{K::Diode, phases > 0 && present % phases == 0 ? present / phases : -present}};
         },
         // Run k: the line source type k (DC, one, two or three phases), where the form takes it.
         [](CPwrQuorraDoc& d, int v, int k) {
             const bool doubler = v == CLineRectifier::RECT_HALF_WAVE_DOUBLER ||
                                  v == CLineRectifier::RECT_MULTI_PHASE_DOUBLER;
             BuildFirstConfiguration(d);
             FeedFromAcLine(d, doubler);
             d.GetLineFilter()->SetLineSourceType(WORD(k));
             return CLineRectifier::SuitsLineSource(WORD(v), WORD(k)) != FALSE;
         },
         4},
        {"input capacitor", CircuitSection::InputCapacitor, 4,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetInputCapacitor(); },
         [](const Filled& f) {
             const LineSourceInputRec& r = f.line;
             const int damping = On(r.outputCapacitor2On) + On(r.sectionQuantityFlagB);
             return Counts{{K::PolarCapacitor, On(r.sectionQuantityFlagA) + On(r.outputCapacitorDoubled)},
                           {K::Capacitor, damping},
                           {K::Resistor, damping}};
         },
         [](CPwrQuorraDoc& d, int v, int) {
             v >= 2 ? BuildAcDoubler(d) : BuildFirstConfiguration(d);
             return true;
         }},
        {"primary", CircuitSection::PrimarySection, 10,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetPrimarySection(); },
         [](const Filled& f) {
             const PrimaryInputRec& r = f.primary;
             const int reset = On(r.resetWindingOn);
             return Counts{{K::Mosfet, On(r.switch1On) + On(r.secondSwitchOn) + On(r.turnOnFlagA)},
                           {K::Diode, 2 * On(r.diode1On) + On(r.senseDiodeOn) + On(r.resetDiodeOn)},
                           // The sense resistor in the switch path, or the current transformer's burden.
                           {K::Resistor, On(r.senseResistorOn) + On(r.currentSenseTransformerOn) + On(r.clampResistorOn)},
                           {K::Amplifier, On(r.senseAmplifierOn)},
                           {K::CurrentTransformer, On(r.currentSenseTransformerOn)},
                           {K::Transformer, On(r.powerTransformerOn) - reset},
                           {K::ResetTransformer, reset},
                           {K::Capacitor, On(r.clampCapacitorOn)}};
         }},
        {"secondary", CircuitSection::SecondarySection, 1,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetSecondarySection1(); },
         [](const Filled& f) {
             const SecondaryRectifierInputRec& r = f.secondary;
             // The forward and the freewheel rectifier.
             return Counts{{K::Diode, On(r.sectionQuantityFlagA) + On(r.sectionQuantityFlagB)}};
         }},
        {"output choke", CircuitSection::OutputChoke, 2, [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); },
         [](const Filled& f) {
             const OutputChokeInputRec& r = f.choke;
             return Counts{{K::Inductor, On(r.chokeOn) + On(r.skimWindingOn)},
                           {K::Resistor, On(r.seriesElementOn)},
                           {K::Amplifier, On(r.seriesElementOn)}};
         }},
        {"first stage", CircuitSection::FirstStageFilter, 4,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.Get1StgOutputFilter1(); },
         [](const Filled& f) {
             const OutputFilterInputRec& r = f.filter;
             // The sensed capacitor: the transformer into its diode and resistor, biased by a
             // divider (a source, two resistors and a capacitor).
             return Counts{{K::PolarCapacitor, On(r.capacitorOn)},
                           {K::Capacitor, On(r.hasCapA2) + On(r.biasDividerOn)},
                           {K::Resistor, On(r.hasCapA2) + On(r.senseBranchAOn) + On(r.senseBranchBOn) +
                                             On(r.biasDividerOn)},
                           {K::Diode, On(r.senseDiodeOn)},
                           {K::CurrentTransformer, On(r.senseXfmrOn)},
                           {K::VoltageSource, On(r.biasDividerOn)}};
         }},
        {"second stage", CircuitSection::SecondStageFilter, 7,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.Get2StgOutputFilter1(); },
         [](const Filled& f) {
             const OutputFilterInputRec& r = f.filter;
             return Counts{{K::Inductor, On(r.hasInductorB) + On(r.dampingInductorOn)},
                           {K::PolarCapacitor, On(r.hasCapB)},
                           {K::Capacitor, On(r.hasCapB2)},
                           {K::Resistor, On(r.hasDampingB) + On(r.hasCapB2)}};
         }},
        {"load", CircuitSection::LoadNetwork, 4, [](CPwrQuorraDoc& d) -> CSection& { return *d.GetLoadNetwork1(); },
         [](const Filled& f) {
             const LoadNetworkInputRec& r = f.load;
             return Counts{{K::Resistor, On(r.resistorOn) + On(r.firstBranchOn)},
                           {K::Inductor, On(r.inductorOn) + On(r.firstInductorOn)},
                           {K::CurrentSource, On(r.currentSourceOn)}};
         }},
        {"voltage error amplifier", CircuitSection::VoltageErrorAmp, 8,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetVoltageErrorAmp(); },
         [](const Filled& f) {
             const ControlInputRec& r = f.control;
             // The input and feedback networks round the op amp; its reference and the lock-out.
             return Counts{{K::Resistor, Set(r.veaResistor1) + Set(r.veaResistor2) + Set(r.veaResistor3) +
                                             Set(r.veaFeedbackResistor)},
                           {K::Capacitor, Set(r.veaCapacitor1) + Set(r.veaCapacitor2) + Set(r.veaCapacitor3)},
                           {K::OpAmp, On(r.veaOn)},
                           {K::VoltageSource, On(r.veaOn)},
                           {K::Lockout, On(r.veaOn)}};
         }},
        {"opto-isolator", CircuitSection::OptoIsolator, 6,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOptoIsolator(); },
         [](const Filled& f) {
             const ControlInputRec& r = f.control;
             // The LED chain (driver source, drive resistor, LED), the receiver (bias, photo
             // transistor, load resistor), and where there is one the op-amp inverter (two
             // resistors, the op amp and its reference).
             const int inverter = Set(r.optoAmpResistor1);
             return Counts{{K::Resistor, Set(r.optoDriveResistance) + Set(r.optoLoadResistance) + inverter +
                                             Set(r.optoAmpResistor2)},
                           {K::Capacitor, Set(r.optoPoleCapacitance)},
                           {K::Bjt, Set(r.optoDriveTransistorVbe)},
                           {K::Led, Set(r.optoLedVoltage)},
                           {K::PhotoTransistor, Set(r.optoCurrentTransferRatio)},
                           {K::VoltageSource, Set(r.optoDriveVoltage) + Set(r.optoBiasVoltage) + inverter},
                           {K::OpAmp, inverter}};
         }},
        {"control", CircuitSection::ControlSection, 5,
         [](CPwrQuorraDoc& d) -> CSection& { return *d.GetControlSection(); },
         [](const Filled& f) {
             const ControlInputRec& r = f.control;
             // Every mode: the PWM comparator, the soft start (ISS into Capacitor SS on USS),
             // the error injection UE and the current limit (VISCL through Resistor and
             // Capacitor ISCL into Comparator PWM2 against I Ref). The modes that sense a
             // current add VIS and the injection UI; the clock runs in all but hysteretic
             // control.
             const int limit = On(r.currentLimitEnabled);
             const int sensed = ControlModeSensesCurrent(r.controlMode) ? 1 : 0;
             // The ramp's charging pair (Resistor and Capacitor FF, or the hysteretic sense
             // filter Resistor 7 and Capacitor 6); peak current's filter and slope network;
             // the hysteretic window's Capacitor 8, Resistor 10 and Resistor 9; the current
             // error amplifier's network.
             const int ramp = On(r.rampCapacitorOn);
             return Counts{{K::Comparator, Set(r.pwmLogicVoltage) + limit},
                           {K::Clock, On(r.clockEnabled)},
                           {K::VoltageSource, Set(r.currentLimitThreshold) + Set(r.softStartOffset) +
                                                  Set(r.errorAmpOffset) + sensed},
                           {K::CurrentSource, limit + Set(r.softStartRate) + sensed},
                           {K::Capacitor, On(r.softStartCapOn) + Set(r.currentLimitFilterCapacitance) + ramp +
                                              Set(r.rampFilterCapacitance) + Set(r.slopeCapacitance) + On(r.hystOn) +
                                              Set(r.currentAmpSeriesCapacitance) +
                                              Set(r.currentAmpParallelCapacitance)},
                           {K::Resistor, Set(r.currentLimitFilterResistance) + ramp + Set(r.rampFilterResistance) +
                                             Set(r.slopeResistance) + Set(r.slopeEmitterResistance) +
                                             On(r.hystAux1On) + On(r.hystAux2On) +
                                             Set(r.currentAmpInputResistance) + Set(r.currentAmpSeriesResistance)},
                           {K::Switch, On(r.resetSwitchOn)},
                           {K::Bjt, Set(r.slopeTransistorVbe)},
                           {K::OpAmp, On(r.hasCurrentAmp)}};
         }},
    };
    return rules;
}

Counts TableCounts(const SimulatedCircuit* c) {
    Counts n;
    if (c)
        for (const CircuitPart& p : c->parts) ++n[p.kind];
    return n;
}

const char* KindName(K k) {
    static const char* const names[] = {"resistor",     "capacitor",   "polar capacitor", "inductor",
                                        "transformer",  "reset transformer", "current transformer", "diode",
                                        "LED",          "photo transistor", "MOSFET",    "bipolar transistor",
                                        "amplifier",    "op amp",      "comparator",      "voltage source",
                                        "current source", "clock",     "switch",          "lock-out"};
    const size_t i = static_cast<size_t>(k);
    return i < std::size(names) ? names[i] : "?";
}

// The kinds either side names, each with its count on both (0 where absent).
std::string Differences(const Counts& table, const Counts& engine) {
    std::string out;
    std::map<K, std::pair<int, int>> both;
    for (const auto& [k, n] : table) both[k].first = n;
    for (const auto& [k, n] : engine) both[k].second = n;
    for (const auto& [k, n] : both)
        if (n.first != n.second)
            out += std::string(" ") + KindName(k) + ": table " + std::to_string(n.first) +
                   ", records " + std::to_string(n.second) + ";";
    return out;
}

}  // namespace

TEST(CircuitTable, EveryVariantsPartsAreTheElementsTheEngineIsFilledWith) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    for (const SectionRule& rule : Rules()) {
        for (int v = 0; v < rule.variants; ++v) {
            int filledRuns = 0;
            for (int run = 0; run < rule.runs; ++run) {
                SCOPED_TRACE(std::string(rule.name) + " variant " + std::to_string(v) + " run " + std::to_string(run));
                CPwrQuorraDoc doc;
                doc.OnNewDocument();
                if (!rule.build(doc, v, run)) continue;
                CSection& section = rule.of(doc);
                section.SetTopology(v);
                ASSERT_EQ(section.GetTopology(), v);
                doc.CheckAllSections();
                ASSERT_EQ(section.GetTopology(), v) << "the design does not take the variant";
                CAnalysisFill fill(doc);
                fill.FillAnalysisRecords();  // the flags come first; a value it refuses is no matter here
                ++filledRuns;
                const Filled filled{*doc.GetAnalysisSettings(),         *doc.GetLineSourceInput(),
                                    *doc.GetPrimaryInput(),             *doc.GetSecondaryRectifierInput(0),
                                    *doc.GetOutputChokeInput(0),        *doc.GetOutputFilterInput(0),
                                    *doc.GetLoadNetworkInput(0),        *doc.GetControlInput()};
                const Counts table = TableCounts(FindSimulatedCircuit(rule.section, v));
                Counts engine = rule.counts(filled);
                std::erase_if(engine, [](const auto& e) { return e.second == 0; });
                EXPECT_EQ(table, engine) << Differences(table, engine);
            }
            EXPECT_GT(filledRuns, 0) << rule.name << " variant " << v << " is filled on no design";
        }
        // No entry beyond the section's variants.
        EXPECT_EQ(FindSimulatedCircuit(rule.section, rule.variants), nullptr) << rule.name;
    }
}

namespace {

using Role = LineNodeRole;
using Ends = std::vector<std::pair<Role, Role>>;  // each diode's anode and cathode

const char* RoleName(Role r) {
    switch (r) {
    case Role::Phase: return "phase";
    case Role::Bulk: return "bulk";
    case Role::Return: return "return";
    case Role::Neutral: return "neutral";
    case Role::Midpoint: return "midpoint";
    }
    return "?";
}

std::string Show(const Ends& ends) {
    std::string out;
    for (const auto& [a, k] : ends) out += std::string(" ") + RoleName(a) + "->" + RoleName(k);
    return out;
}

bool Has(const std::vector<const char*>& net, const char* terminal) {
    return std::any_of(net.begin(), net.end(), [&](const char* t) { return std::string(t) == terminal; });
}

// What a net of the rectifier's table entry is, by the section's terminals on it; a net of
// diodes alone is the neutral of the bridge only when "<neutral" names it.
bool RoleOfNet(const std::vector<const char*>& net, Role* role) {
    if (Has(net, "<line") || Has(net, "<phase")) *role = Role::Phase;
    else if (Has(net, ">bulk")) *role = Role::Bulk;
    else if (Has(net, "ground")) *role = Role::Return;
    else if (Has(net, ">midpoint")) *role = Role::Midpoint;
    else if (Has(net, "<neutral")) *role = Role::Neutral;
    else return false;
    return true;
}

// The table's diodes, each by the nets of its two ends.
Ends TableEnds(const SimulatedCircuit& c, std::string* problem) {
    Ends ends;
    std::map<std::string, int> total, seen;
    for (const CircuitPart& p : c.parts) ++total[p.name];
    for (const CircuitPart& p : c.parts) {
        if (p.kind != K::Diode) continue;
        std::string name = p.name;
        if (total[name] > 1) name += "#" + std::to_string(++seen[name]);
        Role end[2] = {};
        const std::string terminal[2] = {name + ".anode", name + ".cathode"};
        for (int e = 0; e < 2; ++e) {
            const auto net = std::find_if(c.nets.begin(), c.nets.end(),
                                          [&](const auto& n) { return Has(n, terminal[e].c_str()); });
            if (net == c.nets.end() || !RoleOfNet(*net, &end[e])) *problem += " " + terminal[e];
        }
        ends.push_back({end[0], end[1]});
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The model's diodes of the phase the table draws: those on phase 0's terminal, and those
// on no phase (the bridge's neutral pair).
Ends ModelEnds(const LineRectifierLayout& lay) {
    Ends ends;
    for (int32_t d = 0; d < kLineDiodes; ++d) {
        if (!(lay.diodes >> d & 1u)) continue;
        const bool onPhase = lay.anode[d] == Role::Phase || lay.cathode[d] == Role::Phase;
        if (onPhase && lay.anodePhase[d] != 0 && lay.cathodePhase[d] != 0) continue;
        ends.push_back({lay.anode[d], lay.cathode[d]});
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

}  // namespace

// The rectifier's nets: every diode the table draws for a form joins what the line-side model
// joins it to for the case the fill picks on each line it takes, and a neutral the table names
// sits where the model puts it.
TEST(CircuitTable, LineRectifierDiodesJoinWhatTheLineSideModelJoins) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    const auto rule = std::find_if(Rules().begin(), Rules().end(),
                                   [](const SectionRule& r) { return r.section == CircuitSection::LineRectifier; });
    ASSERT_NE(rule, Rules().end());
    for (int v = 1; v < rule->variants; ++v) {
        const SimulatedCircuit* table = FindSimulatedCircuit(CircuitSection::LineRectifier, v);
        ASSERT_NE(table, nullptr) << "form " << v;
        for (int run = 0; run < rule->runs; ++run) {
            SCOPED_TRACE("form " + std::to_string(v) + " line source " + std::to_string(run));
            CPwrQuorraDoc doc;
            doc.OnNewDocument();
            if (!rule->build(doc, v, run)) continue;
            doc.GetLineRectifier()->SetTopology(v);
            doc.CheckAllSections();
            ASSERT_EQ(doc.GetLineRectifier()->GetTopology(), v);
            CAnalysisFill fill(doc);
            fill.FillAnalysisRecords();
            LineRectifierLayout lay;
            ASSERT_TRUE(LineRectifierLayoutOf(doc.GetAnalysisSettings()->lineRectifierVariant, &lay));
            std::string problem;
            const Ends drawn = TableEnds(*table, &problem);
            EXPECT_EQ(problem, "") << "ends on no net the section names";
            const Ends model = ModelEnds(lay);
            EXPECT_EQ(Show(drawn), Show(model)) << "each diode's anode->cathode in the table, then in the model";
            for (const auto& net : table->nets) {
                Role neutral = Role::Neutral;
                if (!Has(net, "<neutral")) continue;
                if (Has(net, ">midpoint")) neutral = Role::Midpoint;
                else if (Has(net, "ground")) neutral = Role::Return;
                EXPECT_EQ(RoleName(neutral), std::string(RoleName(lay.neutral))) << "the neutral";
            }
        }
    }
}
