// The circuit each section variant runs in the engine, written as a net list over the parts
// the design names: what a drawing of the variant has to show. One entry per variant, with
// the model that runs it; the entries are read against the models' own headers.
//
// A net lists the terminals it joins, each "part" or "part.terminal":
//   resistor, capacitor, inductor, switch   the part's name alone: one end, either one
//   polar capacitor, voltage source         .+ and .-
//   diode, light-emitting diode             .anode and .cathode
//   current source                          .in and .out (the current leaves at .out)
//   MOSFET                                  .drain, .gate, .source
//   bipolar and photo transistor            .collector, .base, .emitter
//   amplifier, lock-out, clock              .in and .out (a clock has .out only)
//   op amp and comparator                   .- and .+ (the inputs) and .out
//   transformer                             .primary, .secondary, .reset: one end of that
//                                           winding; current transformer .conductor, .winding
//   a coupled winding's dotted end          the winding's terminal with "*": .primary*
// Where a variant has several parts of one name (one record drawn more than once), "name#k"
// tells them apart. "ground" is the section's return, one node however often it is named;
// "<what" is a terminal of the section on its input side, ">what" one on its output side.
#pragma once

#include <cstdint>
#include <vector>

enum class CircuitSection {
    LineFilter,
    LineRectifier,
    InputCapacitor,
    PrimarySection,
    SecondarySection,
    OutputChoke,
    FirstStageFilter,
    SecondStageFilter,
    LoadNetwork,
    VoltageErrorAmp,
    OptoIsolator,
    ControlSection,
};

enum class CircuitPartKind {
    Resistor,
    Capacitor,
    PolarCapacitor,
    Inductor,
    Transformer,
    ResetTransformer,  // with its reset winding
    CurrentTransformer,
    Diode,
    Led,
    PhotoTransistor,
    Mosfet,
    Bjt,
    Amplifier,
    OpAmp,
    Comparator,
    VoltageSource,
    CurrentSource,
    Clock,
    Switch,
    Lockout,
};

struct CircuitPart {
    const char* name;
    CircuitPartKind kind;
};

struct SimulatedCircuit {
    CircuitSection section;
    int32_t variant;     // the section's topology
    const char* model;   // what runs it
    std::vector<CircuitPart> parts;
    std::vector<std::vector<const char*>> nets;
};

const std::vector<SimulatedCircuit>& SimulatedCircuits();
// nullptr for a variant without parts.
const SimulatedCircuit* FindSimulatedCircuit(CircuitSection section, int32_t variant);
