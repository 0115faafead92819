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
// period's values taken as they are; the mean square voltage counts n at most N - 1 (N is 4
// periods on a DC line, a line period's on an AC line, over which the voltages swing with the
// line). The current means, which set the effective resistances, run over every period: over
// four, a sensed capacitor's current, whose mean is near 0, moved its winding's resistance
// period by period and the peak-current loop it fed held the output 3 % off.
//
// Effective winding resistance. The winding current i = m + r(t) with m its mean and r the
// ripple (mean 0, mean square σ² = b - m²). The DC part sees the DC resistance, the ripple the
// AC resistance, so the winding loss is P = m²·Rdc + σ²·Rac, which one resistance carrying the
// whole current dissipates at
//     Reff = P / b = (σ²·Rac + m²·Rdc) / b
// (Rdc while σ² <= 0, b <= 0, or before ten steps and half a period have been counted, when the
// means are not yet a period's). A period in which the winding carried no current (below a
// microampere rms: a converter that has not yet begun to switch) is not counted. An AC
// resistance below the DC one (the parts list's 0 for "not given") is taken as the DC one: a
// winding's resistance never falls with frequency, and then Reff = Rdc, the run without AC
// resistance.
//
// Core-loss resistance. A core that loses P_core at the winding's mean square voltage c is a
// resistance across the winding's inductance (and its series resistance) of
//     Rp = c / P_core,
// which at that voltage takes exactly P_core. No core loss (P_core <= 0, or so small, below
// 1e-290 W, that c/P_core would overflow): no resistance there at all.
//
// Where that settles: one resistance per winding, found once for the design and held.
// Rp changes c: the circuit with Rp in place gives c(Rp), and the shunt takes
// P(Rp) = c(Rp)/Rp. P is 0 for an open Rp and for a short, with one largest value Pmax between;
// for P_core < Pmax it meets P_core twice. On the high side the winding's voltage is the
// circuit's (c moves less than Rp: elasticity e = dln c/dln Rp < 1), and P rises as Rp falls;
// on the low side Rp has taken the winding's current over (c ≈ I²·Rp², e ≈ 2). A real core
// sits on the high side: its loss at the operating point is the one entered. So before any
// run of the design (turn-on, steady state, every sweep alike) the operating point is searched
// with every core loss in place, and Rp is the high root of
//     Rp = c(Rp)/P_core,   in x = ln Rp:   f(x) = ln(c(Rp)/Rp) - ln P_core = 0,
// f' = e - 1 < 0 on the high side. From the lossless operating point (c0, no resistance)
// the first Rp is c0/P_core; a core loss lowers c, so that Rp lies at or above the high root,
// and the fixed-point step x <- x + f (Rp <- c(Rp)/P) walks down to it monotonically, at the
// rate e per step: fast where the loss is small, slow near Pmax. The step is a Newton step
// x <- x - f/s with s the slope of f between the last two points, taken between -1 (the
// fixed-point step) and -1/4 (at most four of them). Where f turns positive (a step passed the
// root, or a closed loop raised c as the resistance fell) the root lies between that point and
// the last one below: it is bracketed and found by the secant, held inside the bracket. Where
// f falls while Rp falls, a step has passed Pmax: the largest P is sought between the last
// three points by golden section, each probe at the parabola's vertex through them where that lies
// well inside (ln P is smooth about its top); one that meets P_core brackets the high root, and an
// interval shrunk to 3 % of Rp without meeting it shows Pmax < P_core: no resistance takes the
// loss, and the run is refused by the part's name before it starts. Where the first resistance cut
// c below a quarter of c0, it shorts the winding: read as a source behind a resistance Z (c =
// c0·R²/(R + Z)², Z = R1·(sqrt(c0/c1) - 1)), Pmax = c0/(4·Z) lies at R = Z, above R1, and P four
// times it or more; the next resistance is Z, the section starting there. A point at the loss to
// which P still rose from the last point below it may be the low root: outside a bracket of the
// high root it is stepped past upwards, not taken. It is refused sooner where c, not turning
// between the interval's points, keeps every P in it 5 % below P_core, and the parabola through the
// points puts its best one within 0.1 % of Pmax. Each winding's root is sought at once with the
// others', one trial per step, until every one takes its loss within 0.5 % (|f| < 0.005); a root
// not found within 30 trials is refused as beyond reach. The operating point is searched once,
// lossless (on a DC line whose sources no table changes started quick, and searched precisely where
// that fails or c still moves three windows on, its last step more than 0.6 times the one before);
// each trial starts from a copy of it with its own resistances, or, on a DC line whose sources no
// table changes, runs on from where the last trial settled where every resistance lies within a
// factor 2 of that trial's (its slow states are then near their point already); there a trial whose
// c still moves after 12 windows has its operating point searched with its own resistances in
// place, once in a search (again after one that settled its trial within two windows), and the
// trials after it start from that point. A new search per trial left a loop's slow states (a search
// ending at its limit) somewhere else each time: c jumped by 15 % between resistances 1e-5 apart,
// and the root was not found, or found elsewhere in another build; run on from the last trial
// before a table's change, the trials' clock ran into a line's drop-out a millisecond in, and a
// transformer's loss of 1 % was refused as beyond reach.
//   c is measured as the step holds it: each step's end voltage over the step (what the step's
// conductance takes, which the segment's exact square underrates across a switching edge by a per
// cent or so), over windows of 16 periods, or the sources' common period where longer, after 100
// periods run on from the operating point the search found (a sense transformer's magnetising
// current, which the search leaves to the settling, took 6 % more than its loss without them; on a
// DC line two windows, the windows after them judging the rest, but under hysteretic control
// sensing the capacitors), window after window until c stops moving: a trial resistance far below
// the winding's reactance holds a current round the winding for L/Rp, thousands of periods, and a
// regulated loop follows for hundreds; c taken in that transient gave roots the run never carried
// (1000 W "taken" at 0.03 ohm across closed_loop's choke, which carried 0.7 W). A slow state's
// geometric run is taken at the limit it points to once two windows agree on it. Where the trials
// run on (above), the lossless point is settled so before the first trial starts from it, and each
// trial settles one window before its measure. A trial whose c lies a share m (in ln c) from the
// one its resistance takes its loss at is no root: its c steers the next trial only, and stops once
// its drift stays within m/10 of c (within 1e-3 below m = 1 %, so a root is only ever taken at the
// full settling).
//   The golden section's upper end, where no point above the best one was measured (the first
// resistance c0/P already past Pmax, or below the low root where c rises as R falls), lies a
// factor e above the best point at least, and moves up while the best point does; a point there
// between the roots walks up to the high one. The most any resistance took is kept: the refusal
// names it. A best point confirmed from loose probes is not yet the peak: those probes were
// measured to a share of their distance from the loss, not from one another, so before a refusal
// the top is sectioned again at full settling over the span in which a smooth top falls by twice
// the tolerance, 2·sqrt(2·0.005) in ln Rp about the best peak, and the section's best, measured
// twice in agreement, is the peak.
//   A refusal with no peak measured settled, or one measured only after the best point's settled
// measure still moved where its windows ran out, is searched again: the first resistance c0/P of a
// loss far beyond reach lies far below the top, and a converter whose state there is not the one
// it reaches from rest (a hysteretic comparator's cycles, which leave it in another pattern of
// cycles at another c) walks the search into points that never settle, and the settled section
// it ends in names a most well below what runs (the hysteretic choke at 26.25 W named 4.67 W while
// 5.40 W runs; at 50 W its settled section, run on from states far above the top, named 5.37 W).
// So the root begins again, at most six times, seeking a loss a fifth above the
// most any trial took, whose first resistance lies near the top on the high side, as a user entering
// that loss would have it searched: the search starts over from the lossless point, so that no
// state a trial left carries into it (run on from the first search's lossless point, the hysteretic
// choke's first trial at 69.8 ohm locked into a comparator cycle at 1.3 MHz and took 3.6 W, where a
// search begun afresh for the same loss takes 5.25 W there at its 100 kHz); the design's only core
// loss alone, whose search nothing else shares. A loss it takes runs, and the next search seeks a fifth above
// that; the figure named is the most of every search.
//   Where the operating point cannot be found (a design whose steady state is refused, or a
// search that fails), there is no point at which the entered loss is the core's: the run is
// refused, naming the core losses, rather than run with a resistance from a guess.
//   Rp is then the same in a turn-on, a steady state and a sweep: the circuit a user would give
// any circuit simulator. A turn-on's soft start cannot short an idle winding, and a short run
// takes less than the loss where the converter has not come up to its operating point, as the
// core would.
//
// The shunt across the power transformer's centre winding. The primary loop of the switch
// state presents Vw = A·It + B to the winding's terminals (It the terminal current); Rp from
// terminal to terminal, in parallel with the winding branch carrying Iw, with g = 1/Rp:
//     It = Iw + g·Vw   =>   Vw = A·(Iw + g·Vw) + B   =>   Vw = A'·Iw + B',
//     A' = A/(1 - g·A),   B' = B/(1 - g·A)
// so the winding branch sees the loop in parallel with Rp, and after the solve the terminal
// current is It = Iw + g·(A'·Iw + B'). Referred to a centre winding of Nc turns instead of the
// primary's Np, the same core loss is Rp·(Nc/Np)² = Rp·Lc/Lp.
//   The reset behind the shunt (the two-switch primary's diodes, the passive clamp's rectifier).
// The diodes carry the terminal current It = Iw + g·Vw, with Vw = -Vc the reset's voltage, so
// they stop where Iw = g·Vc, before the magnetising current has run out; the winding keeps Iw.
// From there the switches and diodes are open, the loop their open resistance Ro (A = -Ro,
// Ro ≫ Rp), and the winding rings down through Rp alone. With the magnetising branch (Lm, Rm;
// the secondaries' rectifiers blocking) the centre's step gives
//     Iw = Lm·s·Iwprev/(Lm·s + Rm + R'),   Vw = -R'·Iw + B',   R' = -A' = Rp·Ro/(Ro + Rp)
// and continuously (Rm ≪ Rp) Iw = Iw1·exp(-t·Rp/Lm), Vw = -Rp·Iw, until the switches turn on
// again with Iw > 0 left. Without a shunt Iw and It are one and end together at 0. Over one
// period T in the steady state (on for Ton at Von, Im rising from Im0 to Ipk = Im0 + Von·Ton/Lm;
// clamped at Vc while Ipk·Rp > Vc, for t1 = Lm·(Ipk - Vc/Rp)/Vc; ringing from
// Im1 = min(Ipk, Vc/Rp) for t2 = T - Ton - t1, so Im0 = Im1·exp(-t2·Rp/Lm)):
//     c = (Von²·Ton + Vc²·t1 + Rp·Im1²·Lm/2·(1 - exp(-2·t2·Rp/Lm)))/T.
// Ended on the winding's current instead, the reset kept the lossless clamp's length and c its
// lossless value: the shunt took its loss at c0 and the resistance came out c0/c higher.
//
// The choke's shunt behind the transformer's leakage L_lk = Ls - M²/Lp: at each switching
// edge the branch current steps by ΔV/Rp and settles with τ = L_lk/Rp. Backward Euler at the
// step growth rule's h = τ/5 slows that exponential by some 10 %: a fixed 4 ohm across
// first_config's choke (τ = 0.5 us) took 65.95 W against the circuit's 67.1 W. The step is
// held to τ/20 over 3 τ after every edge and rectifier event (66.69 W at 4 ohm), where τ is
// above a hundredth of the period (AnalMWind.cpp).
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

#include <cmath>
#include <cstdint>

#include "analysis/context/AnalEngine.h"

// The periods the means weigh, on a DC line (above); on an AC line a line period's.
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
// A winding's mean square voltage below a microvolt rms: no voltage of its own (a converter
// stopped, a winding shorted to rounding).
bool SilentWinding(double meanSquareVoltage);
// c/P, or 0 where that would not be a finite number (tested before dividing).
double CoreLossResistance(double meanSquareVoltage, double coreLoss);

// Puts the core-loss resistance in place for the whole run (0: none).
void HoldCoreResistance(WindingLoss* w, double resistance);

// One step of length h ending at (current, voltage); writes the slope dI/dt when slope is given.
// 1, or 0 when a value is not finite.
int32_t AccumulateWindingStep(WindingLoss* w, double* slope, double current, double voltage, double h);

// The period of length period ends: the means and the effective resistance. early: fewer than
// ten steps or half a period since the run began. 1 (nothing changes while the integrals are
// 0), or 0 when a value is not finite.
int32_t AverageWindingCurrents(WindingLoss* w, double period, bool early, const WindingLossValues& v,
                               double window = kLossWindow);

// Seeds the means with a period of the given mean, mean square current and mean square voltage
// (the operating point's), as one counted period.
int32_t SeedWindingLoss(WindingLoss* w, double meanCurrent, double meanSquareCurrent, double meanSquareVoltage,
                        const WindingLossValues& v);

// The effective resistance at a mean m and mean square b.
double EffectiveWindingResistance(double m, double b, const WindingLossValues& v);

// The core-loss conductance of the step (0 without one).
inline double CoreConductance(const WindingLoss& w) { return w.conductance; }

// The search of one winding's core-loss resistance (above): each call gives it the mean square
// voltage c measured with the resistance in place (none on the first call, the lossless
// operating point) and sets the next resistance to try.
struct CoreLossRoot {
    // kStepped: the trials closed on the loss from either side without one taking it (a step
    // in c, or a c that scatters more than the tolerance).
    enum State { kSeeking, kFound, kBeyondReach, kStepped };
    double loss = 0.0;         // W
    State state = kSeeking;
    double resistance = 0.0;   // ohm in place; 0 before the first call
    int32_t points = 0;        // points taken (the lossless one not counted)
    double x[3] = {}, f[3] = {};  // the last three points, newest first
    // A bracket: lo where f > 0, hi above it where f < 0.
    bool bracketed = false;
    double loX = 0.0, loF = 0.0, hiX = 0.0, hiF = 0.0;
    // Golden section for Pmax: a < m < b, m the best point so far.
    bool golden = false;
    double ga = 0.0, gm = 0.0, gb = 0.0, gfa = 0.0, gfm = 0.0, gfb = 0.0;
    // An end that took nothing because its settled measure still moved, not because the converter
    // stopped there.
    bool gaUnsettled = false, gbUnsettled = false;
    // The largest loss a resistance took so far (W): where none takes the entered one, the most
    // the part can lose there, for its message.
    double most = 0.0;
    double c0 = 0.0;           // V²: the lossless point's
    bool peakProbed = false;   // the next resistance is the one the last point put Pmax at
    bool walking = false;      // walking up from resistances the converter does not run with
    int32_t parabolic = 0;     // golden-section probes in a row taken at the parabola's vertex
    // Where stepped: the losses the bracket's two ends took, below and above the entered one (W).
    double below = 0.0, above = 0.0;
    // The resistance measured nearest its loss (|f| least), held where the search's work runs out.
    double best = 0.0, bestMiss = HUGE_VAL;
    // A narrowed section's best point measured again at full settling (its probes were measured
    // only to a share of how far they lay from the loss): the most the part takes, which the
    // refusal names where it is set (W), and the section's lower end, from which the walk down
    // looks for a higher peak.
    bool confirming = false;
    // The best point, confirmed, measured once more, run on; the less of the two is its peak
    // (W: the confirmed one's).
    bool again = false;
    double confirmed = 0.0;
    bool settled = false;      // every trial from here on measured at full settling
    // The flat top about the best peak, sectioned again at full settling before a refusal names
    // it: the loose probes that closed on the peak were measured to a share of their distance from
    // the loss, not of their distance from one another, and could close about the wrong point of
    // the top. peakX: where the peak named lies (ln Rp); topWanted: a peak was confirmed from
    // loose probes.
    bool topSection = false, topSearched = false, topWanted = false;
    // The top section's best point measured once more: the less of the two is its peak (W: the
    // section's).
    bool topAgain = false;
    double topBest = 0.0;
    double peakX = NAN;
    // How far an unmeasured end of the section lies from its best point, in ln Rp at least.
    double span = 0.0;
    double peak = 0.0;
    bool descending = false;
    int32_t descents = 0;      // steps of the walk down since the last peak measured
    // Its trial is measured at full settling.
    bool SettlesFully() const { return confirming || again || settled || topSection || topAgain; }
    // The search again, for a loss above the most it took (below): the loss entered, the times it
    // began again, and the most the searches before took or named (W).
    double entered = 0.0;
    int32_t restarts = 0;
    double floor = 0.0;
    // This step's measure, at full settling, still moved where its windows ran out (taken as
    // nothing); and a best point so measured again: the walk up from it and its section ran on
    // from states the converter reached far from its top, where its c never settles (a converter
    // that stops there, uvlo's at its lockout, took nothing settled: its walk up is its peak's).
    bool moved = false;
    bool unconfirmed = false;
    // The only core loss of its design: it may begin again (its search starts over, lossless).
    bool alone = false;
};
// The peak a refusal would name is not one the search measured from near the top: none was
// measured settled, or only after a confirmation whose c still moved.
inline bool PeakUnsure(const CoreLossRoot& r) { return !(r.peak > 0.0) || r.unconfirmed; }
// |f| below which a resistance takes its loss, and the most searches.
constexpr double kCoreLossTolerance = 0.005;
constexpr int32_t kCoreLossSearches = 30;
void StartCoreLossRoot(CoreLossRoot* r, double coreLoss);
// The f a settled trial is compared with (a settled section's best point's, the settled walk's last
// point's, the peak's on the walk down from it); NAN where there is none.
double SettledComparison(const CoreLossRoot& r);
// The f below which a point of the walk down from a measured peak has its verdict whatever it
// does next, so long as it only falls: below that peak and the loss by twice the tolerance; NAN
// elsewhere, where a point's value itself is needed.
double VerdictBelow(const CoreLossRoot& r);
// The figure a refusal names: the peak measured at full settling where there is one.
// A search begun again names no loose trial's most: near a top its converter may fall into cycles
// that never settle, and a loose trial is read by where its window lands (sense_loop's sense core
// on 10 nH with 3 V into 10 ohm at 520 kHz stops and restarts over some 20 windows: a loose trial
// read 2.57 mW where the settled ones take 1.2-1.5 mW, was named, and was refused when entered).
inline double MostCoreLoss(const CoreLossRoot& r) {
    return std::fmax(r.floor, r.peak > 0.0 ? r.peak : r.restarts > 0 ? 0.0 : r.most);
}
// A settled section's best point stands for its peak.
inline void TakeSettledSectionPeak(CoreLossRoot* r) {
    if (r->settled && r->golden && std::isfinite(r->gfm)) r->peak = std::fmax(r->peak, r->loss * std::exp(r->gfm));
}
// A refusal without a sure peak, searched again for a loss a fifth above the most a trial took
// (above): the root starts over, its next measure the lossless point's; true where it does.
bool RestartCoreLossRoot(CoreLossRoot* r);
// The figure a refusal names: that most, and a loss up to the search's tolerance above it, which a
// trial at the most takes as its own (closed_loop's choke: 60.98 W at most, named "61 W", and
// 61.2 W was taken by a resistance that took 60.97 W), less the share to which a settled trial's c
// is measured: two searches read one top that far apart, and the figure must run in the search the
// user starts with it (closed_loop's choke read its top at 60.98-61.00 W, 61.5 W named 61.3 W, and
// 61.3 W, its top read 60.992 W, was refused naming 61.2 W).
constexpr double kTopReadShare = 1e-3;
inline double NamedCoreLoss(const CoreLossRoot& r) {
    return MostCoreLoss(r) * std::exp(kCoreLossTolerance) * (1.0 - kTopReadShare);
}
// The next state after a search at r->resistance gave the mean square voltage c (V²).
CoreLossRoot::State StepCoreLossRoot(CoreLossRoot* r, double c);

// The winding branch with a conductance g across it (g = 0: unchanged).
inline BranchPair ShuntedBranch(const BranchPair& winding, double g) {
    if (g == 0.0) return winding;
    const double k = 1.0 / (1.0 + g * winding.z);
    return {winding.z * k, winding.e * k};
}

// An inductor's slot at the run's start: on when it is present and its part has a loss; a core
// loss's resistance held at resistance (0: none).
void ResetInductorLoss(InductorLoss* x, bool present, const WindingLossValues& v, double resistance);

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

// The period end for an inductor's slot. 1; 0 when not finite.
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
