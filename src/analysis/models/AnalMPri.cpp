#include "analysis/models/AnalMPri.h"

#include <algorithm>
#include <cmath>

#include "analysis/models/AnalMLoss.h"

int32_t CalcPassiveClampNetworkCoeffs(const CapacitorGroup& cap, double resistance, double s, double voltagePrev,
                                      double capCurrentPrev, BranchPair* capacitor, BranchPair* network) {
    CalcCapacitorBranchCoeffs(cap, s, voltagePrev, capCurrentPrev, capacitor);
    *network = ParallelBranches(*capacitor, {resistance, 0.0});
    return std::isfinite(network->z) && std::isfinite(network->e) ? 1 : 0;
}

int32_t CalcPassiveClampLoop(int32_t switchState, double ron, const BranchPair& sense, const BranchPair& network,
                             double rectifierDrop, double rectifierResistance, EngineStore* st) {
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
    r.clampCurrent = switchState == 1 ? primaryCurrent : 0.0;
    r.nodeVoltage = network.z * r.clampCurrent + network.e;
    r.capacitorCurrent = BranchCurrent(capacitor, r.nodeVoltage);
    r.resistorCurrent = r.nodeVoltage / resistance;
    r.capacitorVoltage = UpdateCapacitorBranch(cap, s, voltagePrev, r.capacitorCurrent);
    return r;
}

BranchPair ResonantSwitchElement(int32_t switchState, int32_t bodyDiodeOn, double onResistance, double open,
                                 double bodyDiodeDrop, double bodyDiodeResistance) {
    if (switchState == 2) return {onResistance, 0.0};
    if (bodyDiodeOn) return {bodyDiodeResistance, -bodyDiodeDrop};
    return {open, 0.0};
}

int32_t CalcResonantResetLoop(const BranchPair& drainSource, const BranchPair& sense, EngineStore* st) {
    st->loopA = -(st->bulk.z + drainSource.z + sense.z);
    st->loopB = st->bulk.e - drainSource.e - sense.e;
    return std::isfinite(st->loopA) && std::isfinite(st->loopB) ? 1 : 0;
}

ResonantResetResult UpdateResonantReset(double primaryCurrent, const CapacitorGroup& cap, double s, double voltagePrev,
                                        const BranchPair& capacitor, const BranchPair& drainSource) {
    ResonantResetResult r{};
    r.drainSourceVoltage = drainSource.z * primaryCurrent + drainSource.e;
    r.capacitorCurrent = BranchCurrent(capacitor, r.drainSourceVoltage);
    r.switchCurrent = primaryCurrent - r.capacitorCurrent;
    r.capacitorVoltage = UpdateCapacitorBranch(cap, s, voltagePrev, r.capacitorCurrent);
    return r;
}

BranchPair ActiveClampSwitchElement(int32_t switchState, int32_t channelOn, int32_t bodyDiodeOn, double onResistance,
                                    double open, double bodyDiodeDrop, double bodyDiodeResistance) {
    if (switchState != 2) return {open, 0.0};
    if (channelOn || !bodyDiodeOn) return {onResistance, 0.0};
    return {bodyDiodeResistance, -bodyDiodeDrop};
}

BranchPair ClampSwitchElement(int32_t channelOn, int32_t bodyDiodeOn, double onResistance, double bodyDiodeDrop,
                              double bodyDiodeResistance) {
    if (channelOn && bodyDiodeOn) return ParallelBranches({onResistance, 0.0}, {bodyDiodeResistance, bodyDiodeDrop});
    if (channelOn || !bodyDiodeOn) return {onResistance, 0.0};
    return {bodyDiodeResistance, bodyDiodeDrop};
}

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

bool SetSenseTransformerWindings(double primaryInductance, double secondaryInductance, double coupling,
                                 SenseTransformer* ct) {
    if (!(secondaryInductance > 0.0) || !(coupling > 0.0 && coupling <= 1.0) || !std::isfinite(secondaryInductance))
        return false;
    const double lp = primaryInductance > 0.0 ? primaryInductance : 0.0;
    ct->ratio = SenseTransformerRatio(lp, secondaryInductance, coupling);
    ct->magnetizingInductance = coupling * coupling * lp;
    ct->leakageInductance = (1.0 - coupling * coupling) * lp;
    return std::isfinite(ct->ratio) && std::isfinite(ct->magnetizingInductance);
}

BranchPair CalcSenseTransformerBranch(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                                      double windingPrev) {
    const double xl = ct.leakageInductance * s;
    BranchPair w{ct.primaryResistance + xl, -xl * windingPrev};
    const double x = ct.magnetizingInductance * s;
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
    return ShuntedBranch(w, ct.coreConductance);
}

double SenseMagnetizingCurrent(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                               double winding) {
    if (!(ct.magnetizingInductance > 0.0)) return 0.0;
    if (state == kSenseHolding) return winding;
    if (state != kSenseConducting) return 0.0;
    const double r = Reflected(ct), x = ct.magnetizingInductance * s;
    return (r * winding + ct.ratio * ct.rectifierDrop + x * magnetizingPrev) / (x + r);
}

double SenseCoreVoltage(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                        double magnetizing, double secondary) {
    if (state == kSenseConducting)
        return ct.ratio * ((ct.senseResistance + ct.secondaryResistance + ct.rectifierResistance) * secondary +
                           ct.rectifierDrop);
    if (state == kSenseHolding) return ct.magnetizingInductance * s * (magnetizing - magnetizingPrev);
    return 0.0;
}

double SenseRectifierVoltage(const SenseTransformer& ct, int32_t state, double coreVoltage, double secondary) {
    if (state == kSenseConducting) return ct.rectifierDrop + ct.rectifierResistance * secondary;
    if (state == kSenseHolding && ct.ratio > 0.0) return coreVoltage / ct.ratio;
    return 0.0;
}

TurnOffRing SplitTurnOffRing(double energy, double rest, double capacitance, double breakdown) {
    const double v0 = rest, c = capacitance, vbr = breakdown;
    TurnOffRing r;
    r.peak = c > 0.0 ? v0 + std::sqrt(v0 * v0 + 2.0 * energy / c) : energy > 0.0 ? INFINITY : v0;
    if (!(vbr > 0.0) || !(r.peak > vbr)) return r;
    r.peak = vbr;
    const double back = c > 0.0 ? 0.5 * c * vbr * (vbr - 2.0 * v0) : 0.0;
    r.taken = energy - std::clamp(back, 0.0, energy);
    r.dissipated = vbr > v0 ? r.taken * vbr / (vbr - v0) : r.taken;
    return r;
}

double HandOverChange(double current, double inductance, double energy) {
    if (!(energy > 0.0) || !(inductance > 0.0) || !std::isfinite(inductance) || current == 0.0) return 0.0;
    return std::copysign(std::sqrt(current * current + 2.0 * energy / inductance), current) - current;
}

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
    l.loopA = -(zb + 2.0 * ron + sense.z) + pt * l.ax + pd * l.ay;
    l.loopB = eb - sense.e + pt * l.bx + pd * l.by;
    return l;
}
