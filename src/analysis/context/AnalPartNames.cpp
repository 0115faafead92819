/*
 * Builds a part's display name by taking templates from the string table and filling them with the
 * title and section from the part's kLossPartTitles row, plus an output or phase number.
 */
#include "analysis/context/AnalPartNames.h"

#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace {

constexpr uint32_t kInSection = 59001, kInOutputSection = 59002, kOnLinePhase = 59003;

}  // namespace

std::string LossPartName(LossPart part, int32_t output, int32_t phase) {
    const LossPartTitle& t = kLossPartTitles[static_cast<int>(part)];
    std::string name = fw::Substitute(res::FindString(kInSection), t.title, t.section);
    // Per-output parts always get the output number and ignore the phase; other parts add a phase
    // only above 1, so phase 0 or 1 adds nothing.
    if (t.perOutput) name = fw::Substitute(res::FindString(kInOutputSection), name, std::to_string(output));
    else if (phase > 1) name = fw::Substitute(res::FindString(kOnLinePhase), name, std::to_string(phase));
    return name;
}

std::string OfOutputName(const std::string& value, int32_t output) {
    return fw::Substitute(res::FindString(kInOutputSection), value, std::to_string(output));
}
