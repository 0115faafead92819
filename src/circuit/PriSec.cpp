/*
 * Implements the primary power stage: thirteen part records tied by RecordsOf, with one of ten
 * topologies. The summary and the check read the requirements of the current document, or a static
 * default set when there is no document. CheckChosen runs a series of tests: that a topology is
 * chosen, that the primary turns are positive, that the winding ends of each enabled output are
 * connected, and, for the active clamp, that the switch timing avoids overlap. It then logs link
 * polarity and tests whether each output's target can be reached from EstimateInputVoltage,
 * through GetWindingArrangement and IsOutputVoltageRealizable. The free helpers at the end turn
 * switch times into message text with figures.
 */
#include "circuit/PriSec.h"
#include "analysis/context/AnalPartNames.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "circuit/DocServices.h"
#include "circuit/LinFil.h"
#include "circuit/LinRec.h"
#include "circuit/Require.h"
#include "platform/core/Fields.h"
#include "platform/core/Format.h"
#include "records/Record.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {
fw::RegisterClass<CPrimarySection> g_register("CPrimarySection");
// This label base is passed to WriteLabel after the summary heading.
constexpr UINT kLabelBase = 51600;

// Without a document the defaults of a new design apply.
const CRequirements& CurrentRequirements() {
    CDocServices* doc = GetCurrentDoc();
    const CRequirements* req = doc ? doc->GetRequirements() : nullptr;
    // The default object is built on first use and shared, so the reference returned is valid both
    // with and without a document.
    static const CRequirements kDefaults;
    return req ? *req : kDefaults;
}

OutputEnables EnablesOf(const CRequirements& req) {
    OutputEnables enables;
    // Copies the enable flags of outputs 0 to 3, whatever the output count is.
    for (int k = 0; k < 4; ++k) enables.flags[size_t(k)] = req.IsOutputEnabled(k);
    return enables;
}

// Peak input voltage after the line rectifier (volts): the line source's DC
// plus AC peak magnitude, scaled for the phases and doublers, less the
// diode drops at the operating temperature. 0 without a document.
double EstimateInputVoltage() {
    CDocServices* doc = GetCurrentDoc();
    CLineFilter* line = doc ? doc->GetLineFilter() : nullptr;
    CLineRectifier* rectifier = doc ? doc->GetLineRectifier() : nullptr;
    // Returns 0 when either section is missing, and the realizability test then fails any positive
    // target with polarity +1.
    if (!line || !rectifier) return 0.0;
    // A negative AC peak is the sine in opposite phase: the same peak.
    double vin = line->GetLineVoltage().GetDCMagnitude() + std::fabs(line->GetLineVoltage().GetACPeakMagnitude());
    const double drop = doc->ScaleToOperatingTemp(rectifier->GetDiode());
    // Example: DC 0, AC peak 170 and a 0.7 volt drop give 168.6 from a one-phase bridge, 293.05
    // from three phases (170 × √3 − 1.4) and 338.6 from a doubler.
    switch (rectifier->GetTopology()) {
    case CLineRectifier::RECT_FULL_WAVE_BRIDGE:
    case CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP:
        if (line->GetLineSourceType() == CLineFilter::SOURCE_2_PHASE_AC)
            vin *= 2.0;
        else if (line->GetLineSourceType() == CLineFilter::SOURCE_3_PHASE_AC)
            vin *= std::sqrt(3.0);
        vin -= 2.0 * drop;
        break;
    case CLineRectifier::RECT_HALF_WAVE_DOUBLER:
    case CLineRectifier::RECT_MULTI_PHASE_DOUBLER:
        vin = 2.0 * vin - 2.0 * drop;
        break;
    case CLineRectifier::RECT_HALF_WAVE:
        // One diode conducts at the peak.
        vin -= drop;
        break;
    // An unknown rectifier topology keeps the raw peak and takes no diode drop off it.
    default:
        break;
    }
    return vin;
}

enum Part {
    kPowerXfmr, kSenseXfmr, kDiode1And2, kSW1AndSW2, kSW1, kSW2, kSenseDiode, kSenseRes, kSenseAmp, kResetDiode,
    kResetCap, kClampCap, kClampRes, kClampDiode
};
}  // namespace

CPrimarySection::CPrimarySection() { CPrimarySection::InitDefaults(TRUE); }

void CPrimarySection::InitDefaults(BOOL withBase) {
    // SetDefaults passes FALSE, so the section base is set up only at construction.
    if (withBase) InitSectionBase();
    m_strTag = kPrimarySectionTag;
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
    // This comes after the fold, so it is the last write to the sense resistor's resistance.
    m_SenseResistor.m_dResistance = 1.0e-8;
}

void CPrimarySection::SetDefaults() {
    InitDefaults(FALSE);
    m_ClampCapacitor.SetDefaults(0);
    m_ClampResistor.SetDefaults(0);
    m_SenseAmplifier.SetDefaults(0);
    m_SenseResistor.SetDefaults(0);
    m_Diode1And2.SetDefaults(0);
    m_ClampDiode.SetDefaults(0);
    m_CurrentSenseDiode.SetDefaults(0);
    m_ResetDiode.SetDefaults(0);
    m_ResetCapacitor.SetDefaults(0);
    m_SwitchSW1.SetDefaults(0);
    m_SwitchSW2.SetDefaults(0);
    // The transformer's defaults follow the outputs that the current requirements enable.
    m_PowerTransformer.SetDefaults(0, EnablesOf(CurrentRequirements()), FALSE);
    m_PowerTransformer.CopyPrimaryToResetWinding();
    // The reset winding's couplings too, from the winding it mirrors: a
    // variant with a reset winding must not start uncoupled.
    m_PowerTransformer.ComputeCoupling(EnablesOf(CurrentRequirements()), TRUE);
    // The sense transformer is the only record here whose SetDefaults gets 1 rather than 0.
    m_CurrentSenseTransformer.SetDefaults(1);
}

void CPrimarySection::Serialize(fw::Archive& ar) {
    // The records are archived in RecordsOf order, and 1100 is this section's read message code.
    SerializeSectionRecord(ar, kPrimarySectionTag, kModulePriSec, 1100, RecordsOf(*this));
}

CPrimarySection& CPrimarySection::operator=(const CPrimarySection& other) {
    if (this == &other) return *this;
    CSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL CPrimarySection::operator!=(const CPrimarySection& other) const {
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return CSection::operator!=(other);
}

// This is the virtual slot, and it uses the current document's requirements or the static
// defaults.
BOOL CPrimarySection::WriteSummary(fw::File& file) { return WriteSummary(file, CurrentRequirements()); }

BOOL CPrimarySection::WriteSummary(fw::File& file, const CRequirements& requirements) {
    // Members of each variant, in summary order.
    static const std::vector<Part> kVariants[] = {
        {kPowerXfmr, kSenseXfmr, kDiode1And2, kSW1AndSW2, kSenseDiode, kSenseRes},
        {kPowerXfmr, kSenseRes, kDiode1And2, kSW1AndSW2, kSenseAmp},
        {kPowerXfmr, kSenseXfmr, kResetDiode, kSW1, kSenseDiode, kSenseRes},
        {kPowerXfmr, kSenseRes, kResetDiode, kSW1, kSenseAmp},
        {kPowerXfmr, kSenseXfmr, kSenseDiode, kSenseRes, kSW1, kResetCap},
        {kPowerXfmr, kSW1, kResetCap, kSenseRes, kSenseAmp},
        {kPowerXfmr, kSenseXfmr, kSW1, kSW2, kSenseDiode, kSenseRes, kClampCap},
        {kPowerXfmr, kClampCap, kSW1, kSW2, kSenseRes, kSenseAmp},
        {kPowerXfmr, kSenseXfmr, kClampCap, kClampRes, kClampDiode, kSW1, kSenseDiode, kSenseRes},
        {kPowerXfmr, kClampCap, kClampRes, kClampDiode, kSW1, kSenseRes, kSenseAmp},
    };
    auto caption = [&file](const char* text) { file.Write(std::string("\r\n  ") + text + ":  "); };

    file.Write(std::string("\r\n\r\nPrimary Section:  "));
    WriteLabel(file, kLabelBase);
    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        file.Write(std::string("\r\n  Not Selected"));
        return TRUE;
    }
    // This bound keeps the index within the ten rows, and 1102 is reported without failing the
    // write.
    if (topology > PASSIVE_CLAMP_RESISTOR) {
        ReportMessage1(kModulePriSec, 1102, FALSE);
        return TRUE;
    }
    // Only the single-switch variants use the reset winding.
    const BOOL withReset = (topology == SINGLE_SWITCH_XFMR || topology == SINGLE_SWITCH_RESISTOR) ? TRUE : FALSE;
    for (Part p : kVariants[topology]) {
        switch (p) {
        case kPowerXfmr:
            caption(PartTitle(LossPart::kPowerTransformer));
            m_PowerTransformer.WriteSummary(file, EnablesOf(requirements), withReset);
            break;
        case kSenseXfmr:
            caption(PartTitle(LossPart::kPrimarySense));
            m_CurrentSenseTransformer.WriteSummary(file);
            break;
        case kDiode1And2:
            caption(PartTitle(LossPart::kPrimaryDiodes));
            m_Diode1And2.WriteSummary(file, 0);
            break;
        case kSW1AndSW2:
            caption(PartTitle(LossPart::kPrimarySwitches));
            // In the two-switch variants the SW1 record stands for both switches, under the plural
            // title.
            m_SwitchSW1.WriteSummary(file);
            break;
        case kSW1:
            caption(PartTitle(LossPart::kPrimarySwitch1));
            m_SwitchSW1.WriteSummary(file);
            break;
        case kSW2:
            caption(PartTitle(LossPart::kPrimarySwitch2));
            m_SwitchSW2.WriteSummary(file);
            break;
        case kSenseDiode:
            caption(PartTitle(LossPart::kPrimarySenseDiode));
            m_CurrentSenseDiode.WriteSummary(file, 1);
            break;
        case kSenseRes:
            caption(PartTitle(LossPart::kPrimarySenseResistor));
            m_SenseResistor.WriteSummary(file);
            break;
        case kSenseAmp:
            caption(PartTitle(LossPart::kPrimarySenseAmplifier));
            m_SenseAmplifier.WriteSummary(file);
            break;
        case kResetDiode:
            caption(PartTitle(LossPart::kResetDiode));
            m_ResetDiode.WriteSummary(file, 0);
            break;
        case kResetCap:
            caption(PartTitle(LossPart::kResetCapacitor));
            m_ResetCapacitor.WriteSummary(file);
            break;
        case kClampCap:
            caption(PartTitle(LossPart::kClampCapacitor));
            m_ClampCapacitor.WriteSummary(file);
            break;
        case kClampRes:
            caption(PartTitle(LossPart::kClampResistor));
            m_ClampResistor.WriteSummary(file);
            break;
        case kClampDiode:
            caption(PartTitle(LossPart::kClampDiode));
            m_ClampDiode.WriteSummary(file, 0);
            break;
        }
    }
    return TRUE;
}

BOOL CPrimarySection::IsOutputVoltageRealizable(double targetVoltage, double effectiveTurns, int polarity,
                                                double inputVoltage) const {
    const std::array<double, CPwrTransformer::kWindings>& turns = m_PowerTransformer.m_dTurns;
    const double np = turns[CPwrTransformer::kPrimary];
    // p is the input voltage times the effective secondary turns, and the turns of the primary
    // side divide it.
    const double p = inputVoltage * effectiveTurns;
    double limit = 0.0;
    switch (GetTopology()) {
    case TWO_SWITCH_XFMR:
    case TWO_SWITCH_RESISTOR:
        // The negated comparison rejects NaN as well as zero and negative turns.
        if (!(np > 0.0)) return FALSE;
        // Example: 300 volts, 5 turns and 40 primary turns give 1500 / 40 / 2 = 18.75, so a 12
        // volt target with polarity +1 passes.
        limit = p / np / 2.0;
        break;
    case SINGLE_SWITCH_XFMR:
    case SINGLE_SWITCH_RESISTOR: {
        // Single-switch variants divide by the primary plus reset turns: 40 + 40 with p = 1500
        // gives 18.75.
        const double n = np + turns[CPwrTransformer::kReset];
        if (!(n > 0.0)) return FALSE;
        limit = p / n;
        break;
    }
    default:
        if (!(np > 0.0)) return FALSE;
        limit = p / np;
        break;
    }
    // The test is strict and uses polarity times target, so with polarity −1 a positive target
    // passes whenever the limit is positive.
    return (polarity * targetVoltage < limit) ? TRUE : FALSE;
}

CPrimarySection::WindingArrangement CPrimarySection::GetWindingArrangement(const CRequirements& requirements) const {
    const CPwrTransformer& xfmr = m_PowerTransformer;
    // e is a winding-end index into m_Connections, compared below with the ground code.
    auto end = [&xfmr](int e) { return xfmr.m_Connections[size_t(e)]; };
    WindingArrangement w;
    using X = CPwrTransformer;
    // Windings k and k + 1 are linked when both outputs are enabled and the
    // facing ends are joined.
    std::array<int32_t, 3>& linked = w.linked;
    linked = {
        BothSetAndBothOne(requirements.IsOutputEnabled(0), requirements.IsOutputEnabled(1), end(X::kEndB),
                          end(X::kEndC)),
        BothSetAndBothOne(requirements.IsOutputEnabled(1), requirements.IsOutputEnabled(2), end(X::kEndD),
                          end(X::kEndE)),
        BothSetAndBothOne(requirements.IsOutputEnabled(2), requirements.IsOutputEnabled(3), end(X::kEndF),
                          end(X::kEndG)),
    };
    // Polarity of every output, also above the output count, so that every
    // link has both of its polarities.
    const int32_t ground = X::kGround;
    // Example: with end A grounded, output 1 is +1. Output 2 is +1 when end C is grounded, or when
    // it is linked to output 1 and A is grounded. Outputs 3 and 4 mirror this around end H with
    // the sign reversed.
    w.polarity = {
        end(X::kEndA) == ground ? 1 : -1,
        (end(X::kEndC) == ground || (linked[0] && end(X::kEndA) == ground)) ? 1 : -1,
        (end(X::kEndF) == ground || (linked[2] && end(X::kEndH) == ground)) ? -1 : 1,
        end(X::kEndH) == ground ? -1 : 1,
    };
    std::array<int32_t, 3>& up = w.up;
    std::array<int32_t, 3>& down = w.down;
    // Pairs that are not linked keep the zero from the struct's {} initializers, so their up and
    // down terms add no turns.
    for (size_t k = 0; k < 3; ++k) {
        if (linked[k]) RecordSign(w.polarity[k], &up[k], &down[k]);
    }

    // Effective turns: a linked winding adds the turns of the windings it
    // is stacked on.
    const double n1 = xfmr.m_dTurns[X::kSecondary1];
    const double n2 = xfmr.m_dTurns[X::kSecondary2];
    const double n3 = xfmr.m_dTurns[X::kSecondary3];
    const double n4 = xfmr.m_dTurns[X::kSecondary4];
    std::array<double, 4>& t = w.effectiveTurns;
    // Example with two outputs: n1 5, n2 3, up[0] 1 and down[0] 0 give t[1] = 3 + 5 = 8 and t[0] =
    // 5.
    switch (requirements.GetOutputCount()) {
    case 1:
        t[0] = n1;
        break;
    case 2:
        t[1] = n2 + n1 * up[0];
        t[0] = n1 + n2 * down[0];
        break;
    case 3:
        t[2] = n3 + (n2 + n1 * up[0]) * up[1];
        t[1] = n2 + n1 * up[0] + n3 * down[1];
        t[0] = n1 + (n2 + n3 * down[1]) * down[0];
        break;
    case 4:
        t[3] = n4 + (n3 + (n2 + n1 * up[0]) * up[1]) * up[2];
        t[2] = n3 + (n2 + n1 * up[0]) * up[1] + n4 * down[2];
        t[1] = n2 + n1 * up[0] + (n3 + n4 * down[2]) * down[1];
        t[0] = n1 + (n2 + (n3 + n4 * down[2]) * down[1]) * down[0];
        break;
    // An output count outside 1 to 4 leaves every effective turns value at zero.
    default:
        break;
    }

    return w;
}

void CPrimarySection::CheckChosen(BOOL report) { CheckChosen(CurrentRequirements(), report); }

void CPrimarySection::CheckChosen(const CRequirements& requirements, BOOL report) {
    // The output whose target the line and the turns do not reach, named on a line of its own
    // after the message's text.
    int unreached = 0;
    // Every failure clears m_bValid, and only the reporting path formats text. Message 52166 names
    // the unreached output's target with its first letter made upper case.
    auto fail = [&](UINT message) {
        m_bValid = 0;
        if (!report) return;
        if (message == 52166 && unreached > 0) {
            std::string name = OfOutputName("target voltage", unreached);
            name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
            ReportMessageWithReason(message, name + ".");
        } else {
            ReportMessage(message, TRUE);
        }
    };
    // Validity starts set, and the later checks run even after a failure, so one run can report
    // several messages.
    m_bValid = 1;
    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        fail(52116);
        return;
    }
    const CPwrTransformer& xfmr = m_PowerTransformer;
    const double np = xfmr.m_dTurns[CPwrTransformer::kPrimary];
    // Turns that are not positive reach no output: the realizability test
    // below would divide by them, so it is left out.
    const bool primaryTurnsOk = np > 0.0;
    // Start names the turns by their range (and the same list, not this box, holds them).
    if (!primaryTurnsOk && !KnockOnOfRefused({"primary section"})) fail(52167);

    auto end = [&xfmr](int e) { return xfmr.m_Connections[size_t(e)]; };
    // Ends 2k and 2k + 1 belong to output k, and an end code of 0 fails. The loop stops at the
    // first such output, so 52165 is reported at most once.
    for (int k = 0; k < 4; ++k) {
        if (requirements.IsOutputEnabled(k) && (end(2 * k) == 0 || end(2 * k + 1) == 0)) {
            fail(52165);
            break;
        }
    }

    // A finding on values of its own or of other sections that Start refuses by name stands aside.
    auto failUnlessKnockOn = [&](UINT message, std::initializer_list<std::string> sources) {
        if (!KnockOnOfRefused(sources)) fail(message);
    };
    if (HasClampSwitch()) {
        // Each named with the times that overlap.
        auto cross = [&](const SwitchTimes& on, const SwitchTimes& off) {
            // Returns when the on-switch's delay plus rise is at least the other switch's off
            // delay plus fall. Example: on 50 + 20 = 70 ns against off 60 + 30 = 90 ns is
            // reported, because 70 is below 90.
            if (!(on.onDelay.seconds + on.rise.seconds < off.offDelay.seconds + off.fall.seconds)) return;
            if (KnockOnOfRefused({"primary section"})) return;
            m_bValid = 0;
            if (report)
                ReportText(WithFigures(52030, CrossConductionFigures(on.onDelay, on.rise, off.offDelay, off.fall)).c_str(),
                           TRUE);
        };
        const SwitchTimes sw1 = TimesOf(m_SwitchSW1, SwitchTitle(1), "primary section");
        const SwitchTimes sw2 = TimesOf(m_SwitchSW2, SwitchTitle(2), "primary section");
        // Both directions are tested, SW2 turning on against SW1 first, so up to two reports can
        // follow.
        cross(sw2, sw1);
        cross(sw1, sw2);
    }

    const double vin = EstimateInputVoltage();

    const WindingArrangement w = GetWindingArrangement(requirements);
    const std::array<int32_t, 4>& s = w.polarity;
    const std::array<double, 4>& t = w.effectiveTurns;
    // Auto-transformer links must join windings of the same polarity; a
    // mismatch is only logged.
    static const UINT kLinkMessages[3] = {52018, 52019, 52020};
    for (size_t k = 0; k < 3; ++k) {
        // Logged with FALSE, this leaves m_bValid as it is.
        if (w.linked[k] && !SignsNotOpposite(s[k], s[k + 1])) ReportMessage(kLinkMessages[k], FALSE);
    }
    const int count = requirements.GetOutputCount();

    // Skips the realizability test when the primary turns are bad or the output count is out of
    // range.
    if (!primaryTurnsOk || count < 1 || count > 4) return;
    // Runs from the highest output down and stops at the first failure. Example: with three
    // outputs, where output 3 passes and output 2 fails, unreached is 2.
    for (int k = count; k >= 1; --k) {
        const size_t i = size_t(k - 1);
        const double target = requirements.GetOutput(k - 1)->GetTargetVoltage();
        // The turns, the line's peak past its rectifier and the targets.
        if (!IsOutputVoltageRealizable(target, t[i], s[i], vin)) {
            unreached = k;
            // The turns, the line voltage, the rectifier's drop and its temperature, the target.
            failUnlessKnockOn(52166, {"primary section", kLineSourceSection, "line rectifier", "requirements", kEveryScope});
            break;
        }
    }
}

void CPrimarySection::ForEachPartNumber(const NumberVisitor& visit) {
    // The titles are listed in RecordsOf order, so position i names record i.
    VisitParts(RecordsOf(*this),
               std::array{"Sense Amplifier", "Clamp Capacitor", "Reset Capacitor", "Diode 1 and Diode 2", "Clamp Diode",
                          "Current Sense Diode", "Reset Diode", "Clamp Resistor", "Sense Resistor", PartTitle(LossPart::kPowerTransformer),
                          PartTitle(LossPart::kPrimarySense), "SW2", "SW1"},
               visit);
}

const char* CPrimarySection::SwitchTitle(int n) const {
    // Switch 2 always has its own title. Switch 1 takes the plural title in the two-switch
    // variants, where one record stands for both.
    if (n == 2) return PartTitle(LossPart::kPrimarySwitch2);
    const bool twoSwitch = GetTopology() == TWO_SWITCH_XFMR || GetTopology() == TWO_SWITCH_RESISTOR;
    return PartTitle(twoSwitch ? LossPart::kPrimarySwitches : LossPart::kPrimarySwitch1);
}

SwitchTimes TimesOf(const CTransistorFE& t, const char* part, const std::string& section) {
    // Each time carries the part, field name and section, so the message can name the value it
    // came from.
    return {{part, "turn on delay", section, t.m_dTurnOnDelay},
            {part, "rise time", section, t.m_dRiseTime},
            {part, "turn off delay", section, t.m_dTurnOffDelay},
            {part, "fall time", section, t.m_dFallTime}};
}

std::string SumOfTimes(const std::vector<SwitchTime>& times) {
    std::string text;
    double sum = 0.0;
    for (const SwitchTime& t : times) {
        // Example: times of 5e-08 and 2e-08 give "A (5e-08 seconds) + B (2e-08 seconds) = 7e-08
        // seconds", and an empty list gives " = 0 seconds".
        text += (text.empty() ? "" : " + ") + NameOfValue(t.part, t.field, t.section) +
                fw::Format(" (%.15g seconds)", t.seconds);
        sum += t.seconds;
    }
    return text + fw::Format(" = %.15g seconds", sum);
}

std::string CrossConductionFigures(const SwitchTime& onDelay, const SwitchTime& rise, const SwitchTime& offDelay,
                                   const SwitchTime& fall) {
    return SumOfTimes({onDelay, rise}) + ", below " + SumOfTimes({offDelay, fall}) + ".";
}

std::string WithFigures(UINT message, const std::string& figures) {
    const char* text = res::FindString(message);
    // A message missing from the string table leaves only the newline and the figures.
    return std::string(text ? text : "") + "\n" + figures;
}
