/*
 * Describes each selectable variant of each section of the simulated converter: the parts it holds
 * and how they are wired, kept in one static table keyed by section and variant. Each entry has a
 * section, a variant number, a text naming where the section is modelled, a list of part names
 * with their kinds, and a net list. Each inner list of the net list names the pins joined at one
 * node. Shared wiring is built once as Nets constants or helper functions and joined with
 * operator+, and shared part groups are appended by Control, Vea and Opto. SimulatedCircuits
 * builds the table on first use, and FindSimulatedCircuit searches it.
 */
#include "analysis/models/AnalCircuits.h"

namespace {

using K = CircuitPartKind;
using Nets = std::vector<std::vector<const char*>>;

// Concatenates two net lists. The left operand is taken by value, extended with b's nets in order,
// and returned. Nets carrying the same connection name are not merged: each stays its own inner
// list. A braced list cannot be an operand of +, so the table writes Nets{...} explicitly wherever
// a literal list stands first in a sum.
Nets operator+(Nets a, const Nets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The line side (AnalMLrc.h), one line phase: the line at the left, the rectifier at the
// right, the phase's return (the neutral) as ground.
const char* const kLineFilter = "AnalMLrc.h: the line filter of each phase";
// The rectifier: its phases at the left, the bulk node P at the right over its return M.
const char* const kLineRectifier = "AnalMLrc.h: the rectifier case of the form and the number of phases";
// The description texts are plain strings that nothing in this file reads. Several entries of one
// section share one text: the nine line-filter entries use kLineFilter, the five rectifier entries
// kLineRectifier, and the four input-capacitor entries this one.
const char* const kInputCapacitor = "AnalMLrc.h: the input capacitor from P to M, or P to C to M";

// The primary (AnalABCP.h, AnalMPri.h): the bulk at the left, with the gate drives and the
// sensed current for the control section; the power transformer's secondary at the right.
const Nets kGates1 = {{"Field Effect Transistor SW1.gate", "<gate"}};
// In every net list, an entry starting with '<' or '>' names a connection to the neighbouring
// section, at the left or the right as the section comments place it. 'Part.pin' names one pin. A
// bare name stands for one end of a two-terminal part, so in a finished entry that part appears in
// two nets. '#1', '#2' pick among parts listed under the same name. Here both secondary pins lead
// to the one connection '>secondary'.
const Nets kSecondary = {{"Power Transformer.secondary*", ">secondary"}, {"Power Transformer.secondary", ">secondary"}};
// The current transformer's primary in the switch path, its secondary rectified into the
// sense resistor, whose voltage is the sensed current.
Nets SensedByTransformer(const char* switchSource, const char* beside = nullptr) {
    // Current-transformer sensing around the switch's source pin. The first net joins that source
    // to the conductor* pin, and to `beside` when it is given. The resonant-reset variants pass
    // their reset capacitor there, so that capacitor's branch also returns through the sense
    // conductor. The winding feeds the sense diode into the sense resistor, whose top is the
    // left-hand connection '<sensed current'.
    std::vector<const char*> path = {switchSource, "Current Sense Transformer.conductor*"};
    // Without `beside` the path holds just the switch source and the conductor* pin.
    if (beside) path.push_back(beside);
    return {path,
            {"Current Sense Transformer.conductor", "ground"},
            {"Current Sense Transformer.winding*", "Current Sense Diode.anode"},
            {"Current Sense Diode.cathode", "Sense Resistor", "<sensed current"},
            {"Current Sense Transformer.winding", "Sense Resistor", "ground"}};
}
// The sense resistor in the switch path, its voltage amplified.
Nets SensedByResistor(const char* switchSource, const char* beside = nullptr) {
    // Sense-resistor form: the switch source, the resistor's upper end and the amplifier's input
    // share one net, together with `beside` when it is given. The resistor's other end is
    // grounded, and the amplifier's output becomes '<sensed current'. This keeps the same
    // connection name as SensedByTransformer, so the control section wires either form alike.
    std::vector<const char*> path = {switchSource, "Sense Resistor", "Sense Amplifier.in"};
    if (beside) path.push_back(beside);
    return {path,
            {"Sense Resistor", "ground"},
            {"Sense Amplifier.out", "<sensed current"}};
}

// The control section (AnalSetT.cpp, AnalMCtl.h): the error from the voltage loop at the
// left, clamped by the soft start (the capacitor charged by ISS, standing on USS), UE added
// after the clamp; the current limit compares the filtered sense with I Ref.
const Nets kSoftStart = {{"<error", "Capacitor SS", "Current Source ISS.out", "Voltage Source UE.-"},
                         {"Current Source ISS.in", "ground"},
                         {"Capacitor SS", "Voltage Source USS.+"},
                         {"Voltage Source USS.-", "ground"}};
// Limit Current Source VISCL feeds Resistor ISCL into Capacitor ISCL, whose node is Comparator
// PWM2's + input, with I Ref on its − input. Its output goes to '>drive', the connection that
// Comparator PWM's output also takes in each of the five control variants.
const Nets kCurrentLimit = {{"Limit Current Source VISCL.out", "Resistor ISCL"},
                            {"Limit Current Source VISCL.in", "ground"},
                            {"Resistor ISCL", "Capacitor ISCL", "Comparator PWM2.+"},
                            {"Capacitor ISCL", "ground"},
                            {"Voltage Source I Ref.+", "Comparator PWM2.-"},
                            {"Voltage Source I Ref.-", "ground"},
                            {"Comparator PWM2.out", ">drive"}};
// The sensed current with the current-loop injection UI added.
const Nets kSense = {{"Feedback Current Source VIS.out", "Voltage Source UI.-"},
                     {"Feedback Current Source VIS.in", "ground"}};
// These are the parts every control variant carries: both comparators, the soft-start capacitor
// with ISS, USS and UE, and the current-limit filter with VISCL and I Ref. Their wiring comes from
// kSoftStart and kCurrentLimit, which each control variant adds to its nets. Comparator PWM's +
// and − inputs are wired by each variant itself.
const std::vector<CircuitPart> kControlCommon = {
    {"Voltage Source I Ref", K::VoltageSource},       {"Limit Current Source VISCL", K::CurrentSource},
    {"Comparator PWM", K::Comparator},                {"Comparator PWM2", K::Comparator},
    {"Capacitor SS", K::Capacitor},                   {"Current Source ISS", K::CurrentSource},
    {"Voltage Source USS", K::VoltageSource},         {"Voltage Source UE", K::VoltageSource},
    {"Resistor ISCL", K::Resistor},                   {"Capacitor ISCL", K::Capacitor}};
// Returns the variant's own parts followed by the ten common ones, so the own parts keep the first
// positions in the list.
std::vector<CircuitPart> Control(std::vector<CircuitPart> own) {
    own.insert(own.end(), kControlCommon.begin(), kControlCommon.end());
    return own;
}

// The voltage error amplifier (AnalMVea.h): the sensed output at the left, the error at the
// right; the lock-out watches the bulk and holds the reference down until it is up
// (AnalSetT.cpp).
const Nets kVeaReference = {{"Voltage Source V Ref.+", "Operational Amplifier.+", "Undervoltage Lock Out.out"},
                            {"Voltage Source V Ref.-", "ground"},
                            {"<bulk", "Undervoltage Lock Out.in"}};
// Appends the reference source, the op-amp and the lock-out that kVeaReference wires, so each
// error-amplifier entry lists its own input and feedback network first. The op-amp's inverting
// input and output are joined in each variant's own nets.
std::vector<CircuitPart> Vea(std::vector<CircuitPart> own) {
    own.push_back({"Voltage Source V Ref", K::VoltageSource});
    own.push_back({"Operational Amplifier", K::OpAmp});
    own.push_back({"Undervoltage Lock Out", K::Lockout});
    return own;
}

// The opto-isolator (AnalMOpto.h): the error amplifier's output at the left, the coupled
// error at the right. Voltage drive: the driver source feeds the LED through the drive
// resistor and the amplifier's output sinks its current; current drive: the amplifier's
// output drives the transistor's base, the drive resistor in its emitter, the LED fed from
// the driver source into its collector.
const Nets kVoltageDrive = {{"Driver Source.+", "Drive Resistor"},
                            {"Drive Resistor", "Diode LED.anode"},
                            {"Diode LED.cathode", "<error amplifier output"},
                            {"Driver Source.-", "ground"}};
// Compared with kVoltageDrive, the same Drive Resistor moves from the LED's anode to the
// transistor's emitter, and '<error amplifier output' reaches the base instead of the LED's
// cathode. Opto adds 'Drive Transistor' to the part list when currentDrive is set.
const Nets kCurrentDrive = {{"Driver Source.+", "Diode LED.anode"},
                            {"Diode LED.cathode", "Drive Transistor.collector"},
                            {"Drive Transistor.base", "<error amplifier output"},
                            {"Drive Transistor.emitter", "Drive Resistor"},
                            {"Drive Resistor", "ground"},
                            {"Driver Source.-", "ground"}};
// Inverter: the load resistor from the bias to the collector; follower: from the emitter to
// the return.
const Nets kInverter = {{"Bias Voltage.+", "Load Resistor"},
                        {"Photo Transistor.emitter", "ground"},
                        {"Bias Voltage.-", "ground"}};
// kInverter and kFollower each leave the photo transistor's output pin and one end of Load
// Resistor unjoined. Each opto variant adds the net that joins the two, either to '>coupled error'
// or to Resistor Amp 1: the collector for the inverter, the emitter for the follower.
const Nets kFollower = {{"Bias Voltage.+", "Photo Transistor.collector"},
                        {"Load Resistor", "ground"},
                        {"Bias Voltage.-", "ground"}};
// The op-amp inverter: Resistor Amp 1 from the photo transistor's node to the inverting
// input, Resistor Amp 2 back from the output, V Ref on the other input.
const Nets kOptoInverter = {{"Resistor Amp 1", "Operational Amplifier.-", "Resistor Amp 2"},
                            {"Resistor Amp 2", "Operational Amplifier.out", ">coupled error"},
                            {"Voltage Source V Ref.+", "Operational Amplifier.+"},
                            {"Voltage Source V Ref.-", "ground"}};
// Driver Source, Drive Resistor and the LED appear in both drive forms, so every opto part list
// starts with these three.
const std::vector<CircuitPart> kVoltageDriveParts = {{"Driver Source", K::VoltageSource},
                                                     {"Drive Resistor", K::Resistor},
                                                     {"Diode LED", K::Led}};
// The receiver parts are in every opto part list, whether the photo transistor is wired as
// inverter, as follower or with the pole capacitor.
const std::vector<CircuitPart> kReceiverParts = {{"Bias Voltage", K::VoltageSource},
                                                 {"Photo Transistor", K::PhotoTransistor},
                                                 {"Load Resistor", K::Resistor}};
// The names Operational Amplifier and V Ref recur in the error-amplifier entries via Vea, but each
// table entry has its own part list, so each lists its own pair.
const std::vector<CircuitPart> kOptoInverterParts = {{"Resistor Amp 1", K::Resistor},
                                                     {"Resistor Amp 2", K::Resistor},
                                                     {"Operational Amplifier", K::OpAmp},
                                                     {"Voltage Source V Ref", K::VoltageSource}};
// Builds the list in a fixed order: drive parts, the drive transistor when currentDrive is set,
// the receiver, the pole capacitor when pole is set, then the op-amp stage when inverter is set.
// Here inverter means the kOptoInverter stage, not the photo-transistor inverter kInverter. For
// example, variant 3 is Opto(true, false, true) and is wired with both kInverter and
// kOptoInverter, while variant 0 uses kInverter with inverter false.
std::vector<CircuitPart> Opto(bool currentDrive, bool pole, bool inverter) {
    std::vector<CircuitPart> p = kVoltageDriveParts;
    if (currentDrive) p.push_back({"Drive Transistor", K::Bjt});
    p.insert(p.end(), kReceiverParts.begin(), kReceiverParts.end());
    // The pole capacitor is wired only in variants 2 and 5, which spell out their receiver nets in
    // full, and in both it lies across Load Resistor.
    if (pole) p.push_back({"Pole Capacitor", K::Capacitor});
    if (inverter) p.insert(p.end(), kOptoInverterParts.begin(), kOptoInverterParts.end());
    return p;
}

// All six opto-isolator entries share this description.
const char* const kOpto = "AnalMOpto.h: transmitter, photo transistor and receiver of the arrangement";

}  // namespace

// Returns the whole table by reference. The function-local static is initialised once, on the
// first call, as the language requires for such statics even when first calls overlap, and it
// lives until the program ends. References and the pointers FindSimulatedCircuit returns into it
// therefore stay valid.
const std::vector<SimulatedCircuit>& SimulatedCircuits() {
    using C = CircuitSection;
    // Entries are grouped by section: line filter, rectifier, input capacitor, primary, secondary,
    // choke, both output filter stages, load, error amplifier, opto-isolator, control. Most
    // sections number their variants from 0, but the line rectifier runs 1 to 5 and the
    // second-stage filter 1 to 6. In the primary section, even variants sense through
    // SensedByTransformer and odd ones through SensedByResistor, and each even/odd pair shares its
    // switch and reset wiring.
    static const std::vector<SimulatedCircuit> all = {
        // Line filter: one stage in Inductor In2's place, damped across it; two stages with
        // Capacitor In from the filter node F to the neutral, the damping capacitor branch
        // beside it and the damping resistor (with Inductor Damp) across Inductor In2.
        {C::LineFilter, 0, kLineFilter, {{"Inductor In", K::Inductor}},
         {{"<line", "Inductor In"}, {"Inductor In", ">rectifier"}}},
        {C::LineFilter, 1, kLineFilter, {{"Inductor In", K::Inductor}, {"Resistor Damp", K::Resistor}},
         {{"<line", "Inductor In", "Resistor Damp"}, {"Inductor In", "Resistor Damp", ">rectifier"}}},
        {C::LineFilter, 2, kLineFilter,
         {{"Inductor In", K::Inductor}, {"Resistor Damp", K::Resistor}, {"Inductor Damp", K::Inductor}},
         {{"<line", "Inductor In", "Resistor Damp"},
          {"Resistor Damp", "Inductor Damp"},
          {"Inductor In", "Inductor Damp", ">rectifier"}}},
        {C::LineFilter, 3, kLineFilter,
         {{"Inductor In1", K::Inductor}, {"Inductor In2", K::Inductor}, {"Capacitor In", K::Capacitor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In"},
          {"Inductor In2", ">rectifier"},
          {"Capacitor In", "ground"}}},
        {C::LineFilter, 4, kLineFilter,
         {{"Inductor In1", K::Inductor},
          {"Inductor In2", K::Inductor},
          {"Capacitor In", K::Capacitor},
          {"Capacitor Damp", K::Capacitor},
          {"Resistor Damp", K::Resistor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In", "Capacitor Damp"},
          {"Inductor In2", ">rectifier"},
          {"Capacitor Damp", "Resistor Damp"},
          {"Resistor Damp", "ground"},
          {"Capacitor In", "ground"}}},
        {C::LineFilter, 5, kLineFilter,
         {{"Inductor In1", K::Inductor},
          {"Inductor In2", K::Inductor},
          {"Capacitor In", K::Capacitor},
          {"Resistor Damp", K::Resistor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In", "Resistor Damp"},
          {"Inductor In2", "Resistor Damp", ">rectifier"},
          {"Capacitor In", "ground"}}},
        {C::LineFilter, 6, kLineFilter,
         {{"Inductor In1", K::Inductor},
          {"Inductor In2", K::Inductor},
          {"Capacitor In", K::Capacitor},
          {"Resistor Damp", K::Resistor},
          {"Inductor Damp", K::Inductor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In", "Resistor Damp"},
          {"Resistor Damp", "Inductor Damp"},
          {"Inductor In2", "Inductor Damp", ">rectifier"},
          {"Capacitor In", "ground"}}},
        {C::LineFilter, 7, kLineFilter,
         {{"Inductor In1", K::Inductor},
          {"Inductor In2", K::Inductor},
          {"Capacitor In", K::Capacitor},
          {"Capacitor Damp", K::Capacitor},
          {"Resistor Damp1", K::Resistor},
          {"Resistor Damp2", K::Resistor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In", "Capacitor Damp", "Resistor Damp2"},
          {"Capacitor Damp", "Resistor Damp1"},
          {"Inductor In2", "Resistor Damp2", ">rectifier"},
          {"Resistor Damp1", "ground"},
          {"Capacitor In", "ground"}}},
        {C::LineFilter, 8, kLineFilter,
         {{"Inductor In1", K::Inductor},
          {"Inductor In2", K::Inductor},
          {"Capacitor In", K::Capacitor},
          {"Capacitor Damp", K::Capacitor},
          {"Resistor Damp1", K::Resistor},
          {"Resistor Damp2", K::Resistor},
          {"Inductor Damp", K::Inductor}},
         {{"<line", "Inductor In1"},
          {"Inductor In1", "Inductor In2", "Capacitor In", "Capacitor Damp", "Resistor Damp2"},
          {"Capacitor Damp", "Resistor Damp1"},
          {"Resistor Damp2", "Inductor Damp"},
          {"Inductor In2", "Inductor Damp", ">rectifier"},
          {"Resistor Damp1", "ground"},
          {"Capacitor In", "ground"}}},

        // Line rectifier. Half wave (cases 1-3): a diode from each phase to P, the neutral on
        // M. Bridge (case 4): line and neutral each with a diode up to P and one up from M.
        // Doublers (cases 5, 7, 9): per phase a diode up to P and one up from M, the neutral
        // on the capacitors' midpoint C. Full wave single capacitor (cases 6, 8): the same two
        // diodes per phase, line to line, the neutral not used: one phase's pair is drawn.
        {C::LineRectifier, 1, kLineRectifier, {{"Diode", K::Diode}},
         {{"<line", "Diode.anode"}, {"Diode.cathode", ">bulk"}}},
        {C::LineRectifier, 2, kLineRectifier,
         {{"All Diodes", K::Diode}, {"All Diodes", K::Diode}, {"All Diodes", K::Diode}, {"All Diodes", K::Diode}},
         {{"<line", "All Diodes#1.anode", "All Diodes#2.cathode"},
          {"<neutral", "All Diodes#3.anode", "All Diodes#4.cathode"},
          {"All Diodes#1.cathode", "All Diodes#3.cathode", ">bulk"},
          {"All Diodes#2.anode", "All Diodes#4.anode", "ground"}}},
        {C::LineRectifier, 3, kLineRectifier, {{"Both Diodes", K::Diode}, {"Both Diodes", K::Diode}},
         {{"<line", "Both Diodes#1.anode", "Both Diodes#2.cathode"},
          {"Both Diodes#1.cathode", ">bulk"},
          {"Both Diodes#2.anode", "ground"},
          {"<neutral", ">midpoint"}}},
        {C::LineRectifier, 4, kLineRectifier, {{"Both Diodes", K::Diode}, {"Both Diodes", K::Diode}},
         {{"<phase", "Both Diodes#1.anode", "Both Diodes#2.cathode"},
          {"Both Diodes#1.cathode", ">bulk"},
          {"Both Diodes#2.anode", "ground"}}},
        {C::LineRectifier, 5, kLineRectifier, {{"Both Diodes", K::Diode}, {"Both Diodes", K::Diode}},
         {{"<phase", "Both Diodes#1.anode", "Both Diodes#2.cathode"},
          {"Both Diodes#1.cathode", ">bulk"},
          {"Both Diodes#2.anode", "ground"},
          {"<neutral", ">midpoint"}}},

        // Input capacitor, from the rectifier at the left on to the primary at the right; the
        // damping branch (capacitor and resistor in series) beside each capacitor.
        {C::InputCapacitor, 0, kInputCapacitor, {{"Capacitor In", K::PolarCapacitor}},
         {{"<bulk", "Capacitor In.+", ">bulk"}, {"Capacitor In.-", "ground"}}},
        {C::InputCapacitor, 1, kInputCapacitor,
         {{"Capacitor In", K::PolarCapacitor}, {"Capacitor Damp", K::Capacitor}, {"Resistor Damp", K::Resistor}},
         {{"<bulk", "Capacitor In.+", "Capacitor Damp", ">bulk"},
          {"Capacitor Damp", "Resistor Damp"},
          {"Resistor Damp", "ground"},
          {"Capacitor In.-", "ground"}}},
        {C::InputCapacitor, 2, kInputCapacitor,
         {{"Capacitors In1 and In2", K::PolarCapacitor}, {"Capacitors In1 and In2", K::PolarCapacitor}},
         {{"<bulk", "Capacitors In1 and In2#1.+", ">bulk"},
          {"Capacitors In1 and In2#1.-", "Capacitors In1 and In2#2.+", "<midpoint"},
          {"Capacitors In1 and In2#2.-", "ground"}}},
        {C::InputCapacitor, 3, kInputCapacitor,
         {{"Capacitors In1 and In2", K::PolarCapacitor},
          {"Capacitors In1 and In2", K::PolarCapacitor},
          {"Capacitors Damp1 and Damp2", K::Capacitor},
          {"Capacitors Damp1 and Damp2", K::Capacitor},
          {"Resistors Damp1 and Damp2", K::Resistor},
          {"Resistors Damp1 and Damp2", K::Resistor}},
         {{"<bulk", "Capacitors In1 and In2#1.+", "Capacitors Damp1 and Damp2#1", ">bulk"},
          {"Capacitors Damp1 and Damp2#1", "Resistors Damp1 and Damp2#1"},
          {"Capacitors In1 and In2#1.-", "Capacitors In1 and In2#2.+", "Resistors Damp1 and Damp2#1",
           "Capacitors Damp1 and Damp2#2", "<midpoint"},
          {"Capacitors Damp1 and Damp2#2", "Resistors Damp1 and Damp2#2"},
          {"Capacitors In1 and In2#2.-", "Resistors Damp1 and Damp2#2", "ground"}}},

        // Primary section. Two switch: the winding between the high-side switch from the bulk
        // and the low-side switch; diode 1 from the winding's foot back to the bulk, diode 2
        // up from the return to its top.
        {C::PrimarySection, 0, "AnalABCP.h: two switches; AnalMPri.h: the current transformer",
         {{"Power Transformer", K::Transformer},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Diode 1 and Diode 2", K::Diode},
          {"Diode 1 and Diode 2", K::Diode},
          {"Field Effect Transistor SW1 and SW2", K::Mosfet},
          {"Field Effect Transistor SW1 and SW2", K::Mosfet},
          {"Current Sense Diode", K::Diode},
          {"Sense Resistor", K::Resistor}},
         Nets{{"<bulk", "Field Effect Transistor SW1 and SW2#1.drain", "Diode 1 and Diode 2#1.cathode"},
              {"Field Effect Transistor SW1 and SW2#1.source", "Power Transformer.primary*",
               "Diode 1 and Diode 2#2.cathode"},
              {"Power Transformer.primary", "Field Effect Transistor SW1 and SW2#2.drain",
               "Diode 1 and Diode 2#1.anode"},
              {"Diode 1 and Diode 2#2.anode", "ground"},
              {"Field Effect Transistor SW1 and SW2#1.gate", "<gate"},
              {"Field Effect Transistor SW1 and SW2#2.gate", "<gate"}} +
             SensedByTransformer("Field Effect Transistor SW1 and SW2#2.source") + kSecondary},
        {C::PrimarySection, 1, "AnalABCP.h: two switches with the sense resistor",
         {{"Power Transformer", K::Transformer},
          {"Sense Resistor", K::Resistor},
          {"Diode 1 and Diode 2", K::Diode},
          {"Diode 1 and Diode 2", K::Diode},
          {"Field Effect Transistor SW1 and SW2", K::Mosfet},
          {"Field Effect Transistor SW1 and SW2", K::Mosfet},
          {"Sense Amplifier", K::Amplifier}},
         Nets{{"<bulk", "Field Effect Transistor SW1 and SW2#1.drain", "Diode 1 and Diode 2#1.cathode"},
              {"Field Effect Transistor SW1 and SW2#1.source", "Power Transformer.primary*",
               "Diode 1 and Diode 2#2.cathode"},
              {"Power Transformer.primary", "Field Effect Transistor SW1 and SW2#2.drain",
               "Diode 1 and Diode 2#1.anode"},
              {"Diode 1 and Diode 2#2.anode", "ground"},
              {"Field Effect Transistor SW1 and SW2#1.gate", "<gate"},
              {"Field Effect Transistor SW1 and SW2#2.gate", "<gate"}} +
             SensedByResistor("Field Effect Transistor SW1 and SW2#2.source") + kSecondary},
        // Reset winding: the reset rectifier from the return into the reset winding, whose
        // other end is on the bulk.
        {C::PrimarySection, 2, "AnalMPri.h: the reset winding; the current transformer",
         {{"Power Transformer", K::ResetTransformer},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Reset Diode", K::Diode},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Current Sense Diode", K::Diode},
          {"Sense Resistor", K::Resistor}},
         Nets{{"<bulk", "Power Transformer.primary*", "Power Transformer.reset"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain"},
              {"Power Transformer.reset*", "Reset Diode.cathode"},
              {"Reset Diode.anode", "ground"}} +
             kGates1 + SensedByTransformer("Field Effect Transistor SW1.source") + kSecondary},
        {C::PrimarySection, 3, "AnalMPri.h: the reset winding with the sense resistor",
         {{"Power Transformer", K::ResetTransformer},
          {"Sense Resistor", K::Resistor},
          {"Reset Diode", K::Diode},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Sense Amplifier", K::Amplifier}},
         Nets{{"<bulk", "Power Transformer.primary*", "Power Transformer.reset"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain"},
              {"Power Transformer.reset*", "Reset Diode.cathode"},
              {"Reset Diode.anode", "ground"}} +
             kGates1 + SensedByResistor("Field Effect Transistor SW1.source") + kSecondary},
        // Resonant reset: the reset capacitor across the switch, so that the sense element
        // carries its current too.
        {C::PrimarySection, 4, "AnalMPri.h: the resonant reset; the current transformer",
         {{"Power Transformer", K::Transformer},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Current Sense Diode", K::Diode},
          {"Sense Resistor", K::Resistor},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Reset Capacitor", K::Capacitor}},
         Nets{{"<bulk", "Power Transformer.primary*"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain", "Reset Capacitor"}} +
             kGates1 + SensedByTransformer("Field Effect Transistor SW1.source", "Reset Capacitor") + kSecondary},
        {C::PrimarySection, 5, "AnalMPri.h: the resonant reset with the sense resistor",
         {{"Power Transformer", K::Transformer},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Reset Capacitor", K::Capacitor},
          {"Sense Resistor", K::Resistor},
          {"Sense Amplifier", K::Amplifier}},
         Nets{{"<bulk", "Power Transformer.primary*"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain", "Reset Capacitor"}} +
             kGates1 + SensedByResistor("Field Effect Transistor SW1.source", "Reset Capacitor") + kSecondary},
        // Active clamp: the clamp switch and the clamp capacitor in series from the drain back
        // to the bulk.
        {C::PrimarySection, 6, "AnalMPri.h: the active clamp; the current transformer",
         {{"Power Transformer", K::Transformer},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Field Effect Transistor SW2", K::Mosfet},
          {"Current Sense Diode", K::Diode},
          {"Sense Resistor", K::Resistor},
          {"Clamp Capacitor", K::Capacitor}},
         Nets{{"<bulk", "Power Transformer.primary*", "Clamp Capacitor"},
              {"Clamp Capacitor", "Field Effect Transistor SW2.drain"},
              {"Field Effect Transistor SW2.source", "Power Transformer.primary", "Field Effect Transistor SW1.drain"},
              {"Field Effect Transistor SW2.gate", "<gate"}} +
             kGates1 + SensedByTransformer("Field Effect Transistor SW1.source") + kSecondary},
        {C::PrimarySection, 7, "AnalMPri.h: the active clamp with the sense resistor",
         {{"Power Transformer", K::Transformer},
          {"Clamp Capacitor", K::Capacitor},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Field Effect Transistor SW2", K::Mosfet},
          {"Sense Resistor", K::Resistor},
          {"Sense Amplifier", K::Amplifier}},
         Nets{{"<bulk", "Power Transformer.primary*", "Clamp Capacitor"},
              {"Clamp Capacitor", "Field Effect Transistor SW2.drain"},
              {"Field Effect Transistor SW2.source", "Power Transformer.primary", "Field Effect Transistor SW1.drain"},
              {"Field Effect Transistor SW2.gate", "<gate"}} +
             kGates1 + SensedByResistor("Field Effect Transistor SW1.source") + kSecondary},
        // Passive clamp: the clamp rectifier from the drain into the clamp capacitor and
        // resistor, which return to the bulk side by side.
        {C::PrimarySection, 8, "AnalMPri.h: the passive clamp; the current transformer",
         {{"Current Sense Transformer", K::CurrentTransformer},
          {"Clamp Capacitor", K::Capacitor},
          {"Clamp Resistor", K::Resistor},
          {"Clamp Diode", K::Diode},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Power Transformer", K::Transformer},
          {"Current Sense Diode", K::Diode},
          {"Sense Resistor", K::Resistor}},
         Nets{{"<bulk", "Power Transformer.primary*", "Clamp Capacitor", "Clamp Resistor"},
              {"Clamp Capacitor", "Clamp Resistor", "Clamp Diode.cathode"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain", "Clamp Diode.anode"}} +
             kGates1 + SensedByTransformer("Field Effect Transistor SW1.source") + kSecondary},
        {C::PrimarySection, 9, "AnalMPri.h: the passive clamp with the sense resistor",
         {{"Power Transformer", K::Transformer},
          {"Clamp Capacitor", K::Capacitor},
          {"Clamp Resistor", K::Resistor},
          {"Clamp Diode", K::Diode},
          {"Field Effect Transistor SW1", K::Mosfet},
          {"Sense Resistor", K::Resistor},
          {"Sense Amplifier", K::Amplifier}},
         Nets{{"<bulk", "Power Transformer.primary*", "Clamp Capacitor", "Clamp Resistor"},
              {"Clamp Capacitor", "Clamp Resistor", "Clamp Diode.cathode"},
              {"Power Transformer.primary", "Field Effect Transistor SW1.drain", "Clamp Diode.anode"}} +
             kGates1 + SensedByResistor("Field Effect Transistor SW1.source") + kSecondary},

        // Secondary rectifier (AnalMOut.h): the forward rectifier from the winding to the
        // choke node, the freewheel rectifier up from the return.
        {C::SecondarySection, 0, "AnalMOut.h: forward and freewheel rectifiers",
         {{"Rectifier 1", K::Diode}, {"Rectifier 2", K::Diode}},
         {{"<winding", "Rectifier 1.anode"},
          {"Rectifier 1.cathode", "Rectifier 2.cathode", ">choke"},
          {"Rectifier 2.anode", "ground", "<winding"}}},

        // Output choke (AnalABCS.cpp): the choke (after the skim inductor) and its sense
        // resistor in the rail; the resistor's drop amplified is the sensed choke current.
        {C::OutputChoke, 0, "AnalABCS.cpp: the choke with its sense resistor",
         {{"Inductor Out1", K::Inductor}, {"Resistor Sense", K::Resistor}, {"Sense Amplifier", K::Amplifier}},
         {{"<rectifier", "Inductor Out1"},
          {"Inductor Out1", "Resistor Sense", "Sense Amplifier.in"},
          {"Resistor Sense", ">filter"},
          {"Sense Amplifier.out", ">sensed current"}}},
        {C::OutputChoke, 1, "AnalABCS.cpp: the skim inductor, the choke with its sense resistor",
         {{"Inductor Skim", K::Inductor},
          {"Inductor Out1", K::Inductor},
          {"Resistor Sense", K::Resistor},
          {"Sense Amplifier", K::Amplifier}},
         {{"<rectifier", "Inductor Skim"},
          {"Inductor Skim", "Inductor Out1"},
          {"Inductor Out1", "Resistor Sense", "Sense Amplifier.in"},
          {"Resistor Sense", ">filter"},
          {"Sense Amplifier.out", ">sensed current"}}},

        // First-stage output filter (AnalMFlt.h): the capacitor from the rail to the return;
        // sensed, it returns (with its damping branch) through the current transformer.
        {C::FirstStageFilter, 0, "AnalMFlt.h: the capacitor group", {{"Capacitor Out1", K::PolarCapacitor}},
         {{"<choke", "Capacitor Out1.+", ">output"}, {"Capacitor Out1.-", "ground"}}},
        {C::FirstStageFilter, 1, "AnalMFlt.h: the capacitor with its damping branch",
         {{"Capacitor Out1", K::PolarCapacitor}, {"Capacitor Damp1", K::Capacitor}, {"Resistor Damp1", K::Resistor}},
         {{"<choke", "Capacitor Out1.+", "Capacitor Damp1", ">output"},
          {"Capacitor Damp1", "Resistor Damp1"},
          {"Resistor Damp1", "ground"},
          {"Capacitor Out1.-", "ground"}}},
        {C::FirstStageFilter, 2, "AnalMFlt.h: the sensed capacitor",
         {{"Capacitor Out1", K::PolarCapacitor},
          {"Current Sense Diode", K::Diode},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Resistor Cap Sense", K::Resistor},
          {"Resistor Bias 1", K::Resistor},
          {"Voltage Source V Bias", K::VoltageSource},
          {"Resistor Bias 2", K::Resistor},
          {"Capacitor Bias", K::Capacitor}},
         {{"<choke", "Capacitor Out1.+", ">output"},
          {"Capacitor Out1.-", "Current Sense Transformer.conductor*"},
          {"Current Sense Transformer.conductor", "ground"},
          {"Current Sense Transformer.winding*", "Current Sense Diode.anode"},
          {"Current Sense Diode.cathode", "Resistor Cap Sense", "Resistor Bias 1", "Resistor Bias 2"},
          {"Resistor Bias 1", "Voltage Source V Bias.+"},
          {"Voltage Source V Bias.-", "ground"},
          {"Resistor Bias 2", "Capacitor Bias", ">sensed current"},
          {"Capacitor Bias", "ground"},
          {"Resistor Cap Sense", "ground"},
          {"Current Sense Transformer.winding", "ground"}}},
        {C::FirstStageFilter, 3, "AnalMFlt.h: the sensed capacitor with its damping branch",
         {{"Capacitor Out1", K::PolarCapacitor},
          {"Current Sense Diode", K::Diode},
          {"Current Sense Transformer", K::CurrentTransformer},
          {"Resistor Cap Sense", K::Resistor},
          {"Resistor Bias 1", K::Resistor},
          {"Voltage Source V Bias", K::VoltageSource},
          {"Resistor Bias 2", K::Resistor},
          {"Capacitor Bias", K::Capacitor},
          {"Capacitor Damp1", K::Capacitor},
          {"Resistor Damp1", K::Resistor}},
         {{"<choke", "Capacitor Out1.+", "Capacitor Damp1", ">output"},
          {"Capacitor Damp1", "Resistor Damp1"},
          {"Capacitor Out1.-", "Resistor Damp1", "Current Sense Transformer.conductor*"},
          {"Current Sense Transformer.conductor", "ground"},
          {"Current Sense Transformer.winding*", "Current Sense Diode.anode"},
          {"Current Sense Diode.cathode", "Resistor Cap Sense", "Resistor Bias 1", "Resistor Bias 2"},
          {"Resistor Bias 1", "Voltage Source V Bias.+"},
          {"Voltage Source V Bias.-", "ground"},
          {"Resistor Bias 2", "Capacitor Bias", ">sensed current"},
          {"Capacitor Bias", "ground"},
          {"Resistor Cap Sense", "ground"},
          {"Current Sense Transformer.winding", "ground"}}},

        // Second-stage output filter (AnalMFlt.h): Inductor Out2 in the rail, damped by
        // Resistor Damp2 (with Inductor Out3) across it; Capacitor Out2 to the return, damped
        // by Capacitor Damp2 with Resistor Damp3 beside it.
        {C::SecondStageFilter, 1, "AnalMFlt.h: second stage 1",
         {{"Inductor Out2", K::Inductor}, {"Capacitor Out2", K::PolarCapacitor}},
         {{"<first stage", "Inductor Out2"},
          {"Inductor Out2", "Capacitor Out2.+", ">load"},
          {"Capacitor Out2.-", "ground"}}},
        {C::SecondStageFilter, 2, "AnalMFlt.h: second stage 2",
         {{"Inductor Out2", K::Inductor}, {"Resistor Damp2", K::Resistor}, {"Capacitor Out2", K::PolarCapacitor}},
         {{"<first stage", "Inductor Out2", "Resistor Damp2"},
          {"Inductor Out2", "Resistor Damp2", "Capacitor Out2.+", ">load"},
          {"Capacitor Out2.-", "ground"}}},
        {C::SecondStageFilter, 3, "AnalMFlt.h: second stage 3",
         {{"Inductor Out2", K::Inductor},
          {"Capacitor Out2", K::PolarCapacitor},
          {"Capacitor Damp2", K::Capacitor},
          {"Resistor Damp3", K::Resistor}},
         {{"<first stage", "Inductor Out2"},
          {"Inductor Out2", "Capacitor Out2.+", "Capacitor Damp2", ">load"},
          {"Capacitor Damp2", "Resistor Damp3"},
          {"Resistor Damp3", "ground"},
          {"Capacitor Out2.-", "ground"}}},
        {C::SecondStageFilter, 4, "AnalMFlt.h: second stage 4",
         {{"Inductor Out2", K::Inductor},
          {"Inductor Out3", K::Inductor},
          {"Resistor Damp2", K::Resistor},
          {"Capacitor Out2", K::PolarCapacitor}},
         {{"<first stage", "Inductor Out2", "Inductor Out3"},
          {"Inductor Out3", "Resistor Damp2"},
          {"Inductor Out2", "Resistor Damp2", "Capacitor Out2.+", ">load"},
          {"Capacitor Out2.-", "ground"}}},
        {C::SecondStageFilter, 5, "AnalMFlt.h: second stage 5",
         {{"Inductor Out2", K::Inductor},
          {"Resistor Damp2", K::Resistor},
          {"Capacitor Out2", K::PolarCapacitor},
          {"Capacitor Damp2", K::Capacitor},
          {"Resistor Damp3", K::Resistor}},
         {{"<first stage", "Inductor Out2", "Resistor Damp2"},
          {"Inductor Out2", "Resistor Damp2", "Capacitor Out2.+", "Capacitor Damp2", ">load"},
          {"Capacitor Damp2", "Resistor Damp3"},
          {"Resistor Damp3", "ground"},
          {"Capacitor Out2.-", "ground"}}},
        {C::SecondStageFilter, 6, "AnalMFlt.h: second stage 6",
         {{"Inductor Out2", K::Inductor},
          {"Resistor Damp2", K::Resistor},
          {"Inductor Out3", K::Inductor},
          {"Capacitor Out2", K::PolarCapacitor},
          {"Capacitor Damp2", K::Capacitor},
          {"Resistor Damp3", K::Resistor}},
         {{"<first stage", "Inductor Out2", "Inductor Out3"},
          {"Inductor Out3", "Resistor Damp2"},
          {"Inductor Out2", "Resistor Damp2", "Capacitor Out2.+", "Capacitor Damp2", ">load"},
          {"Capacitor Damp2", "Resistor Damp3"},
          {"Resistor Damp3", "ground"},
          {"Capacitor Out2.-", "ground"}}},

        // Load network (AnalMLoad.h), from the output node at the left to the return.
        {C::LoadNetwork, 0, "AnalMLoad.h: the shunt branch", {{"Resistor Load", K::Resistor}},
         {{"<output", "Resistor Load"}, {"Resistor Load", "ground"}}},
        {C::LoadNetwork, 1, "AnalMLoad.h: the shunt branch",
         {{"Resistor Load", K::Resistor}, {"Inductor Load", K::Inductor}},
         {{"<output", "Resistor Load"}, {"Resistor Load", "Inductor Load"}, {"Inductor Load", "ground"}}},
        {C::LoadNetwork, 2, "AnalMLoad.h: the source branch", {{"Current Source I Load", K::CurrentSource}},
         {{"<output", "Current Source I Load.in"}, {"Current Source I Load.out", "ground"}}},
        {C::LoadNetwork, 3, "AnalMLoad.h: the series branch, then the shunt and source branches side by side",
         {{"Resistor Load1", K::Resistor},
          {"Inductor Load1", K::Inductor},
          {"Resistor Load2", K::Resistor},
          {"Inductor Load2", K::Inductor},
          {"Current Source I Load", K::CurrentSource}},
         {{"<output", "Resistor Load1"},
          {"Resistor Load1", "Inductor Load1"},
          {"Inductor Load1", "Resistor Load2", "Current Source I Load.in"},
          {"Resistor Load2", "Inductor Load2"},
          {"Inductor Load2", "ground"},
          {"Current Source I Load.out", "ground"}}},

        // Voltage error amplifier (AnalMVea.h): the input network from the sensed output to
        // the inverting node, the feedback network from the node to the output.
        {C::VoltageErrorAmp, 0, "AnalMVea.h: input R1 || (R2 + C1), feedback C3 || (R3 + C2)",
         Vea({{"Resistor 1", K::Resistor},
              {"Resistor 2", K::Resistor},
              {"Resistor 3", K::Resistor},
              {"Capacitor 1", K::Capacitor},
              {"Capacitor 2", K::Capacitor},
              {"Capacitor 3", K::Capacitor}}),
         Nets{{"<sensed output", "Resistor 1", "Resistor 2"},
              {"Resistor 2", "Capacitor 1"},
              {"Resistor 1", "Capacitor 1", "Operational Amplifier.-", "Resistor 3", "Capacitor 3"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Capacitor 3", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 1, "AnalMVea.h: input R1, feedback C3 || (R3 + C2)",
         Vea({{"Resistor 1", K::Resistor},
              {"Resistor 3", K::Resistor},
              {"Capacitor 2", K::Capacitor},
              {"Capacitor 3", K::Capacitor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Resistor 3", "Capacitor 3"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Capacitor 3", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 2, "AnalMVea.h: input R1, feedback R3 + C2",
         Vea({{"Resistor 1", K::Resistor}, {"Resistor 3", K::Resistor}, {"Capacitor 2", K::Capacitor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Resistor 3"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 3, "AnalMVea.h: input R1, feedback C3",
         Vea({{"Resistor 1", K::Resistor}, {"Capacitor 3", K::Capacitor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Capacitor 3"},
              {"Capacitor 3", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 4, "AnalMVea.h: topology 0 with Rfb across the feedback",
         Vea({{"Resistor 1", K::Resistor},
              {"Resistor 2", K::Resistor},
              {"Resistor 3", K::Resistor},
              {"Capacitor 1", K::Capacitor},
              {"Capacitor 2", K::Capacitor},
              {"Capacitor 3", K::Capacitor},
              {"Resistor Feedback", K::Resistor}}),
         Nets{{"<sensed output", "Resistor 1", "Resistor 2"},
              {"Resistor 2", "Capacitor 1"},
              {"Resistor 1", "Capacitor 1", "Operational Amplifier.-", "Resistor 3", "Capacitor 3",
               "Resistor Feedback"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Capacitor 3", "Resistor Feedback", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 5, "AnalMVea.h: topology 1 with Rfb across the feedback",
         Vea({{"Resistor 1", K::Resistor},
              {"Resistor 3", K::Resistor},
              {"Capacitor 2", K::Capacitor},
              {"Capacitor 3", K::Capacitor},
              {"Resistor Feedback", K::Resistor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Resistor 3", "Capacitor 3", "Resistor Feedback"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Capacitor 3", "Resistor Feedback", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 6, "AnalMVea.h: topology 2 with Rfb across the feedback",
         Vea({{"Resistor 1", K::Resistor},
              {"Resistor 3", K::Resistor},
              {"Capacitor 2", K::Capacitor},
              {"Resistor Feedback", K::Resistor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Resistor 3", "Resistor Feedback"},
              {"Resistor 3", "Capacitor 2"},
              {"Capacitor 2", "Resistor Feedback", "Operational Amplifier.out", ">error"}} +
             kVeaReference},
        {C::VoltageErrorAmp, 7, "AnalMVea.h: topology 3 with Rfb across the feedback",
         Vea({{"Resistor 1", K::Resistor}, {"Capacitor 3", K::Capacitor}, {"Resistor Feedback", K::Resistor}}),
         Nets{{"<sensed output", "Resistor 1"},
              {"Resistor 1", "Operational Amplifier.-", "Capacitor 3", "Resistor Feedback"},
              {"Capacitor 3", "Resistor Feedback", "Operational Amplifier.out", ">error"}} +
             kVeaReference},

        // Opto-isolator.
        {C::OptoIsolator, 0, kOpto, Opto(false, false, false),
         kVoltageDrive + kInverter + Nets{{"Load Resistor", "Photo Transistor.collector", ">coupled error"}}},
        {C::OptoIsolator, 1, kOpto, Opto(true, false, false),
         kCurrentDrive + kFollower + Nets{{"Photo Transistor.emitter", "Load Resistor", ">coupled error"}}},
        {C::OptoIsolator, 2, kOpto, Opto(false, true, false),
         Nets{{"Driver Source.+", "Drive Resistor"},
              {"Drive Resistor", "Diode LED.anode"},
              {"Diode LED.cathode", "<error amplifier output"},
              {"Driver Source.-", "ground"},
              {"Bias Voltage.+", "Load Resistor", "Pole Capacitor"},
              {"Load Resistor", "Pole Capacitor", "Photo Transistor.collector", ">coupled error"},
              {"Photo Transistor.emitter", "ground"},
              {"Bias Voltage.-", "ground"}}},
        {C::OptoIsolator, 3, kOpto, Opto(true, false, true),
         kCurrentDrive + kInverter + Nets{{"Load Resistor", "Photo Transistor.collector", "Resistor Amp 1"}} +
             kOptoInverter},
        {C::OptoIsolator, 4, kOpto, Opto(false, false, true),
         kVoltageDrive + kFollower + Nets{{"Photo Transistor.emitter", "Load Resistor", "Resistor Amp 1"}} +
             kOptoInverter},
        {C::OptoIsolator, 5, kOpto, Opto(false, true, true),
         Nets{{"Driver Source.+", "Drive Resistor"},
              {"Drive Resistor", "Diode LED.anode"},
              {"Diode LED.cathode", "<error amplifier output"},
              {"Driver Source.-", "ground"},
              {"Bias Voltage.+", "Photo Transistor.collector"},
              {"Photo Transistor.emitter", "Load Resistor", "Pole Capacitor", "Resistor Amp 1"},
              {"Load Resistor", "Pole Capacitor", "ground"},
              {"Bias Voltage.-", "ground"}} +
             kOptoInverter},

        // Control section. Peak current: the sensed current (with UI) through R7 into C6, whose
        // node is the PWM comparator's ramp; Q1's emitter follows the clock and adds the slope
        // compensation through R8 and C7, R9 its emitter load.
        {C::ControlSection, 0, "AnalMRamp.h: the current ramp of peak current control",
         Control({{"Resistor 7", K::Resistor},
                  {"Resistor 8", K::Resistor},
                  {"Capacitor 6", K::Capacitor},
                  {"Capacitor 7", K::Capacitor},
                  {"Bipolar Transistor Q1", K::Bjt},
                  {"Feedback Current Source VIS", K::CurrentSource},
                  {"Voltage Source UI", K::VoltageSource},
                  {"Sawtooth Clock", K::Clock},
                  {"Resistor 9", K::Resistor}}),
         kSoftStart + kSense + kCurrentLimit +
             Nets{{"Voltage Source UE.+", "Comparator PWM.+"},
                  {"Voltage Source UI.+", "Resistor 7"},
                  {"Resistor 7", "Capacitor 6", "Resistor 8", "Capacitor 7", "Comparator PWM.-"},
                  {"Capacitor 6", "ground"},
                  {"Resistor 8", "Capacitor 7", "Bipolar Transistor Q1.emitter", "Resistor 9"},
                  {"Resistor 9", "ground"},
                  {"Sawtooth Clock.out", "Bipolar Transistor Q1.base"},
                  {"Bipolar Transistor Q1.collector", "<supply"},
                  {"Comparator PWM.out", ">drive"}}},
        // Voltage feed forward: C FF charged from the bulk through R FF, the reset switch
        // across it, its voltage the ramp (AnalMRamp.h).
        {C::ControlSection, 1, "AnalMRamp.h: the ramp of voltage feed-forward control",
         Control({{"Resistor FF", K::Resistor},
                  {"Capacitor FF", K::Capacitor},
                  {"Reset Switch", K::Switch},
                  {"Sawtooth Clock", K::Clock}}),
         kSoftStart + kCurrentLimit +
             Nets{{"Voltage Source UE.+", "Comparator PWM.+"},
                  {"<bulk", "Resistor FF"},
                  {"Resistor FF", "Capacitor FF", "Reset Switch", "Comparator PWM.-"},
                  {"Capacitor FF", "ground"},
                  {"Reset Switch", "ground"},
                  {"Comparator PWM.out", ">drive"},
                  {"Sawtooth Clock.out", ">drive"}}},
        // Voltage: the error against the clock's ramp.
        {C::ControlSection, 2, "AnalMCtl.h: the sawtooth clock against the error",
         Control({{"Sawtooth Clock", K::Clock}}),
         kSoftStart + kCurrentLimit +
             Nets{{"Voltage Source UE.+", "Comparator PWM.+"},
                  {"Sawtooth Clock.out", "Comparator PWM.-"},
                  {"Comparator PWM.out", ">drive"}}},
        // Hysteretic current: the sensed current (with UI) through R7 into C6 on the inverting
        // input; the window loop from the comparator's output through C8 and R10 to its other
        // input, and R9 on to the control voltage (AnalMHyst.h).
        {C::ControlSection, 3, "AnalMHyst.h: the sense filter and the window loop",
         Control({{"Resistor 9", K::Resistor},
                  {"Resistor 10", K::Resistor},
                  {"Resistor 7", K::Resistor},
                  {"Capacitor 6", K::Capacitor},
                  {"Capacitor 8", K::Capacitor},
                  {"Feedback Current Source VIS", K::CurrentSource},
                  {"Voltage Source UI", K::VoltageSource}}),
         kSoftStart + kSense + kCurrentLimit +
             Nets{{"Voltage Source UI.+", "Resistor 7"},
                  {"Resistor 7", "Capacitor 6", "Comparator PWM.-"},
                  {"Capacitor 6", "ground"},
                  {"Voltage Source UE.+", "Resistor 9"},
                  {"Resistor 9", "Resistor 10", "Comparator PWM.+"},
                  {"Resistor 10", "Capacitor 8"},
                  {"Capacitor 8", "Comparator PWM.out", ">drive"}}},
        // Average current: the current error amplifier, R4 in, C5 || (R5 + C4) back, the
        // control voltage its reference, its output against the clock's ramp (AnalMVea.h).
        {C::ControlSection, 4, "AnalMVea.h: the current error amplifier",
         Control({{"Resistor 4", K::Resistor},
                  {"Resistor 5", K::Resistor},
                  {"Capacitor 4", K::Capacitor},
                  {"Capacitor 5", K::Capacitor},
                  {"Voltage Source UI", K::VoltageSource},
                  {"Feedback Current Source VIS", K::CurrentSource},
                  {"Sawtooth Clock", K::Clock},
                  {"Operational Amplifier", K::OpAmp}}),
         kSoftStart + kSense + kCurrentLimit +
             Nets{{"Voltage Source UI.+", "Resistor 4"},
                  {"Resistor 4", "Operational Amplifier.-", "Resistor 5", "Capacitor 5"},
                  {"Resistor 5", "Capacitor 4"},
                  {"Capacitor 4", "Capacitor 5", "Operational Amplifier.out", "Comparator PWM.+"},
                  {"Voltage Source UE.+", "Operational Amplifier.+"},
                  {"Sawtooth Clock.out", "Comparator PWM.-"},
                  {"Comparator PWM.out", ">drive"}}},
    };
    // Within this table, sections refer to each other only through connection names. For example,
    // the rectifier's '>midpoint' (variants 3 and 5) meets the split input capacitor's '<midpoint'
    // (variants 2 and 3), and '>bulk' meets the input capacitor's '<bulk'. Renaming one side
    // therefore needs the same change on the other.
    return all;
}

// Searches in table order and returns the first entry matching both section and variant, or
// nullptr when none does, as for line rectifier variant 0. The pointer refers into the static
// table.
const SimulatedCircuit* FindSimulatedCircuit(CircuitSection section, int32_t variant) {
    for (const SimulatedCircuit& c : SimulatedCircuits())
        if (c.section == section && c.variant == variant) return &c;
    return nullptr;
}
