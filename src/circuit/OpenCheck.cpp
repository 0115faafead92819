#include "circuit/OpenCheck.h"

#include <string>
#include <vector>

#include "circuit/AnalFill.h"
#include "circuit/LoadCheck.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {
constexpr unsigned kReplacedValuesMessage = 58307;
}  // namespace

bool ReportOpenedValues(CPwrQuorraDoc& doc) {
    const std::vector<std::string> replaced = TakeReplacedValues();
    if (!replaced.empty()) {
        std::string lines;
        for (const std::string& line : replaced) lines += "\n" + line;
        const char* text = res::FindString(kReplacedValuesMessage);
        ReportText(fw::Substitute(text ? text : "%1", lines).c_str(), TRUE);
    }
    CAnalysisFill fill(doc);
    fill.FillAnalysisRecords();
    // A value the read replaced without naming it (the once-per-load warning) counts as well.
    return !replaced.empty() || FileWarningShown() || !fill.GetValueOutsideRange().empty();
}

void ForgetReplacedValues() { TakeReplacedValues(); }
