// A four-output transformer grid that no one value mends while keeping every other set of
// windings a transformer's: secondary 3's sets fail together with others, so the advice names
// the value to change first and the windings that change after it.
#pragma once

#include "records/Parts.h"

namespace test_support {

inline void SetGridNoOneValueMends(CPwrTransformer& x) {
    using X = CPwrTransformer;
    x.m_dOpenInductance = {0.0171, 1.4e-05, 0.0142, 0.00525, 0.00146, x.m_dOpenInductance[X::kReset]};
    const double shorted[5][5] = {{},
                                  {6.92e-06},
                                  {3.77e-05, 0.000297},
                                  {3.35e-06, 0.000115, 1.81e-05},
                                  {0.000381, 0.000892, 4.16e-07, 6.11e-06}};
    for (int b = X::kSecondary1; b <= X::kSecondary4; ++b)
        for (int a = X::kPrimary; a < b; ++a) x.ShortedInductance(a, b) = shorted[b][a];
}

}  // namespace test_support
