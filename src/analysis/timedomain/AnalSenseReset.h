// Whether the primary's current sense transformer resets as the run takes it to. The run keeps
// one path for its rectifier and empties the core at each turn-off; the circuit's anti-parallel
// pair returns the core's current through the burden and the second diode in the off-time, which
// takes the reset time of AnalMPri.h. With a small drop or burden the core does not reset in the
// off-time, keeps a DC magnetising current, and the burden reads the switch current less it.
//   Over the figures' window the watch steps the drawn pair's magnetising current beside the run,
// driven by the run's winding current (SensePairMagnetizingCurrent), each period from its
// turn-on. The period maps the current Im0 at its turn-on to Im1 = P + G·Im0, G the product of
// the steps' gains, so its periodic state starts at Im0 + (Im1 - Im0)/(1 - G); the period's
// sensed peak n·Rs·(Iw - Im) is moved by n·Rs·G' times that shift, G' the gain up to the peak.
// (G is 0 where the core resets: the period's own figure is the periodic one.) The last whole
// period's peak against the run's own in it says how far the run's reading is off, for the switch
// current the run has; the run says so from kSenseResetShare.
//   Against the pair as drawn (the reproducers at 3000 periods): see AnalSenseReset.cpp.
//   Nothing allocates; outside the window a step costs a comparison.
#pragma once

#include <cstdint>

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
    double CircuitPeak() const { return circuitPeak_; }
    double CoreCurrent() const { return coreCurrent_; }  // the circuit's Im at a turn-on (A, primary)
    int32_t Periods() const { return periods_; }
    // The run ended: where the run's sensed peak is off the circuit's by kSenseResetShare or more,
    // the run says so with the parts, the circuit's figure and the share. 1 when it warned.
    int32_t Report(const AnalysisContext& ctx) const;

private:
    void Take(const AnalysisContext& ctx);
    void ClosePeriod();

    bool on_ = false, started_ = false, wasOn_ = false, primed_ = false;
    double from_ = 0.0, timePrev_ = 0.0;
    double im_ = 0.0, im0_ = 0.0, gain_ = 1.0;
    double scale_ = 0.0;  // n·Rs (V/A)
    double periodRun_ = 0.0, periodCircuit_ = 0.0, peakGain_ = 0.0;
    double runPeak_ = 0.0, circuitPeak_ = 0.0, coreCurrent_ = 0.0;
    int32_t periods_ = 0;
    SenseTransformer ct_{};
    double lp_ = 0.0, iwPrev_ = 0.0;
    bool haveCt_ = false, haveWinding_ = false;
};

// Share by which the run's sensed peak may be off the circuit's before the run says so.
constexpr double kSenseResetShare = 0.01;
