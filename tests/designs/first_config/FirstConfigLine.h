// The first configuration's line power in the continuous circuit, at any leakage of its
// transformer: the closed form its power tests and its leakage series hold the runs to.
#pragma once

#include "designs/ForwardClosedForm.h"

namespace designs {

// The line's side of the balance, in the continuous circuit (values as in FirstConfigTest.cpp,
// the operating point Vo, IL, dIL, Im, Vbulk from ForwardClosedForm.h):
//   Pline = Vo²/R                                     the load
//         + Vf·IL + Rd·(IL² + dIL²/12)                the choke current, always through one
//                                                     output rectifier (shared while both conduct)
//         + 2·(Vf·Im/2 + Rd·Im²/3)·tr/T,  tr = Lp·Im/(Vbulk + 2·Vf)
//                                                     the magnetising current's reset through
//                                                     both primary rectifiers, falling from Im
//         + 2·Vf·(Ioff/2)·tl/T,  tl = Llk·Ioff/(Vbulk + 2·Vf),  Ioff = k·(IL + dIL/2)
//                                                     the leakage's current at turn-off handed
//                                                     back to the bulk through them
//         + Rpri·(k·IL + Im/2)²·D + Rline·Iin²        the switches, sense resistor and line
//   Iin = Pline/Vin (a few passes), efficiency Vo²/R / Pline. Here Pline = 24.5 W, Iin = 0.511 A,
//   efficiency 0.931. A run that charges the bulk with each step's end current reads the line
//   2.7 % higher and the efficiency 0.906.
struct LineBalance {
    double current, efficiency;
    double power, vout;  // line power (W), output (V)
};

// The stage's circuit with the given leakage (H) on its 200 uH secondary.
inline ForwardCircuit FirstConfigCircuit(double leakage) {
    constexpr double kVin = 48.0, kRline = 0.1, kDuty = 0.25, kLp = 200e-6, kPeriod = 1e-5;
    constexpr double kVf = 0.7, kRd = 0.01, kRpri = 2e-3 + 1e-6, kR = 5.0;
    return {kVin, kRline, kDuty, kPeriod, kLp, 200e-6, leakage, kVf, kRd, kRpri, 100e-6 + 1e-10, 2e-6, 100e-6, kR};
}
inline ForwardSteadyState FirstConfigOperatingPoint(double leakage) { return SolveForward(FirstConfigCircuit(leakage)); }

inline LineBalance FirstConfigLine(double leakage = 2e-6) {
    constexpr double kVin = 48.0, kRline = 0.1, kDuty = 0.25, kLp = 200e-6, kPeriod = 1e-5;
    constexpr double kVf = 0.7, kRd = 0.01, kRpri = 2e-3 + 1e-6, kR = 5.0;
    const ForwardSteadyState f = FirstConfigOperatingPoint(leakage);
    const double pout = f.vout * f.vout / kR;
    const double tr = kLp * f.im / (f.vbulk + 2.0 * kVf);
    const double ioff = f.k * (f.il + f.dil / 2.0);
    const double tl = leakage * ioff / (f.vbulk + 2.0 * kVf);
    const double ion = f.k * f.il + f.im / 2.0;
    const double parts = pout + kVf * f.il + kRd * (f.il * f.il + f.dil * f.dil / 12.0) +
                         2.0 * (kVf * f.im / 2.0 + kRd * f.im * f.im / 3.0) * tr / kPeriod +
                         kVf * ioff * tl / kPeriod + kRpri * ion * ion * kDuty;
    double iin = parts / kVin;
    for (int pass = 0; pass < 20; ++pass) iin = (parts + kRline * iin * iin) / kVin;
    return {iin, pout / (kVin * iin), kVin * iin, f.vout};
}

}  // namespace designs
