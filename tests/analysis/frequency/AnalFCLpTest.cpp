// The current-loop analysis's rebuilding of the smaller of its two injection-side signals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/frequency/AnalFCLp.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(CurrentLoopCrossCheck, TheSmallerSignalIsRebuiltFromTheLarger) {
    // a is the injection that separates x_b from x_c. Rebuilding x_b from x_c = 1 at 90 degrees
    // gives 0.1 + j1, with magnitude about 1.005. Rebuilding x_c from x_b = 2 at 0 gives 2 - 0.1 =
    // 1.9.
    const double a = 0.1;
    // Magnitudes m and phases p, in radians, of x_b and x_c, before and after the check.
    const struct {
        const char* name;
        double mb, pb, mc, pc;
        double wantMb, wantPb, wantMc, wantPc;
    } cases[] = {
        // x_c = 1 at 90 degrees: x_b = x_c + 0.1 = 1.005 at 84.3 degrees.
        {"agreeing within 1 %: kept", 1.004, 1.47, 1.0, kPi / 2, 1.004, 1.47, 1.0, kPi / 2},
        {"x_b the smaller: rebuilt from x_c", 0.5, 0.3, 1.0, kPi / 2, std::hypot(0.1, 1.0), std::atan2(1.0, 0.1),
         1.0, kPi / 2},
        {"equal magnitudes count as x_b the smaller", 1.0, 0.3, 1.0, 0.0, 1.1, 0.0, 1.0, 0.0},
        {"x_c the smaller: rebuilt from x_b", 2.0, 0.0, 0.5, 0.3, 2.0, 0.0, 1.9, 0.0},
        {"a zero x_b: rebuilt", 0.0, 0.0, 1.0, 0.0, 1.1, 0.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double mb = c.mb, pb = c.pb, mc = c.mc, pc = c.pc;
        // The four values are changed in place, so each case works on copies of its inputs.
        CrossCheckInjectedSum(mb, pb, mc, pc, a);
        EXPECT_NEAR(mb, c.wantMb, 1e-12);
        EXPECT_NEAR(pb, c.wantPb, 1e-12);
        EXPECT_NEAR(mc, c.wantMc, 1e-12);
        EXPECT_NEAR(pc, c.wantPc, 1e-12);
    }
}

}  // namespace
