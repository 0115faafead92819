// Whether the on-time leaves a reset winding's rectifier open past its breakdown voltage. The
// run steps that breakdown (AnalMPri.h: the reset winding clamped beside the primary, a device of
// the one device rule), so a step ends at most the rule's slack past it; one that ends further
// out held the rectifier open where the circuit's breaks down, and the run says so, with how long
// and how far, beside the stress box that names the first step alone. (The preset's turn-on,
// its bulk ringing behind the line filter to twice 61 V on its 100 V rectifier, steps it and
// says nothing.)
//   Nothing allocates; a step costs a comparison.
#pragma once

#include <cstdint>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalDevices.h"

class ResetBreakdownWatch {
public:
    // Nothing without a reset winding whose rectifier has a breakdown voltage.
    void Start(const AnalysisContext& ctx);
    void Observe(const AnalysisContext& ctx) {
        // (A NOT_SET voltage reads past any rating here: Take tells it apart.)
        if (on_ && ctx.primary.switchState == 2 && !ctx.engine.resetBreakdownOn &&
            -ctx.primary.senseAmpVoltage > rating_ + kKneeSlack)
            Take(ctx);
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
