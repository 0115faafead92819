#include "analysis/timedomain/AnalResetBreakdown.h"

#include <cmath>
#include <string>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalMWind.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

// %1 the rectifier, %2 its breakdown voltage (V), %3 the most it reaches (V), %4 the time held
// open past it (ms), %5 the run time it first is (ms).
constexpr UINT kResetBreakdownMessage = 59140;

}  // namespace

void ResetBreakdownWatch::Start(const AnalysisContext& ctx) {
    *this = ResetBreakdownWatch();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    rating_ = pi.resetRectifierBreakdownVoltage;
    on_ = pi.resetDiodeOn && pi.resetWindingOn && rating_ != NOT_SET && rating_ > 0.0;
}

void ResetBreakdownWatch::Take(const AnalysisContext& ctx) {
    const double t = ctx.stepState.time;
    // The step just taken (a redo's shortened one included).
    const double h = 1.0 / ctx.stepState.inverseTimeStep;
    // It blocks the bulk plus the winding's voltage: negative, anode to cathode.
    const double v = ctx.primary.senseAmpVoltage;
    if (v == NOT_SET) return;
    const double reverse = -v;
    if (first_ < 0.0) first_ = t;
    held_ += h;
    most_ = std::fmax(most_, reverse);
}

int32_t ResetBreakdownWatch::Report(const AnalysisContext& ctx) const {
    (void)ctx;
    if (!on_ || first_ < 0.0) return 0;
    const char* text = res::FindString(kResetBreakdownMessage);
    if (!text) {
        ReportMessage(kResetBreakdownMessage, TRUE);
        return 1;
    }
    std::string all = fw::Substitute(text, LossPartName(LossPart::kResetDiode, 0), fw::Format("%.4g", rating_));
    all = ReplaceMark(std::move(all), "%3", fw::Format("%.4g", most_));
    all = ReplaceMark(std::move(all), "%4", fw::Format("%.3g", held_ * 1e3));
    all = ReplaceMark(std::move(all), "%5", fw::Format("%.3g", first_ * 1e3));
    ReportText(all.c_str(), TRUE);
    return 1;
}
