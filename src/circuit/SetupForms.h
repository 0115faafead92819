// The forms of the set-up editors whose records the document holds: the line voltage, the
// requirements, the weighting networks and the user specified data. The editors check what
// they take against these, and the fill refuses a run on a value outside them by name.
#pragma once

#include "circuit/LinVlt.h"
#include "records/PartForms.h"

namespace part_forms {

// The frequency counts only with a sine to go with it.
extern const Form<CLineVoltage> kLineVoltage;

// The run refuses a period its switches' delays do not fit in, by the delay rule (the fill).
constexpr Limits kSwitchingFrequency = {"switching frequency", "hertz", 1.0, 1e9};
// The fastest AC line the run follows, as a multiple of the requirements' switching frequency:
// the run's largest step is a hundredth of that period, so a faster line's sine gets fewer
// steps a period. Measured on the AC bridge design (100 kHz) against the same run with steps a
// tenth as long: its output is 0.04 % low on a 50 kHz line, 0.15 % at 100 kHz, 0.6 % at
// 200 kHz, 2.1 % at 500 kHz and 8.7 % at 1 MHz; switching at 50 kHz, 0.5 % low on a 100 kHz
// line and 1.35 % on a 200 kHz one.
constexpr double kFastestLinePerSwitching = 2.0;
// The fastest switching the run follows: it times each switching edge to half a nanosecond (its
// timers' resolution), a hundredth of the period at 20 MHz. Measured on the first configuration
// with 1 ns switch times and a 0.1 ns comparator against the closed form of its circuit (the
// leakage's commutation taking most of the on-time): output and peak current 0.6 % high at
// 10 MHz, 1.3 % at 15 MHz, 2.3 % at 20 MHz, 7 % at 30 MHz and 14 % at 40 MHz.
// A circuit simulation of the same stage agrees with that closed form within 0.05 % to 20 MHz.
constexpr double kFastestSwitching = 2e7;  // Hz
// The least leakage (the "Inductance, Primary Shorted" of a secondary) the run follows with an
// active clamp: with less the output rectifiers' hand-over at the clamp switch's turn-off ends
// inside the dead time, on switch 1's body diode, and the run drops the magnetising current
// there. Measured on the active clamp design (2 A, 80 ns dead time): from 110 nH its figures
// follow the leakage smoothly and no rectifier carries current backwards; at 100 nH the primary
// peak is 13 % high, at 30 nH the line power 3.5 % low, at 1 nH the efficiency above 1.
constexpr double kLeastActiveClampLeakage = 110e-9;  // H
constexpr Limits kOperatingTemp = {"operating temperature", "degrees Celsius", -273.0, 300.0};
// The run refuses a target not above 0 on an output the voltage feedback regulates (the fill).
constexpr Limits kTargetVoltage = {"target voltage", "volts", -100000.0, 100000.0};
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
