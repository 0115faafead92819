/*
 * Steps an inverting amplifier one time step at a time. Its input side is r1 in parallel with an
 * optional r2–c1 branch, and its feedback side is any of c3, an r3–c2 branch and rfb. Reduce turns
 * each capacitor into a conductance c·s plus a source taken from its held voltage. The network is
 * then solved in one of two forms: linear, with the inverting node held at the reference, or
 * clamped, with the output held at a limit. BackSubstitute then updates every branch current and
 * capacitor voltage. CalcAmp switches between the forms, and the wrappers move the state to and
 * from ControlStateRec.
 */
#include "analysis/models/AnalMVea.h"

#include <cmath>

namespace {

// y1 and y2 are the series r–c branch admittances; jin and jf are the source currents from the
// capacitors' held voltages, on the input and feedback sides.
struct Admittances {
    double g1 = 0, y1 = 0, g2 = 0, y2 = 0, g3 = 0;
    double yin = 0, jin = 0, yf = 0, jf = 0;
};

// Must run before BackSubstitute changes st, since the sources use the capacitor voltages from the
// start of the step.
Admittances Reduce(const VeaNetwork& a, double s, const AmpState& st) {
    Admittances k;
    k.yin = 1.0 / a.r1;
    if (a.HasInputBranch()) {
        k.g1 = a.c1 * s;
        k.y1 = k.g1 / (1.0 + a.r2 * k.g1);
        k.yin += k.y1;
        k.jin = k.y1 * st.vc1;
    }
    if (a.HasC3()) {
        k.g3 = a.c3 * s;
        k.yf += k.g3;
        k.jf += k.g3 * st.vf;
    }
    if (a.HasR3C2()) {
        k.g2 = a.c2 * s;
        k.y2 = k.g2 / (1.0 + a.r3 * k.g2);
        k.yf += k.y2;
        k.jf += k.y2 * st.vc2;
    }
    if (a.HasRfb()) k.yf += 1.0 / a.rfb;
    return k;
}

// Every branch from the input drop d and the feedback voltage vf.
void BackSubstitute(const VeaNetwork& a, const Admittances& k, double d, double vf, AmpState& st) {
    st.ir1 = d / a.r1;
    if (a.HasInputBranch()) {
        st.ic1 = k.y1 * (d - st.vc1);
        // Equals vc1 + ic1/g1: the capacitor's voltage after carrying ic1 for the step.
        st.vc1 = (st.vc1 * a.r2 * k.g1 + d) / (1.0 + a.r2 * k.g1);
    }
    if (a.HasR3C2()) {
        st.ic2 = k.y2 * (vf - st.vc2);
        st.vc2 = (st.vc2 * a.r3 * k.g2 + vf) / (1.0 + a.r3 * k.g2);
    }
    st.ic3 = a.HasC3() ? k.g3 * (vf - st.vf) : 0.0;
    st.irfb = a.HasRfb() ? vf / a.rfb : 0.0;
    st.vf = vf;
}

// A NaN fails the test, as does zero.
bool Positive(double v) { return std::isfinite(v) && v > 0.0; }

AmpState VeaState(const ControlStateRec& c) {
    AmpState a;
    a.vc1 = c.errorAmpAux;
    a.vc2 = c.errorAmpStateB;
    a.vf = c.errorAmpStateC;
    a.ic1 = c.errorAmpFlowB;
    a.ic2 = c.errorAmpFlowC;
    a.ic3 = c.errorAmpStateCAux;
    a.ir1 = c.errorAmpFlowA;
    a.irfb = c.veaStateScaled;
    a.node = c.veaInvertingInput;
    a.out = c.veaOutput;
    a.clampState = c.veaClampState;
    a.clampValue = c.veaClampValue;
    return a;
}

// Must write back every field VeaState reads, or that part of the step's result is lost.
void StoreVea(const AmpState& a, ControlStateRec* c) {
    c->errorAmpAux = a.vc1;
    c->errorAmpStateB = a.vc2;
    c->errorAmpStateC = a.vf;
    c->errorAmpFlowB = a.ic1;
    c->errorAmpFlowC = a.ic2;
    c->errorAmpStateCAux = a.ic3;
    c->errorAmpFlowA = a.ir1;
    c->veaStateScaled = a.irfb;
    c->veaInvertingInput = a.node;
    c->veaOutput = a.out;
    c->veaClampState = a.clampState;
    c->veaClampValue = a.clampValue;
}

}  // namespace

int32_t SolveAmpLinear(const VeaNetwork& a, double input, double reference, double s, AmpState& st) {
    const Admittances k = Reduce(a, s, st);
    const double u = input - reference;
    // KCL at the node, with no current into the amplifier: yin·u − jin + yf·vf − jf = 0. For
    // example, with only r1 = 10 k and rfb = 100 k, input 2.6 V and reference 2.5 V give vf =
    // −1e-4·0.1/1e-5 = −1 V, so the output is 1.5 V.
    const double vf = (k.jf - k.yin * u + k.jin) / k.yf;
    BackSubstitute(a, k, u, vf, st);
    st.node = reference;
    st.out = reference + vf;
    return std::isfinite(vf) ? 1 : 0;
}

int32_t SolveAmpClamped(const VeaNetwork& a, double input, double s, AmpState& st) {
    const Admittances k = Reduce(a, s, st);
    const double held = st.clampValue;
    // The same KCL with the output fixed at held and the node free, so both the input drop and the
    // feedback voltage depend on the node.
    const double node = (k.yin * input - k.jin + k.yf * held - k.jf) / (k.yin + k.yf);
    BackSubstitute(a, k, input - node, held - node, st);
    st.node = node;
    st.out = held;
    return std::isfinite(node) ? 1 : 0;
}

int32_t CalcAmp(const VeaNetwork& a, double input, double reference, double s, AmpState& st) {
    // A form that is left within the step solves again from the step's start.
    const AmpState start = st;
    // Only the capacitor voltages are restored; the currents are recomputed by the next solve.
    auto restart = [&] {
        st.vc1 = start.vc1;
        st.vc2 = start.vc2;
        st.vf = start.vf;
    };
    // A linear solve whose output passed a limit stops there and solves clamped.
    auto clampPastLimit = [&]() -> int32_t {
        if (!(st.out > a.upper || st.out < a.lower)) return 1;
        // 1 is the upper limit and 2 the lower.
        st.clampState = st.out > a.upper ? 1 : 2;
        st.clampValue = st.clampState == 1 ? a.upper : a.lower;
        restart();
        return SolveAmpClamped(a, input, s, st);
    };
    if (st.clampState == 0) {
        if (!SolveAmpLinear(a, input, reference, s, st)) return 0;
        return clampPastLimit();
    }
    // The held level follows the limits, which the soft start may move.
    st.clampValue = st.clampState == 1 ? a.upper : a.lower;
    if (!SolveAmpClamped(a, input, s, st)) return 0;
    // The amplifier is inverting, so when the node rises past the reference under the upper clamp,
    // the output would fall away from that limit.
    const bool released = st.clampState == 1 ? st.node > reference : st.node < reference;
    if (released) {
        st.clampState = 0;
        restart();
        if (!SolveAmpLinear(a, input, reference, s, st)) return 0;
        // An input that swings hard within the step may carry the output past the other limit
        // (or back past this one): the output stops there, as at any limit.
        return clampPastLimit();
    }
    return 1;
}

VeaNetwork VeaNetworkOf(const ControlInputRec& in) {
    VeaNetwork a;
    a.topology = in.veaVariant;
    a.r1 = in.veaResistor1;
    a.r2 = in.veaResistor2;
    a.r3 = in.veaResistor3;
    a.c1 = in.veaCapacitor1;
    a.c2 = in.veaCapacitor2;
    a.c3 = in.veaCapacitor3;
    a.rfb = in.veaFeedbackResistor;
    a.lower = in.veaLowerLimit;
    a.upper = in.errorUpperLimit;
    return a;
}

// The topology must be 0–7, every branch in use must have positive values, and the limits must be
// finite with lower < upper.
bool VeaNetworkValid(const VeaNetwork& a) {
    if (a.topology < 0 || a.topology > 7 || !Positive(a.r1)) return false;
    if (a.HasInputBranch() && (!Positive(a.r2) || !Positive(a.c1))) return false;
    if (a.HasC3() && !Positive(a.c3)) return false;
    if (a.HasR3C2() && (!Positive(a.r3) || !Positive(a.c2))) return false;
    if (a.HasRfb() && !Positive(a.rfb)) return false;
    return std::isfinite(a.lower) && std::isfinite(a.upper) && a.lower < a.upper;
}

// A non-finite solve still stores its state; the 0 it returns tells the caller.
int32_t SolveVoltageErrorAmpLinear(const VeaNetwork& a, double input, double reference, double s,
                                   ControlStateRec* st) {
    AmpState amp = VeaState(*st);
    const int32_t ok = SolveAmpLinear(a, input, reference, s, amp);
    StoreVea(amp, st);
    return ok;
}

int32_t SolveVoltageErrorAmpClamped(const VeaNetwork& a, double input, double s, ControlStateRec* st) {
    AmpState amp = VeaState(*st);
    const int32_t ok = SolveAmpClamped(a, input, s, amp);
    StoreVea(amp, st);
    return ok;
}

int32_t CalcVoltageErrorAmp(const VeaNetwork& a, double input, double reference, double s, ControlStateRec* st) {
    AmpState amp = VeaState(*st);
    const int32_t ok = CalcAmp(a, input, reference, s, amp);
    StoreVea(amp, st);
    return ok;
}

VeaNetwork CurrentAmpNetworkOf(const ControlInputRec& in) {
    VeaNetwork a;
    a.topology = 1;
    a.r1 = in.currentAmpInputResistance;
    a.r3 = in.currentAmpSeriesResistance;
    a.c2 = in.currentAmpSeriesCapacitance;
    a.c3 = in.currentAmpParallelCapacitance;
    a.lower = in.currentEaLowerLimit;
    a.upper = in.currentEaUpperLimit;
    return a;
}

int32_t CalcCurrentErrorAmp(const VeaNetwork& a, double input, double reference, double s, ControlStateRec* st) {
    // Starts from a fresh AmpState. Only the r3–c2 and c3 states and the clamp persist between
    // steps; vc1, ic1 and irfb are neither loaded nor stored.
    AmpState amp;
    amp.vc2 = st->currentAmpStateA;
    amp.vf = st->currentAmpStateB;
    amp.node = st->currentEaInvertingInput;
    amp.out = st->currentEaOutput;
    amp.clampState = st->currentEaClampState;
    amp.clampValue = st->currentEaClampValue;
    const int32_t ok = CalcAmp(a, input, reference, s, amp);
    st->currentAmpStateA = amp.vc2;
    st->currentAmpStateB = amp.vf;
    st->currentAmpFlowA = amp.ic2;
    st->currentAmpAux1 = amp.ic3;
    st->currentAmpFlowB = amp.ir1;
    st->currentEaInvertingInput = amp.node;
    st->currentEaOutput = amp.out;
    st->currentEaClampState = amp.clampState;
    st->currentEaClampValue = amp.clampValue;
    return ok;
}

std::complex<double> VeaTransfer(const VeaNetwork& a, std::complex<double> x) {
    std::complex<double> yin = 1.0 / a.r1;
    if (a.HasInputBranch()) yin += x * a.c1 / (1.0 + x * a.r2 * a.c1);
    std::complex<double> yf = 0.0;
    if (a.HasC3()) yf += x * a.c3;
    if (a.HasR3C2()) yf += x * a.c2 / (1.0 + x * a.r3 * a.c2);
    if (a.HasRfb()) yf += 1.0 / a.rfb;
    // Uses the same admittances as Reduce with x in place of s and no sources. For example, r1 =
    // 10 k and rfb = 100 k give −10 at any x.
    return -yin / yf;
}
