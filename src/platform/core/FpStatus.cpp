#include "platform/core/FpStatus.h"

#include <cfenv>

namespace fw {

namespace {

int ToFenv(unsigned flags) {
    int out = 0;
    if (flags & kFpZeroDivide) out |= FE_DIVBYZERO;
    if (flags & kFpOverflow) out |= FE_OVERFLOW;
    if (flags & kFpUnderflow) out |= FE_UNDERFLOW;
    if (flags & kFpInvalid) out |= FE_INVALID;
    if (flags & kFpInexact) out |= FE_INEXACT;
    return out;
}

}  // namespace

unsigned ReadFpStatusKeeping(unsigned keep) {
    int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT & ~ToFenv(keep));
    unsigned out = 0;
    if (raised & FE_DIVBYZERO) out |= kFpZeroDivide;
    if (raised & FE_OVERFLOW) out |= kFpOverflow;
    if (raised & FE_UNDERFLOW) out |= kFpUnderflow;
    if (raised & FE_INVALID) out |= kFpInvalid;
    if (raised & FE_INEXACT) out |= kFpInexact;
    return out;
}

unsigned ReadAndClearFpStatus() { return ReadFpStatusKeeping(0); }

void ClearFpStatus() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace fw
