// The forms of the set-up editors whose records the document holds: the line voltage, the
// requirements, the weighting networks and the user specified data. The editors check what
// they take against these, and the fill refuses a run on a value outside them by name.
#pragma once

#include "circuit/LinVlt.h"
#include "records/PartForms.h"

namespace part_forms {

// The frequency counts only with a sine to go with it.
extern const Form<CLineVoltage> kLineVoltage;

// Within it the default sweep start stays inside its bound and the switches' preset delays fit
// in the period.
constexpr Limits kSwitchingFrequency = {"switching frequency", "hertz", 1000.0, 1e6};
constexpr Limits kOperatingTemp = {"operating temperature", "degrees Celsius", -273.0, 300.0};
// The outputs are rectified to a positive voltage.
constexpr Limits kTargetVoltage = {"target voltage", "volts", 0.001, 100000.0};
// A feedback or current network's weights, and the voltage network's modulator filters.
constexpr Limits kWeight = {"weight", "per cent", 0.0, 100.0};
constexpr Limits kModulatorRC = {"modulator RC", "seconds", 0.0, 10.0};
// A coupled choke pair's later winding with the earlier one shorted: up to its open circuit
// inductance.
constexpr Limits kChokeShortedInductance = {"inductance", "henries", 0.0, 100.0};
constexpr Limits kOffResistance = {"off resistance", "ohms", 100.0, 1e9};
constexpr Limits kIterationLimit = {"iteration limit", "", 5, 1000};
constexpr Limits kStabilizationCycles = {"stabilization cycles", "", 0, 10000};
constexpr Limits kLargeStepFactor = {"large time step attenuation factor", "", 0.5, 0.9999};
constexpr Limits kLargeStepLowerLimit = {"large time step lower limit", "seconds", 1e-9, 1e-5};
constexpr Limits kSmallStepFactor = {"small time step attenuation factor", "", 0.8, 0.999};
constexpr Limits kSmallStepLowerLimit = {"small time step lower limit", "seconds", 1e-10, 1e-6};

}  // namespace part_forms
