// The parts of the design-to-analysis fill that its files share: the refusals' messages, the
// sections and parts of each output, and the member templates that hold a part to its form.
// Only the fill's own files include it.
#pragma once

#include <initializer_list>

#include "analysis/context/AnalConst.h"
#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "circuit/SetupForms.h"

namespace forms = part_forms;
static_assert(forms::kNotSetMark == NOT_SET, "the forms pass over a value not set");

namespace fill_support {

inline constexpr UINT kNoValueMessage = 58300;
inline constexpr UINT kSaturationTableMessage = 58301;
inline constexpr UINT kTransientTableMessage = 58302;
inline constexpr UINT kRectifierMessage = 58303;
inline constexpr UINT kZeroCouplingMessage = 58910;
inline constexpr UINT kUnrealizableGridMessage = 58911;  // shorted inductances no transformer has together
inline constexpr UINT kMendGridMessage = 58912;          // the same, with the value that mends them
inline constexpr UINT kMendGridWithOthersMessage = 58915;  // the value to change first, and the windings after it
inline constexpr UINT kOutOfRangeMessage = kRefusalOutsideRange;
inline constexpr UINT kVariantMessage = 58305;
inline constexpr UINT kSweepRangeMessage = 58308;  // the sweep's range follows the switching frequency
inline constexpr UINT kFastLineMessage = 58967;           // a line too fast for the switching
inline constexpr UINT kRegulatedTargetMessage = 58968;    // a regulated output's target not above 0
inline constexpr UINT kTinyTargetMessage = 58969;         // a regulated output's target below the smallest
// The smallest regulated target the run takes (V). The feedback divides by it and the steady
// state's estimate balances the loop at it: closed_loop's steady state runs at 1e-12 V and fails
// from 1e-20 V, its turn-on overflows at 5e-324 V. A microvolt leaves six decades to spare.
inline constexpr double kSmallestRegulatedTarget = 1e-6;

// A section of output k: "output choke of output 2".
inline std::string OfOutput(const char* section, int k) { return std::string(section) + " of output " + std::to_string(k); }
inline constexpr UINT kFastSwitchingMessage = 58963;       // switching too fast for the run's edge timing
inline constexpr UINT kActiveClampLeakageMessage = 59030;  // a leakage too small for the active clamp's edges

inline bool Chosen(const CSection& s) { return s.GetTopology() != kTopologyNotChosen; }

inline bool IsIn(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

inline int32_t Flag(bool b) { return b ? 1 : 0; }

// The current limit's comparator: PWM2, or PWM in hysteretic control.
inline double LimitComparatorDelay(CControlSection& ctl) {
    return ctl.GetTopology() == CControlSection::HYSTERETIC_CURRENT ? ctl.GetComparator1().m_dDelay
                                                                    : ctl.GetComparator2().m_dDelay;
}

// The model case of the line rectifier for its form and the number of line phases; -1 for a
// combination that no case models.
inline int LineRectifierCase(int form, int phases) {
    switch (form) {
    case CLineRectifier::RECT_NONE: return 0;
    case CLineRectifier::RECT_HALF_WAVE: return (phases >= 1 && phases <= 3) ? phases : -1;
    case CLineRectifier::RECT_FULL_WAVE_BRIDGE: return phases == 1 ? 4 : -1;
    case CLineRectifier::RECT_HALF_WAVE_DOUBLER: return phases == 1 ? 5 : -1;
    case CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP: return phases == 2 ? 6 : phases == 3 ? 8 : -1;
    case CLineRectifier::RECT_MULTI_PHASE_DOUBLER: return phases == 2 ? 7 : phases == 3 ? 9 : -1;
    default: return -1;
    }
}

inline CSecondarySection& SecondaryOf(CPwrQuorraDoc& d, int k) {
    switch (k) {
    case 1: return *d.GetSecondarySection1();
    case 2: return *d.GetSecondarySection2();
    case 3: return *d.GetSecondarySection3();
    default: return *d.GetSecondarySection4();
    }
}
inline COutputChoke& ChokeOf(CPwrQuorraDoc& d, int k) {
    switch (k) {
    case 1: return *d.GetOutputChoke1();
    case 2: return *d.GetOutputChoke2();
    case 3: return *d.GetOutputChoke3();
    default: return *d.GetOutputChoke4();
    }
}
inline C1StgOutputFilter& FirstStageOf(CPwrQuorraDoc& d, int k) {
    switch (k) {
    case 1: return *d.Get1StgOutputFilter1();
    case 2: return *d.Get1StgOutputFilter2();
    case 3: return *d.Get1StgOutputFilter3();
    default: return *d.Get1StgOutputFilter4();
    }
}
inline C2StgOutputFilter& SecondStageOf(CPwrQuorraDoc& d, int k) {
    switch (k) {
    case 1: return *d.Get2StgOutputFilter1();
    case 2: return *d.Get2StgOutputFilter2();
    case 3: return *d.Get2StgOutputFilter3();
    default: return *d.Get2StgOutputFilter4();
    }
}
inline CLoadNetwork& LoadOf(CPwrQuorraDoc& d, int k) {
    switch (k) {
    case 1: return *d.GetLoadNetwork1();
    case 2: return *d.GetLoadNetwork2();
    case 3: return *d.GetLoadNetwork3();
    default: return *d.GetLoadNetwork4();
    }
}

// A source is on when it has a sine part or transient points.
inline bool SourceVaries(const CCrntVoltSource& s) { return s.m_dACPeakMagnitude != 0.0 || s.m_Transient.GetCount() > 0; }

// The step-time list of a time-domain run (AnalFillSteps.cpp).
void FillStepTimes(AnalysisSettingsRec& s, const CAnalysisConfig& cfg);

}  // namespace fill_support

template <class Part>
inline void CAnalysisFill::CheckForm(const Part& part, const forms::Form<Part>& form, const std::string& section,
                                     const std::string& name, const char* partUnit) {
    for (const forms::Row<Part>& row : form) m_valueNames[&(part.*row.field)] = PartValueOf(name, row.what, section);
    FailOutside(forms::AllOutside(part, form, forms::FormContext{m_period}, partUnit), section, name);
}
