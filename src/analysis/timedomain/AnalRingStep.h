// The run's check of its largest step against the primary's ring: an active clamp's or a
// resonant reset's capacitor C with the power transformer's magnetising inductance Lm.
//
// While the switch is off the winding rings with the capacitor alone (the output rectifiers
// hand the load to the chokes), and backward Euler, Lm·(i - i') = h·v and C·(v - v') = -h·i,
// takes the pair's energy through a step to
//   E' - Lm·(i - i')²/2 - C·(v - v')²/2,
// a loss the circuit does not have, which the line pays for: the run's efficiency reads that
// much low, and its line power high or its outputs low. The watch adds it over the figures'
// window. At a design's own clock the ring spans hundreds of largest steps and the loss is a
// few tenths of a per cent of the line's power (active_clamp 0.16 %, resonant_reset 0.35 %);
// far below the clock the step is a tenth of the ring or more. Against the same turn-ons with a
// largest step eight times shorter, active_clamp switched at a third to a twelfth of its clock
// read 0.64, 1.1, 1.7, 2.6, 6.9 and 7.2 % for an efficiency 0.77, 1.46, 2.2, 3.0, 6.8 and 6.3 %
// low, resonant_reset at a half to a twelfth 0.72, 1.4, 2.2, 4.3, 6.6 and 7.9 % for 1.3, 1.3,
// 1.9, 3.9, 6.2 and 6.2 %: the rest is the on-time's and the filters' share. So the run says so
// from half a per cent. (The transformer's other step losses, the ramps read at the steps'
// ends, run to 1-4.6 % of the line's power at the designs' own clocks, where the line power is
// within a few tenths of a per cent of the circuit's: no measure of the error.)
//   Nothing allocates; outside the window a step costs a comparison.
#pragma once

#include <cstdint>

class AnalysisContext;

class RingStepWatch {
public:
    // Watches from windowStart (s) on; nothing where the primary has no such ring.
    void Start(const AnalysisContext& ctx, double windowStart);
    void Observe(const AnalysisContext& ctx) {
        if (on_ && Inside(ctx)) Take(ctx);
    }
    // The damping the stepping puts on the ring, and the line's power, over the window (W).
    double Damping() const;
    double LinePower() const { return span_ > 0.0 ? lineEnergy_ / span_ : 0.0; }
    double RingPeriod() const;  // s
    // The run ended: where the damping passes a per cent of the line's power, the run says so
    // with the ring, its steps and the share. 1 when it warned.
    int32_t Report() const;

private:
    bool Inside(const AnalysisContext& ctx) const;
    void Take(const AnalysisContext& ctx);

    bool on_ = false;
    bool resonant_ = false;  // the reset capacitor's ring, else the clamp's
    double from_ = 0.0;
    double lm_ = 0.0, c_ = 0.0;
    double largest_ = 0.0;
    double span_ = 0.0, lineEnergy_ = 0.0;
    double damped_ = 0.0;  // J
    double linePrevious_ = 0.0, currentPrevious_ = 0.0, voltagePrevious_ = 0.0;
    bool primed_ = false;
};

// Share of the line's power the ring's damping may take before the run says so.
constexpr double kRingDampingShare = 0.005;
