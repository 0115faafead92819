// The parts whose names the program composes (the magnetic parts that carry a core loss, and the
// parts of the primary section), named by their editors' titles within the section that holds them: one name
// for a part in the pictures, the summary, the fill, Problem Check and the run's messages
// ("Inductor Out1 of the output choke of output 1").
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

enum class LossPart {
    kPowerTransformer,
    kPrimarySense,
    kLineFirst,
    kLineSecond,
    kLineOnly,  // the second-stage slot of a line filter without a first stage
    kLineDamping,
    kChoke,
    kSkim,
    kSecondStage,
    kOutputDamping,
    kCapacitorSense,
    kPrimarySwitches,  // one record for both switches of the two-switch variants
    kPrimarySwitch1,
    kPrimarySwitch2,   // the active clamp's switch
    kPrimaryDiodes,    // the two diodes of the two-switch variants
    kPrimarySenseDiode,
    kResetDiode,
    kClampDiode,
    kResetCapacitor,
    kClampCapacitor,
    kClampResistor,
    kPrimarySenseResistor,
    kPrimarySenseAmplifier,
};

struct LossPartTitle {
    const char* title;    // the editor's title, as the picture labels the part
    const char* section;  // the section's name, as Problem Check gives it
    bool perOutput;
};

inline constexpr LossPartTitle kLossPartTitles[] = {
    {"Power Transformer", "primary section", false},
    {"Current Sense Transformer", "primary section", false},
    {"Inductor In1", "line filter", false},
    {"Inductor In2", "line filter", false},
    {"Inductor In", "line filter", false},
    {"Inductor Damp", "line filter", false},
    {"Inductor Out1", "output choke", true},
    {"Inductor Skim", "output choke", true},
    {"Inductor Out2", "second stage output filter", true},
    {"Inductor Out3", "second stage output filter", true},
    {"Current Sense Transformer", "first stage output filter", true},
    {"Field Effect Transistor SW1 and SW2", "primary section", false},
    {"Field Effect Transistor SW1", "primary section", false},
    {"Field Effect Transistor SW2", "primary section", false},
    {"Diode 1 and Diode 2", "primary section", false},
    {"Current Sense Diode", "primary section", false},
    {"Reset Diode", "primary section", false},
    {"Clamp Diode", "primary section", false},
    {"Reset Capacitor", "primary section", false},
    {"Clamp Capacitor", "primary section", false},
    {"Clamp Resistor", "primary section", false},
    {"Sense Resistor", "primary section", false},
    {"Sense Amplifier", "primary section", false},
};
static_assert(std::size(kLossPartTitles) == static_cast<size_t>(LossPart::kPrimarySenseAmplifier) + 1);

constexpr const char* PartTitle(LossPart part) { return kLossPartTitles[static_cast<int>(part)].title; }

// The part's name in a message: its title and section, the output of a part of an output
// (1-4), the line phase where the line has several (2 or 3; 0 or 1: none).
std::string LossPartName(LossPart part, int32_t output, int32_t phase = 0);
// A value of an output, named as the parts of an output are ("target voltage of output 2").
std::string OfOutputName(const std::string& value, int32_t output);
