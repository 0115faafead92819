// Whether a steady-state run repeats: its whole state (every capacitor voltage and inductor
// current of the line side, the primary and the outputs, the core's magnetising current, the
// control networks' capacitors) sampled as each switching period of the run's last stretch
// begins, and averaged over up to five consecutive windows of whole source cycles (the run's
// last half). A state that approaches its point geometrically moves by D1 = M2 - M1 and then
// D2 = M3 - M2, r = D2/D1 per window, and still lies D2·r/(1 - r) from it after the last window:
// the run has settled where that is within every state's tolerance. Over five windows, the
// four moves also fix two modes (an approach and a ring riding it), and the state still lies
// where both leave it, if that is further.
#pragma once

#include <cstdint>

#include "analysis/context/AnalContext.h"

class SteadyStateRepeat {
public:
    // At a steady-state run's start, the run clock at 0: the states the design has, their scales
    // and the windows. A turn-on run, or one too short for two windows, is never judged.
    void Start(const AnalysisContext& ctx);
    // At each period's start (a clock's, or hysteretic control's rising drive edge): sampled
    // where it falls within the windows.
    void NewPeriod(const AnalysisContext& ctx);
    // The run is judged: a steady state long enough for two windows.
    bool Judges() const { return judged_; }
    // After the run: false where some state has yet to move beyond its tolerance.
    bool Settled() const;
    // The largest share of its tolerance that a state has yet to move (the judgement's figure;
    // above 1 is unsettled).
    double WorstShare() const;

    // The same states without a run's windows, for a measure that judges them itself: the step's
    // period starts summed until the measure takes them (TakeWindow), each state's scale, and
    // whether its amplifier holds it at a limit.
    void Watch(const AnalysisContext& ctx);
    int32_t Count() const { return count_; }
    double Scale(int32_t i) const { return states_[i].scale; }
    bool Clamped(int32_t i) const { return states_[i].clamp && *states_[i].clamp != 0; }
    // The periods sampled since the last call, each state's mean over them and the variance of
    // that mean (from their scatter); the state now where no period began. Starts anew.
    int32_t TakeWindow(double* mean, double* variance);

    static constexpr int32_t kMaxStates = 96;
    static constexpr int32_t kWindows = 5;

private:
    void Add(const double* value, double scale, const int32_t* clamp = nullptr, bool output = false);
    void AddStates(const AnalysisContext& ctx);

    struct State {
        const double* value = nullptr;
        double scale = 0.0;  // the unit the state's tolerance is a share of (V or A)
        double origin = 0.0;  // its value at the run's start: the sums are taken from it
        const int32_t* clamp = nullptr;  // its amplifier's clamp state (0 linear), where it has one
        bool output = false;  // an output's capacitor
    };
    State states_[kMaxStates];
    int32_t count_ = 0;
    bool judged_ = false;
    double from_ = 0.0;  // the first window's start (s), where hysteretic control sets the periods
    int32_t perWindow_ = 0;  // periods a window, where the clock sets them
    int32_t firstSampled_ = 0;  // the first sampled period's number (the run's first is 0)
    int32_t started_ = 0;  // periods begun since the run's start
    double span_ = 0.0;  // one window (s)
    double horizon_ = 0.0;  // the run, in windows
    int32_t windows_ = 0;
    int32_t samples_[kWindows] = {};
    bool watching_ = false;
    int32_t watched_ = 0;
    double watchSum_[kMaxStates] = {};
    double watchSquare_[kMaxStates] = {};
    double sum_[kWindows][kMaxStates] = {};
    double square_[kWindows][kMaxStates] = {};
};
