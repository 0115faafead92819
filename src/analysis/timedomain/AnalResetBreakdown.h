// Whether the on-time drives a reset winding's rectifier past its breakdown voltage. The run
// holds the rectifier open at any reverse voltage; the drawn circuit's would break down there,
// clamp the reset winding at its breakdown less the bulk and pass a current through the winding
// into the bulk beside the primary's, which the run does not step. (The three-output preset's
// turn-on: the bulk ringing behind the line filter puts up to 121.8 V on its 100 V rectifier for
// 0.48 ms of 1.5 ms, from 0.65 ms.) The watch keeps how long and how far, so that the run says its
// figures there are not the circuit's, beside the stress box that names the first step alone.
//   (The step that cuts the reset's current at a turn-on, which the stress check leaves out for
// the L·dI/h its windings carry, ends the rectifier forward, at its knee at most: nothing here.)
//   Nothing allocates; a step costs a comparison.
#pragma once

#include <cstdint>

#include "analysis/context/AnalContext.h"

class ResetBreakdownWatch {
public:
    // Nothing without a reset winding whose rectifier has a breakdown voltage.
    void Start(const AnalysisContext& ctx);
    void Observe(const AnalysisContext& ctx) {
        // (A NOT_SET voltage reads past any rating here: Take tells it apart.)
        if (on_ && ctx.primary.switchState == 2 && -ctx.primary.senseAmpVoltage >= rating_) Take(ctx);
    }
    double HeldTime() const { return held_; }      // s past its breakdown with the switch on
    double FirstTime() const { return first_; }    // run time of the first such step's end (s); < 0: none
    double Most() const { return most_; }          // the largest reverse voltage there (V, positive)
    // The run ended: where the rectifier was held open past its breakdown, the run says so with
    // the rectifier, its rating, the most it reached, the time and its start. 1 when it warned.
    int32_t Report(const AnalysisContext& ctx) const;

private:
    void Take(const AnalysisContext& ctx);

    bool on_ = false;
    double rating_ = 0.0;
    double held_ = 0.0, first_ = -1.0, most_ = 0.0;
};
