/*
 * Translates the calling thread's raised floating-point flags into FpFlag bits through one table
 * that pairs each bit with its <cfenv> flag, then clears them.
 */
#include "platform/core/FpStatus.h"

#include <cfenv>

namespace fw {

namespace {

struct FlagPair {
    unsigned ours;
    int fenv;
};
constexpr FlagPair kFlags[] = {{kFpZeroDivide, FE_DIVBYZERO},
                               {kFpOverflow, FE_OVERFLOW},
                               {kFpUnderflow, FE_UNDERFLOW},
                               {kFpInvalid, FE_INVALID},
                               {kFpInexact, FE_INEXACT}};

}  // namespace

unsigned ReadFpStatusKeeping(unsigned keep) {
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    int kept = 0;
    unsigned out = 0;
    for (const FlagPair& f : kFlags) {
        if (keep & f.ours) kept |= f.fenv;
        if (raised & f.fenv) out |= f.ours;
    }
    // Kept flags stay raised, so a later read still reports them; with keep = kFpInexact,
    // FE_INEXACT survives this clear.
    std::feclearexcept(FE_ALL_EXCEPT & ~kept);
    return out;
}

unsigned ReadAndClearFpStatus() { return ReadFpStatusKeeping(0); }

void ClearFpStatus() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace fw
