// The design-to-analysis fill: the presets, the order of the sections, the checks every value
// passes; the derivations stand in AnalFill.h.
#include "circuit/AnalFillSupport.h"

#include "analysis/context/AnalPartNames.h"

#include <cctype>
#include <cmath>

#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

using namespace fill_support;

CAnalysisFill::CAnalysisFill(CPwrQuorraDoc& doc) : m_doc(doc) {}

BOOL CAnalysisFill::FillAnalysisRecords() {
    m_required.clear();
    m_problem.clear();
    m_refusals.clear();
    m_refusedSections.clear();
    m_refusedValues.clear();
    m_outsideRange.clear();
    CRequirements& req = *m_doc.GetRequirements();
    m_dT = req.GetOperatingTemp() - 25.0;
    // The part editors' limit on switching times: one period. While the frequency is refused (out
    // of its range, or faster than the run's edges follow), the longest period any frequency the
    // run takes gives: a time is then named only when no frequency would make it fit.
    const double f = req.GetSwitchingFrequency();
    const forms::Limits& fLimits = forms::kSwitchingFrequency;
    const bool frequencyTaken =
        std::isfinite(f) && f >= fLimits.min && f <= fLimits.max && f <= forms::kFastestSwitching;
    m_period = frequencyTaken ? 1.0 / f : 1.0 / fLimits.min;
    const int enabled = req.CountEnabledOutputs();
    m_outputs = (enabled >= 0 && enabled <= kMaxOutputs) ? enabled : 0;

    m_doc.GetAnalysisSettings()->Init();
    m_doc.GetLineSourceInput()->Init();
    m_doc.GetPrimaryInput()->Init();
    for (int n = 0; n < kMaxOutputs; ++n) {
        m_doc.GetSecondaryRectifierInput(n)->Init();
        m_doc.GetOutputChokeInput(n)->Init();
        m_doc.GetOutputFilterInput(n)->Init(n + 1);
        m_doc.GetLoadNetworkInput(n)->Init();
    }
    m_doc.GetControlInput()->Init();
    for (int i = 0; i < 10; ++i) m_doc.GetTable101(i)->Clear();
    for (int i = 0; i < 3; ++i) m_doc.GetTable3(i)->Clear();
    for (int i = 0; i < 30; ++i) m_doc.GetTable(i)->Clear();

    // A variant past its section's list (set by a program, or a file read before that was
    // damage) is refused by name rather than run as another variant.
    const struct {
        CSection* section;
        const char* name;
    } sections[] = {{m_doc.GetLineFilter(), "line filter"},         {m_doc.GetLineRectifier(), "line rectifier"},
                    {m_doc.GetInputCapacitor(), "input capacitor"}, {m_doc.GetPrimarySection(), "primary section"},
                    {m_doc.GetVoltageErrorAmp(), "voltage error amplifier"},
                    {m_doc.GetOptoIsolator(), "opto-isolator"},      {m_doc.GetControlSection(), "control section"}};
    for (const auto& s : sections)
        if (Chosen(*s.section) && !s.section->HasListedVariant()) Fail(kVariantMessage, s.name);
    for (int k = 1; k <= m_outputs; ++k) {
        const std::pair<CSection*, const char*> outputSections[] = {
            {&SecondaryOf(m_doc, k), "secondary section"}, {&ChokeOf(m_doc, k), "output choke"},
            {&FirstStageOf(m_doc, k), "first stage output filter"}, {&SecondStageOf(m_doc, k), "second stage output filter"},
            {&LoadOf(m_doc, k), "load network"}};
        for (const auto& [section, name] : outputSections)
            if (Chosen(*section) && !section->HasListedVariant()) Fail(kVariantMessage, fw::Format("%s of output %d", name, k));
    }

    // A section that the open left not chosen (the file's variant could not be used) is refused
    // with the message Problem Check gives it, as it would be had the user never chosen one.
    const struct {
        bool leftNotChosen;
        unsigned message;
    } whole[] = {{m_doc.GetLineFilter()->SourceTypeLeftNotChosenAtOpen(), 52111},
                 {m_doc.GetLineFilter()->LeftNotChosenAtOpen(), 52109},
                 {m_doc.GetLineRectifier()->LeftNotChosenAtOpen(), 52110},
                 {m_doc.GetInputCapacitor()->LeftNotChosenAtOpen(), 52106},
                 {m_doc.GetPrimarySection()->LeftNotChosenAtOpen(), 52116},
                 {m_doc.GetVoltageErrorAmp()->LeftNotChosenAtOpen(), 52120},
                 {m_doc.GetOptoIsolator()->LeftNotChosenAtOpen(), 52113},
                 {m_doc.GetControlSection()->LeftNotChosenAtOpen(), 52102}};
    for (const auto& s : whole)
        if (s.leftNotChosen) Fail(s.message, "");
    for (int k = 1; k <= m_outputs; ++k) {
        const std::pair<CSection*, unsigned> outputSections[] = {{&SecondaryOf(m_doc, k), 52118},
                                                                 {&ChokeOf(m_doc, k), 52115},
                                                                 {&FirstStageOf(m_doc, k), 52099},
                                                                 {&SecondStageOf(m_doc, k), 52100},
                                                                 {&LoadOf(m_doc, k), 52107}};
        for (const auto& [section, message] : outputSections)
            if (section->LeftNotChosenAtOpen()) Fail(message, std::to_string(k));
    }

    FillAnalysisSettings();
    FillLineSourceInput();
    FillPrimaryInput();
    for (int k = 1; k <= m_outputs; ++k) {
        FillSecondaryRectifierInput(k);
        FillOutputChokeInput(k);
        FillOutputFilterInput(k);
        FillLoadNetworkInput(k);
    }
    FillControlInput();
    FillVoltageErrorAmpInput();
    FillOptoIsolatorInput();
    CheckRunLimits();

    // A value derived from one refused where it is held is not named a second time.
    const bool everyRefused = m_refusedSections.count(kEveryScope) != 0;
    for (const RequiredField& f : m_required) {
        if (!forms::Unusable(*f.field) || everyRefused || m_refusedSections.count(f.section) ||
            (!f.alsoFrom.empty() && m_refusedSections.count(f.alsoFrom)))
            continue;
        Fail(kNoValueMessage, f.name);
    }
    return m_problem.empty() ? TRUE : FALSE;
}

void CAnalysisFill::Put(double& field, double value, const std::string& section, const std::string& name,
                        const std::string& alsoFrom) {
    field = value;
    m_required.push_back({NameOfValue("", name, section), &field, section, alsoFrom});
}

void CAnalysisFill::PutCapacitorGroup(const CCapacitor& c, double& breakdown, double& esl, double& esr,
                                      double& leakageA, double& leakageB, double& capacitance,
                                      const std::string& section, const std::string& name) {
    Put(breakdown, c.m_dBreakdownVoltage, section, name + " breakdown voltage");
    Put(esl, c.m_dEsl, section, name + " ESL");
    Put(esr, EsrAt(c), section, name + " ESR");
    Put(leakageA, 0.0, section, name + " leakage term");
    Put(leakageB, 0.0, section, name + " leakage term");
    Put(capacitance, CapacitanceAt(c), section, name + " capacitance");
}

std::string CAnalysisFill::PartValueOf(const std::string& name, const std::string& what, const std::string& section) {
    return NameOfValue(name, what, section);
}

bool CAnalysisFill::Names(const std::string& name) const {
    if (Refused(name)) return true;
    for (const RequiredField& f : m_required)
        if (f.name == name) return true;
    return false;
}

std::string CAnalysisFill::ValueName(const double* field) const {
    const auto it = m_valueNames.find(field);
    return it == m_valueNames.end() ? std::string() : it->second;
}

void CAnalysisFill::FailOutside(const std::vector<forms::Outside>& found, const std::string& section,
                                const std::string& name) {
    for (const forms::Outside& o : found) {
        const std::string what = PartValueOf(name, o.what, section);
        m_refusedValues.insert(what);
        if (o.missing)
            Fail(kNoValueMessage, what);
        else
            Fail(kOutOfRangeMessage, what + " (" + o.range + (o.toPeriod ? PeriodSource() : "") + ")");
        NoteRefused(section);
    }
}

std::string CAnalysisFill::PeriodSource() const {
    const double f = m_doc.GetRequirements()->GetSwitchingFrequency();
    if (m_period == 1.0 / f)
        return fw::Format(", the period at the switching frequency of the requirements of %.15g hertz", f);
    return ", the longest period the analysis takes";
}

void CAnalysisFill::CheckLimits(double value, const forms::Limits& limits, const std::string& of,
                                const std::string& section) {
    CheckValue(value, limits.min, limits.max, std::string(limits.what) + of, limits.unit, section);
}

void CAnalysisFill::CheckValue(double value, double min, double max, const std::string& what, const char* unit,
                               const std::string& section) {
    if (forms::Unusable(value))
        Fail(kNoValueMessage, what);
    else if (forms::OutsideRange(value, min, max))
        Fail(kOutOfRangeMessage, what + " (" + forms::RangeText(value, min, max, unit) + ")");
    else
        return;
    m_refusedValues.insert(what);
    NoteRefused(section);
}

void CAnalysisFill::NoteRefused(const std::string& section) { m_refusedSections.insert(section); }

void CAnalysisFill::Fail(unsigned messageId, const std::string& arg, const std::string& arg2) {
    if (messageId == kOutOfRangeMessage && m_outsideRange.empty()) m_outsideRange = arg;
    const char* text = res::FindString(messageId);
    Refuse(messageId, fw::Substitute(text ? text : "", arg, arg2));
}

void CAnalysisFill::Refuse(unsigned messageId, std::string problem) {
    for (const RunRefusal& r : m_refusals)
        if (r.text == problem) return;
    if (m_problem.empty()) m_problem = problem;
    m_refusals.push_back({messageId, std::move(problem)});
}

double CAnalysisFill::CapacitanceAt(const CCapacitor& c) const {
    return c.m_dCapacitance * (1.0 + (c.m_dCapTempCoefLinear * m_dT + c.m_dCapTempCoefQuad * m_dT * m_dT) / 100.0);
}

double CAnalysisFill::EsrAt(const CCapacitor& c) const {
    return c.m_dEsr * (1.0 + (c.m_dEsrTempCoefLinear * m_dT + c.m_dEsrTempCoefQuad * m_dT * m_dT) / 100.0);
}

double CAnalysisFill::ResistanceAt(const CResistor& r) const {
    return r.m_dResistance * (1.0 + (r.m_dTempCoefLinear * m_dT + r.m_dTempCoefQuad * m_dT * m_dT) * 1e-6);
}

double CAnalysisFill::OnResistanceAt(const CTransistorFE& q) const {
    return q.m_dOnResistance * (1.0 + q.m_dOnResistanceTempCoef * m_dT / 100.0);
}

double CAnalysisFill::ForwardVoltageAt(const CDiode& d) const {
    return m_doc.ScaleToOperatingTemp(d);
}

void CAnalysisFill::CheckRunLimits() {
    const double f = m_doc.GetRequirements()->GetSwitchingFrequency();
    const forms::Limits& fLimits = forms::kSwitchingFrequency;
    if (!std::isfinite(f) || f < fLimits.min || f > fLimits.max) return;  // named by its range
    // A frequency faster than the edges' timing is refused by name as its range refuses it: what
    // derives from its period (the delay rule at it) is a knock-on.
    const bool fastSwitching = f > forms::kFastestSwitching;

    // The delay rule at the requirement's period, as the control section's check holds it, and
    // at the clock's, which the drive switches at. A time already refused counts at the least its
    // editor takes: the rule is named only when no time the editors take would meet it.
    CControlSection& ctl = *m_doc.GetControlSection();
    const CPrimarySection& pri = *m_doc.GetPrimarySection();
    if (Chosen(ctl) && Chosen(pri)) {
        const double clock = ctl.GetSawtoothClock().m_dFrequency;
        const forms::Row<CSawtoothClock>* row = forms::kSawtoothClock.Find(&CSawtoothClock::m_dFrequency);
        const bool clocked = ctl.GetTopology() != CControlSection::HYSTERETIC_CURRENT && std::isfinite(clock) &&
                             clock >= row->min && clock <= row->max;
        const forms::FormContext context{m_period};
        CPrimarySection lenientPri = pri;
        CControlSection lenientCtl = ctl;
        forms::HoldToLeast(lenientPri.GetSwitchSW1(), forms::kTransistorFE, context);
        forms::HoldToLeast(lenientPri.GetSwitchSW2(), forms::kTransistorFE, context);
        forms::HoldToLeast(lenientCtl.GetComparator1(), forms::kComparatorLogic, context);
        forms::HoldToLeast(lenientCtl.GetComparator2(), forms::kComparatorSoftStart, context);
        const bool fastClock = clocked && clock > forms::kFastestSwitching;
        // The frequency each limit follows is named with it: the clock only where it differs.
        for (const double at : {f, clocked ? clock : f})
            if (!fastSwitching && !(fastClock && at == clock))
                lenientCtl.ForEachSwitchDelayPastLimit(
                    lenientPri, at,
                    [this](UINT message, const std::string& figures) {
                        Refuse(message, DelayLimitText(message, figures));
                    },
                    at == f ? CControlSection::kRequiredFrequencyName
                            : std::string("frequency of the Sawtooth Clock of the control section"));
        // Past the delay rule, the edges' timing: its resolution against the period.
        if (fastClock) {
            Fail(kFastSwitchingMessage,
                 fw::Format("frequency of the Sawtooth Clock of the control section (%.15g hertz; at most %.15g hertz)",
                            clock, forms::kFastestSwitching));
            NoteRefused("control section");
        }
    }
    if (fastSwitching) {
        Fail(kFastSwitchingMessage, fw::Format("switching frequency of the requirements (%.15g hertz; at most %.15g "
                                               "hertz)",
                                               f, forms::kFastestSwitching));
        NoteRefused(kEveryScope);
    }

    // The active clamp's turn-off edge through less leakage than the run follows there.
    if (Chosen(pri) && pri.HasClampSwitch()) {
        const CPwrTransformer& x = pri.GetPowerTransformer();
        for (int k = 1; k <= m_outputs; ++k) {
            const double l = x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kPrimary + k);
            // Named as the transformer's own range names it; where that range refuses it, that
            // entry is the one to mend.
            const std::string name = std::string(PartTitle(LossPart::kPowerTransformer)) + " " +
                                     forms::WindingName(CPwrTransformer::kPrimary + k) + " inductance with the " +
                                     forms::WindingName(CPwrTransformer::kPrimary) + " shorted of the primary section";
            if (m_refusedValues.count(name) || forms::Unusable(l)) continue;
            if (l < forms::kLeastActiveClampLeakage)
                Fail(kActiveClampLeakageMessage, fw::Format("%s (%.15g henries; at least %.15g henries with an active "
                                                            "clamp)",
                                                            name.c_str(), l, forms::kLeastActiveClampLeakage));
        }
    }

    // The largest step is a hundredth of the requirement's period: a faster line's sine is not
    // followed.
    CLineFilter& filter = *m_doc.GetLineFilter();
    const CLineVoltage& v = filter.GetLineVoltage();
    const double line = v.GetACFrequency();
    if (filter.GetLineSourceType() != kTopologyNotChosen && v.GetACPeakMagnitude() != 0.0 &&
        line > forms::kFastestLinePerSwitching * f && line <= kLineMaxFrequency)
        Fail(kFastLineMessage, fw::Format("AC frequency of the line source (%.15g hertz; at most %.15g times the "
                                          "switching frequency of the requirements, %.15g hertz)",
                                          line, forms::kFastestLinePerSwitching, f));

    // The feedback takes a regulated output's rectified voltage, which the run holds positive
    // whichever way its winding is wound, over its target.
    for (int k = 1; k <= m_outputs; ++k) {
        const double target = m_doc.GetLoadNetworkInput(k - 1)->outputVoltage;
        const bool regulated = m_doc.GetLoadNetworkInput(k - 1)->rippleWeight != 0.0 ||
                               m_doc.GetSecondaryRectifierInput(k - 1)->dutyWeight != 0.0;
        // A target outside its editor's range is named by that range alone.
        if (forms::OutsideRange(target, forms::kTargetVoltage.min, forms::kTargetVoltage.max)) continue;
        if (regulated && std::isfinite(target) && target != NOT_SET && !(target > 0.0))
            Fail(kRegulatedTargetMessage,
                 fw::Format("output %d target voltage of the requirements (%.15g volts)", k, target));
        else if (regulated && std::isfinite(target) && target != NOT_SET && target < kSmallestRegulatedTarget)
            Fail(kTinyTargetMessage, fw::Format("output %d target voltage of the requirements (%.15g volts; a "
                                                "regulated output's target is at least %.15g volts)",
                                                k, target, kSmallestRegulatedTarget));
    }
}
