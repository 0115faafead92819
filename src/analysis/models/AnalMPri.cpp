/*
 * Builds the per-step branch forms {z, e} and loop coefficients of the circuits around the primary
 * switch: a passive clamp, a resonant reset, an active clamp, a sense transformer and two switches
 * with their rectifiers. The Calc functions write loopA and loopB into the EngineStore, where
 * loopA is minus the loop's summed z and loopB collects its e terms, with bulk.e added and the
 * series e terms taken away. Once the primary current is solved, the Update functions take it with
 * the same branch pairs and return the voltages, currents and next capacitor voltages. The rest
 * splits turn-off ring energy between a capacitance, a breakdown and coupled windings, in closed
 * form or by stepping through conduction states.
 */
#include "analysis/models/AnalMPri.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/models/AnalMLoss.h"

// The capacitor branch comes from its group and previous state, then goes in parallel with the
// resistor, taken as a branch with no source term; the result is 1 only when both z and e of the
// network are finite.
int32_t CalcPassiveClampNetworkCoeffs(const CapacitorGroup& cap, double resistance, double s, double voltagePrev,
                                      double capCurrentPrev, BranchPair* capacitor, BranchPair* network) {
    CalcCapacitorBranchCoeffs(cap, s, voltagePrev, capCurrentPrev, capacitor);
    *network = ParallelBranches(*capacitor, {resistance, 0.0});
    return std::isfinite(network->z) && std::isfinite(network->e) ? 1 : 0;
}

int32_t CalcPassiveClampLoop(int32_t switchState, double ron, const BranchPair& sense, const BranchPair& network,
                             double rectifierDrop, double rectifierResistance, EngineStore* st) {
    // In state 1 the primary current flows through the clamp network and the rectifier; in every
    // other state it flows through the bulk, the switch's on-resistance and the sense branch.
    if (switchState == 1) {
        st->loopA = -(network.z + rectifierResistance);
        st->loopB = -(network.e + rectifierDrop);
    } else {
        st->loopA = -(st->bulk.z + ron + sense.z);
        st->loopB = st->bulk.e - sense.e;
    }
    return std::isfinite(st->loopA) && std::isfinite(st->loopB) ? 1 : 0;
}

PassiveClampResult UpdatePassiveClamp(int32_t switchState, double primaryCurrent, const CapacitorGroup& cap,
                                      double resistance, double s, double voltagePrev, const BranchPair& capacitor,
                                      const BranchPair& network) {
    PassiveClampResult r{};
    // The clamp carries the primary current only in state 1; otherwise the node voltage is
    // network.e alone and the capacitor and resistor only exchange current with each other.
    r.clampCurrent = switchState == 1 ? primaryCurrent : 0.0;
    r.nodeVoltage = network.z * r.clampCurrent + network.e;
    // The capacitor and resistor share the node voltage, so each one's current follows from its
    // own form.
    r.capacitorCurrent = BranchCurrent(capacitor, r.nodeVoltage);
    r.resistorCurrent = r.nodeVoltage / resistance;
    r.capacitorVoltage = UpdateCapacitorBranch(cap, s, voltagePrev, r.capacitorCurrent);
    return r;
}

// State 2 is the conducting channel; otherwise a conducting body diode gives its resistance with e
// = -bodyDiodeDrop, and anything else gives the open resistance.
BranchPair ResonantSwitchElement(int32_t switchState, int32_t bodyDiodeOn, double onResistance, double open,
                                 double bodyDiodeDrop, double bodyDiodeResistance) {
    if (switchState == 2) return {onResistance, 0.0};
    if (bodyDiodeOn) return {bodyDiodeResistance, -bodyDiodeDrop};
    return {open, 0.0};
}

// The bulk, the drain-source element and the sense branch form a single series loop.
int32_t CalcResonantResetLoop(const BranchPair& drainSource, const BranchPair& sense, EngineStore* st) {
    st->loopA = -(st->bulk.z + drainSource.z + sense.z);
    st->loopB = st->bulk.e - drainSource.e - sense.e;
    return std::isfinite(st->loopA) && std::isfinite(st->loopB) ? 1 : 0;
}

// The drain-source voltage follows from the primary current through the element's form, and the
// capacitor sees that same voltage.
ResonantResetResult UpdateResonantReset(double primaryCurrent, const CapacitorGroup& cap, double s, double voltagePrev,
                                        const BranchPair& capacitor, const BranchPair& drainSource) {
    ResonantResetResult r{};
    r.drainSourceVoltage = drainSource.z * primaryCurrent + drainSource.e;
    r.capacitorCurrent = BranchCurrent(capacitor, r.drainSourceVoltage);
    // The switch takes whatever the capacitor does not: with 2 A of primary current and 0.5 A in
    // the capacitor, the switch carries 1.5 A.
    r.switchCurrent = primaryCurrent - r.capacitorCurrent;
    r.capacitorVoltage = UpdateCapacitorBranch(cap, s, voltagePrev, r.capacitorCurrent);
    return r;
}

// Only state 2 conducts. The channel, or a non-conducting body diode, gives the on-resistance, so
// the body-diode form applies only when the diode conducts with the channel off.
BranchPair ActiveClampSwitchElement(int32_t switchState, int32_t channelOn, int32_t bodyDiodeOn, double onResistance,
                                    double open, double bodyDiodeDrop, double bodyDiodeResistance) {
    if (switchState != 2) return {open, 0.0};
    if (channelOn || !bodyDiodeOn) return {onResistance, 0.0};
    return {bodyDiodeResistance, -bodyDiodeDrop};
}

// With both the channel and the body diode conducting, they are put in parallel. Unlike the main
// switch element, the drop here enters e with a positive sign.
BranchPair ClampSwitchElement(int32_t channelOn, int32_t bodyDiodeOn, double onResistance, double bodyDiodeDrop,
                              double bodyDiodeResistance) {
    if (channelOn && bodyDiodeOn) return ParallelBranches({onResistance, 0.0}, {bodyDiodeResistance, bodyDiodeDrop});
    if (channelOn || !bodyDiodeOn) return {onResistance, 0.0};
    return {bodyDiodeResistance, bodyDiodeDrop};
}

// States 1 and 3 route the primary current through the clamp capacitor and clamp element; every
// other state routes it through the main switch path.
int32_t CalcActiveClampLoop(int32_t switchState, const BranchPair& switchElement, const BranchPair& sense,
                            const BranchPair& capacitor, const BranchPair& clampElement, EngineStore* st) {
    if (switchState == 1 || switchState == 3) {
        st->loopA = -(capacitor.z + clampElement.z);
        st->loopB = -(capacitor.e + clampElement.e);
    } else {
        st->loopA = -(st->bulk.z + switchElement.z + sense.z);
        st->loopB = st->bulk.e - switchElement.e - sense.e;
    }
    return std::isfinite(st->loopA) && std::isfinite(st->loopB) ? 1 : 0;
}

int32_t CalcActiveClampBesideLoop(const BranchPair& switchElement, const BranchPair& sense, const BranchPair& capacitor,
                                  const BranchPair& clampElement, EngineStore* st) {
    // The clamp path's e is negated so that both paths are in the form whose e is loopB's, just as
    // CalcActiveClampLoop gives for each path on its own.
    const BranchPair clamp{capacitor.z + clampElement.z, -(capacitor.e + clampElement.e)};
    const BranchPair both = ParallelBranches(clamp, ActiveClampSwitchPath(switchElement, sense, st->bulk));
    st->loopA = -both.z;
    st->loopB = both.e;
    return std::isfinite(st->loopA) && std::isfinite(st->loopB) ? 1 : 0;
}

namespace {

double Reflected(const SenseTransformer& ct) {
    return ct.ratio * ct.ratio * (ct.senseResistance + ct.secondaryResistance + ct.rectifierResistance);
}

}  // namespace

// Returns false without writing anything when the secondary inductance is not positive or not
// finite, or when the coupling lies outside (0, 1]. Once past that check the fields are written
// even if the result turns out false.
bool SetSenseTransformerWindings(double primaryInductance, double secondaryInductance, double coupling,
                                 SenseTransformer* ct) {
    if (!(secondaryInductance > 0.0) || !(coupling > 0.0 && coupling <= 1.0) || !std::isfinite(secondaryInductance))
        return false;
    // A primary inductance that is negative or NaN counts as zero, which leaves no magnetizing or
    // leakage inductance.
    const double lp = primaryInductance > 0.0 ? primaryInductance : 0.0;
    ct->ratio = SenseTransformerRatio(lp, secondaryInductance, coupling);
    // The primary inductance splits by coupling squared: with k = 0.99 and 1 mH, that is 0.9801 mH
    // magnetizing and 0.0199 mH leakage.
    ct->magnetizingInductance = coupling * coupling * lp;
    ct->leakageInductance = (1.0 - coupling * coupling) * lp;
    return std::isfinite(ct->ratio) && std::isfinite(ct->magnetizingInductance);
}

BranchPair CalcSenseTransformerBranch(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                                      double windingPrev) {
    const double xl = ct.leakageInductance * s;
    // Backward Euler for the leakage: z = R + L·s and e = -L·s·Iprev.
    BranchPair w{ct.primaryResistance + xl, -xl * windingPrev};
    const double x = ct.magnetizingInductance * s;
    // While conducting, the reflected resistance and drop sit in parallel with the magnetizing
    // inductance x, reduced to z = x·r/(x+r) and e = x·(drop - r·Im_prev)/(x+r). Without
    // magnetizing inductance they are simply in series.
    if (state == kSenseConducting) {
        const double r = Reflected(ct), drop = ct.ratio * ct.rectifierDrop;
        if (!(ct.magnetizingInductance > 0.0)) {
            w.z += r;
            w.e += drop;
        } else {
            w.z += x * r / (x + r);
            w.e += x * (drop - r * magnetizingPrev) / (x + r);
        }
    } else if (state == kSenseHolding && ct.magnetizingInductance > 0.0) {
        w.z += x;
        w.e -= x * magnetizingPrev;
    }
    // Holding puts the magnetizing inductance in series alone; any other state leaves the winding
    // branch by itself. Either way the core conductance is then put across the result.
    return ShuntedBranch(w, ct.coreConductance);
}

// Without magnetizing inductance the core takes nothing, and while holding it takes the whole
// winding current.
double SenseMagnetizingCurrent(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                               double winding) {
    if (!(ct.magnetizingInductance > 0.0)) return 0.0;
    if (state == kSenseHolding) return winding;
    if (state != kSenseConducting) return 0.0;
    const double r = Reflected(ct), x = ct.magnetizingInductance * s;
    // While conducting, the winding current splits between the magnetizing inductance and the
    // reflected path in the ratio that the conducting branch form above implies.
    return (r * winding + ct.ratio * ct.rectifierDrop + x * magnetizingPrev) / (x + r);
}

// Integrates u = Iw - Im exactly over one step h = 1/s, with the winding current ramping linearly
// and u decaying at rate = r/lm. Returns the magnetizing current at the step's end. gain is the
// sensitivity of the final u to the starting u, which is 0 wherever u restarts from zero.
double SensePairMagnetizingCurrent(const SenseTransformer& ct, double s, double magnetizingPrev, double windingPrev,
                                   double winding, double* gain) {
    const double lm = ct.magnetizingInductance;
    if (!(lm > 0.0) || !(s > 0.0)) {
        *gain = 0.0;
        return winding;
    }
    // d is the rectifier drop expressed as a current slope in the core.
    const double h = 1.0 / s, rate = Reflected(ct) / lm, d = ct.ratio * ct.rectifierDrop / lm;
    // a is the winding current's slope across the step.
    const double a = (winding - windingPrev) * s;
    // u = Iw - Im over a stretch t conducting with sign σ: u·E + k·t·(1 - E)/q, q = t/τ.
    auto along = [rate](double u, double k, double t, double* e) {
        // expm1 keeps (1-E) accurate for small q, and below 1e-6 (1-E)/q is replaced by 1 - q/2.
        // For example q = 1 gives E = 0.368 and (1-E)/q = 0.632.
        const double q = t * rate, lost = -std::expm1(-q);
        *e = 1.0 - lost;
        return u * *e + k * t * (q > 1e-6 ? lost / q : 1.0 - 0.5 * q);
    };
    // With u at zero neither rectifier conducts, and one starts only if the winding slope
    // overcomes the drop.
    double u = windingPrev - magnetizingPrev, e = 0.0;
    if (u == 0.0) {
        // Blocked: the core carries the winding's current while its voltage stays within the drop.
        if (!(std::fabs(a) > d)) {
            *gain = 0.0;
            return winding;
        }
        u = along(0.0, a - std::copysign(d, a), h, &e);
        *gain = 0.0;
        return winding - u;
    }
    // k is the slope driving u: the winding slope minus the drop taken in the direction of
    // conduction.
    const double sign = u > 0.0 ? 1.0 : -1.0, k = a - sign * d;
    if (k * u < 0.0) {
        // The diode's current comes to zero at t* = τ·ln(1 + z), z = -u/(τ·k).
        const double z = -u * rate / k;
        const double cross = -u / k * (z > 1e-6 ? std::log1p(z) / z : 1.0 - 0.5 * z);
        if (cross < h) {
            if (!(std::fabs(a) > d)) {
                *gain = 0.0;
                return winding;
            }
            // The other diode takes over from there, k' = a + σ·d; t* moves by -1/(k·(1 + z))
            // per ampere of u0, and the stretch after it by k' per second of t*.
            const double next = a + sign * d;
            u = along(0.0, next, h - cross, &e);
            *gain = next * e / (k * (1.0 + z));
            return winding - u;
        }
    }
    // No crossing falls within the step, so u decays across the whole step and gain = E.
    u = along(u, k, h, &e);
    *gain = e;
    return winding - u;
}

// While conducting, the secondary loop's voltage is referred back through the ratio; while holding
// it is the backward-Euler voltage of the magnetizing inductance; otherwise 0.
double SenseCoreVoltage(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                        double magnetizing, double secondary) {
    if (state == kSenseConducting)
        return ct.ratio * ((ct.senseResistance + ct.secondaryResistance + ct.rectifierResistance) * secondary +
                           ct.rectifierDrop);
    if (state == kSenseHolding) return ct.magnetizingInductance * s * (magnetizing - magnetizingPrev);
    return 0.0;
}

// While holding, the core voltage is moved to the secondary side, which needs a positive ratio;
// otherwise 0.
double SenseRectifierVoltage(const SenseTransformer& ct, int32_t state, double coreVoltage, double secondary) {
    if (state == kSenseConducting) return ct.rectifierDrop + ct.rectifierResistance * secondary;
    if (state == kSenseHolding && ct.ratio > 0.0) return coreVoltage / ct.ratio;
    return 0.0;
}

// The peak solves E = ½·C·Vp·(Vp - 2·v0). With v0 = 100 V, C = 1 nF and 20 µJ, that gives 323.6 V.
TurnOffRing SplitTurnOffRing(double energy, double rest, double capacitance, double breakdown) {
    const double v0 = rest, c = capacitance, vbr = breakdown;
    TurnOffRing r;
    // Without capacitance, any positive energy gives an infinite peak, so the clamp takes the
    // whole energy whenever a breakdown is set.
    r.peak = c > 0.0 ? v0 + std::sqrt(v0 * v0 + 2.0 * energy / c) : energy > 0.0 ? INFINITY : v0;
    // The function returns before any split when there is no breakdown or when the peak stays
    // within it.
    if (!(vbr > 0.0) || !(r.peak > vbr)) return r;
    r.peak = vbr;
    // back is the energy the capacitance holds at the breakdown voltage, by the same formula,
    // clamped to [0, energy].
    const double back = c > 0.0 ? 0.5 * c * vbr * (vbr - 2.0 * v0) : 0.0;
    r.taken = energy - std::clamp(back, 0.0, energy);
    // The taken energy is scaled by vbr/(vbr - v0). In the example with vbr = 200 V, back is 0, so
    // 20 µJ is taken and 40 µJ dissipated.
    r.dissipated = vbr > v0 ? r.taken * vbr / (vbr - v0) : r.taken;
    return r;
}

// Returns with reached unset when there is no breakdown, when det of the 2×2 matrix (lc, mcs; mcs,
// ls) is not positive, or when the opening current is zero. uc and us solve that matrix for the
// right side (mco, mos) by Cramer's rule.
RectifierBreakdown SplitRectifierBreakdown(const RectifierBreakdownCut& c) {
    RectifierBreakdown r;
    const double det = c.lc * c.ls - c.mcs * c.mcs;
    if (!(c.breakdown > 0.0) || !(det > 0.0) || c.opening == 0.0) return r;
    // C⁻¹·m, per ampere of the opening current.
    const double uc = (c.ls * c.mco - c.mcs * c.mos) / det, us = (c.lc * c.mos - c.mcs * c.mco) / det;
    const double is0 = c.secondary + us * c.opening;
    // In the backward sense, per the opening current's own sign.
    const double sign = c.opening > 0.0 ? 1.0 : -1.0;
    r.start = -c.forward * is0;
    r.push = -c.forward * us * sign;
    // Backwards at the ring's peak, or on the ring's way back at the most.
    r.reached = r.start + r.push * std::fabs(c.opening) > 0.0;
    if (!r.reached) return r;
    const double vs = c.forward * (c.breakdown + Given(c.freewheelDrop)), vc = c.centreClamp;
    r.rate = -c.forward * (c.lc * vs - c.mcs * vc) / det;
    // leakage is what remains of lo after the coupled part is removed, floored at zero.
    r.leakage = std::fmax(c.lo - (c.mco * uc + c.mos * us), 0.0);
    r.ringEnergy = 0.5 * r.leakage * c.opening * c.opening;
    r.rest = c.bulk - (uc * vc + us * vs);
    return r;
}

double RectifierBreakdownTaken(const RectifierBreakdown& r, double returned, double leakage, double rest,
                               double bodyDiodeDrop, double breakdown) {
    if (!r.reached) return 0.0;
    // The ring's current back through the body diode, and how long the diode carries it.
    const double back = leakage > 0.0 ? std::sqrt(2.0 * std::fmax(returned, 0.0) / leakage) : 0.0;
    // push is the voltage that drives the returned ring current down through the body diode, and
    // span is the time it takes: span = L·I/V.
    const double push = rest + Given(bodyDiodeDrop);
    const double span = back > 0.0 && push > 0.0 ? leakage * back / push : 0.0;
    // The breakdown's current: from start + push·back down to start + rate·span over that span,
    // then on at the rate to zero; a current that does not come back (rate >= 0) has no end.
    const double first = r.start + r.push * back, last = r.start + r.rate * span;
    // The charge is a trapezoid when the current stays positive across the span, and only the
    // positive triangle when it crosses zero.
    double charge = 0.0;
    if (span > 0.0) {
        if (first >= 0.0 && last >= 0.0) charge = 0.5 * (first + last) * span;
        else if (first > 0.0) charge = 0.5 * first * span * first / (first - last);
        else if (last > 0.0) charge = 0.5 * last * span * last / (last - first);
    }
    // Past the span the current falls at the given rate, adding last²/(2·|rate|). For example,
    // first = 2 A, last = 1 A, span = 1 µs and rate = -1e6 A/s give 1.5 + 0.5 µC, which is 200 µJ
    // at 100 V.
    if (last > 0.0) charge = r.rate < 0.0 ? charge + last * last / (2.0 * -r.rate) : INFINITY;
    return breakdown * charge;
}

// The returned share is 0 without conductance and 1 without capacitance or leakage.
double TurnOffRingCoreShare(double conductance, double capacitance, double leakage) {
    if (!(conductance > 0.0)) return 0.0;
    if (!(capacitance > 0.0) || !(leakage > 0.0)) return 1.0;
    // q = √(C/L)/G, and the share is 1 - e^(-π/q); q = π gives 0.632.
    const double q = std::sqrt(capacitance / leakage) / conductance;
    return 1.0 - std::exp(-std::numbers::pi / q);
}

// Returns 0 when there is no energy, no usable inductance, or no current to give a direction.
double HandOverChange(double current, double inductance, double energy) {
    if (!(energy != 0.0) || !(inductance > 0.0) || !std::isfinite(inductance) || current == 0.0) return 0.0;
    // The current moves to where ½·L·I² has changed by the energy, keeping its sign and floored at
    // zero magnitude. For example, 2 A, 1 mH and 1 mJ give √6 A, a change of 0.449 A.
    const double square = current * current + 2.0 * energy / inductance;
    return std::copysign(std::sqrt(std::fmax(square, 0.0)), current) - current;
}

double RingBreakdownCharge(const RingWindings& w, double* peak) {
    constexpr int32_t kForward = 0, kOpen = 1, kBackward = 2;
    // The winding count is clamped into [1, kRingWindings], and winding 0 is the primary, always
    // forward.
    const int32_t n = std::clamp(w.n, int32_t{1}, kRingWindings);
    int32_t state[kRingWindings];
    double i[kRingWindings], rate[kRingWindings];
    for (int32_t k = 0; k < n; ++k) {
        i[k] = w.current[k];
        // A winding carrying nothing forward starts open; the solve below lets it take up.
        state[k] = k == 0 || w.current[k] * w.forward[k] > 0.0 ? kForward : kOpen;
    }
    // No breakdown charge flows unless the primary starts with a positive current.
    if (!(i[0] > 0.0)) return 0.0;
    // The held windings' rates from their voltages (v: 0 the clamps, 1 a unit on the primary
    // alone), the open ones' currents fixed. False where the held set is singular.
    double primary = w.held[0];  // the primary's voltage: the drain at the breakdown, or on its way
    // Builds the system from w.l over the windings that are not open. The right side holds the
    // primary's voltage, or each winding's reverse clamp when backward and its held voltage
    // otherwise (or a unit on the primary alone when v is 1). It is solved by Gauss-Jordan with
    // pivoting, and open windings get a rate of 0.
    const auto solve = [&](int32_t v, double* out) {
        double a[kRingWindings][kRingWindings + 1] = {};
        int32_t index[kRingWindings], m = 0;
        for (int32_t k = 0; k < n; ++k)
            if (state[k] != kOpen) index[m++] = k;
        for (int32_t r = 0; r < m; ++r) {
            for (int32_t c = 0; c < m; ++c) a[r][c] = w.l[index[r]][index[c]];
            const int32_t k = index[r];
            a[r][m] = v == 1   ? (k == 0 ? 1.0 : 0.0)
                      : k == 0 ? primary
                      : state[k] == kBackward ? w.reverse[k] : w.held[k];
        }
        for (int32_t k = 0; k < m; ++k) {
            int32_t pivot = k;
            for (int32_t r = k + 1; r < m; ++r)
                if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
            if (!(std::fabs(a[pivot][k]) > 0.0)) return false;
            // Swapping whole rows, right side included, keeps the augmented column aligned with
            // its row.
            for (int32_t c = 0; c <= m; ++c) std::swap(a[k][c], a[pivot][c]);
            for (int32_t r = 0; r < m; ++r) {
                if (r == k) continue;
                const double f = a[r][k] / a[k][k];
                for (int32_t c = k; c <= m; ++c) a[r][c] -= f * a[k][c];
            }
        }
        for (int32_t k = 0; k < n; ++k) out[k] = 0.0;
        for (int32_t r = 0; r < m; ++r) out[index[r]] = a[r][m] / a[r][r];
        return true;
    };
    // Which windings conduct, with the primary at its voltage and the currents as they stand.
    const auto settle = [&] {
        bool settled = false;
        // The loop runs at most 2·kRingWindings passes. If states still change on the last pass,
        // the last solved rates are kept.
        for (int32_t pass = 0; pass < 2 * kRingWindings && !settled; ++pass) {
            if (!solve(0, rate)) return false;
            settled = true;
            for (int32_t k = 1; k < n; ++k) {
                const double f = w.forward[k];
                if (state[k] == kOpen) {
                    // Its open voltage, the others' rates through the mutuals, against its clamps
                    // (in the forward sense a clamp's voltage drives the current forward, -f·v).
                    double v = 0.0;
                    for (int32_t c = 0; c < n; ++c) v += w.l[k][c] * rate[c];
                    // An open winding turns forward when its open voltage passes the held clamp in
                    // the forward sense, and backward when a reverse clamp is set and it passes
                    // that clamp.
                    if (-f * v > -f * w.held[k]) state[k] = kForward, settled = false;
                    else if (w.reverse[k] != 0.0 && -f * v < -f * w.reverse[k]) state[k] = kBackward, settled = false;
                } else if (state[k] == kForward && !(i[k] * f > 0.0) && !(rate[k] * f > 0.0)) {
                    // A conducting winding opens once neither its current nor its rate points in
                    // its direction of conduction, and its current is zeroed.
                    state[k] = kOpen, i[k] = 0.0, settled = false;
                } else if (state[k] == kBackward && !(i[k] * f < 0.0) && !(rate[k] * f < 0.0)) {
                    state[k] = kOpen, i[k] = 0.0, settled = false;
                }
            }
        }
        return true;
    };
    if (w.capacitance > 0.0) {
        // The drain's rise to the breakdown: C·dVd/dt = i, so d(i²)/dVd = 2·C·di/dt, the primary's
        // rate with the drain at Vd (a straight line in Vd for one set of held windings).
        constexpr int32_t kSlices = 8;
        // The drain's rise to the breakdown is cut into 8 slices, each taken at its midpoint
        // voltage, so the primary's voltage falls from held[0] + breakdown to held[0].
        const double bulk = w.held[0] + w.breakdown, slice = w.breakdown / kSlices;
        double square = i[0] * i[0];
        for (int32_t k = 0; k < kSlices; ++k) {
            primary = bulk - (k + 0.5) * slice;
            if (!settle()) return INFINITY;
            const double next = square + 2.0 * w.capacitance * rate[0] * slice;
            // When i² drops to zero within a slice, the peak is interpolated. With square = 4 and
            // next = -4 in slice 3, the peak is 3.5 slices.
            if (!(next > 0.0)) {
                // The current ends within this slice: the drain's peak, short of the breakdown.
                if (peak) *peak = (k + square / (square - next)) * slice;
                return 0.0;
            }
            square = next;
        }
        // This is the primary's current on reaching the breakdown; from here on the primary is
        // held at held[0].
        i[0] = std::sqrt(square);
        primary = w.held[0];
    }
    double charge = 0.0;
    // Each span ends one winding's conduction or the breakdown's.
    for (int32_t span = 0; span < 4 * kRingWindings; ++span) {
        // If the held set is singular, or the primary's current does not fall, the charge is
        // infinite.
        if (!settle()) return INFINITY;
        // The first winding to reach zero ends the span.
        if (!(rate[0] < 0.0)) return INFINITY;
        // dt is the time until the primary's current reaches zero, shortened when another
        // conducting winding heading toward zero gets there first.
        double dt = -i[0] / rate[0];
        int32_t ending = 0;
        for (int32_t k = 1; k < n; ++k) {
            if (state[k] == kOpen || i[k] == 0.0 || !(i[k] * rate[k] < 0.0)) continue;
            const double t = -i[k] / rate[k];
            if (t < dt) dt = t, ending = k;
        }
        // The primary's current is linear over the span, so its charge is i·dt + ½·rate·dt².
        charge += i[0] * dt + 0.5 * rate[0] * dt * dt;
        // The breakdown ends together with the primary's current. Otherwise the held currents
        // advance, the ending winding opens, and states are settled again.
        if (ending == 0) return charge;
        for (int32_t k = 0; k < n; ++k)
            if (state[k] != kOpen) i[k] += rate[k] * dt;
        i[ending] = 0.0;
        state[ending] = kOpen;
    }
    return charge;
}

// Copies t, then replaces lp, rp and each mps[j] with the reset winding's lr, rr and mrs[j].
TransformerParams ResetWindingAsCentre(const TransformerParams& t, const ResetWindingParams& r) {
    TransformerParams c = t;
    c.lp = r.lr;
    c.rp = r.rr;
    for (int32_t j = 0; j < kMaxOutputs; ++j) c.mps[j] = r.mrs[j];
    return c;
}

TwoSwitchOnLoop CalcTwoSwitchOnLoop(int32_t on, const BranchPair& bulk, double ron, const BranchPair& sense,
                                    double rectifierDrop, double rectifierResistance) {
    const double zb = bulk.z, eb = bulk.e, vf = rectifierDrop, rd = rectifierResistance;
    const double pt = zb + ron, pd = zb + ron + sense.z;  // each side's rows: Ip's coefficient
    const double qt = -eb - vf, qd = sense.e - eb - vf;   // and the constant
    const double mt = pt + rd, md = pd + rd;              // the diagonal
    TwoSwitchOnLoop l;
    // Bit 2 alone gives the side with pt, and bit 1 alone the side with pd. Both sides share zb,
    // so with both set the 2×2 system is solved by Cramer's rule with det = mt·md - zb².
    const bool one = on & 1, two = on & 2;
    if (one && two) {
        const double det = mt * md - zb * zb;
        l.ax = (md * pt - zb * pd) / det;
        l.bx = (md * qt - zb * qd) / det;
        l.ay = (mt * pd - zb * pt) / det;
        l.by = (mt * qd - zb * qt) / det;
    } else if (two) {
        l.ax = pt / mt;
        l.bx = qt / mt;
    } else if (one) {
        l.ay = pd / md;
        l.by = qd / md;
    }
    // Each side's current is ax·Ip + bx or ay·Ip + by, and these are folded back into the primary
    // loop through that side's pt or pd.
    l.loopA = -(zb + 2.0 * ron + sense.z) + pt * l.ax + pd * l.ay;
    l.loopB = eb - sense.e + pt * l.bx + pd * l.by;
    return l;
}
