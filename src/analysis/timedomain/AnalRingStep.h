// The run's check of its largest step against the primary's ring: an active clamp's or a
// resonant reset's capacitor C with the power transformer's magnetising inductance Lm, and the
// transformer's leakage, through which the switch's turn-off hands the output current over.
//
// While the switch is off the winding rings with the capacitor alone (the output rectifiers
// hand the load to the chokes), and backward Euler, Lm·(i - i') = h·v and C·(v - v') = -h·i,
// takes the pair's energy through a step to
//   E' - Lm·(i - i')²/2 - C·(v - v')²/2,
// a loss the circuit does not have, which the line pays for: the run's efficiency reads that
// much low, and its line power high or its outputs low. The same holds for the secondaries'
// currents while the switch is off: with the winding currents I = (ip, is) and the inductance
// matrix L, a step takes dI'·L·dI/2; written with the magnetising current im = ip + Σ mps·is/Lp,
//   dI'·L·dI = Lp·dim² + dis'·(Lss - mps·mps'/Lp)·dis,
// the second term the leakage's (the Schur complement, the secondaries' inductance with the
// primary's flux held). Off, the secondaries' currents move only in the hand-over at the turn-off,
// which the circuit takes over the leakage's own time into the capacitor; a step longer than that
// drops the leakage's energy. (With the switch on the secondaries ramp with the chokes: read at
// the steps' ends a ramp books dI'·L·dI/2 that the circuit and the run both keep.)
//   The watch adds both over the figures' window. At a design's own clock the ring spans hundreds
// of largest steps and the whole reads 0.61 % of the line's power on active_clamp (0.19 the ring,
// 0.42 the leakage; its efficiency 0.63 % below the same run with steps sixteen times shorter) and
// 0.42 % on resonant_reset. Far below the clock the step is a tenth of the ring or more:
// active_clamp at an eighth reads 7.8 % for 7.7 %, resonant_reset at a sixth 7.0 % for 7.3 %;
// with its transformer's inductances ten times the design's, active_clamp at a quarter of its
// clock reads 1.2 % (1.0 of it the leakage) for 1.5 %, at an eighth 1.2 % for 1.3 %. So the run
// says so from 0.75 % (active_clamp at its own clock reads 0.72 % over the tenth before its hundredth
// period from rest, its efficiency 0.59 % low). (The transformer's step losses with the switch on, the
// ramps read at the steps' ends, run to 1-4.6 % of the line's power at the designs' own clocks,
// where the line power is within a few tenths of a per cent of the circuit's: no measure of the
// error; nor is the leakage's hand-over in the stages without a capacitor ring, whose windings
// the bulk clamps: first_config books 0.79 % there and its efficiency is within 0.05 %.)
//   Nothing allocates; outside the window a step costs a comparison.
#pragma once

#include <cstdint>

#include "analysis/context/AnalConst.h"

class AnalysisContext;

class RingStepWatch {
public:
    // Watches from windowStart (s) on; nothing where the primary has no such ring.
    void Start(const AnalysisContext& ctx, double windowStart);
    void Observe(const AnalysisContext& ctx) {
        if (on_ && Inside(ctx)) Take(ctx);
    }
    // The damping the stepping puts on the ring and the leakage, and the line's power, over the
    // window (W).
    double Damping() const;
    double LeakageDamping() const;  // its leakage's part (W)
    double LinePower() const { return span_ > 0.0 ? lineEnergy_ / span_ : 0.0; }
    double RingPeriod() const;  // s
    double LargestStep() const { return largest_; }  // s
    // The stepping's damping of the circuit's ring with a capacitance c in place of the design's
    // (W), from the magnetising current's swing in the on-time and the off-time the window
    // measured; the leakage's part is not in it. See AnalRingStep.cpp.
    double RingDampingWith(double c) const;
    // The least capacitance with which the ring's damping and the leakage's, as measured, take at
    // most share of the line's power, within the range the circuit's ring works in; 0 for none.
    double CapacitanceFor(double share) const;
    // The run ended: where the damping passes kRingDampingShare of the line's power, the run
    // says so with the ring, its steps and the share; a ring shorter than two largest steps is
    // named with the two values that set it, and the capacitance with which the ring's damping
    // keeps below the share, or what decides that none does. 1 when it warned.
    int32_t Report() const;

private:
    // The window's mean off-time (s; 0 before a turn-off) and the capacitances where the
    // circuit's ring is the one RingDampingWith models (F, least and most).
    double OffTime() const { return turnOffs_ > 0 ? offTime_ / turnOffs_ : 0.0; }
    double LeastRingCapacitance() const;
    double MostRingCapacitance() const;
    bool Inside(const AnalysisContext& ctx) const;
    void Take(const AnalysisContext& ctx);
    // J backward Euler takes from the leakage (dis'·(Lss - mps·mps'/Lp)·dis/2) in a step.
    double LeakageStepDamping(const double* is) const;

    bool on_ = false;
    bool resonant_ = false;  // the reset capacitor's ring, else the clamp's
    bool reports_ = false;   // the run says where its damping passes the share
    double from_ = 0.0;
    double lm_ = 0.0, c_ = 0.0;
    int32_t outputs_ = 0;
    double leakage_[kMaxOutputs][kMaxOutputs] = {};  // Lss - mps·mps'/Lp (H)
    double largest_ = 0.0;
    double span_ = 0.0, lineEnergy_ = 0.0;
    double damped_ = 0.0;         // J
    double leakageDamped_ = 0.0;  // J
    double linePrevious_ = 0.0, currentPrevious_ = 0.0, voltagePrevious_ = 0.0;
    double secondaryPrevious_[kMaxOutputs] = {};
    bool primed_ = false;
    // The drive's periods in the window: its time off (s), its turn-offs, and the magnetising
    // current's rise over each on-time (A, summed).
    double offTime_ = 0.0;
    int32_t turnOffs_ = 0;
    double swing_ = 0.0;
    double onCurrent_ = 0.0;
    bool wasOn_ = false, haveOn_ = false;
};

// Share of the line's power the ring's damping may take before the run says so.
constexpr double kRingDampingShare = 0.0075;
