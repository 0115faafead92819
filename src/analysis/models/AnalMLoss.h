// Winding and core losses of the magnetic parts: per step each winding integrates its current,
// the square of its current and the square of its voltage; per switching period those become
// running means, from which the winding's effective resistance and its core-loss resistance
// follow.
//
// Step integrals over one step of length h, on the straight segment from (Iprev, Vprev) to
// (I, V) (the step's own linear interpolation, so the square integrals are exact):
//     ∫I dt  += (Iprev + I)/2·h
//     ∫I² dt += (I² + Iprev·I + Iprev²)/3·h,     ∫V² dt likewise
// Period end (period length T, the time the integrals ran): a = ∫I/T, b = ∫I²/T, c = ∫V²/T;
// over the n periods counted before, each running mean m ← (n·m + new)/(n + 1), the first
// period's values taken as they are. The mean square voltages, which set the core-loss
// resistance, count n at most N - 1: the mean of all periods while there are fewer than N,
// then one that weighs the last N or so. N is 4 periods on a DC line and a line period's on an
// AC line, over which the windings' voltages swing with the line. A mean over every period of a
// turn-on keeps its soft start's: 2000 periods on, the choke's shunt of a 10 W loss still took
// 5 % more than it. (The current means, which set the effective resistances, run over every
// period: over four, a sensed capacitor's current, whose mean is near 0, moved its winding's
// resistance period by period and the peak-current loop it fed held the output 3 % off.)
//
// Effective winding resistance. The winding current i = m + r(t) with m its mean and r the
// ripple (mean 0, mean square σ² = b - m²). The DC part sees the DC resistance, the ripple the
// AC resistance, so the winding loss is P = m²·Rdc + σ²·Rac, which one resistance carrying the
// whole current dissipates at
//     Reff = P / b = (σ²·Rac + m²·Rdc) / b
// (Rdc while σ² <= 0, b <= 0, or before ten steps and half a period have been counted, when the
// means are not yet a period's). A period in which the winding carried no current (below a
// microampere rms: a converter that has not yet begun to switch) is not counted: its voltage,
// near zero, would otherwise take the core-loss resistance down towards a short across the
// winding. An AC resistance below the DC one (the parts list's 0 for "not given") is taken as
// the DC one: a winding's resistance never falls with frequency, and then
// Reff = Rdc, the run without AC resistance.
//
// Core-loss resistance. A core that loses P_core at the winding's mean square voltage c is a
// resistance across the winding's inductance (and its series resistance) of
//     Rp = c / P_core,
// which at that voltage takes exactly P_core. No core loss (P_core <= 0, or so small, below
// 1e-290 W, that c/P_core would overflow): no resistance there at all.
//
// Where that settles. Rp changes c: the circuit with Rp in place gives c(Rp), and the shunt
// takes P(Rp) = c(Rp)/Rp. P(Rp) is 0 for an open Rp and for a short, with one largest value
// Pmax between; for P_core < Pmax it meets P_core twice. On the high side the winding's voltage
// is the circuit's (c moves less than Rp, elasticity e = dln c/dln Rp < 1), and P rises as Rp
// falls; on the low side Rp has taken the winding's current over (c ≈ I²·Rp², e ≈ 2), and P
// falls with Rp. A rule that lowers Rp while it takes too little is stable on the high side
// only, and from the low side runs on to a short. So:
//   - Rp is across the winding in every step of every run, from the first. It starts where the
//     operating point puts it: c/P_core of the steady state's seed, or on a turn-on of the
//     design's nominal operating point (for a choke c = Vo·(Vs - Vo), on for D = Vo/Vs at
//     Vs - Vo and reversed for 1 - D at Vo; for the transformer c = 2·D·Vin², the reset
//     reversing the on-time's voltage); without one, the winding's own impedance 2π·L/T at
//     the switching period T. The operating point's c is the lossless one: a core loss lowers
//     the winding's voltage, so the start lies above the high root, and a resistance equal to
//     the winding's impedance cannot short it.
//   - Once a period, with c̄ the mean square voltage over the window (above) as the step holds
//     it (each step's end voltage over the step: what the step's resistance takes, which the
//     segment's exact square underrates across a switching edge by a per cent or so), the
//     resistance in place takes P = c̄/Rp. Within P_core·(1 ± 0.015) it stays. Above that band
//     it rises towards c̄/(0.985·P_core); below it falls there, but only once the winding's
//     voltage has come up (the period's c set no new high for 8 periods, or the window's
//     length on an AC line): in a soft start's first periods c is a volt or two squared, and
//     following it down would short the winding (a choke given 10 W of its 41 VA shorted
//     within three periods and the output went to the secondary's peak). Aiming at the band's
//     high-resistance edge settles on the highest resistance that takes the loss: from above,
//     the rule stops at the first one inside the band. Near Pmax, where P hardly moves with Rp,
//     that is the side a real core sits on: first_config's choke with 67 W (Pmax 67.35 W in
//     this engine, at 3 ohm) settles at 4.0 ohm taking 66 W, where aiming at 67 W exactly
//     lands at 3.5 ohm and 6.7 % more output.
//   - Rp moves at most a fifth of itself a period, and the step's conductance moves from the
//     last period end's to the new 1/Rp linearly over the period's steps: a current that
//     flows in Rp (a choke's, both rectifiers off) sees its voltage change as slowly as the
//     circuit's own state does, not in one step. (Put in at once, 180 ohm across a
//     discontinuous choke made +96 V for one step and both rectifiers broke down.)
//   - Beyond Pmax no Rp takes P_core; the rule walks down the high side past Pmax and on down
//     the low side. The run stops with the part's message when, for 8 periods in a row, Rp has
//     taken under 0.9·P_core while below 0.02 of the winding's own impedance Z = sqrt(c/σ²)
//     (σ² the period's variance of its current): a resistance that far below the winding
//     carries what the winding carried. Each period Rp falls to at most f = max(0.8,
//     Pmax/(0.985·P_core)) of itself, so once the voltage has come up the refusal comes within
//         ceil(ln(Rp0/(0.02·Z)) / ln(1/f)) + 8
//     periods (Rp0 where it then stood), and a few more for the window's lag behind a falling
//     voltage. first_config's choke with 100 W (Pmax 67 W, so f = 0.8; Rp0 about 3.8 ohm):
//     refused at 31 periods from the steady state, 79 from a turn-on, whose voltage sets its
//     last high at 48.
//   - At a run's end a part whose resistance took more or less than 3 % off its loss over the
//     last window (a turn-on shorter than its soft start) says so.
//
// The shunt across the power transformer's centre winding. The primary loop of the switch
// state presents Vw = A·It + B to the winding's terminals (It the terminal current); Rp from
// terminal to terminal, in parallel with the winding branch carrying Iw, with g = 1/Rp:
//     It = Iw + g·Vw   =>   Vw = A·(Iw + g·Vw) + B   =>   Vw = A'·Iw + B',
//     A' = A/(1 - g·A),   B' = B/(1 - g·A)
// so the winding branch sees the loop in parallel with Rp, and after the solve the terminal
// current is It = Iw + g·(A'·Iw + B'). Referred to a centre winding of Nc turns instead of the
// primary's Np, the same core loss is Rp·(Nc/Np)² = Rp·Lc/Lp.
//
// The choke's shunt. The choke winding (inductance L, effective resistance R) is
//     V = R·IL + L·s·(IL - ILprev)   =   zL·IL + eL
// and Rp across it: with the branch current Ib = IL + V/Rp,
//     V = zL·Rp/(zL + Rp)·Ib + eL·Rp/(zL + Rp),   IL = Ib - V/Rp.
//
// Chokes on one core, each with its core-loss conductance g_k across its winding. The windings
// (their own currents Iw, step impedances Z with the mutuals off the diagonal, E their previous
// currents' terms) and the branches (currents Ib, each a winding with its shunt beside it):
//     V = Z·Iw + E,   Ib = Iw + G·V   =>   (I + Z·G)·V = Z·Ib + E
//     V = Z'·Ib + E',   Z' = (I + Z·G)⁻¹·Z,   E' = (I + Z·G)⁻¹·E
// Z' = (Z⁻¹ + G)⁻¹: the windings' admittance matrix beside the shunts', symmetric as Z is, so
// its diagonal is each branch's own impedance and the rest its mutuals in the coupled solve.
// After the solve each winding's own current is Iw_k = Ib_k - g_k·V_k. I + Z·G is regular for
// any passive Z and g >= 0 (G^½·Z·G^½ has no eigenvalue of -1).
#pragma once

#include <cstdint>

#include "analysis/context/AnalEngine.h"

// The periods the mean square voltage weighs on a DC line (above); on an AC line a line period's.
constexpr double kLossWindow = 4.0;

// The losses a winding's part gives it.
struct WindingLossValues {
    double acResistance;  // ohm
    double coreLoss;      // W
    double dcResistance;  // ohm
};

// A winding with no period counted yet: its resistance the DC one, no core-loss resistance.
void ResetWindingLoss(WindingLoss* w, double dcResistance);

// True for a core loss some finite resistance stands for.
bool HasCoreLoss(double coreLoss);
// c/P, or 0 where that would not be a finite number (tested before dividing).
double CoreLossResistance(double meanSquareVoltage, double coreLoss);

// Puts the core-loss resistance in place from the run's first step (0: none).
void StartCoreResistance(WindingLoss* w, double resistance);

// One step of length h ending at (current, voltage); writes the slope dI/dt when slope is given.
// 1, or 0 when a value is not finite.
int32_t AccumulateWindingStep(WindingLoss* w, double* slope, double current, double voltage, double h);

// The period of length period ends: the means and resistances. early: fewer than ten steps or
// half a period since the run began. 1 (nothing changes while the integrals are 0), or 0 when a
// value is not finite.
int32_t AverageWindingCurrents(WindingLoss* w, double period, bool early, const WindingLossValues& v,
                               double window = kLossWindow);

// Seeds the means with a period of the given mean, mean square current and mean square voltage
// (the operating point's), as one counted period; a core-loss resistance in place starts at
// c/P of that voltage, or where it stands when that is higher.
int32_t SeedWindingLoss(WindingLoss* w, double meanCurrent, double meanSquareCurrent, double meanSquareVoltage,
                        const WindingLossValues& v);

// The effective resistance at a mean m and mean square b.
double EffectiveWindingResistance(double m, double b, const WindingLossValues& v);

// The core-loss conductance of the step (0 without one).
inline double CoreConductance(const WindingLoss& w) { return w.conductance; }

// The step's core-loss conductance, the share (0..1) of the period since its last end on the
// way from the conductance then to 1/Rp.
inline void RampCoreConductance(WindingLoss* w, double share) {
    const double to = w->parallelResistance > 0.0 ? 1.0 / w->parallelResistance : 0.0;
    w->conductance = w->conductanceFrom + (to - w->conductanceFrom) * share;
}

// The winding branch with a conductance g across it (g = 0: unchanged).
inline BranchPair ShuntedBranch(const BranchPair& winding, double g) {
    if (g == 0.0) return winding;
    const double k = 1.0 / (1.0 + g * winding.z);
    return {winding.z * k, winding.e * k};
}

// An inductor's slot at the run's start: on when it is present and its part has a loss; a core
// loss's resistance starts at startResistance.
void ResetInductorLoss(InductorLoss* x, bool present, const WindingLossValues& v, double startResistance);

// Its winding resistance for the step: the effective one while on, else the DC one.
inline double InductorResistance(const InductorLoss& x, double dcResistance) {
    return x.on ? x.w.windingResistance : dcResistance;
}

// Its winding branch with the core-loss conductance across it; kept for the solve's own current.
inline void ShuntInductor(InductorLoss* x, BranchPair* winding) {
    if (!x->on) return;
    x->winding = ShuntedBranch(*winding, x->conductance);
    *winding = x->winding;
}

// After the solve: the winding's own current from the branch's current ib; its voltage in v.
inline double InductorOwnCurrent(const InductorLoss& x, double ib, double* v) {
    *v = x.winding.z * ib + x.winding.e;
    return ib - x.conductance * *v;
}

// True when the core-loss resistance has taken short of its loss while shorting its winding for
// several periods in a row: the circuit cannot give the winding the loss (above).
bool CoreLossBeyondReach(const WindingLoss& w);

// True when the resistance in place takes the loss over the window (within 3 %).
bool CoreLossCarried(const WindingLoss& w, double coreLoss);

// The period end for an inductor's slot. 1; 0 when not finite; 2
// when its core-loss resistance is beyond reach (CoreLossBeyondReach).
int32_t AverageInductorLoss(InductorLoss* x, double period, bool early, double window = kLossWindow);

// The loop A, B seen by the centre winding with the conductance g across its terminals.
inline void ShuntLoop(double g, double* a, double* b) {
    if (g == 0.0) return;
    const double k = 1.0 / (1.0 - g * *a);
    *a *= k;
    *b *= k;
}

// The coupled windings' branch impedances Z' and terms E' with the conductances g across them
// (n <= kMaxOutputs; g = 0 leaves a winding as it is). 1, or 0 when the system is singular or a
// result not finite.
int32_t ShuntCoupledWindings(int32_t n, const double z[kMaxOutputs][kMaxOutputs], const double* e, const double* g,
                             double zOut[kMaxOutputs][kMaxOutputs], double* eOut);
