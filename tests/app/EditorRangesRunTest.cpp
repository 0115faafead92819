// Every value a part or set-up editor refuses, a run refuses too, naming it. Each editor is
// opened on a design's own record; the fields it checks are found from the editor itself (a
// value far beyond any range makes it name the range); a value just outside that range is
// typed (the exchange stores a field before it checks it), and the run must then refuse the
// design in one box naming the part, the field and the value, and Problem Check name it in the
// same words. A field an editor checks that
// has no row here fails the test: a new editor field needs the run's check and its row.
#include <cctype>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalCaps.h"
#include "app/AnalDlg.h"
#include "app/DesignDoc.h"
#include "app/FreqSetupDlg.h"
#include "app/Morvane.h"
#include "app/NotesDlg.h"
#include "graphs/EquDlg.h"
#include "app/USDataDlg.h"
#include "circuit/Doc.h"
#include "circuit/DocTestSupport.h"
#include "circuit/SetupForms.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Event.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "platform/ui/Fakes.h"
#include "schematics/SchemBase.h"
#include "schematics/SchemDlg.h"
#include "schematics/WndConDg.h"
#include "setup/CoreSatDlg.h"
#include "setup/DlgIds.h"
#include "setup/GraphCfgDlg.h"
#include "setup/LinVltDg.h"
#include "setup/OutChkCplDg.h"
#include "setup/PartsDlg.h"
#include "setup/PartsSrcDlg.h"
#include "setup/RectDlg.h"
#include "setup/RequireDg.h"
#include "setup/SchemDlgReg.h"
#include "setup/SelctDlg.h"
#include "setup/SetupMgr.h"
#include "setup/WeightDg.h"
#include "setup/XfmrDlg.h"

namespace {

using Opener = std::function<std::unique_ptr<fw::Dialog>(CPwrQuorraDoc&)>;
using Builder = std::function<void(CPwrQuorraDoc&)>;

// One editor opened on one record of a design that the run reads it from.
struct Instance {
    const char* name;  // as the run's refusal names it
    UINT form;         // the editor's template: which rows name its fields
    Builder build;
    Opener open;
    UINT ok = fw::IDOK;  // the button that takes the values
    // An editor reached from another (a point of a list): what the outer editor's user does
    // to open it (form is then the inner one's); the outer one then takes the list with OK.
    std::function<void(fw::Dialog&)> reach = nullptr;
    // What the user also changes for the values to be taken together (weights that must
    // add up), given the field just changed.
    std::function<void(fw::Dialog&, int)> balance = nullptr;
    // A command that runs the editor itself and stores what it chose (a section's variant
    // through its picture, which is closed with OK); open is then unused.
    std::function<void(CPwrQuorraDoc&)> run = nullptr;
    // The choices to try where the editor's own controls do not offer them as radio buttons,
    // check boxes or lists.
    std::vector<int> buttons = {};
};

fw::FakeWindowSystem& FakeWindows() { return dynamic_cast<fw::FakeWindowSystem&>(fw::Windows()); }

// A Setup command: its Select One dialog, then the picture of the variant chosen, closed with OK.
std::function<void(CPwrQuorraDoc&)> Select(void (CSetupMgr::*command)()) {
    return [command](CPwrQuorraDoc& d) {
        FakeWindows().Script(IDD_SCHEMATIC, [](fw::Dialog& picture) { picture.UserClicked(fw::IDOK); });
        CSetupMgr mgr(&d);
        (mgr.*command)();
    };
}

// Output 1's rectifiers in the secondary's picture: the first takes the kind the editor's
// script chooses, the second the same (the picture takes no mixed kinds), each kept by OK.
void ChooseRectifiers(CPwrQuorraDoc& d) {
    CSecondarySection& s = *d.GetSecondarySection1();
    SchematicDialogArgs args;
    args.variant = s.GetTopology();
    args.output = 1;
    args.requirements = d.GetRequirements();
    args.pictureId = SchematicPictureId(SectionKind::SecondarySection, s.GetTopology());
    args.listId = SchematicListId(SectionKind::SecondarySection, s.GetTopology());
    CSectionSchematicDlg picture(*FindSchematicClass(SectionKind::SecondarySection, s.GetTopology()), &s, args);
    FakeWindows().Script(IDD_SCHEMATIC, [&s](fw::Dialog& p) {
        auto& dlg = static_cast<CSectionSchematicDlg&>(p);
        const auto click = [&dlg](int spot) {
            const fw::Rect r = dlg.GetHotSpot(spot).GetRect();
            dlg.UserMouse(fw::MouseEvent::LButtonUp, {r.left + 2, r.top + 2});
        };
        for (int k = 0; k < 2; ++k)
            FakeWindows().Script(IDD_SYNCHRONOUS_RECTIFIER, [](fw::Dialog& x) { x.UserClicked(fw::IDOK); });
        click(0);
        FakeWindows().Script(IDD_RECTIFIER, [&s](fw::Dialog& k) {
            k.UserClicked(s.GetRectifier1Kind() == CSecondarySection::SYNCHRONOUS ? IDC_RECT_SYNCHRONOUS
                                                                                  : IDC_RECT_NON_SYNCHRONOUS);
        });
        click(2);
        dlg.UserClicked(fw::IDOK);
    });
    picture.DoModal();
}

// The weights that count (an output enabled and checked) made to add up to 100 % again: the
// first of the others takes what the field just changed leaves, the rest none.
void BalanceWeights(fw::Dialog& d, int changed) {
    std::vector<int> counted;
    for (int k = 0; k < 4; ++k) {
        const fw::Control* enable = d.GetDlgItem(IDC_WEIGHT_OUTPUT1_ENABLE + k);
        if (enable && enable->IsWindowEnabled() && enable->GetCheck()) counted.push_back(IDC_WEIGHT_OUTPUT1 + k);
    }
    double left = 100.0;
    if (std::find(counted.begin(), counted.end(), changed) != counted.end())
        left -= std::strtod(d.GetDlgItemText(changed).c_str(), nullptr);
    for (int id : counted) {
        if (id == changed) continue;
        d.UserTyped(id, fw::Format("%.15g", left));
        left = 0.0;
    }
}

// A field an editor checks: what the run's refusal calls it ("a|b": either), and the range of a
// check the editor makes outside the exchange (its own message names no numbers).
struct Row {
    std::string quantity;
    std::optional<std::pair<double, double>> bounds = std::nullopt;
};

template <class Dlg, class Get>
Opener Part(Get get, UINT form) {
    return [get, form](CPwrQuorraDoc& d) { return std::unique_ptr<fw::Dialog>(new Dlg(&get(d), form, nullptr, nullptr)); };
}
#define REC(expr) [](CPwrQuorraDoc & d) -> auto& { return expr; }

template <class Get>
Opener Source(Get get, int16_t kind, UINT form) {
    return [get, kind, form](CPwrQuorraDoc& d) {
        return std::unique_ptr<fw::Dialog>(new CCrntVoltSourceDlg(&get(d), kind, form, nullptr, nullptr));
    };
}

Builder First() { return [](CPwrQuorraDoc& d) { BuildFirstConfiguration(d); }; }
Builder With(void (*build)(CPwrQuorraDoc&)) { return [build](CPwrQuorraDoc& d) { build(d); }; }
// The first configuration with one section's variant (and its presets).
template <class Get>
Builder Variant(Get section, WORD variant) {
    return [section, variant](CPwrQuorraDoc& d) {
        BuildFirstConfiguration(d);
        auto& s = section(d);
        s.SetTopology(variant);
        s.SetDefaults();
        d.CheckAllSections();
    };
}

std::map<UINT, std::map<int, Row>> Rows() {
    std::map<UINT, std::map<int, Row>> rows;
    rows[IDD_CAPACITOR] = {{IDC_CAPACITANCE, {"capacitance"}},
                           {IDC_CAP_BREAKDOWN, {"breakdown voltage"}},
                           {IDC_CAP_TC_LINEAR, {"linear temperature coefficient of capacitance"}},
                           {IDC_CAP_TC_QUAD, {"quadratic temperature coefficient of capacitance"}},
                           {IDC_CAP_ESR, {"ESR"}},
                           {IDC_CAP_ESR_TC_LINEAR, {"linear temperature coefficient of ESR"}},
                           {IDC_CAP_ESR_TC_QUAD, {"quadratic temperature coefficient of ESR"}},
                           {IDC_CAP_ESL, {"ESL"}},
                           {IDC_CAP_LEAKAGE, {"leakage current"}},
                           {IDC_CAP_LEAKAGE_TC, {"temperature coefficient of leakage current"}}};
    rows[IDD_CAPACITOR_SHORT] = {{IDC_CAPACITANCE, {"capacitance"}},
                                 {IDC_CAP_TC_LINEAR, {"linear temperature coefficient of capacitance"}},
                                 {IDC_CAP_TC_QUAD, {"quadratic temperature coefficient of capacitance"}}};
    rows[IDD_DIODE_RECTIFIER] = {{IDC_DIODE_FORWARD_VOLTAGE, {"forward voltage"}},
                                 {IDC_DIODE_FORWARD_TC, {"forward voltage temperature coefficient"}},
                                 {IDC_DIODE_RESISTANCE, {"dynamic resistance"}},
                                 {IDC_DIODE_BREAKDOWN, {"breakdown voltage"}},
                                 {IDC_DIODE_LEAD_INDUCTANCE, {"lead inductance"}},
                                 {IDC_DIODE_CAPACITANCE, {"junction capacitance"}}};
    rows[IDD_DIODE_ANTI_PARALLEL] = {{IDC_DIODE_FORWARD_VOLTAGE, {"forward voltage"}},
                                     {IDC_DIODE_FORWARD_TC, {"forward voltage temperature coefficient"}},
                                     {IDC_DIODE_RESISTANCE, {"dynamic resistance"}},
                                     {IDC_DIODE_BREAKDOWN, {"breakdown voltage"}}};
    rows[IDD_DIODE] = {{IDC_DIODE_FORWARD_VOLTAGE, {"forward voltage"}}, {IDC_DIODE_RESISTANCE, {"dynamic resistance"}}};
    rows[IDD_RESISTOR] = {{IDC_RESISTANCE, {"resistance"}},
                          {IDC_RES_TC_LINEAR, {"linear temperature coefficient"}},
                          {IDC_RES_TC_QUAD, {"quadratic temperature coefficient"}},
                          {IDC_RES_ESL, {"ESL"}}};
    rows[IDD_RESISTOR_SHORT] = {{IDC_RESISTANCE, {"resistance"}},
                                {IDC_RES_TC_LINEAR, {"linear temperature coefficient"}},
                                {IDC_RES_TC_QUAD, {"quadratic temperature coefficient"}}};
    rows[IDD_TRANSISTOR_FE] = {{IDC_FE_ON_RESISTANCE, {"on resistance"}},
                               {IDC_FE_ON_RESISTANCE_TC, {"temperature coefficient of on resistance"}},
                               {IDC_FE_BREAKDOWN, {"breakdown voltage"}},
                               {IDC_FE_TURN_ON_DELAY, {"turn on delay"}},
                               {IDC_FE_RISE_TIME, {"rise time"}},
                               {IDC_FE_TURN_OFF_DELAY, {"turn off delay"}},
                               {IDC_FE_FALL_TIME, {"fall time"}},
                               {IDC_FE_BODY_DIODE_VOLTAGE, {"body diode"}},
                               {IDC_FE_BODY_DIODE_RESISTANCE, {"body diode resistance"}},
                               {IDC_FE_SOURCE_INDUCTANCE, {"source lead inductance"}},
                               {IDC_FE_DRAIN_INDUCTANCE, {"drain lead inductance"}},
                               {IDC_FE_OUTPUT_CAPACITANCE, {"output capacitance"}}};
    rows[IDD_INDUCTOR] = {{IDC_INDUCTANCE, {"inductance"}},
                          {IDC_IND_DC_RESISTANCE, {"DC resistance"}},
                          {IDC_IND_AC_RESISTANCE, {"AC resistance"}},
                          {IDC_CORE_POWER_LOSS, {"core loss"}}};
    rows[IDD_INDUCTOR_SHORT] = {{IDC_INDUCTANCE, {"inductance"}}};
    rows[IDD_TRANSISTOR_BP] = {{IDC_BP_FORWARD_VOLTAGE, {"forward bias voltage|VBE"}}};
    rows[IDD_AMPLIFIER] = {{IDC_AMP_GAIN, {"gain"}}};
    rows[IDD_SAWTOOTH_CLOCK] = {{IDC_SAW_PEAK_TO_VALLEY, {"peak to valley voltage"}},
                                {IDC_SAW_DC_AVERAGE, {"DC average voltage"}},
                                {IDC_SAW_SLOPE_DUTY, {"positive slope duty ratio"}},
                                {IDC_SAW_FREQUENCY, {"frequency"}},
                                {IDC_SAW_BLANKING_DUTY, {"leading edge blanking duty ratio"}}};
    rows[IDD_COMPARATOR] = {{IDC_CMP_DELAY, {"delay"}}};
    // The logic level's range follows its unit (volts in the designs here); OK checks it.
    rows[IDD_COMPARATOR_LOGIC] = {{IDC_CMP_DELAY, {"delay"}}, {IDC_CMP_LOGIC_VOLTAGE, {"logic voltage", {{0.0, 5.0}}}}};
    rows[IDD_COMPARATOR_SOFT_START] = {{IDC_CMP_DELAY, {"delay"}}, {IDC_CMP_SOFT_START_THRESHOLD, {"soft start threshold"}}};
    rows[IDD_RESET_SWITCH] = {{IDC_RESET_ON_RESISTANCE, {"on resistance"}}};
    // Each limit is held to the other: the refusal may name either of the pair (with the value
    // typed as the other's bound).
    rows[IDD_OPERATIONAL_AMPLIFIER] = {{IDC_OPAMP_MINIMUM, {"minimum output|maximum output"}},
                                       {IDC_OPAMP_MAXIMUM, {"minimum output|maximum output"}}};
    rows[IDD_UNDERVOLTAGE_LOCKOUT] = {{IDC_UVLO_TURN_ON, {"turn on voltage"}}, {IDC_UVLO_TURN_OFF, {"turn off voltage"}}};
    rows[IDD_DRIVER_SOURCE] = {{IDC_OPTO_VOLTAGE, {"voltage"}}};
    rows[IDD_DRIVER_SOURCE_WARNING] = {{IDC_OPTO_VOLTAGE, {"voltage"}}};
    rows[IDD_BIAS_VOLTAGE] = {{IDC_OPTO_VOLTAGE, {"Voltage"}}};
    rows[IDD_TRANSISTOR_PHOTO] = {{IDC_PHOTO_CTR, {"current transfer ratio"}}, {IDC_PHOTO_BANDWIDTH, {"bandwidth"}}};
    for (UINT form : {IDD_VOLTAGE_SOURCE, IDD_CURRENT_SOURCE, IDD_LINE_VOLTAGE})
        rows[form] = {{IDC_AC_PEAK_MAGNITUDE, {"AC peak magnitude"}},
                      {IDC_AC_FREQUENCY, {"AC frequency"}},
                      {IDC_DC_MAGNITUDE, {"DC magnitude"}}};
    for (UINT form : {IDD_DC_VOLTAGE_SOURCE, IDD_DC_CURRENT_SOURCE}) rows[form] = {{IDC_DC_MAGNITUDE, {"DC magnitude"}}};
    rows[IDD_TRANSFORMER] = {{IDC_CS_PRIMARY_TURNS, {"primary turns"}},
                             {IDC_CS_SECONDARY_TURNS, {"secondary turns"}},
                             {IDC_CS_PRIMARY_DC_RESISTANCE, {"primary DC resistance"}},
                             {IDC_CS_SECONDARY_DC_RESISTANCE, {"secondary DC resistance"}},
                             {IDC_CS_PRIMARY_AC_RESISTANCE, {"primary AC resistance"}},
                             {IDC_CS_SECONDARY_AC_RESISTANCE, {"secondary AC resistance"}},
                             {IDC_CS_PRIMARY_INDUCTANCE, {"primary inductance"}},
                             {IDC_CS_SECONDARY_INDUCTANCE, {"secondary inductance"}},
                             {IDC_CS_SHORTED_INDUCTANCE, {"secondary inductance with the primary shorted"}},
                             {IDC_CORE_POWER_LOSS, {"core loss"}}};
    // The power transformer's grid: a column per winding, a row per pair's shorted inductance.
    using X = CPwrTransformer;
    auto winding = [](int w) {
        return w == X::kPrimary ? std::string("primary") : w == X::kReset ? std::string("reset winding")
                                                                          : "secondary " + std::to_string(w);
    };
    for (UINT form : {IDD_PWR_TRANSFORMER, IDD_PWR_TRANSFORMER_RESET}) {
        std::map<int, Row>& r = rows[form];
        for (int w = X::kPrimary; w < X::kWindings; ++w) {
            r[IDC_XFMR_TURNS + w] = {winding(w) + " turns"};
            r[IDC_XFMR_DC_RESISTANCE + w] = {winding(w) + " DC resistance"};
            r[IDC_XFMR_AC_RESISTANCE + w] = {winding(w) + " AC resistance"};
            r[IDC_XFMR_OPEN_INDUCTANCE + w] = {winding(w) + " open circuit inductance"};
            r[IDC_XFMR_CAPACITANCE + w] = {winding(w) + " capacitance"};
            for (int earlier = X::kPrimary; earlier < w; ++earlier)
                r[IDC_XFMR_SHORTED_INDUCTANCE + X::PairIndex(earlier, w)] = {winding(w) + " inductance with the " +
                                                                              winding(earlier) + " shorted"};
        }
        r[IDC_XFMR_CORE_POWER_LOSS] = {"core loss"};
    }
    const int pairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    for (int p = 0; p < 6; ++p)
        rows[IDD_OUTPUT_CHOKE_COUPLING][IDC_CPL_SHORTED + p] = {
            fw::Format("output %d inductance with output %d shorted", pairs[p][1], pairs[p][0])};
    std::map<int, Row>& req = rows[IDD_REQUIREMENTS];
    req[IDC_REQ_SWITCHING_FREQUENCY] = {"switching frequency"};
    req[IDC_REQ_OPERATING_TEMP] = {"operating temperature"};
    for (int k = 0; k < 4; ++k) req[IDC_REQ_OUTPUT1_VOLTAGE + k] = {"target voltage"};
    for (UINT form : {IDD_VOLTAGE_FEEDBACK_WEIGHTING, IDD_CURRENT_FEEDBACK_WEIGHTING, IDD_CURRENT_LIMIT_WEIGHTING})
        for (int k = 0; k < 4; ++k) {
            rows[form][IDC_WEIGHT_OUTPUT1 + k] = {fw::Format("output %d weight", k + 1)};
            rows[form][IDC_WEIGHT_MODULATOR1 + k] = {fw::Format("modulator %d weight", k + 1)};
            rows[form][IDC_WEIGHT_MODULATOR1_RC + k] = {fw::Format("modulator %d RC", k + 1)};
        }
    rows[IDD_US_DATA] = {{IDC_US_OFF_RESISTANCE, {"off resistance"}},
                         {IDC_US_ITERATION_LIMIT, {"iteration limit"}},
                         {IDC_US_STABILIZATION_CYCLES, {"stabilization cycles"}},
                         {IDC_US_LARGE_STEP_FACTOR, {"large time step attenuation factor"}},
                         {IDC_US_LARGE_STEP_LIMIT, {"large time step lower limit"}},
                         {IDC_US_SMALL_STEP_FACTOR, {"small time step attenuation factor"}},
                         {IDC_US_SMALL_STEP_LIMIT, {"small time step lower limit"}}};
    rows[IDD_VOLTAGE_LOOP_SETUP] = {{IDC_FREQ_START, {"sweep start frequency"}},
                                    {IDC_FREQ_STOP, {"sweep stop frequency"}},
                                    {IDC_FREQ_POINTS, {"sweep points per decade"}},
                                    {IDC_FREQ_AMPLITUDE, {"stimulus amplitude"}}};
    return rows;
}

std::vector<Instance> Instances() {
    auto lineFilter = [](CPwrQuorraDoc& d) -> CLineFilter& { return *d.GetLineFilter(); };
    auto inputCap = [](CPwrQuorraDoc& d) -> CInputCapacitor& { return *d.GetInputCapacitor(); };
    auto firstStage = [](CPwrQuorraDoc& d) -> C1StgOutputFilter& { return *d.Get1StgOutputFilter1(); };
    auto secondStage = [](CPwrQuorraDoc& d) -> C2StgOutputFilter& { return *d.Get2StgOutputFilter1(); };
    auto load = [](CPwrQuorraDoc& d) -> CLoadNetwork& { return *d.GetLoadNetwork1(); };
    auto vea = [](CPwrQuorraDoc& d) -> CVoltageErrorAmp& { return *d.GetVoltageErrorAmp(); };
    auto opto = [](CPwrQuorraDoc& d) -> COptoIsolator& { return *d.GetOptoIsolator(); };
    const Builder filter8 = Variant(lineFilter, 8), inCap1 = Variant(inputCap, 1), stage2 = Variant(secondStage, 6);
    const Builder load3 = Variant(load, 3), vea0 = Variant(vea, 0), vea4 = Variant(vea, 4);
    const Builder opto3 = Variant(opto, 3), opto5 = Variant(opto, 5), damped1 = Variant(firstStage, 1);
    // A sine on the source, so that its editor checks its frequency.
    auto withSine = [](Builder build, CCrntVoltSource& (*source)(CPwrQuorraDoc&)) {
        return Builder([build, source](CPwrQuorraDoc& d) {
            build(d);
            source(d).m_dACPeakMagnitude = 0.01;
            source(d).m_dACFrequency = 1000.0;
        });
    };
    const Builder sweep = [](CPwrQuorraDoc& d) {
        BuildFirstConfiguration(d);
        d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
    };
    // Four outputs whose chokes the control senses: the current networks take part.
    const Builder chokeSensed = [](CPwrQuorraDoc& d) {
        BuildFourOutputs(d);
        CControlSection& c = *d.GetControlSection();
        c.GetFeedbackCurrentSourceVIS().m_iSensedCurrent = CCrntSensSource::SENSE_CHOKE;
        c.GetLimitCurrentSourceVISCL().m_iSensedCurrent = CCrntSensSource::SENSE_CHOKE;
        d.CheckAllSections();
    };
    using F = CTransistorFEDlg;
    using C = CCapacitorDlg;
    using C2 = CCapacitorDlg2;
    using R = CResistorDlg;
    using R2 = CResistorDlg2;
    using L = CInductorDlg;
    using D = CDiodeRectifierDlg;
    return {
        // Line source and filter, line rectifier, input capacitor.
        {"Line Inductance", IDD_INDUCTOR_SHORT, First(),
         Part<CInductorDlg2>(REC(d.GetLineFilter()->GetLineInductance()), IDD_INDUCTOR_SHORT)},
        {"Line Resistance", IDD_RESISTOR, First(), Part<R>(REC(d.GetLineFilter()->GetLineResistance()), IDD_RESISTOR)},
        {"line source", IDD_LINE_VOLTAGE, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CLineVoltageDlg(&d.GetLineFilter()->GetLineVoltage(), nullptr));
         }},
        {"Inductor In1", IDD_INDUCTOR, filter8, Part<L>(REC(d.GetLineFilter()->GetInductorIn1()), IDD_INDUCTOR)},
        {"Inductor In ", IDD_INDUCTOR, filter8, Part<L>(REC(d.GetLineFilter()->GetInductorIn2()), IDD_INDUCTOR)},
        {"Inductor Damp", IDD_INDUCTOR, filter8, Part<L>(REC(d.GetLineFilter()->GetInductorDamp()), IDD_INDUCTOR)},
        {"Capacitor In", IDD_CAPACITOR, filter8, Part<C>(REC(d.GetLineFilter()->GetCapacitorIn()), IDD_CAPACITOR)},
        {"Capacitor Damp", IDD_CAPACITOR, filter8, Part<C>(REC(d.GetLineFilter()->GetCapacitorDamp()), IDD_CAPACITOR)},
        {"Resistor Damp1", IDD_RESISTOR, filter8, Part<R>(REC(d.GetLineFilter()->GetResistorDamp1()), IDD_RESISTOR)},
        {"Resistor Damp2", IDD_RESISTOR, filter8, Part<R>(REC(d.GetLineFilter()->GetResistorDamp2()), IDD_RESISTOR)},
        {"diode", IDD_DIODE_RECTIFIER, First(), Part<D>(REC(d.GetLineRectifier()->GetDiode()), IDD_DIODE_RECTIFIER)},
        {"Capacitor In", IDD_CAPACITOR, inCap1, Part<C>(REC(d.GetInputCapacitor()->GetCapacitorIn()), IDD_CAPACITOR)},
        {"Capacitor Damp", IDD_CAPACITOR, inCap1, Part<C>(REC(d.GetInputCapacitor()->GetCapacitorDamp()), IDD_CAPACITOR)},
        {"Resistor Damp", IDD_RESISTOR, inCap1, Part<R>(REC(d.GetInputCapacitor()->GetResistorDamp()), IDD_RESISTOR)},
        // Primary section.
        {"Power Transformer", IDD_PWR_TRANSFORMER, With(BuildFourOutputs),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CPwrTransformerDlg(&d.GetPrimarySection()->GetPowerTransformer(),
                                                                       d.GetRequirements(), IDD_PWR_TRANSFORMER,
                                                                       nullptr, nullptr));
         }},
        {"Power Transformer", IDD_PWR_TRANSFORMER_RESET, With(BuildResetWinding),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CPwrTransformerResetDlg(
                 &d.GetPrimarySection()->GetPowerTransformer(), d.GetRequirements(), IDD_PWR_TRANSFORMER_RESET,
                 nullptr, nullptr));
         }},
        {"SW1", IDD_TRANSISTOR_FE, First(), Part<F>(REC(d.GetPrimarySection()->GetSwitchSW1()), IDD_TRANSISTOR_FE)},
        {"SW2", IDD_TRANSISTOR_FE, With(BuildActiveClamp),
         Part<F>(REC(d.GetPrimarySection()->GetSwitchSW2()), IDD_TRANSISTOR_FE)},
        {"Diode 1 and Diode 2", IDD_DIODE_RECTIFIER, First(),
         Part<D>(REC(d.GetPrimarySection()->GetDiode1And2()), IDD_DIODE_RECTIFIER)},
        {"Reset Diode", IDD_DIODE_RECTIFIER, With(BuildResetWinding),
         Part<D>(REC(d.GetPrimarySection()->GetResetDiode()), IDD_DIODE_RECTIFIER)},
        {"Clamp Diode", IDD_DIODE_RECTIFIER, With(BuildPassiveClamp),
         Part<D>(REC(d.GetPrimarySection()->GetClampDiode()), IDD_DIODE_RECTIFIER)},
        {"Current Sense Diode", IDD_DIODE_RECTIFIER, With(BuildSenseDroop),
         Part<D>(REC(d.GetPrimarySection()->GetCurrentSenseDiode()), IDD_DIODE_RECTIFIER)},
        {"Reset Capacitor", IDD_CAPACITOR, With(BuildResonantReset),
         Part<C>(REC(d.GetPrimarySection()->GetResetCapacitor()), IDD_CAPACITOR)},
        {"Clamp Capacitor", IDD_CAPACITOR, With(BuildActiveClamp),
         Part<C>(REC(d.GetPrimarySection()->GetClampCapacitor()), IDD_CAPACITOR)},
        {"Clamp Resistor", IDD_RESISTOR, With(BuildPassiveClamp),
         Part<R>(REC(d.GetPrimarySection()->GetClampResistor()), IDD_RESISTOR)},
        {"Sense Resistor", IDD_RESISTOR, First(), Part<R>(REC(d.GetPrimarySection()->GetSenseResistor()), IDD_RESISTOR)},
        // Named with its section: the output choke has an amplifier of the same title.
        {"Sense Amplifier gain of the primary section", IDD_AMPLIFIER, First(),
         Part<CAmplifierDlg>(REC(d.GetPrimarySection()->GetSenseAmplifier()), IDD_AMPLIFIER)},
        {"Current Sense Transformer", IDD_TRANSFORMER, With(BuildSenseDroop),
         Part<CTransformerDlg>(REC(d.GetPrimarySection()->GetCurrentSenseTransformer()), IDD_TRANSFORMER)},
        // Output 1: rectifiers, choke, filters, load; the chokes' coupling.
        {"Diode Rectifier 1", IDD_DIODE_RECTIFIER, First(),
         Part<D>(REC(d.GetSecondarySection1()->GetDiodeRectifier1()), IDD_DIODE_RECTIFIER)},
        {"Diode Rectifier 2", IDD_DIODE_RECTIFIER, First(),
         Part<D>(REC(d.GetSecondarySection1()->GetDiodeRectifier2()), IDD_DIODE_RECTIFIER)},
        {"Transistor Rectifier 1", IDD_TRANSISTOR_FE, With(BuildSyncRectifier),
         Part<F>(REC(d.GetSecondarySection1()->GetTransistorRectifier1()), IDD_TRANSISTOR_FE)},
        {"Transistor Rectifier 2", IDD_TRANSISTOR_FE, With(BuildSyncRectifier),
         Part<F>(REC(d.GetSecondarySection1()->GetTransistorRectifier2()), IDD_TRANSISTOR_FE)},
        {"Resistor Sense", IDD_RESISTOR, First(), Part<R>(REC(d.GetOutputChoke1()->GetSenseResistor()), IDD_RESISTOR)},
        {"Sense Amplifier", IDD_AMPLIFIER, First(),
         Part<CAmplifierDlg>(REC(d.GetOutputChoke1()->GetSenseAmplifier()), IDD_AMPLIFIER)},
        {"Inductor Out1", IDD_INDUCTOR, First(), Part<L>(REC(d.GetOutputChoke1()->GetInductorOut1()), IDD_INDUCTOR)},
        {"Inductor Skim", IDD_INDUCTOR, With(BuildSkimChoke),
         Part<L>(REC(d.GetOutputChoke1()->GetSkimInductor()), IDD_INDUCTOR)},
        {"output choke coupling", IDD_OUTPUT_CHOKE_COUPLING, With(BuildCoupledChokes),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new COutputChokeCouplingDlg(d.GetOutputChokeMutualInd(), IDD_OUTPUT_CHOKE_COUPLING, nullptr));
         }},
        {"Capacitor Out1", IDD_CAPACITOR, First(),
         Part<C>(REC(d.Get1StgOutputFilter1()->GetCapacitorOut1()), IDD_CAPACITOR)},
        {"Capacitor Damp1", IDD_CAPACITOR, damped1,
         Part<C>(REC(d.Get1StgOutputFilter1()->GetCapacitorDamp1()), IDD_CAPACITOR)},
        {"Resistor Damp1", IDD_RESISTOR, damped1,
         Part<R>(REC(d.Get1StgOutputFilter1()->GetResistorDamp1()), IDD_RESISTOR)},
        {"Current Sense Transformer", IDD_TRANSFORMER, With(BuildCapacitorSense),
         Part<CTransformerDlg>(REC(d.Get1StgOutputFilter1()->GetCurrentSenseTransformer()), IDD_TRANSFORMER)},
        {"Resistor Cap Sense", IDD_RESISTOR, With(BuildCapacitorSense),
         Part<R>(REC(d.Get1StgOutputFilter1()->GetResistorCapSense()), IDD_RESISTOR)},
        {"Resistor Bias 1", IDD_RESISTOR, With(BuildCapacitorSense),
         Part<R>(REC(d.Get1StgOutputFilter1()->GetResistorBias1()), IDD_RESISTOR)},
        {"Resistor Bias 2", IDD_RESISTOR, With(BuildCapacitorSense),
         Part<R>(REC(d.Get1StgOutputFilter1()->GetResistorBias2()), IDD_RESISTOR)},
        {"Voltage Source V Bias", IDD_DC_VOLTAGE_SOURCE, With(BuildCapacitorSense),
         Part<CDCSourceDlg>(REC(d.Get1StgOutputFilter1()->GetVoltageSourceVBias()), IDD_DC_VOLTAGE_SOURCE)},
        {"Capacitor Bias", IDD_CAPACITOR_SHORT, With(BuildCapacitorSense),
         Part<C2>(REC(d.Get1StgOutputFilter1()->GetCapacitorBias()), IDD_CAPACITOR_SHORT)},
        {"Current Sense Diode", IDD_DIODE_ANTI_PARALLEL, With(BuildCapacitorSense),
         Part<CDiodeRectifierDlg2>(REC(d.Get1StgOutputFilter1()->GetCurrentSenseDiode()), IDD_DIODE_ANTI_PARALLEL)},
        {"Capacitor Out2", IDD_CAPACITOR, stage2,
         Part<C>(REC(d.Get2StgOutputFilter1()->GetCapacitorOut2()), IDD_CAPACITOR)},
        {"Inductor Out2", IDD_INDUCTOR, stage2, Part<L>(REC(d.Get2StgOutputFilter1()->GetInductorOut2()), IDD_INDUCTOR)},
        {"Inductor Out3", IDD_INDUCTOR, stage2, Part<L>(REC(d.Get2StgOutputFilter1()->GetInductorOut3()), IDD_INDUCTOR)},
        {"Capacitor Damp2", IDD_CAPACITOR, stage2,
         Part<C>(REC(d.Get2StgOutputFilter1()->GetCapacitorDamp2()), IDD_CAPACITOR)},
        {"Resistor Damp2", IDD_RESISTOR, stage2, Part<R>(REC(d.Get2StgOutputFilter1()->GetResistorDamp2()), IDD_RESISTOR)},
        {"Resistor Damp3", IDD_RESISTOR, stage2, Part<R>(REC(d.Get2StgOutputFilter1()->GetResistorDamp3()), IDD_RESISTOR)},
        {"Resistor Load2", IDD_RESISTOR, load3, Part<R>(REC(d.GetLoadNetwork1()->GetResistorLoad2()), IDD_RESISTOR)},
        {"Resistor Load1", IDD_RESISTOR, load3, Part<R>(REC(d.GetLoadNetwork1()->GetResistorLoad1()), IDD_RESISTOR)},
        {"Inductor Load2", IDD_INDUCTOR, load3, Part<L>(REC(d.GetLoadNetwork1()->GetInductorLoad2()), IDD_INDUCTOR)},
        {"Inductor Load1", IDD_INDUCTOR, load3, Part<L>(REC(d.GetLoadNetwork1()->GetInductorLoad1()), IDD_INDUCTOR)},
        {"I Load", IDD_CURRENT_SOURCE, withSine(load3, REC(d.GetLoadNetwork1()->GetCurrentSourceILoad())),
         Source(REC(d.GetLoadNetwork1()->GetCurrentSourceILoad()), 1, IDD_CURRENT_SOURCE)},
        // Control section, in the modes that read each part.
        {"Sawtooth Clock", IDD_SAWTOOTH_CLOCK, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CSawtoothClockDlg(&d.GetControlSection()->GetSawtoothClock(),
                                                                      IDD_SAWTOOTH_CLOCK, 1, nullptr, nullptr));
         }},
        {"Comparator PWM", IDD_COMPARATOR, First(),
         Part<CComparatorDlg>(REC(d.GetControlSection()->GetComparator1()), IDD_COMPARATOR)},
        {"Comparator PWM", IDD_COMPARATOR_LOGIC, With(BuildHysteretic),
         Part<CComparatorDlg2>(REC(d.GetControlSection()->GetComparator1()), IDD_COMPARATOR_LOGIC)},
        {"Comparator PWM2", IDD_COMPARATOR_SOFT_START, First(),
         Part<CComparatorDlg3>(REC(d.GetControlSection()->GetComparator2()), IDD_COMPARATOR_SOFT_START)},
        {"IRef", IDD_DC_VOLTAGE_SOURCE, First(),
         Part<CDCSourceDlg>(REC(d.GetControlSection()->GetVoltageSourceIRef()), IDD_DC_VOLTAGE_SOURCE)},
        {"USS", IDD_DC_VOLTAGE_SOURCE, First(),
         Part<CDCSourceDlg>(REC(d.GetControlSection()->GetVoltageSourceUSS()), IDD_DC_VOLTAGE_SOURCE)},
        {"ISS", IDD_DC_CURRENT_SOURCE, First(),
         Part<CDCSourceDlg>(REC(d.GetControlSection()->GetCurrentSourceISS()), IDD_DC_CURRENT_SOURCE)},
        // Its values reach the run as the soft start rate.
        {"Capacitor SS", IDD_CAPACITOR_SHORT, First(),
         Part<C2>(REC(d.GetControlSection()->GetCapacitorSS()), IDD_CAPACITOR_SHORT)},
        {"ISCL resistor", IDD_RESISTOR_SHORT, First(),
         Part<R2>(REC(d.GetControlSection()->GetResistorISCL()), IDD_RESISTOR_SHORT)},
        {"ISCL capacitor", IDD_CAPACITOR_SHORT, First(),
         Part<C2>(REC(d.GetControlSection()->GetCapacitorISCL()), IDD_CAPACITOR_SHORT)},
        {"UE", IDD_VOLTAGE_SOURCE, withSine(First(), REC(d.GetControlSection()->GetVoltageSourceUE())),
         Source(REC(d.GetControlSection()->GetVoltageSourceUE()), 0, IDD_VOLTAGE_SOURCE)},
        {"UI", IDD_VOLTAGE_SOURCE, withSine(With(BuildPeakCurrent), REC(d.GetControlSection()->GetVoltageSourceUI())),
         Source(REC(d.GetControlSection()->GetVoltageSourceUI()), 0, IDD_VOLTAGE_SOURCE)},
        {"operational amplifier", IDD_OPERATIONAL_AMPLIFIER, With(BuildAverageCurrent),
         Part<COperationalAmplifierDlg>(REC(d.GetControlSection()->GetOperationalAmplifier()), IDD_OPERATIONAL_AMPLIFIER)},
        {"Resistor 4", IDD_RESISTOR_SHORT, With(BuildAverageCurrent),
         Part<R2>(REC(d.GetControlSection()->GetResistor4()), IDD_RESISTOR_SHORT)},
        {"Resistor 5", IDD_RESISTOR_SHORT, With(BuildAverageCurrent),
         Part<R2>(REC(d.GetControlSection()->GetResistor5()), IDD_RESISTOR_SHORT)},
        {"Capacitor 4", IDD_CAPACITOR_SHORT, With(BuildAverageCurrent),
         Part<C2>(REC(d.GetControlSection()->GetCapacitor4()), IDD_CAPACITOR_SHORT)},
        {"Capacitor 5", IDD_CAPACITOR_SHORT, With(BuildAverageCurrent),
         Part<C2>(REC(d.GetControlSection()->GetCapacitor5()), IDD_CAPACITOR_SHORT)},
        {"Resistor 7", IDD_RESISTOR_SHORT, With(BuildPeakCurrent),
         Part<R2>(REC(d.GetControlSection()->GetResistor7()), IDD_RESISTOR_SHORT)},
        {"Capacitor 6", IDD_CAPACITOR_SHORT, With(BuildPeakCurrent),
         Part<C2>(REC(d.GetControlSection()->GetCapacitor6()), IDD_CAPACITOR_SHORT)},
        {"Resistor 8", IDD_RESISTOR_SHORT, With(BuildPeakCurrent),
         Part<R2>(REC(d.GetControlSection()->GetResistor8()), IDD_RESISTOR_SHORT)},
        {"Capacitor 7", IDD_CAPACITOR_SHORT, With(BuildPeakCurrent),
         Part<C2>(REC(d.GetControlSection()->GetCapacitor7()), IDD_CAPACITOR_SHORT)},
        {"Resistor 9", IDD_RESISTOR_SHORT, With(BuildPeakCurrent),
         Part<R2>(REC(d.GetControlSection()->GetResistor9Peak()), IDD_RESISTOR_SHORT)},
        {"Q1", IDD_TRANSISTOR_BP, With(BuildPeakCurrent),
         Part<CTransistorBPDlg>(REC(d.GetControlSection()->GetBipolarTransistorQ1()), IDD_TRANSISTOR_BP)},
        {"Resistor 9", IDD_RESISTOR_SHORT, With(BuildHysteretic),
         Part<R2>(REC(d.GetControlSection()->GetResistor9()), IDD_RESISTOR_SHORT)},
        {"Resistor 10", IDD_RESISTOR_SHORT, With(BuildHysteretic),
         Part<R2>(REC(d.GetControlSection()->GetResistor10()), IDD_RESISTOR_SHORT)},
        {"Capacitor 8", IDD_CAPACITOR_SHORT, With(BuildHysteretic),
         Part<C2>(REC(d.GetControlSection()->GetCapacitor8()), IDD_CAPACITOR_SHORT)},
        {"Resistor FF", IDD_RESISTOR_SHORT, With(BuildFeedForward),
         Part<R2>(REC(d.GetControlSection()->GetResistorFF()), IDD_RESISTOR_SHORT)},
        {"Capacitor FF", IDD_CAPACITOR_SHORT, With(BuildFeedForward),
         Part<C2>(REC(d.GetControlSection()->GetCapacitorFF()), IDD_CAPACITOR_SHORT)},
        {"reset switch", IDD_RESET_SWITCH, With(BuildFeedForward),
         Part<CResetSwitchDlg>(REC(d.GetControlSection()->GetResetSwitch()), IDD_RESET_SWITCH)},
        // Voltage error amplifier, in a variant with each network part.
        {"operational amplifier", IDD_OPERATIONAL_AMPLIFIER, First(),
         Part<COperationalAmplifierDlg>(REC(d.GetVoltageErrorAmp()->GetOperationalAmplifier()),
                                        IDD_OPERATIONAL_AMPLIFIER)},
        {"VRef", IDD_VOLTAGE_SOURCE, withSine(First(), REC(d.GetVoltageErrorAmp()->GetVoltageSourceVRef())),
         Source(REC(d.GetVoltageErrorAmp()->GetVoltageSourceVRef()), 0, IDD_VOLTAGE_SOURCE)},
        {"UVLO", IDD_UNDERVOLTAGE_LOCKOUT, First(),
         Part<CUnderVoltLockOutDlg>(REC(d.GetVoltageErrorAmp()->GetUnderVoltLockOut()), IDD_UNDERVOLTAGE_LOCKOUT)},
        {"Resistor 1", IDD_RESISTOR_SHORT, vea0, Part<R2>(REC(d.GetVoltageErrorAmp()->GetResistor1()), IDD_RESISTOR_SHORT)},
        {"Resistor 2", IDD_RESISTOR_SHORT, vea0, Part<R2>(REC(d.GetVoltageErrorAmp()->GetResistor2()), IDD_RESISTOR_SHORT)},
        {"Resistor 3", IDD_RESISTOR_SHORT, vea0, Part<R2>(REC(d.GetVoltageErrorAmp()->GetResistor3()), IDD_RESISTOR_SHORT)},
        {"Capacitor 1", IDD_CAPACITOR_SHORT, vea0,
         Part<C2>(REC(d.GetVoltageErrorAmp()->GetCapacitor1()), IDD_CAPACITOR_SHORT)},
        {"Capacitor 2", IDD_CAPACITOR_SHORT, vea0,
         Part<C2>(REC(d.GetVoltageErrorAmp()->GetCapacitor2()), IDD_CAPACITOR_SHORT)},
        {"Capacitor 3", IDD_CAPACITOR_SHORT, vea0,
         Part<C2>(REC(d.GetVoltageErrorAmp()->GetCapacitor3()), IDD_CAPACITOR_SHORT)},
        {"Resistor Feedback", IDD_RESISTOR_SHORT, vea4,
         Part<R2>(REC(d.GetVoltageErrorAmp()->GetResistorFeedback()), IDD_RESISTOR_SHORT)},
        // Opto-isolator.
        {"Diode LED", IDD_DIODE, opto3, Part<CDiodeDlg>(REC(d.GetOptoIsolator()->GetDiodeLED()), IDD_DIODE)},
        {"VRef", IDD_VOLTAGE_SOURCE, withSine(opto3, REC(d.GetOptoIsolator()->GetVoltageSourceVRef())),
         Source(REC(d.GetOptoIsolator()->GetVoltageSourceVRef()), 0, IDD_VOLTAGE_SOURCE)},
        {"Driver Source", IDD_DRIVER_SOURCE, opto3,
         Part<COptoIsoDriverSourceDlg>(REC(d.GetOptoIsolator()->GetDriverSource()), IDD_DRIVER_SOURCE)},
        {"Driver Source", IDD_DRIVER_SOURCE_WARNING, Variant(opto, 0),
         Part<COptoIsoDriverSourceDlg>(REC(d.GetOptoIsolator()->GetDriverSource()), IDD_DRIVER_SOURCE_WARNING)},
        {"Drive Resistor", IDD_RESISTOR_SHORT, opto3,
         Part<R2>(REC(d.GetOptoIsolator()->GetDriveResistor()), IDD_RESISTOR_SHORT)},
        {"Drive Transistor", IDD_TRANSISTOR_BP, opto3,
         Part<CTransistorBPDlg>(REC(d.GetOptoIsolator()->GetDriveTransistor()), IDD_TRANSISTOR_BP)},
        {"Bias Voltage", IDD_BIAS_VOLTAGE, opto3,
         Part<COptoIsoBiasVoltageDlg>(REC(d.GetOptoIsolator()->GetBiasVoltage()), IDD_BIAS_VOLTAGE)},
        {"Photo Transistor", IDD_TRANSISTOR_PHOTO, opto3,
         Part<CTransistorPhotoDlg>(REC(d.GetOptoIsolator()->GetPhotoTransistor()), IDD_TRANSISTOR_PHOTO)},
        {"Load Resistor", IDD_RESISTOR_SHORT, opto3,
         Part<R2>(REC(d.GetOptoIsolator()->GetLoadResistor()), IDD_RESISTOR_SHORT)},
        {"Resistor Amp 1", IDD_RESISTOR_SHORT, opto3,
         Part<R2>(REC(d.GetOptoIsolator()->GetResistorAmp1()), IDD_RESISTOR_SHORT)},
        {"Resistor Amp 2", IDD_RESISTOR_SHORT, opto3,
         Part<R2>(REC(d.GetOptoIsolator()->GetResistorAmp2()), IDD_RESISTOR_SHORT)},
        {"operational amplifier", IDD_OPERATIONAL_AMPLIFIER, opto3,
         Part<COperationalAmplifierDlg>(REC(d.GetOptoIsolator()->GetOperationalAmplifier()), IDD_OPERATIONAL_AMPLIFIER)},
        {"Pole Capacitor", IDD_CAPACITOR_SHORT, opto5,
         Part<C2>(REC(d.GetOptoIsolator()->GetPoleCapacitor()), IDD_CAPACITOR_SHORT)},
        // The set-up editors.
        {"requirements", IDD_REQUIREMENTS, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CRequirementsDlg(d.GetRequirements(), IDD_REQUIREMENTS, nullptr));
         }},
        {"voltage feedback network", IDD_VOLTAGE_FEEDBACK_WEIGHTING, With(BuildFourOutputs),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CVoltageFeedbackWeightingDlg(
                 d.GetVoltageFeedbackNetwork(), IDD_VOLTAGE_FEEDBACK_WEIGHTING, nullptr));
         }},
        {"current feedback network", IDD_CURRENT_FEEDBACK_WEIGHTING, chokeSensed,
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CCurrentFeedbackWeightingDlg(
                 d.GetCurrentFeedbackNetwork(), IDD_CURRENT_FEEDBACK_WEIGHTING, nullptr));
         },
         fw::IDOK, nullptr, BalanceWeights},
        {"current limit network", IDD_CURRENT_LIMIT_WEIGHTING, chokeSensed,
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new CCurrentLimitWeightingDlg(d.GetCurrentLimitNetwork(), IDD_CURRENT_LIMIT_WEIGHTING, nullptr));
         },
         fw::IDOK, nullptr, BalanceWeights},
        {"analysis settings", IDD_US_DATA, First(),
         [](CPwrQuorraDoc& d) { return std::unique_ptr<fw::Dialog>(new CUSDataDlg(d.GetUSData())); }},
        {"analysis settings", IDD_VOLTAGE_LOOP_SETUP, sweep,
         [](CPwrQuorraDoc& d) {
             CAnalysisConfig& cfg = *d.GetAnalysisConfig();
             return std::unique_ptr<fw::Dialog>(new CVoltageLoopSetupDlg(&cfg.GetStimulusCfg(), cfg.GetGraphCfg(8),
                                                                         cfg.GetGraphCfg(9), cfg.GetGraphCfg(10),
                                                                         cfg.GetGraphCfg(11)));
         }},
    };
}

// The dialogs that keep the design's settings rather than a part's values: the graphs', the
// sweeps' stimuli, the analysis', the sensed currents' and the notes. Each edits the design's
// own record, as the caller's copy is committed on OK.
std::vector<Instance> SettingsInstances() {
    auto graph = [](int index) {
        return [index](CPwrQuorraDoc& d) {
            CGraphCfg* g = d.GetAnalysisConfig()->GetGraphCfg(index);
            return index < 8 ? std::unique_ptr<fw::Dialog>(new CTimeGraphCfgDlg(g, IDD_TIME_GRAPH_CFG, nullptr, nullptr))
                             : std::unique_ptr<fw::Dialog>(new CFreqGraphCfgDlg(g, IDD_FREQ_GRAPH_CFG, nullptr, nullptr));
        };
    };
    auto kind = [](void (*build)(CPwrQuorraDoc&), int32_t k) {
        return Builder([build, k](CPwrQuorraDoc& d) {
            build(d);
            d.GetAnalysisConfig()->SetAnalysisKind(k);
        });
    };
    using A = CAnalysisConfig;
    auto graphs = [](CPwrQuorraDoc& d, int first) { return d.GetAnalysisConfig()->GetGraphCfg(first); };
    auto sensed = [](CCrntSensSource& (CControlSection::*get)(), UINT form) {
        return [get, form](CPwrQuorraDoc& d) {
            return std::unique_ptr<fw::Dialog>(new CCrntSensSourceDlg(&(d.GetControlSection()->*get)(), form, nullptr, nullptr));
        };
    };
    return {
        {"time graph 1", IDD_TIME_GRAPH_CFG, First(), graph(0)},
        {"time graph 4", IDD_TIME_GRAPH_CFG, First(), graph(3)},
        {"frequency graph 1", IDD_FREQ_GRAPH_CFG, First(), graph(8)},
        {"frequency graph 16", IDD_FREQ_GRAPH_CFG, First(), graph(23)},
        {"average current loop", IDD_AVG_CURRENT_LOOP_SETUP, kind(BuildAverageCurrent, A::KIND_CURRENT_LOOP),
         [graphs](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CAvgCurrentLoopSetupDlg(&d.GetAnalysisConfig()->GetStimulusCfg(),
                                                                            graphs(d, 12), graphs(d, 13), graphs(d, 14),
                                                                            graphs(d, 15)));
         }},
        {"peak current loop", IDD_PEAK_CURRENT_LOOP_SETUP, kind(BuildPeakCurrent, A::KIND_CURRENT_LOOP),
         [graphs](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CPeakCurrentLoopSetupDlg(&d.GetAnalysisConfig()->GetStimulusCfg(),
                                                                             graphs(d, 12), graphs(d, 13)));
         }},
        {"input to output", IDD_INPUT_TO_OUTPUT_SETUP, kind(BuildFirstConfiguration, A::KIND_INPUT_TO_OUTPUT),
         [graphs](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CInputToOutputSetupDlg(&d.GetAnalysisConfig()->GetStimulusCfg(),
                                                                           graphs(d, 16), graphs(d, 17), graphs(d, 18),
                                                                           graphs(d, 19)));
         }},
        {"amplifier", IDD_AMPLIFIER_SETUP, kind(BuildFirstConfiguration, A::KIND_AMPLIFIER),
         [graphs](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new CAmplifierSetupDlg(&d.GetAnalysisConfig()->GetStimulusCfg(), graphs(d, 20), graphs(d, 21)));
         }},
        {"analysis", IDD_ANALYSIS, First(),
         [](CPwrQuorraDoc& d) { return std::unique_ptr<fw::Dialog>(new CAnalysisDlg(d.GetAnalysisConfig())); },
         ID_SAVE_ONLY},
        {"Feedback Current Source VIS", IDD_FEEDBACK_CURRENT_SOURCE, With(BuildPeakCurrent),
         sensed(&CControlSection::GetFeedbackCurrentSourceVIS, IDD_FEEDBACK_CURRENT_SOURCE)},
        {"Feedback Current Source VIS", IDD_CURRENT_SOURCE_CHOKE_CAP, With(BuildPeakCurrent),
         sensed(&CControlSection::GetFeedbackCurrentSourceVIS, IDD_CURRENT_SOURCE_CHOKE_CAP)},
        {"Limit Current Source VISCL", IDD_CURRENT_SOURCE_PRI_CHOKE, With(BuildPeakCurrent),
         sensed(&CControlSection::GetLimitCurrentSourceVISCL, IDD_CURRENT_SOURCE_PRI_CHOKE)},
        {"notes", IDD_NOTES, First(),
         [](CPwrQuorraDoc& d) { return std::unique_ptr<fw::Dialog>(new CNotesDlg(d.GetMiscData())); }},
        // A time-domain variable's equation, from the analysis dialog: a variable plus the
        // number typed, entered anew.
        {"variable 1", IDD_EQUATION, First(),
         [](CPwrQuorraDoc& d) { return std::unique_ptr<fw::Dialog>(new CAnalysisDlg(d.GetAnalysisConfig())); },
         fw::IDOK,
         [](fw::Dialog& analysis) {
             analysis.UserClicked(IDC_ANAL_VARIABLE1);
             analysis.UserClicked(ID_SAVE_ONLY);
         },
         [](fw::Dialog& d, int changed) {
             if (changed != IDC_EQU_NUMBER) return;
             d.UserClicked(IDC_EQU_CLEAR);
             d.UserClicked(IDC_EQU_LINE_SOURCE);
             d.UserSelected(IDC_EQU_ITEMS, 0);
             d.UserClicked(IDC_EQU_ENTER_ITEM);
             d.UserClicked(IDC_EQU_ADD);
             d.UserClicked(IDC_EQU_ENTER_NUMBER);
         }},
        // A section's variant, chosen in its Select One dialog and taken through its picture.
        {"line filter variant", IDD_SELECT_LINE_FILTER, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupLineFilter)},
        {"line rectifier variant", IDD_SELECT_LINE_RECTIFIER, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupLineRectifier)},
        {"input capacitor variant", IDD_SELECT_INPUT_CAPACITOR, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupInputCapacitor)},
        {"primary variant", IDD_SELECT_PRIMARY_SECTION, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupPrimarySection)},
        {"error amplifier variant", IDD_SELECT_VOLTAGE_ERROR_AMP, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupVoltageErrorAmplifier)},
        {"opto-isolator variant", IDD_SELECT_OPTO_ISOLATOR, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupOptoIsolator)},
        {"control variant", IDD_SELECT_CONTROL_SECTION, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupControlSection)},
        {"line source", IDD_SELECT_LINE_SOURCE, First(), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupLineSource)},
        {"secondary variant", IDD_SELECT_SECONDARY_SECTION, With(BuildFourOutputs), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupSecondarySection)},
        {"output choke variant", IDD_SELECT_OUTPUT_CHOKE, With(BuildFourOutputs), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupOutputChoke)},
        {"first stage filter variant", IDD_SELECT_FIRST_STAGE_FILTER, With(BuildFourOutputs), nullptr, fw::IDOK,
         nullptr, nullptr, Select(&CSetupMgr::SetupFirstStageOutputFilter)},
        {"second stage filter variant", IDD_SELECT_SECOND_STAGE_FILTER, With(BuildFourOutputs), nullptr, fw::IDOK,
         nullptr, nullptr, Select(&CSetupMgr::SetupSecondStageOutputFilter)},
        {"load variant", IDD_SELECT_LOAD_NETWORK, With(BuildFourOutputs), nullptr, fw::IDOK, nullptr, nullptr,
         Select(&CSetupMgr::SetupLoadNetwork)},
        // Output 1's rectifiers: diodes or transistors.
        {"rectifier kind", IDD_RECTIFIER,
         Variant([](CPwrQuorraDoc& d) -> CSecondarySection& { return *d.GetSecondarySection1(); }, 0), nullptr,
         fw::IDOK, nullptr, nullptr, ChooseRectifiers, {IDC_RECT_SYNCHRONOUS, IDC_RECT_NON_SYNCHRONOUS}},
        // The windings' connections of the power transformer.
        {"winding connections", IDD_WINDING_CONNECTIONS, With(BuildFourOutputs),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CSecondaryWindingConnectionsDlg(
                 &d.GetPrimarySection()->GetPowerTransformer(), d.GetRequirements(), nullptr));
         }},
        // A point added to a list: the saturation of a choke and of the power transformer,
        // the line's and the load's transients.
        {"Inductor Out1 saturation", IDD_CORE_SAT_POINT, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CCoreSatCharListDlg(
                 &d.GetOutputChoke1()->GetInductorOut1().m_CoreSatChar, IDD_CORE_SAT_LIST, nullptr, nullptr));
         },
         fw::IDOK, [](fw::Dialog& list) { list.UserClicked(IDC_CORE_SAT_ADD); }},
        {"Power Transformer saturation", IDD_CORE_SAT_POINT, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(new CCoreSatCharListDlg(
                 &d.GetPrimarySection()->GetPowerTransformer().m_CoreSatChar, IDD_CORE_SAT_LIST, nullptr, nullptr));
         },
         fw::IDOK, [](fw::Dialog& list) { list.UserClicked(IDC_CORE_SAT_ADD); }},
        {"line DC transient", IDD_TRANSIENT_DATA, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new CTransientTableDlg(&d.GetLineFilter()->GetLineVoltage().GetDCMagnitudeTable(), "", nullptr));
         },
         fw::IDOK, [](fw::Dialog& list) { list.UserClicked(IDC_TRANSIENT_ADD); }},
        {"line AC transient", IDD_TRANSIENT_DATA, First(),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new CTransientTableDlg(&d.GetLineFilter()->GetLineVoltage().GetACMagnitudeTable(), "", nullptr));
         },
         fw::IDOK, [](fw::Dialog& list) { list.UserClicked(IDC_TRANSIENT_ADD); }},
        {"I Load transient", IDD_TRANSIENT_DATA, Variant([](CPwrQuorraDoc& d) -> CLoadNetwork& { return *d.GetLoadNetwork1(); }, 3),
         [](CPwrQuorraDoc& d) {
             return std::unique_ptr<fw::Dialog>(
                 new CTransientTableDlg(&d.GetLoadNetwork1()->GetCurrentSourceILoad().m_Transient, "", nullptr));
         },
         fw::IDOK, [](fw::Dialog& list) { list.UserClicked(IDC_TRANSIENT_ADD); }},
    };
}

// "Please enter a number between A and B." (or an integer): the bounds; "... above A and below
// B.": the bounds, themselves outside (*open).
std::optional<std::pair<double, double>> RangeOf(const std::string& box, bool* integer, bool* open = nullptr) {
    const bool above = box.find(" above ") != std::string::npos;
    const size_t at = box.find(above ? " above " : " between ");
    if (at == std::string::npos) return std::nullopt;
    if (open) *open = above;
    *integer = box.find("an integer") != std::string::npos;
    const char* p = box.c_str() + at + (above ? 7 : 9);
    char* end = nullptr;
    const double lo = std::strtod(p, &end);
    const std::string separator = above ? " and below " : " and ";
    if (std::string(end).rfind(separator, 0) != 0) return std::nullopt;
    const double hi = std::strtod(end + separator.size(), nullptr);
    return std::make_pair(lo, hi);
}

// The unit an editor's range message gives after its upper bound; empty for none.
std::string UnitOf(const std::string& box) {
    const size_t at = box.find(" between ");
    if (at == std::string::npos) return "";
    const size_t andAt = box.find(" and ", at);
    if (andAt == std::string::npos) return "";
    char* end = nullptr;
    std::strtod(box.c_str() + andAt + 5, &end);
    if (*end != ' ') return "";
    const std::string rest(end + 1);
    return rest.substr(0, rest.rfind('.'));
}

// Just beyond a bound: a step of one for a count, else a thousandth of it (a picosecond-scale
// step beyond 0).
double Beyond(double bound, double direction, bool integer) {
    if (integer) return bound + direction;
    return bound + direction * (bound == 0.0 ? 1e-12 : std::fabs(bound) * 1e-3);
}

// The value fields an editor offers as it stands: its enabled, visible, writable edits but the
// part's name.
std::vector<int> ValueFields(fw::Dialog& d) {
    std::vector<int> fields;
    for (const auto& c : d.Controls())
        if (c->IsEdit() && c->IsWindowEnabled() && c->IsWindowVisible() && !(c->GetStyle() & fw::kReadOnly) &&
            c->GetDlgCtrlID() != IDC_PART_NAME)
            fields.push_back(c->GetDlgCtrlID());
    return fields;
}

// In any case: a part named after its value ("Line Inductance") names the quantity in its title.
bool ContainsAny(const std::string& text, const std::string& alternatives) {
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string lowered = lower(text);
    size_t from = 0;
    while (true) {
        const size_t bar = alternatives.find('|', from);
        if (lowered.find(lower(alternatives.substr(from, bar - from))) != std::string::npos) return true;
        if (bar == std::string::npos) return false;
        from = bar + 1;
    }
}

// A text of n characters with the ones a file may mangle: a Windows-1252 letter, quotes, a
// percent sign, an ampersand.
std::string FilledText(size_t n) {
    const std::string piece = "Walked \xB5s & 50% \"x\"; ";
    std::string text;
    while (text.size() < n) text += piece;
    text.resize(n);
    if (text.back() == ' ') text.back() = '.';
    return text;
}

// A long text in a message: its start and its length.
std::string Brief(const std::string& text) {
    return text.size() <= 80 ? text : text.substr(0, 60) + fw::Format("... (%d characters)", int(text.size()));
}

// The choices an editor offers as it stands, each as what the user does: a radio button not
// yet chosen, a check box (turned over), another row of a list.
std::vector<std::pair<int, std::function<void(fw::Dialog&)>>> Choices(fw::Dialog& d) {
    std::vector<std::pair<int, std::function<void(fw::Dialog&)>>> out;
    for (const auto& c : d.Controls()) {
        if (!c->IsWindowEnabled() || !c->IsWindowVisible()) continue;
        const int id = c->GetDlgCtrlID();
        switch (c->GetKind()) {
        case fw::ControlKind::RadioButton:
            if (!c->GetCheck()) out.emplace_back(id, [id](fw::Dialog& e) { e.UserClicked(id); });
            break;
        case fw::ControlKind::CheckBox:
            out.emplace_back(id, [id](fw::Dialog& e) { e.UserClicked(id); });
            break;
        case fw::ControlKind::ComboBox:
        case fw::ControlKind::ListBox:
            for (int row = 0; row < c->GetCount(); ++row)
                if (row != c->GetCurSel()) out.emplace_back(id, [id, row](fw::Dialog& e) { e.UserSelected(id, row); });
            break;
        default:
            break;
        }
    }
    return out;
}

class EditorRangesRun : public ::testing::Test {
protected:
    // A fresh design of the instance (the old one goes first: it is the current document).
    CPwrQuorraDoc& Fresh(const Instance& in) {
        doc_.reset();
        doc_ = std::make_unique<CPwrQuorraDoc>();
        doc_->OnNewDocument();
        in.build(*doc_);
        // As it is saved for a user: a save and open keeps it as it is.
        FinishAsSetupLeavesIt(*doc_);
        return *doc_;
    }
    // Opens the instance's editor on a fresh design and runs the script; the editor's boxes.
    std::vector<std::string> Edit(const Instance& in, const std::function<void(fw::Dialog&)>& script) {
        if (in.run) {
            CPwrQuorraDoc& d = Fresh(in);
            ui_.sink.Clear();
            ui_.windows.Script(in.form, script);
            in.run(d);
            // What the command did not come to.
            for (UINT form : {in.form, IDD_SCHEMATIC, IDD_RECTIFIER, IDD_SYNCHRONOUS_RECTIFIER})
                ui_.windows.scripts.erase(form);
            return ui_.sink.boxes;
        }
        std::unique_ptr<fw::Dialog> dlg = in.open(Fresh(in));
        ui_.sink.Clear();
        if (in.reach) {
            ui_.windows.Script(in.form, script);
            ui_.windows.Script(dlg->GetTemplateId(), [&in](fw::Dialog& outer) {
                in.reach(outer);
                if (!outer.IsEnded()) outer.UserClicked(fw::IDOK);
            });
        } else
            ui_.windows.Script(dlg->GetTemplateId(), script);
        dlg->DoModal();
        return ui_.sink.boxes;
    }
    // The box the editor shows for text typed into a field and OK.
    std::string TypeAndOk(const Instance& in, int id, const std::string& text) {
        const std::vector<std::string> boxes = Edit(in, [&](fw::Dialog& d) {
            d.UserTyped(id, text);
            if (in.balance) in.balance(d, id);
            d.UserClicked(in.ok);
        });
        return boxes.empty() ? std::string() : boxes.front();
    }

    fw::FakeUi ui_;
    std::unique_ptr<CPwrQuorraDoc> doc_;
};

TEST_F(EditorRangesRun, EveryValueAnEditorRefusesTheRunRefusesNamingIt) {
    const std::map<UINT, std::map<int, Row>> rows = Rows();
    for (const Instance& in : Instances()) {
        SCOPED_TRACE(std::string(in.name) + ", editor " + std::to_string(in.form));
        // The design runs as it is.
        Fresh(in);
        ui_.sink.Clear();
        EXPECT_TRUE(doc_->PrepareAnalysis()) << (ui_.sink.boxes.empty() ? "" : ui_.sink.boxes.front());
        // The value fields the editor offers here.
        std::vector<int> fields;
        Edit(in, [&](fw::Dialog& d) { fields = ValueFields(d); });
        EXPECT_FALSE(fields.empty());
        const auto form = rows.find(in.form);
        EXPECT_NE(form, rows.end()) << "no rows for the editor";
        if (form == rows.end()) continue;
        for (int id : fields) {
            SCOPED_TRACE("field " + std::to_string(id));
            const auto row = form->second.find(id);
            // Far beyond any range: the editor names the range it checks (a count's field
            // takes no exponent).
            bool integer = false, open = false;
            std::string said = TypeAndOk(in, id, "1e300");
            std::optional<std::pair<double, double>> range = RangeOf(said, &integer, &open);
            if (!range) range = RangeOf(said = TypeAndOk(in, id, "2000000000"), &integer, &open);
            if (!range && row != form->second.end()) range = row->second.bounds;
            // The run gives the value and its range in the unit the editor gives.
            const std::string unit = UnitOf(said);
            if (!range) continue;  // a field it does not check in this state
            EXPECT_NE(row, form->second.end()) << "the editor checks a field that has no row here";
            if (row == form->second.end()) continue;
            std::vector<double> values = {Beyond(range->first, -1.0, integer), Beyond(range->second, 1.0, integer)};
            if (open) values.insert(values.end(), {range->first, range->second});  // the bounds themselves
            for (const double value : values) {
                const std::string text = fw::Format("%.15g", value);
                SCOPED_TRACE(text);
                EXPECT_FALSE(TypeAndOk(in, id, text).empty()) << "the editor took it";
                ui_.sink.Clear();
                EXPECT_FALSE(doc_->PrepareAnalysis());
                EXPECT_EQ(ui_.sink.boxes.size(), 1u);
                if (ui_.sink.boxes.size() != 1) continue;
                const std::string box = ui_.sink.boxes[0];
                EXPECT_EQ(box.rfind("Problem:  Analysis was not run: the ", 0), 0u) << box;
                EXPECT_NE(box.find(in.name), std::string::npos) << box;
                EXPECT_TRUE(ContainsAny(box, row->second.quantity)) << box;
                EXPECT_NE(box.find(text), std::string::npos) << box;
                if (!unit.empty()) {
                    EXPECT_NE(box.find(text + " " + unit + (open ? "; above " : "; from ")), std::string::npos) << box;
                }
                // Problem Check names it in the same words.
                doc_->SetShowMessages(TRUE);
                ui_.sink.Clear();
                doc_->CheckAllSections();
                bool named = false;
                std::string check;
                for (const std::string& b : ui_.sink.boxes) {
                    named = named || b.find(RefusalListEntry(box)) != std::string::npos;
                    check += b + "\n--\n";
                }
                EXPECT_TRUE(named) << "Problem Check: " << check;
            }
        }
    }
}

}  // namespace

namespace {

// The same design fed from a one-phase AC line through a full-wave bridge into its bulk
// capacitor, the line filter and input capacitor as the design has them.
void FeedFromAcBridge(CPwrQuorraDoc& d) {
    CLineFilter& filter = *d.GetLineFilter();
    filter.SetLineSourceType(CLineFilter::SOURCE_1_PHASE_AC);
    filter.GetLineVoltage().m_dDCMagnitude = 0.0;
    filter.GetLineVoltage().m_dACPeakMagnitude = 60.0;
    filter.GetLineVoltage().m_dACFrequency = 400.0;
    CLineRectifier& rect = *d.GetLineRectifier();
    rect.SetTopology(CLineRectifier::RECT_FULL_WAVE_BRIDGE);
    rect.SetDefaults();
    d.CheckAllSections();
}

// An end of an editor's range that the run refuses by a limit of its own, and the words of its
// refusal; nullptr for any other value. The Requirements take the switching frequency and the
// clock its own from far below the lowest frequency the run switches at to far above what the
// switches' delays allow; a switch's or a comparator's delay editor takes up to a whole period,
// where the delay rule allows a tenth of it (the designs here switch at 100 kHz); the line's
// frequency goes far beyond what the switching can follow, and at 1 Hz switching the AC
// design's 400 Hz line does too (the sweep's stop, 100 Hz, is then past its own bound).
const char* RunLimitAt(const Instance& in, bool ac, int id, double value) {
    const bool switching = (in.form == IDD_REQUIREMENTS && id == IDC_REQ_SWITCHING_FREQUENCY) ||
                           (in.form == IDD_SAWTOOTH_CLOCK && id == IDC_SAW_FREQUENCY);
    if (in.form == IDD_REQUIREMENTS && switching && value <= 1.0)
        return ac ? "is faster than the analysis can follow" : "the sweep stop frequency of the analysis settings";
    // From 1 GHz the edges come faster than the run times them: the frequency is named, not the
    // switches' delays that follow from its period.
    if (switching && value >= 1e9) return "is faster than the analysis can follow: it times each switching edge";
    const std::string name = in.name;
    const bool primarySwitch = in.form == IDD_TRANSISTOR_FE && (name == "SW1" || name == "SW2") &&
                               (id == IDC_FE_TURN_ON_DELAY || id == IDC_FE_RISE_TIME || id == IDC_FE_TURN_OFF_DELAY ||
                                id == IDC_FE_FALL_TIME);
    const bool comparator = (in.form == IDD_COMPARATOR || in.form == IDD_COMPARATOR_LOGIC ||
                             in.form == IDD_COMPARATOR_SOFT_START) && id == IDC_CMP_DELAY;
    if ((primarySwitch || comparator) && value >= 0.1 / 100000.0) return "delay exceeds delay limit";
    // Output 1 is the one the voltage feedback regulates here: a target not above 0 is never met.
    if (in.form == IDD_REQUIREMENTS && id == IDC_REQ_OUTPUT1_VOLTAGE && value <= 0.0)
        return "the output 1 target voltage of the requirements";
    if (in.form == IDD_LINE_VOLTAGE && id == IDC_AC_FREQUENCY && value >= kLineMaxFrequency)
        return "is faster than the analysis can follow against its switching";
    return nullptr;
}

// A core loss at the top of its editor's range (100 kW) is more than any resistance across the
// winding takes in these designs: refused before the run, naming the part's core loss. On a slow
// AC line, whose trials each run several line periods, the search may spend its work first: the
// run then holds the best resistance measured and its own check names the part at the run's end,
// past the few steps taken here. (The load's inductors carry their AC resistance alone.)
const char* CoreLossLimitAt(const Instance& in, int id, double value) {
    const std::string name = in.name;
    const bool loadInductor = name.rfind("Inductor Load", 0) == 0;
    const bool coreLoss = ((in.form == IDD_INDUCTOR || in.form == IDD_TRANSFORMER) && id == IDC_CORE_POWER_LOSS &&
                           !loadInductor) ||
                          ((in.form == IDD_PWR_TRANSFORMER || in.form == IDD_PWR_TRANSFORMER_RESET) &&
                           id == IDC_XFMR_CORE_POWER_LOSS);
    if (coreLoss && value >= 1e3) return "core loss of";
    return nullptr;
}

// A winding's open circuit inductance or a pair's shorted inductance of the power transformer: the
// editor holds each pair within its winding's inductance alone, so an end of its range may give
// couplings no transformer has together with the others; the run then refuses them by name.
const char* GridLimitAt(const Instance& in, int id) {
    const bool transformer = in.form == IDD_PWR_TRANSFORMER || in.form == IDD_PWR_TRANSFORMER_RESET;
    const bool secondaryOrReset = id > IDC_XFMR_OPEN_INDUCTANCE && id < IDC_XFMR_SHORTED_INDUCTANCE;
    const bool shorted = id >= IDC_XFMR_SHORTED_INDUCTANCE && id < IDC_XFMR_COUPLING;
    return transformer && (secondaryOrReset || shorted) ? "are not physically realizable together" : nullptr;
}

// A few steps of a run: enough for the AC line's bridge to start conducting.
constexpr int64_t kRunSteps = 300;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs a few steps of the design's kind: a turn-on run steps; a sweep, whose settling and
// operating point alone take thousands of steps, is started as far as its refusals (the fill
// and the engine's checks). The refusal or failure, empty when none.
std::string StartFewSteps(CPwrQuorraDoc& doc, int32_t kind) {
    doc.GetAnalysisConfig()->SetAnalysisKind(kind);
    if (kind != CAnalysisConfig::KIND_TURN_ON) {
        fw::RecordingSink reports;
        fw::ScopedReportSink scoped(&reports);
        if (!doc.PrepareAnalysis()) return "refused: " + (reports.boxes.empty() ? std::string() : reports.boxes.front());
        const EngineRefusal refusal = CheckTimeDomainCapability(doc.GetThreadParams());
        doc.EndAnalysis();
        return refusal.messageId ? "refused: " + EngineRefusalText(refusal) : std::string();
    }
    int64_t steps = 0;
    const HeadlessRun run = RunDesignHeadless(doc, 0.0, nullptr, nullptr, [&steps](const AnalysisContext& c) {
        if (++steps == kRunSteps && c.pQuitEvent) c.pQuitEvent->Set();
    });
    // What the run finds of the design (a breakdown, a warning) it shows and runs on.
    if (steps == 0 && !run.problem.empty()) return "refused: " + run.problem;
    if (!run.ran && steps < kRunSteps) return fw::Format("failed at step %d: ", int(steps)) + run.problem;
    return "";
}

}  // namespace

// The other way round: every value an editor takes, at each end of what it takes, is typed
// into the editor on the design it serves (and on that design fed from an AC line through a
// bridge), saved, and opened as the program opens a file (File > Open, with the naming of what
// the read replaced): it opens without a box and not modified, every value reads back as it was
// saved (the design stores the same bytes, and the editor shows the field as before), and it
// starts, for a few steps of a turn-on run and of the voltage-loop sweep: neither the loader
// nor the run refuses it. A kind the design itself does not run is not tried. Under the
// sanitizers every third field is tried, each editor starting at a field of its own. Each editor
// on its design, on each line, is its own test: the whole walk takes minutes.
struct WalkStep {
    Instance editor;
    bool ac;
    std::string label;  // the test's name: the part, the editor and the line
    int index;          // its place in the walk
};
// ctest lists a parameter with its test: its name, not its bytes (which hold addresses).
void PrintTo(const WalkStep& step, std::ostream* os) { *os << step.label; }

std::vector<WalkStep> Walk() {
    std::vector<WalkStep> walk;
    std::map<std::string, int> seen;
    const auto add = [&](const Instance& in, bool ac) {
        std::string label = fw::Format("%s_%u_%s", in.name, unsigned(in.form), ac ? "AC" : "DC");
        for (char& ch : label)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        if (const int n = ++seen[label]; n > 1) label += "_" + std::to_string(n);
        walk.push_back({in, ac, label, int(walk.size())});
    };
    for (const Instance& in : Instances())
        for (const bool ac : {false, true}) add(in, ac);
    for (const Instance& in : SettingsInstances()) add(in, false);
    return walk;
}

// The design the editor is opened on, fed from the AC bridge where the step says so.
Instance OnItsLine(const WalkStep& step) {
    Instance in = step.editor;
    in.build = [build = step.editor.build, ac = step.ac](CPwrQuorraDoc& d) {
        build(d);
        if (ac) FeedFromAcBridge(d);
    };
    return in;
}

class EditorRangesWalk : public EditorRangesRun, public ::testing::WithParamInterface<WalkStep> {};

TEST_P(EditorRangesWalk, EveryValueAnEditorTakesSurvivesSaveOpenAndStart) {
    const std::map<UINT, std::map<int, Row>> rows = Rows();
    const std::string path = ::testing::TempDir() + "pq-roundtrip-" + std::to_string(::getpid()) + ".SEF";
    // The program, whose File > Open reads the saved design.
    CDesignDocFactory documents;
    CPwrQuorraApp app;
    app.SetDocumentFactory(&documents);
    app.SetCommandLine("");
    ASSERT_TRUE(app.InitInstance());
    const auto stored = [](CPwrQuorraDoc& d) {
        fw::Archive ar;
        d.Serialize(ar);
        return ar.Bytes();
    };
    // The control as the editor shows it on a design: its text, check and selection.
    const auto shown = [&](const Instance& in, CPwrQuorraDoc& d, int id) {
        std::string text;
        if (in.run) return text;  // the stored bytes say it
        std::unique_ptr<fw::Dialog> dlg = in.open(d);
        ui_.windows.Script(dlg->GetTemplateId(), [&](fw::Dialog& e) {
            // A point's editor: the rows of the list it adds to.
            if (in.reach) {
                for (const auto& c : e.Controls()) {
                    text += c->GetWindowText() + "\n";
                    for (const std::string& row : c->Rows()) text += row + "\n";
                }
                return;
            }
            if (const fw::Control* c = e.GetDlgItem(id))
                text = c->GetWindowText() + (c->GetCheck() ? " (checked)" : "") +
                       (c->GetCurSel() >= 0 ? " (row " + std::to_string(c->GetCurSel()) + ")" : "");
        });
        dlg->DoModal();
        return text;
    };
    // Saves the edited design, opens it as the program does and runs a few steps of each kind
    // the unedited design runs; what the open said or changed, or the first refusal or
    // failure, empty when none.
    const auto saveOpenStart = [&](const Instance& in, int id, const std::vector<int32_t>& kinds) -> std::string {
        // As the program does once an editor's OK changed a section.
        doc_->SetModifiedAndCheck();
        const std::vector<uint8_t> saved = stored(*doc_);
        const std::string field = shown(in, *doc_, id);
        if (!doc_->OnSaveDocument(path)) return "not saved";
        ui_.sink.Clear();
        CDocumentHost* host = app.OpenDocumentFile(path);
        if (!host) return "not opened";
        CPwrQuorraDoc& opened = host->Design();
        std::string problems;
        if (!ui_.sink.boxes.empty()) problems += "; opened with: " + ui_.sink.boxes.front();
        if (host->IsModified()) problems += "; opened modified";
        // Nothing to ask at the next open (the runs below set the kind, too).
        host->SetModifiedFlag(FALSE);
        if (stored(opened) != saved) {
            problems += "; read back other values in:";
            for (const std::string& r : test_support::DifferingRecords(*doc_, opened)) problems += " " + r;
        }
        const std::string back = shown(in, opened, id);
        if (back != field) problems += "; the field reads back as " + Brief(back) + ", saved as " + Brief(field);
        if (!problems.empty()) return problems.substr(2);
        for (const int32_t kind : kinds) {
            const std::string problem = StartFewSteps(opened, kind);
            if (!problem.empty()) return fw::Format("kind %d ", kind) + problem;
        }
        host->SetModifiedFlag(FALSE);
        return "";
    };
    int tried = 0, field = GetParam().index;
    const bool ac = GetParam().ac;
    const Instance in = OnItsLine(GetParam());
    // The kinds the design runs as it is.
    std::vector<int32_t> kinds;
    for (const int32_t kind : {int32_t(CAnalysisConfig::KIND_TURN_ON), int32_t(CAnalysisConfig::KIND_VOLTAGE_LOOP)}) {
        const std::string problem = StartFewSteps(Fresh(in), kind);
        if (problem.empty()) kinds.push_back(kind);
        else if (kind == CAnalysisConfig::KIND_TURN_ON) ADD_FAILURE() << "the design does not run: " << problem;
    }
    if (kinds.empty()) return;
    std::vector<int> fields;
    Edit(in, [&](fw::Dialog& d) { fields = ValueFields(d); });
    const auto form = rows.find(in.form);
    for (int id : fields) {
        if (kSanitized && field++ % 3 != 0) continue;
        SCOPED_TRACE("field " + std::to_string(id));
        bool integer = false, open = false;
        std::optional<std::pair<double, double>> range = RangeOf(TypeAndOk(in, id, "1e300"), &integer, &open);
        if (!range) range = RangeOf(TypeAndOk(in, id, "2000000000"), &integer, &open);
        if (!range && form != rows.end()) {
            const auto row = form->second.find(id);
            if (row != form->second.end()) range = row->second.bounds;
        }
        if (!range) {
            // A field without a range of its own: a value beside the one it shows, or
            // a text as long as the field takes.
            std::string now;
            int limit = 0;
            Edit(in, [&](fw::Dialog& d) {
                now = d.GetDlgItemText(id);
                limit = d.GetDlgItem(id)->GetLimitText();
            });
            char* end = nullptr;
            const double x = std::strtod(now.c_str(), &end);
            std::vector<std::string> texts;
            if (!now.empty() && end && *end == '\0')
                texts = {fw::Format("%.15g", x - 1.0), fw::Format("%.15g", x + 1.0)};
            else
                texts = {FilledText(limit > 0 ? size_t(limit) : 70000)};
            for (const std::string& text : texts) {
                SCOPED_TRACE(Brief(text));
                if (!TypeAndOk(in, id, text).empty()) continue;
                ++tried;
                const std::string problem = saveOpenStart(in, id, kinds);
                EXPECT_TRUE(problem.empty()) << problem;
            }
            continue;
        }
        // A range without its bounds is tried just inside them.
        const double first = open ? Beyond(range->first, 1.0, integer) : range->first;
        const double last = open ? Beyond(range->second, -1.0, integer) : range->second;
        for (const double value : {first, last}) {
            const std::string text = fw::Format("%.15g", value);
            SCOPED_TRACE(text);
            // An end another field bars (weights that must add up, a start above the
            // stop) is not one the editor takes here; its own range takes both ends.
            const std::string box = TypeAndOk(in, id, text);
            bool ignored = false;
            EXPECT_NE(RangeOf(box, &ignored), range) << "the editor refused the end of its own range: " << box;
            if (!box.empty()) continue;
            ++tried;
            const std::string problem = saveOpenStart(in, id, kinds);
            if (const char* limit = RunLimitAt(in, ac, id, value))
                EXPECT_NE(problem.find(limit), std::string::npos) << problem;
            else if (const char* loss = CoreLossLimitAt(in, id, value))
                EXPECT_TRUE((ac && problem.empty()) || problem.find(loss) != std::string::npos) << problem;
            else if (const char* grid = GridLimitAt(in, id))
                EXPECT_TRUE(problem.empty() || problem.find(grid) != std::string::npos) << problem;
            else
                EXPECT_TRUE(problem.empty()) << problem;
        }
    }
    // Every choice the editor offers: each radio button, each check box turned over, each
    // row of a list.
    std::vector<std::pair<int, std::function<void(fw::Dialog&)>>> choices;
    Edit(in, [&](fw::Dialog& d) { choices = Choices(d); });
    for (int button : in.buttons) choices.emplace_back(button, [button](fw::Dialog& d) { d.UserClicked(button); });
    for (const auto& [id, choose] : choices) {
        // The data-logging switch is the session's, never kept in the file.
        if (in.form == IDD_US_DATA && id == IDC_US_DATA_LOGGING) continue;
        if (kSanitized && field++ % 3 != 0) continue;
        SCOPED_TRACE("choice " + std::to_string(id));
        const std::vector<std::string> boxes = Edit(in, [&, id = id, choose = choose](fw::Dialog& d) {
            choose(d);
            if (d.IsEnded()) return;
            if (in.balance) in.balance(d, id);
            d.UserClicked(in.ok);
        });
        if (!boxes.empty()) continue;  // a choice another field bars here
        ++tried;
        // A choice may leave the design short of what it now needs (another output
        // and its windings): Start may then refuse it, saying so, but never fail.
        const std::string problem = saveOpenStart(in, id, kinds);
        const bool named = problem.find(" refused: Problem:  Analysis was not run: ") != std::string::npos;
        EXPECT_TRUE(problem.empty() || named) << problem;
    }
    EXPECT_TRUE(kSanitized || tried > 0) << "the walk took no value to this editor";
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorRangesWalk, ::testing::ValuesIn(Walk()),
                         [](const ::testing::TestParamInfo<WalkStep>& info) { return info.param.label; });

// The walk starts the voltage-loop sweep, not only turn-ons: some editor's design runs it.
TEST_F(EditorRangesRun, TheWalkStartsTheSweepOnSomeEditorsDesign) {
    bool swept = false;
    for (const WalkStep& step : Walk()) {
        if (StartFewSteps(Fresh(OnItsLine(step)), CAnalysisConfig::KIND_VOLTAGE_LOOP).empty()) {
            swept = true;
            break;
        }
    }
    EXPECT_TRUE(swept);
}
