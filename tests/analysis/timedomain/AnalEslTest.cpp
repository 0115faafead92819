// A sensing inductance's flux given out over the switch's edge: what it gives out is what it took
// in, and the decay kept between steps for their h and tau is what that step's own would be,
// whichever ESL used it last and whatever changed since.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "analysis/context/AnalEngine.h"
#include "analysis/timedomain/AnalABCP.h"

namespace {

struct EslStep {
    int which;     // the ESL stepped (two share one kept decay)
    double flux;   // V·s taken in over the step
    double h;      // s
    double edge;   // s
};

// Two ESLs stepping in turn through repeated and changed steps and edges: the turn-on's and the
// turn-off's edge at one step length, a step under 1e-4 of the edge and one beyond 40 of it, a
// flux taken in at once and given out over later steps.
constexpr EslStep kSteps[] = {
    {0, 2e-9, 1e-9, 5e-9},   {1, -1e-9, 1e-9, 5e-9}, {0, 0.0, 1e-9, 5e-9},    {0, 0.0, 1e-9, 2e-9},
    {1, 0.0, 1e-9, 2e-9},    {0, 1e-9, 2e-9, 2e-9},  {1, 3e-9, 1e-13, 2e-9},  {0, 0.0, 1e-13, 2e-9},
    {1, 0.0, 1e-13, 5e-9},   {0, -4e-9, 1e-9, 5e-9}, {1, 0.0, 1e-7, 1e-9},    {0, 0.0, 1e-7, 1e-9},
    {0, 0.0, 1e-9, 5e-9},    {1, 1e-9, 1e-9, 2e-9},  {1, 0.0, 1e-9, 5e-9},    {0, 0.0, 1e-9, 2e-9},
};

TEST(ShapedEsl, AKeptDecayGivesWhatTheStepsOwnWould) {
    EslEdgeFlux shared[2], fresh[2];
    EslStepDecay kept;
    for (size_t k = 0; k < std::size(kSteps); ++k) {
        SCOPED_TRACE(k);
        const EslStep& s = kSteps[k];
        EslStepDecay own;
        const double expected = ShapedEslVoltage(s.flux, s.h, s.edge, fresh[s.which], own);
        EXPECT_EQ(ShapedEslVoltage(s.flux, s.h, s.edge, shared[s.which], kept), expected);
        EXPECT_EQ(shared[s.which].flux, fresh[s.which].flux);
    }
}

TEST(ShapedEsl, GivesOutTheFluxItTookIn) {
    EslEdgeFlux pending;
    EslStepDecay decay;
    double given = 0.0, taken = 0.0;
    for (const EslStep& s : kSteps) {
        taken += s.flux;
        given += ShapedEslVoltage(s.flux, s.h, s.edge, pending, decay) * s.h;
    }
    EXPECT_NEAR(given + pending.flux, taken, 1e-12 * 1e-9);
    // A step long against the edge gives out the rest: nothing is left to come.
    given += ShapedEslVoltage(0.0, 1e-6, 1e-9, pending, decay) * 1e-6;
    EXPECT_EQ(pending.flux, 0.0);
    EXPECT_NEAR(given, taken, 1e-12 * 1e-9);
}

// The flux still to come after a flux taken in over one edge time decays as exp(-h/tau) over a
// later step of h, however many time constants that step spans short of forty (where it would
// underflow): kept back, not given out at once. Forty or more gives out the rest.
TEST(ShapedEsl, ThePendingFluxDecaysByItsStepUpToFortyTimeConstants) {
    constexpr double kEdge = 1e-9, kFlux = 1e-9;
    for (const double x : {0.5, 5.0, 20.0, 39.0, 41.0}) {
        SCOPED_TRACE(x);
        EslEdgeFlux pending;
        EslStepDecay decay;
        ShapedEslVoltage(kFlux, kEdge, kEdge, pending, decay);
        const double before = pending.flux;
        ASSERT_GT(before, 0.0);
        const double out = ShapedEslVoltage(0.0, x * kEdge, kEdge, pending, decay);
        const double left = x < 40.0 ? before * std::exp(-x) : 0.0;
        EXPECT_NEAR(pending.flux, left, 1e-12 * left);
        EXPECT_NEAR(out * x * kEdge, before - left, 1e-12 * before);
    }
}

}  // namespace
