// Whether the primary's current sense transformer resets as the run takes it to. The run keeps
// one path for its rectifier and empties the core at each turn-off; the circuit's anti-parallel
// pair returns the core's current through the burden and the second diode in the off-time, which
// takes the reset time of AnalMPri.h. With a small drop or burden the core does not reset in the
// off-time, keeps a DC magnetising current, and the burden reads the switch current less it.
//   Over the figures' window the watch steps the drawn pair's magnetising current beside the run,
// driven by the run's winding current (SensePairMagnetizingCurrent, exact for it linear over a
// step), each period from its turn-on, and keeps the period's steps. The period maps the current
// Im0 at its turn-on to Im1 = P(Im0), piecewise affine with the slope G, the product of the
// steps' gains (0 where the core resets); its periodic state, the fixed point, is found on the
// last whole period by Newton's steps re-stepping it, held within the bracket the steps so far
// give. (One step from the running current, Im0 + (Im1 - Im0)/(1 - G), is exact only where the
// diodes' course does not move with Im0; on resonant_reset sensed through its transformer, whose
// path carries the reset's ring, τ = Lm/r is 0.12 s against a 1 us period, 1/(1 - G) is 5000,
// and that step put the core at 54 A where the pair stepped on the nodal oracle keeps 2.71 A.)
// The last whole period's peak against the run's own in it says how far the run's reading is
// off, for the switch current the run has; the run says so from kSenseResetShare.
//   Against the pair as drawn stepped on the nodal oracle over the same period of the run's
// switch current (the reproducers at 3000 periods, the 0 V, 0.1 V, 0.15 V at 2.6 ohm and 0.7 V
// at 26 V cells, resonant_reset at 290 kHz and 1 MHz): within 0.003 % of its sensed peak.
//   A period of more steps than the watch keeps (kSenseResetSteps) takes that one step instead.
//   Nothing allocates after Start; outside the window a step costs a comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/models/AnalMPri.h"

class AnalysisContext;

class SenseResetWatch {
public:
    // Watches from windowStart (s) on; nothing without the primary's sense transformer.
    void Start(const AnalysisContext& ctx, double windowStart);
    void Observe(const AnalysisContext& ctx) {
        if (on_) Take(ctx);
    }
    // The burden's peak voltage in the run's last whole period of the window, and the drawn
    // circuit's, periodic (V).
    double RunPeak() const { return runPeak_; }
    double CircuitPeak() const {
        Solve();
        return circuitPeak_;
    }
    double CoreCurrent() const {  // the circuit's Im at a turn-on (A, primary)
        Solve();
        return coreCurrent_;
    }
    int32_t Periods() const { return periods_; }
    // The run ended: where the run's sensed peak is off the circuit's by kSenseResetShare or more,
    // the run says so with the parts, the circuit's figure and the share. 1 when it warned.
    int32_t Report(const AnalysisContext& ctx) const;

private:
    struct Step {
        double h, winding, inductance, ratio;  // s, A, the magnetising inductance (H), n
    };
    void Take(const AnalysisContext& ctx);
    void ClosePeriod();
    // The last whole period stepped from Im0: Im1, and the slope and the sensed peak (V).
    double Stepped(double start, double* gain, double* peak) const;
    void Solve() const;

    bool on_ = false, started_ = false, wasOn_ = false, primed_ = false;
    double from_ = 0.0, timePrev_ = 0.0;
    double im_ = 0.0, im0_ = 0.0, gain_ = 1.0;
    double scale_ = 0.0;  // n·Rs (V/A)
    double periodRun_ = 0.0, periodCircuit_ = 0.0, peakGain_ = 0.0;
    double runPeak_ = 0.0;
    int32_t periods_ = 0;
    SenseTransformer ct_{};
    double lp_ = 0.0, iwPrev_ = 0.0;
    bool haveCt_ = false, haveWinding_ = false;
    // The period's steps and the last whole period's, from the winding's current before the
    // first; kept false where a period outgrew them.
    std::vector<Step> steps_, last_;
    double stepsFrom_ = 0.0, lastFrom_ = 0.0, lastStart_ = 0.0;
    bool stepsKept_ = false, lastKept_ = false;
    // The last whole period's figures: one step from the running current, until solved.
    mutable bool solved_ = true;
    mutable double circuitPeak_ = 0.0, coreCurrent_ = 0.0;
};

// Share by which the run's sensed peak may be off the circuit's before the run says so.
constexpr double kSenseResetShare = 0.01;
// The steps of a period the watch keeps to solve its fixed point on.
constexpr size_t kSenseResetSteps = 16384;
