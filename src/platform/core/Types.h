// The integer and flag widths of the design's records.
#pragma once

#include <cstdint>

typedef int32_t BOOL;
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
typedef uint32_t UINT;
typedef uint16_t WORD;

namespace fw {
// The number a design's record holds where it has no value (its file held no number there and
// no preset would do): a box shows it empty, a text says "no value", a file gets no number.
constexpr double kNoValue = -987654321.0;
}  // namespace fw
