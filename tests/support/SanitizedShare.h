// The share of a long grid of whole-converter runs that a sanitizer build runs. The normal build
// runs every cell. Under AddressSanitizer or ThreadSanitizer each run takes several times its
// normal time, and the sanitizers look for faults in the code every cell runs through, not in a
// cell's figures: there every n-th cell in the grid's own order, from the first, stands for the
// grid. The share is the same on every machine and in every run.
#pragma once

#include <cstddef>
#include <vector>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

template <class Cell>
std::vector<Cell> SanitizedShare(const std::vector<Cell>& cells, size_t every) {
    if (!kSanitizedBuild || every <= 1) return cells;
    std::vector<Cell> share;
    for (size_t i = 0; i < cells.size(); i += every) share.push_back(cells[i]);
    return share;
}

}  // namespace test_support
