// The pulse-width-modulation controller in one of five control modes: PWM
// comparators, timing ramp, soft start, current sensing and the parts that a
// mode needs. It owns 35 records; a mode uses a fixed subset, and the
// others keep their values.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "circuit/PriSec.h"
#include "circuit/Section.h"
#include "records/DbParts.h"
#include "records/Parts.h"
#include "records/PartsSrc.h"

constexpr UINT kModuleCtlSec = 56032;
constexpr const char* kControlSectionTag = "<CONTROL_SECTION_DATA>";

class CControlSection : public CSection {
public:
    enum {
        PEAK_CURRENT = 0,
        VOLTAGE_FEED_FORWARD = 1,
        VOLTAGE_MODE = 2,
        HYSTERETIC_CURRENT = 3,
        AVERAGE_CURRENT = 4
    };

    CControlSection();
    CControlSection(const CControlSection&) = default;
    static const char* StaticClassName() { return "CControlSection"; }
    const char* GetClassName() const override { return StaticClassName(); }

    void InitDefaults(BOOL withBase) override;
    // The feedback current source's preset follows the topology at the time.
    void SetDefaults() override;
    BOOL WriteSummary(fw::File& file) override;
    void CheckChosen(BOOL report) override;
    void Serialize(fw::Archive& ar) override;
    void ForEachPartNumber(const NumberVisitor& visit) override;

    CControlSection& operator=(const CControlSection& other);
    BOOL operator!=(const CControlSection& other) const;

    // The current feedback network takes part when the feedback current
    // source senses anything but the primary switch; the current limit
    // network when the limit current source senses the choke.
    BOOL IsFeedbackSourceNotPrimary() const;
    BOOL IsLimitSourceChoke() const;

    // The delay rule: each switching edge of the primary's switches, with its comparator's
    // delay, must stay below a tenth of the period at switchingFrequency (named by frequencyName).
    // Calls past with the message of each edge at or past that limit, in the order the check
    // shows them, and the figures that break it (DelayFigures).
    template <class Past>
    void ForEachSwitchDelayPastLimit(const CPrimarySection& primary, double switchingFrequency, Past past,
                                     const std::string& frequencyName = kRequiredFrequencyName) const;
    static inline const std::string kRequiredFrequencyName = "switching frequency of the requirements";

    CCapacitor& GetCapacitor4() { return m_Capacitor4; }
    CCapacitor& GetCapacitor5() { return m_Capacitor5; }
    CCapacitor& GetCapacitor6() { return m_Capacitor6; }
    CCapacitor& GetCapacitor7() { return m_Capacitor7; }
    CCapacitor& GetCapacitor8() { return m_Capacitor8; }
    CCapacitor& GetCapacitorFF() { return m_CapacitorFF; }
    CComparator& GetComparator1() { return m_Comparator1; }
    CComparator& GetComparator2() { return m_Comparator2; }
    CCrntSensSource& GetFeedbackCurrentSourceVIS() { return m_FeedbackCurrentSourceVIS; }
    CCrntSensSource& GetLimitCurrentSourceVISCL() { return m_LimitCurrentSourceVISCL; }
    COperationalAmplifier& GetOperationalAmplifier() { return m_OpAmp; }
    CResetSwitch& GetResetSwitch() { return m_ResetSwitch; }
    CResistor& GetResistor4() { return m_Resistor4; }
    CResistor& GetResistor5() { return m_Resistor5; }
    CResistor& GetResistor7() { return m_Resistor7; }
    CResistor& GetResistor8() { return m_Resistor8; }
    CResistor& GetResistor9() { return m_Resistor9; }
    CResistor& GetResistor10() { return m_Resistor10; }
    CResistor& GetResistorFF() { return m_ResistorFF; }
    CResistor& GetResistor9Peak() { return m_Resistor9Peak; }
    CSawtoothClock& GetSawtoothClock() { return m_SawtoothClock; }
    CTransistorBP& GetBipolarTransistorQ1() { return m_TransistorQ1; }
    CCrntVoltSource& GetVoltageSourceIRef() { return m_VoltageSourceIRef; }
    CCrntVoltSource& GetVoltageSourceUI() { return m_VoltageSourceUI; }
    CCapacitor& GetCapacitorSS() { return m_CapacitorSS; }
    CCrntVoltSource& GetCurrentSourceISS() { return m_CurrentSourceISS; }
    CCrntVoltSource& GetVoltageSourceUE() { return m_VoltageSourceUE; }
    CCrntVoltSource& GetVoltageSourceUSS() { return m_VoltageSourceUSS; }
    CResistor& GetResistorISCL() { return m_ResistorISCL; }
    CCapacitor& GetCapacitorISCL() { return m_CapacitorISCL; }

private:
    // Construction, archive, copy and comparison order.
    template <class Self>
    static auto RecordsOf(Self& s) {
        return std::tie(s.m_Capacitor4, s.m_Capacitor5, s.m_Capacitor6, s.m_Capacitor7, s.m_Capacitor8,
                        s.m_CapacitorA, s.m_CapacitorB, s.m_CapacitorFF, s.m_Comparator1, s.m_Comparator2,
                        s.m_FeedbackCurrentSourceVIS, s.m_LimitCurrentSourceVISCL, s.m_OpAmp, s.m_ResetSwitch,
                        s.m_Resistor4, s.m_Resistor5, s.m_Resistor7, s.m_Resistor8, s.m_Resistor9, s.m_Resistor10,
                        s.m_ResistorA, s.m_ResistorB, s.m_ResistorC, s.m_ResistorFF, s.m_Resistor9Peak,
                        s.m_SawtoothClock, s.m_TransistorQ1, s.m_VoltageSourceIRef, s.m_VoltageSourceUI,
                        s.m_CapacitorSS, s.m_CurrentSourceISS, s.m_VoltageSourceUE, s.m_VoltageSourceUSS,
                        s.m_ResistorISCL, s.m_CapacitorISCL);
    }

    void CheckCapacitorCurrentFeedback(BOOL report);
    void CheckSwitchDelays(BOOL report, double switchingFrequency);

    CCapacitor m_Capacitor4;
    CCapacitor m_Capacitor5;
    CCapacitor m_Capacitor6;
    CCapacitor m_Capacitor7;
    CCapacitor m_Capacitor8;
    CCapacitor m_CapacitorA;  // no variant shows it
    CCapacitor m_CapacitorB;  // no variant shows it
    CCapacitor m_CapacitorFF;
    CComparator m_Comparator1;  // Comparator PWM
    CComparator m_Comparator2;  // Comparator PWM2, on the current-limit path
    CCrntSensSource m_FeedbackCurrentSourceVIS;
    CCrntSensSource m_LimitCurrentSourceVISCL;
    COperationalAmplifier m_OpAmp;
    CResetSwitch m_ResetSwitch;
    CResistor m_Resistor4;
    CResistor m_Resistor5;
    CResistor m_Resistor7;
    CResistor m_Resistor8;
    CResistor m_Resistor9;   // Resistor 9 of the hysteretic mode
    CResistor m_Resistor10;
    CResistor m_ResistorA;   // no variant shows it
    CResistor m_ResistorB;   // no variant shows it
    CResistor m_ResistorC;   // no variant shows it
    CResistor m_ResistorFF;
    CResistor m_Resistor9Peak;  // Resistor 9 of the peak current mode
    CSawtoothClock m_SawtoothClock;
    CTransistorBP m_TransistorQ1;
    CCrntVoltSource m_VoltageSourceIRef;
    CCrntVoltSource m_VoltageSourceUI;
    CCapacitor m_CapacitorSS;
    CCrntVoltSource m_CurrentSourceISS;
    CCrntVoltSource m_VoltageSourceUE;
    CCrntVoltSource m_VoltageSourceUSS;
    CResistor m_ResistorISCL;   // Current Limit Sense Filter Resistor
    CCapacitor m_CapacitorISCL;  // Current Limit Sense Filter Capacitor
};

// The figures of an edge past the delay limit: each time with its figure, their sum, and the limit
// with the frequency it follows, "... = 1.01e-005 seconds, at or above the limit ...".
std::string DelayFigures(const std::vector<SwitchTime>& terms, double limit, const std::string& frequencyName,
                         double frequency);
// The rule's message with its figures, as Problem Check and Start both show it.
inline std::string DelayLimitText(UINT message, const std::string& figures) { return WithFigures(message, figures); }

template <class Past>
void CControlSection::ForEachSwitchDelayPastLimit(const CPrimarySection& primary, double switchingFrequency,
                                                  Past past, const std::string& frequencyName) const {
    const double limit = 0.1 / switchingFrequency;
    const CTransistorFE& sw1 = primary.GetSwitchSW1();
    const CTransistorFE& sw2 = primary.GetSwitchSW2();
    const bool clampSwitch = primary.HasClampSwitch();
    const bool hysteretic = GetTopology() == HYSTERETIC_CURRENT;
    const CComparator& pwm = m_Comparator1;
    const CComparator& limiter = hysteretic ? m_Comparator1 : m_Comparator2;
    const SwitchTimes t1 = TimesOf(sw1, primary.SwitchTitle(1), "primary section");
    const SwitchTimes t2 = TimesOf(sw2, primary.SwitchTitle(2), "primary section");
    const SwitchTime pwmTerm{"Comparator PWM", "delay", "control section", pwm.m_dDelay};
    const SwitchTime limiterTerm{hysteretic ? "Comparator PWM" : "Comparator PWM2", "delay", "control section",
                                 limiter.m_dDelay};
    auto test = [&](const SwitchTime& a, const SwitchTime& b, const SwitchTime& comparator, UINT message) {
        if (a.seconds + b.seconds + comparator.seconds >= limit)
            past(message, DelayFigures({a, b, comparator}, limit, frequencyName, switchingFrequency));
    };
    test(t1.onDelay, t1.rise, pwmTerm, 52139);
    test(t1.offDelay, t1.fall, pwmTerm, 52137);
    if (clampSwitch) {
        test(t2.onDelay, t2.rise, pwmTerm, 52141);
        test(t2.offDelay, t2.fall, pwmTerm, 52140);
    }
    test(t1.offDelay, t1.fall, limiterTerm, 52138);
    if (clampSwitch) test(t2.onDelay, t2.rise, limiterTerm, 52142);
}
