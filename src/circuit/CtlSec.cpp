/*
 * Holds the control section's part records and the rules a design's control circuit must meet.
 * Defaults, serialization, copying and comparison all run over the tuple RecordsOf returns, so a
 * record in that tuple reaches each of them. WriteSummary lists four common parts and then the
 * parts of the chosen topology. CheckChosen is the validity entry: it sets m_bValid to 1, then the
 * capacitor-current, switch-delay and frequency checks clear it on failure and report only when
 * report is true. Requirements come from the current document, or from a default-built
 * CRequirements when there is none.
 */
#include "circuit/CtlSec.h"

#include <cmath>
#include <vector>

#include "circuit/DocServices.h"
#include "circuit/FbNet.h"
#include "circuit/OutFil1.h"
#include "circuit/PriSec.h"
#include "circuit/Require.h"
#include "platform/core/Fields.h"
#include "platform/core/Format.h"
#include "records/Record.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {
// Registers the class with the framework under this name.
fw::RegisterClass<CControlSection> g_register("CControlSection");
// Label number handed to WriteLabel at the head of the summary.
constexpr UINT kLabelBase = 51720;

// Without a document the defaults of a new design apply.
const CRequirements& CurrentRequirements() {
    CDocServices* doc = GetCurrentDoc();
    const CRequirements* req = doc ? doc->GetRequirements() : nullptr;
    // Built once, on first use, and shared by every later call made without a document.
    static const CRequirements kDefaults;
    return req ? *req : kDefaults;
}

// The parts a summary can list, each with its caption and summary form.
enum Part {
    // Summary entries; two stand for Resistor 9 (one per record) and two for Comparator PWM (delay
    // or logic form), so each topology's list picks the fitting one.
    kCapSS, kCurrentISS, kVoltUE, kVoltUSS,
    kCap4, kCap5, kCap6, kCap7, kCap8, kCapFF,
    kCompPwmDelay, kCompPwmLogic, kCompPwm2SoftStart,
    kFeedbackVIS, kLimitVISCL, kOpAmp, kResetSwitch,
    kRes4, kRes5, kRes7, kRes8, kRes9Hysteretic, kRes9Peak, kRes10, kResFF,
    kClock, kQ1, kVoltIRef, kVoltUI, kResISCL, kCapISCL
};
}  // namespace

CControlSection::CControlSection() { CControlSection::InitDefaults(TRUE); }

void CControlSection::InitDefaults(BOOL withBase) {
    if (withBase) InitSectionBase();
    m_strTag = kControlSectionTag;
    // Calls InitDefaults on every record through a fold over the RecordsOf tuple; the IRef
    // source's unit DC setup comes after, so it is what that source keeps.
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
    m_VoltageSourceIRef.InitDefaultsUnitDC();
}

void CControlSection::SetDefaults() {
    // FALSE keeps the section base, so the topology read below is the one already chosen; the
    // number passed to each record selects that record's default case.
    InitDefaults(FALSE);
    for (CCapacitor* c : {&m_Capacitor4, &m_Capacitor5, &m_Capacitor6, &m_Capacitor7, &m_Capacitor8, &m_CapacitorA,
                          &m_CapacitorB, &m_CapacitorFF})
        c->SetDefaults(0);
    m_Comparator1.SetDefaults(0);
    m_Comparator2.SetDefaults(0);
    m_LimitCurrentSourceVISCL.SetDefaults(0);
    m_OpAmp.SetDefaults(0);
    m_ResetSwitch.SetDefaults(0);
    m_Resistor4.SetDefaults(0);
    m_Resistor5.SetDefaults(0);
    m_Resistor7.SetDefaults(0);
    m_Resistor8.SetDefaults(1);
    m_Resistor9.SetDefaults(0);
    m_Resistor10.SetDefaults(0);
    m_ResistorA.SetDefaults(1);
    m_ResistorB.SetDefaults(2);
    m_ResistorC.SetDefaults(1);
    m_ResistorFF.SetDefaults(0);
    m_Resistor9Peak.SetDefaults(0);
    m_SawtoothClock.SetDefaults(0);
    m_TransistorQ1.SetDefaults(0);
    m_VoltageSourceIRef.SetDefaults(1);
    m_VoltageSourceUI.SetDefaults(0);
    m_CapacitorSS.SetDefaults(0);
    m_CurrentSourceISS.SetDefaults(2);
    m_VoltageSourceUE.SetDefaults(0);
    m_VoltageSourceUSS.SetDefaults(0);
    m_ResistorISCL.SetDefaults(3);
    m_CapacitorISCL.SetDefaults(2);
    // The hysteretic and average current modes sense the choke by default.
    const WORD topology = GetTopology();
    m_FeedbackCurrentSourceVIS.SetDefaults((topology == HYSTERETIC_CURRENT || topology == AVERAGE_CURRENT) ? 1 : 0);
}

void CControlSection::Serialize(fw::Archive& ar) {
    // Every record of RecordsOf goes through the shared section-record writer, under the section's
    // tag and module.
    SerializeSectionRecord(ar, kControlSectionTag, kModuleCtlSec, 400, RecordsOf(*this));
}

CControlSection& CControlSection::operator=(const CControlSection& other) {
    // Self-assignment returns at once; otherwise the base is copied before the fields.
    if (this == &other) return *this;
    CSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL CControlSection::operator!=(const CControlSection& other) const {
    // Records are compared first; the base is compared only when they all match.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return CSection::operator!=(other);
}

BOOL CControlSection::IsFeedbackSourceNotPrimary() const {
    return m_FeedbackCurrentSourceVIS.m_iSensedCurrent != CCrntSensSource::SENSE_PRIMARY_SWITCH ? TRUE : FALSE;
}

BOOL CControlSection::IsLimitSourceChoke() const {
    return m_LimitCurrentSourceVISCL.m_iSensedCurrent == CCrntSensSource::SENSE_CHOKE ? TRUE : FALSE;
}

BOOL CControlSection::WriteSummary(fw::File& file) {
    // Parts after the common four, by topology.
    static const std::vector<Part> kVariants[] = {
        {kCap6, kCap7, kCompPwmDelay, kCompPwm2SoftStart, kFeedbackVIS, kLimitVISCL, kRes7, kRes8, kRes9Peak, kClock,
         kQ1, kVoltIRef, kVoltUI, kResISCL, kCapISCL},
        {kCapFF, kCompPwmDelay, kCompPwm2SoftStart, kLimitVISCL, kResetSwitch, kResFF, kVoltIRef, kResISCL, kCapISCL,
         kClock},
        {kCompPwmDelay, kCompPwm2SoftStart, kLimitVISCL, kClock, kVoltIRef, kResISCL, kCapISCL},
        {kCap6, kCap8, kCompPwmLogic, kFeedbackVIS, kRes7, kRes9Hysteretic, kRes10, kVoltUI, kResISCL, kCapISCL,
         kLimitVISCL, kCompPwm2SoftStart, kVoltIRef},
        {kCap4, kCap5, kCompPwmDelay, kCompPwm2SoftStart, kFeedbackVIS, kLimitVISCL, kOpAmp, kRes4, kRes5, kClock,
         kVoltIRef, kVoltUI, kResISCL, kCapISCL},
    };
    // Each caption starts a new indented line: CRLF, two spaces, the text, a colon and two spaces.
    auto caption = [&file](const char* text) { file.Write(std::string("\r\n  ") + text + ":  "); };
    // Maps an entry to its record and summary form; kRes9Hysteretic and kRes9Peak write different
    // records under the same caption.
    auto write = [&](Part p) {
        switch (p) {
        case kCapSS: caption("Capacitor SS"); m_CapacitorSS.WriteSummaryShort(file); break;
        case kCurrentISS: caption("Current Source ISS"); m_CurrentSourceISS.WriteSummaryDC(file, 1); break;
        case kVoltUE: caption("Voltage Source UE"); m_VoltageSourceUE.WriteSummary(file, 0); break;
        case kVoltUSS: caption("Voltage Source USS"); m_VoltageSourceUSS.WriteSummaryDC(file, 0); break;
        case kCap4: caption("Capacitor 4"); m_Capacitor4.WriteSummaryShort(file); break;
        case kCap5: caption("Capacitor 5"); m_Capacitor5.WriteSummaryShort(file); break;
        case kCap6: caption("Capacitor 6"); m_Capacitor6.WriteSummaryShort(file); break;
        case kCap7: caption("Capacitor 7"); m_Capacitor7.WriteSummaryShort(file); break;
        case kCap8: caption("Capacitor 8"); m_Capacitor8.WriteSummaryShort(file); break;
        case kCapFF: caption("Capacitor FF"); m_CapacitorFF.WriteSummaryShort(file); break;
        case kCompPwmDelay: caption("Comparator PWM"); m_Comparator1.WriteSummaryDelay(file); break;
        case kCompPwmLogic: caption("Comparator PWM"); m_Comparator1.WriteSummaryLogic(file); break;
        case kCompPwm2SoftStart: caption("Comparator PWM2"); m_Comparator2.WriteSummarySoftStart(file); break;
        case kFeedbackVIS: caption("Feedback Current Source VIS"); m_FeedbackCurrentSourceVIS.WriteSummary(file); break;
        case kLimitVISCL: caption("Limit Current Source VISCL"); m_LimitCurrentSourceVISCL.WriteSummary(file); break;
        case kOpAmp: caption("Operational Amplifier"); m_OpAmp.WriteSummary(file); break;
        case kResetSwitch: caption("Reset Switch"); m_ResetSwitch.WriteSummary(file); break;
        case kRes4: caption("Resistor 4"); m_Resistor4.WriteSummaryShort(file); break;
        case kRes5: caption("Resistor 5"); m_Resistor5.WriteSummaryShort(file); break;
        case kRes7: caption("Resistor 7"); m_Resistor7.WriteSummaryShort(file); break;
        case kRes8: caption("Resistor 8"); m_Resistor8.WriteSummaryShort(file); break;
        case kRes9Hysteretic: caption("Resistor 9"); m_Resistor9.WriteSummaryShort(file); break;
        case kRes9Peak: caption("Resistor 9"); m_Resistor9Peak.WriteSummaryShort(file); break;
        case kRes10: caption("Resistor 10"); m_Resistor10.WriteSummaryShort(file); break;
        case kResFF: caption("Resistor FF"); m_ResistorFF.WriteSummaryShort(file); break;
        case kClock: caption("Sawtooth Clock"); m_SawtoothClock.WriteSummary(file); break;
        case kQ1: caption("Bipolar Transistor Q1"); m_TransistorQ1.WriteSummary(file); break;
        case kVoltIRef: caption("Voltage Source IRef"); m_VoltageSourceIRef.WriteSummaryDC(file, 0); break;
        case kVoltUI: caption("Voltage Source UI"); m_VoltageSourceUI.WriteSummary(file, 0); break;
        case kResISCL: caption("Current Limit Sense Filter Resistor"); m_ResistorISCL.WriteSummaryShort(file); break;
        case kCapISCL: caption("Current Limit Sense Filter Capacitor"); m_CapacitorISCL.WriteSummaryShort(file); break;
        }
    };

    file.Write(std::string("\r\n\r\nControl Section:  "));
    WriteLabel(file, kLabelBase);
    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        file.Write(std::string("\r\n  Not Selected"));
        return TRUE;
    }
    // Only topologies up to AVERAGE_CURRENT reach kVariants, which is indexed by the topology
    // value; a higher one is reported and no parts are written.
    if (topology > AVERAGE_CURRENT) {
        ReportMessage1(kModuleCtlSec, 402, FALSE);
        return TRUE;
    }
    // The four common parts lead every topology, then kVariants[topology] in its own order.
    for (Part p : {kCapSS, kCurrentISS, kVoltUE, kVoltUSS}) write(p);
    for (Part p : kVariants[topology]) write(p);
    return TRUE;
}

// Capacitor current feedback needs a first-stage filter with a current
// sense transformer on every output that feeds back, and on at least one.
void CControlSection::CheckCapacitorCurrentFeedback(BOOL report) {
    // Runs once per failing output and once more when no examined output senses current, so a
    // report can repeat the message.
    auto fail = [&] {
        m_bValid = 0;
        if (report) ReportMessage(52028, TRUE);
    };
    CDocServices* doc = GetCurrentDoc();
    const CCurrentFeedbackNetwork* network = doc ? doc->GetCurrentFeedbackNetwork() : nullptr;
    C1StgOutputFilter* filters[4] = {nullptr, nullptr, nullptr, nullptr};
    if (doc) {
        filters[0] = doc->Get1StgOutputFilter1();
        filters[1] = doc->Get1StgOutputFilter2();
        filters[2] = doc->Get1StgOutputFilter3();
        filters[3] = doc->Get1StgOutputFilter4();
    }
    // An output count outside 1 to 4 skips the loop, leaves found false and fails.
    const int n = CurrentRequirements().CountEnabledOutputs();
    bool found = false;
    if (n >= 1 && n <= 4) {
        for (int k = n; k >= 1; --k) {
            const size_t i = size_t(k - 1);
            const bool weighted = network && network->m_bOutputEnable[i] && network->m_dOutputWeight[i] > 0.0;
            // An output is examined when the network enables it with a positive weight; a
            // single-output design examines output 1 even unweighted. With 2 outputs and only
            // output 2 weighted at 0.5, only filter 2 is tested.
            const bool examined = weighted || (k == 1 && n == 1);
            if (!examined) continue;
            if (filters[i] && filters[i]->HasCurrentSensing())
                found = true;
            else
                fail();
        }
    }
    if (!found) fail();
}

void CControlSection::CheckSwitchDelays(BOOL report, double switchingFrequency) {
    CDocServices* doc = GetCurrentDoc();
    const CPrimarySection* primary = doc ? doc->GetPrimarySection() : nullptr;
    // No chosen primary section means no switches to time, so nothing is checked.
    if (!primary || primary->GetTopology() == kTopologyNotChosen) return;
    // The delays sum the switches' times and the comparators' delays against the period.
    ForEachSwitchDelayPastLimit(*primary, switchingFrequency, [&](UINT message, const std::string& figures) {
        // Skipped when KnockOnOfRefused holds for the primary section, the control section or
        // every scope; otherwise validity is cleared.
        if (KnockOnOfRefused({"primary section", "control section", kEveryScope})) return;
        m_bValid = 0;
        if (report) ReportText(DelayLimitText(message, figures).c_str(), TRUE);
    });
}

std::string DelayFigures(const std::vector<SwitchTime>& terms, double limit, const std::string& frequencyName,
                         double frequency) {
    // With a limit of 1e-6 and 100000 Hz, the text after the sum reads: at or above the limit of
    // 1e-06 seconds, a tenth of the period at the switching frequency (100000 hertz).
    return SumOfTimes(terms) + fw::Format(", at or above the limit of %.15g seconds", limit) +
           ", a tenth of the period at the " + frequencyName + fw::Format(" (%.15g hertz).", frequency);
}

void CControlSection::CheckChosen(BOOL report) {
    auto fail = [&](UINT message) {
        m_bValid = 0;
        if (report) ReportMessage(message, TRUE);
    };
    // Valid until a later step clears it; a missing topology fails at once and skips every other
    // check.
    m_bValid = 1;
    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        fail(52102);
        return;
    }
    const bool capacitorSensing =
        m_FeedbackCurrentSourceVIS.m_iSensedCurrent == CCrntSensSource::SENSE_OUTPUT_CAPACITOR;
    // The capacitor-current check runs only for the peak, hysteretic and average current
    // topologies.
    if ((topology == PEAK_CURRENT || topology == HYSTERETIC_CURRENT || topology == AVERAGE_CURRENT) &&
        capacitorSensing)
        CheckCapacitorCurrentFeedback(report);

    // A switching frequency that is not positive gives no period to test
    // against: the design is invalid and says so once.
    const double target = CurrentRequirements().GetSwitchingFrequency();
    // Rejects NaN, infinities, zero and negatives.
    const bool targetOk = std::isfinite(target) && target > 0.0;
    // The frequency and the clock against each other, each named with its figure.
    auto frequencies = [&] {
        if (KnockOnOfRefused({"control section", kEveryScope})) return;
        m_bValid = 0;
        if (!report) return;
        // Two frequencies that differ in their last digits are shown to them.
        const double clock = m_SawtoothClock.m_dFrequency;
        // When both figures read alike at 15 digits, 17 are used, so values differing only past
        // the fifteenth digit show different text.
        const char* digits = fw::Format("%.15g", target) == fw::Format("%.15g", clock) ? "%.17g" : "%.15g";
        ReportMessageWithReason(52226, "The switching frequency of the requirements (" + fw::Format(digits, target) +
                                           " hertz), the frequency of the Sawtooth Clock of the control section (" +
                                           fw::Format(digits, clock) + " hertz).");
    };
    // With no usable target there is no period for the delays, so the frequency message is given
    // instead.
    if (targetOk)
        CheckSwitchDelays(report, target);
    else
        frequencies();

    // The hysteretic mode is not held to the clock; other modes fail when the clock is unusable or
    // not exactly the target, but only while the target is usable, so the frequency message is not
    // given twice.
    if (topology != HYSTERETIC_CURRENT) {
        const double clock = m_SawtoothClock.m_dFrequency;
        const bool clockOk = std::isfinite(clock) && clock > 0.0;
        if (targetOk && (!clockOk || clock != target)) frequencies();
        if (report && clockOk) {
            // The blanking duty ratio is in per cent of the period.
            const double blanking = m_SawtoothClock.m_dBlankingDutyRatio / clock / 100.0;
            if (m_Comparator1.m_dDelay > blanking && blanking > 0.0 && !KnockOnOfRefused({"control section"}))
                ReportMessage(53024, TRUE);
        }
    } else if (report && capacitorSensing) {
        // Hysteretic with capacitor sensing gets a report only; validity is not cleared here.
        ReportMessage(53028, TRUE);
    }
}

// Index 18 names the hysteretic Resistor 9 record and index 24 the peak current one; topologies
// other than these two keep both qualified names.
void CControlSection::ForEachPartNumber(const NumberVisitor& visit) {
    // Two records stand for Resistor 9: the hysteretic variant's and the peak current one's; the
    // chosen variant's is plain "Resistor 9".
    std::array names{"Capacitor 4", "Capacitor 5", "Capacitor 6", "Capacitor 7", "Capacitor 8", "Capacitor A",
                     "Capacitor B", "Capacitor FF", "Comparator PWM", "Comparator PWM2", "Feedback Current Source VIS",
                     "Limit Current Source VISCL", "Operational Amplifier", "Reset Switch", "Resistor 4", "Resistor 5",
                     "Resistor 7", "Resistor 8", "Resistor 9 (hysteretic current)", "Resistor 10", "Resistor A",
                     "Resistor B", "Resistor C", "Resistor FF", "Resistor 9 (peak current)", "Sawtooth Clock",
                     "Bipolar Transistor Q1", "Voltage Source IRef", "Voltage Source UI", "Capacitor SS",
                     "Current Source ISS", "Voltage Source UE", "Voltage Source USS",
                     "Current Limit Sense Filter Resistor", "Current Limit Sense Filter Capacitor"};
    if (m_wTopology == HYSTERETIC_CURRENT) names[18] = "Resistor 9";
    if (m_wTopology == PEAK_CURRENT) names[24] = "Resistor 9";
    VisitParts(RecordsOf(*this), names, visit);
}
