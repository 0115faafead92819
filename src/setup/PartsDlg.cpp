/*
 * Builds and registers the value forms for the circuit part dialogs, and implements those dialogs.
 * Each dialog holds a pointer to its part record. In DoDataExchange it passes the record, a
 * part_forms descriptor and the list of field IDs to Exchange, which moves values in the direction
 * the exchange asks for. Dialogs for stored parts also exchange the part name and bind database
 * load and store handlers. The timing limits of the field effect transistor and comparators use
 * the switching period from the current document's requirements, read once when the dialog is
 * built. Several dialogs add checks in CanCloseWithOK, or enable fields from check boxes and radio
 * buttons by re-running the exchange on each click.
 */
#include "setup/PartsDlg.h"

#include <cmath>
#include <memory>
#include <new>

#include "circuit/DocServices.h"
#include "circuit/Require.h"
#include "records/Utils.h"
#include "setup/CoreSatDlg.h"
#include "setup/PartsForms.h"

namespace {

using namespace parts_forms;

// Unit labels shared by the forms. kVolts and kPerCent are also the two texts that CComparatorDlg2
// swaps on the logic voltage's unit label.
const char* const kFarads = "farads";
const char* const kVolts = "volts";
const char* const kOhms = "ohms";
const char* const kHenries = "henries";
const char* const kSeconds = "seconds";
const char* const kPerKelvin = "%/Kelvin";
const char* const kPerKelvin2 = "%/Kelvin/Kelvin";
const char* const kPerCent = "per cent";

// ---------------------------------------------------------------------------
// Forms

const fw::FormTable kCapacitorForm = ValueForm(
    IDD_CAPACITOR, "Capacitor", true,
    {
        Field(IDC_CAPACITANCE, "Capacitance", kFarads),
        Field(IDC_CAP_BREAKDOWN, "Breakdown Voltage", kVolts),
        Field(IDC_CAP_TC_LINEAR, "Linear Temperature Coefficient of Capacitance", kPerKelvin),
        Field(IDC_CAP_TC_QUAD, "Quadratic Temperature Coefficient of Capacitance", kPerKelvin2),
        Field(IDC_CAP_ESR, "Equivalent Series Resistance", kOhms),
        Field(IDC_CAP_ESR_TC_LINEAR, "Linear Temperature Coefficient of ESR", kPerKelvin),
        Field(IDC_CAP_ESR_TC_QUAD, "Quadratic Temperature Coefficient of ESR", kPerKelvin2),
        Field(IDC_CAP_ESL, "Equivalent Series Inductance", kHenries),
        Field(IDC_CAP_LEAKAGE, "DC Leakage Current at Rated Voltage", "amps"),
        Field(IDC_CAP_LEAKAGE_TC, "Temperature Coefficient of Leakage Current", kPerKelvin),
    },
    true);

// Holds only the three fields that CCapacitorDlg2 exchanges.
const fw::FormTable kCapacitorShortForm = ValueForm(
    IDD_CAPACITOR_SHORT, "Capacitor", true,
    {
        Field(IDC_CAPACITANCE, "Capacitance", kFarads),
        Field(IDC_CAP_TC_LINEAR, "Linear Temperature Coefficient of Capacitance", kPerKelvin),
        Field(IDC_CAP_TC_QUAD, "Quadratic Temperature Coefficient of Capacitance", kPerKelvin2),
    },
    true);

const fw::FormTable kDiodeRectifierForm = ValueForm(
    IDD_DIODE_RECTIFIER, "Diode Recifier", true,
    {
        Field(IDC_DIODE_FORWARD_VOLTAGE, "Forward Voltage", kVolts),
        Field(IDC_DIODE_FORWARD_TC, "Exponential Forward Voltage Temperature Coefficient", "1/Kelvin"),
        Field(IDC_DIODE_RESISTANCE, "Dynamic (Body) Resistance", kOhms),
        Field(IDC_DIODE_BREAKDOWN, "Reverse Breakdown Voltage", kVolts),
        Field(IDC_DIODE_LEAD_INDUCTANCE, "Lead Inductance", kHenries),
        Field(IDC_DIODE_CAPACITANCE, "Junction Capacitance", kFarads),
    },
    true);

// The leading text line is not exchanged. The four fields match the IDs that CDiodeRectifierDlg2
// passes.
const fw::FormTable kDiodeAntiParallelForm = ValueForm(
    IDD_DIODE_ANTI_PARALLEL, "Diode Recifier", true,
    {
        Text("Diode Arrangement is 2 Anti-Parallel Diodes"),
        Field(IDC_DIODE_FORWARD_VOLTAGE, "Forward Voltage", kVolts),
        Field(IDC_DIODE_FORWARD_TC, "Exponential Forward Voltage Temperature Coefficient", "1/Kelvin"),
        Field(IDC_DIODE_RESISTANCE, "Dynamic Resistance", kOhms),
        Field(IDC_DIODE_BREAKDOWN, "Reverse Breakdown Voltage", kVolts),
    },
    true);

const fw::FormTable kDiodeForm = ValueForm(IDD_DIODE, "Diode", true,
                                           {
                                               Field(IDC_DIODE_FORWARD_VOLTAGE, "Forward Voltage", kVolts),
                                               Field(IDC_DIODE_RESISTANCE, "Dynamic Resistance", kOhms),
                                           },
                                           true);

const fw::FormTable kResistorForm =
    ValueForm(IDD_RESISTOR, "Resistor", true,
              {
                  Field(IDC_RESISTANCE, "Resistance", kOhms),
                  Field(IDC_RES_TC_LINEAR, "Linear Temperature Coefficient", "ppm/Kelvin"),
                  Field(IDC_RES_TC_QUAD, "Quadratic Temperature Coefficient", "ppm/Kelvin/Kelvin"),
                  Field(IDC_RES_ESL, "Equivalent Series Inductance", kHenries),
              },
              true);

const fw::FormTable kResistorShortForm =
    ValueForm(IDD_RESISTOR_SHORT, "Resistor", true,
              {
                  Field(IDC_RESISTANCE, "Resistance", kOhms),
                  Field(IDC_RES_TC_LINEAR, "Linear Temperature Coefficient", "ppm/Kelvin"),
                  Field(IDC_RES_TC_QUAD, "Quadratic Temperature Coefficient", "ppm/Kelvin/Kelvin"),
              },
              true);

const fw::FormTable kTransistorFEForm = ValueForm(
    IDD_TRANSISTOR_FE, "Field Effect Transistor", true,
    {
        Field(IDC_FE_ON_RESISTANCE, "On Resistance", kOhms),
        Field(IDC_FE_ON_RESISTANCE_TC, "Linear Temperature Coefficient of On Resistance", kPerKelvin),
        Field(IDC_FE_BREAKDOWN, "Breakdown Voltage, Drain Source", kVolts),
        Field(IDC_FE_TURN_ON_DELAY, "Turn On Delay", kSeconds),
        Field(IDC_FE_RISE_TIME, "Rise Time", kSeconds),
        Field(IDC_FE_TURN_OFF_DELAY, "Turn Off Delay", kSeconds),
        Field(IDC_FE_FALL_TIME, "Fall Time", kSeconds),
        Field(IDC_FE_BODY_DIODE_VOLTAGE, "Body Diode Forward Voltage", kVolts),
        Field(IDC_FE_BODY_DIODE_RESISTANCE, "Body Diode Dynamic Resistance", kOhms),
        Field(IDC_FE_SOURCE_INDUCTANCE, "Source Lead Inductance", kHenries),
        Field(IDC_FE_DRAIN_INDUCTANCE, "Drain Lead Inductance", kHenries),
        Field(IDC_FE_OUTPUT_CAPACITANCE, "Output Capacitance", kFarads),
    },
    true);

// The button opens the core saturation list through CInductorDlg::OnCoreSatChar. The short form
// below has no such button.
const fw::FormTable kInductorForm = ValueForm(IDD_INDUCTOR, "Inductor", true,
                                              {
                                                  Field(IDC_INDUCTANCE, "Zero Current Inductance", kHenries),
                                                  Field(IDC_IND_DC_RESISTANCE, "DC Winding Resistance", kOhms),
                                                  Field(IDC_IND_AC_RESISTANCE, "AC Winding Resistance", kOhms),
                                                  Field(IDC_CORE_POWER_LOSS, "Core Power Loss", "watts"),
                                                  Button(IDC_CORE_SAT_BUTTON, "Core Saturation Characteristics..."),
                                              },
                                              true);

// Holds only the inductance, which is all CInductorDlg2 exchanges.
const fw::FormTable kInductorShortForm =
    ValueForm(IDD_INDUCTOR_SHORT, "Inductor", true, {Field(IDC_INDUCTANCE, "Zero Current Inductance", kHenries)},
              true);

const fw::FormTable kTransistorBPForm =
    ValueForm(IDD_TRANSISTOR_BP, "Bipolar Transistor", false,
              {Field(IDC_BP_FORWARD_VOLTAGE, "Forward Bias Base Emitter Voltage", kVolts)}, false);

const fw::FormTable kAmplifierForm =
    ValueForm(IDD_AMPLIFIER, "Dialog", false, {Field(IDC_AMP_GAIN, "Voltage Gain")}, false);

// The blanking row carries label and unit IDs so that CSawtoothClockDlg can grey the whole row
// with its field while Inhibit During Reset is clear.
const fw::FormTable kSawtoothClockForm = ValueForm(
    IDD_SAWTOOTH_CLOCK, "Sawtooth / Triangle Timing Ramp", false,
    {
        Field(IDC_SAW_PEAK_TO_VALLEY, "Peak to Valley Voltage", kVolts),
        Field(IDC_SAW_DC_AVERAGE, "DC Average Voltage", kVolts),
        Field(IDC_SAW_SLOPE_DUTY, "Positive Slope Duty Ratio", kPerCent),
        Field(IDC_SAW_FREQUENCY, "Sawtooth Clock Frequency", "hertz"),
        Check(IDC_SAW_INHIBIT, "Inhibit During Reset"),
        Field(IDC_SAW_BLANKING_DUTY, "Leading Edge Blanking Duty Ratio", kPerCent, IDC_FIELD_LABEL, IDC_FIELD_UNIT),
    },
    false);

const fw::FormTable kComparatorForm = ValueForm(
    IDD_COMPARATOR, "Comparator", false, {Field(IDC_CMP_DELAY, "Control to Output Delay", kSeconds)}, false);

const fw::FormTable kComparatorLogicForm =
    ValueForm(IDD_COMPARATOR_LOGIC, "Comparator", false,
              {
                  Field(IDC_CMP_DELAY, "Control to Output Delay", kSeconds),
                  Check(IDC_CMP_LOGIC_PERCENT, "Variable Logic Voltage in Per Cent of Input Voltage"),
                  // The unit follows the box; room for the longer of its texts.
                  Field(IDC_CMP_LOGIC_VOLTAGE, "Logic Voltage ", kPerCent, -1, IDC_FIELD_UNIT),
              },
              false);

// The threshold row gets label and unit IDs so that EnableThreshold can switch the label, field
// and unit together with the Soft Start box.
const fw::FormTable kComparatorSoftStartForm =
    ValueForm(IDD_COMPARATOR_SOFT_START, "Comparator", false,
              {
                  Field(IDC_CMP_DELAY, "Control to Output Delay", kSeconds),
                  Check(IDC_CMP_SOFT_START, "Enable Soft Start Capacitor Discharge"),
                  Field(IDC_CMP_SOFT_START_THRESHOLD, "Threshold Voltage for Soft Start Capacitor Discharge", kVolts,
                        IDC_FIELD_LABEL, IDC_FIELD_UNIT),
              },
              false);

const fw::FormTable kResetSwitchForm = ValueForm(
    IDD_RESET_SWITCH, "Reset Switch", false, {Field(IDC_RESET_ON_RESISTANCE, "Switch On Resistance", kOhms)}, false);

// The two fields sit in one group under an Output Voltage heading.
// COperationalAmplifierDlg::CanCloseWithOK requires the minimum to be strictly below the maximum.
const fw::FormTable kOperationalAmplifierForm =
    ValueForm(IDD_OPERATIONAL_AMPLIFIER, "Operational Amplifier", false,
              {
                  GroupStart("Output Voltage"),
                  Field(IDC_OPAMP_MINIMUM, "Minimum", kVolts),
                  Field(IDC_OPAMP_MAXIMUM, "Maximum", kVolts),
                  GroupEnd(),
              },
              false);

const fw::FormTable kUnderVoltLockOutForm = ValueForm(IDD_UNDERVOLTAGE_LOCKOUT, "Undervoltage Lock Out", false,
                                                      {
                                                          Field(IDC_UVLO_TURN_ON, "Turn On Voltage", kVolts),
                                                          Field(IDC_UVLO_TURN_OFF, "Turn Off Voltage", kVolts),
                                                      },
                                                      false);

// Radio IDs run IDC_DRIVER_INDEPENDENT + k, where k = 0 is the independent source and k = 1 to 4
// is output k. The dialog maps the record's driver source onto these offsets, so the IDs must stay
// consecutive.
std::vector<Line> DriverSourceLines(bool warning) {
    std::vector<Line> lines;
    // The warning goes first, so the two driver source forms differ only by that line.
    if (warning)
        lines.push_back(
            Text("Warning:  This transmitter adds a zero if the\ndriver source is not independently regulated.", 2));
    lines.push_back(GroupStart("Source"));
    lines.push_back(Radio(IDC_DRIVER_INDEPENDENT, "Independently Regulated Source"));
    lines.push_back(Radio(IDC_DRIVER_INDEPENDENT + 1, "Output 1"));
    lines.push_back(Radio(IDC_DRIVER_INDEPENDENT + 2, "Output 2"));
    lines.push_back(Radio(IDC_DRIVER_INDEPENDENT + 3, "Output 3"));
    lines.push_back(Radio(IDC_DRIVER_INDEPENDENT + 4, "Output 4"));
    lines.push_back(GroupEnd());
    lines.push_back(Field(IDC_OPTO_VOLTAGE, "Source Voltage", kVolts));
    return lines;
}

// Both forms are built from the same lines, one with the warning and one without.
const fw::FormTable kDriverSourceWarningForm =
    ValueForm(IDD_DRIVER_SOURCE_WARNING, "Driver Source", false, DriverSourceLines(true), false);
const fw::FormTable kDriverSourceForm =
    ValueForm(IDD_DRIVER_SOURCE, "Driver Source", false, DriverSourceLines(false), false);

const fw::FormTable kBiasVoltageForm =
    ValueForm(IDD_BIAS_VOLTAGE, "Bias Voltage", false, {Field(IDC_OPTO_VOLTAGE, "Bias Voltage", kVolts)}, false);

const fw::FormTable kTransistorPhotoForm = ValueForm(IDD_TRANSISTOR_PHOTO, "Photo Transistor", false,
                                                     {
                                                         Field(IDC_PHOTO_CTR, "Current Transfer Ratio"),
                                                         Field(IDC_PHOTO_BANDWIDTH, "-3 dB Bandwidth (hertz)"),
                                                     },
                                                     false);

// Every table above is defined earlier in this file, so each is built before its registrar reads
// it; moving this array above them would pass unbuilt tables.
const fw::FormRegistrar g_forms[] = {
    fw::FormRegistrar(kCapacitorForm),         fw::FormRegistrar(kCapacitorShortForm),
    fw::FormRegistrar(kDiodeRectifierForm),    fw::FormRegistrar(kDiodeAntiParallelForm),
    fw::FormRegistrar(kDiodeForm),             fw::FormRegistrar(kResistorForm),
    fw::FormRegistrar(kResistorShortForm),     fw::FormRegistrar(kTransistorFEForm),
    fw::FormRegistrar(kInductorForm),          fw::FormRegistrar(kInductorShortForm),
    fw::FormRegistrar(kTransistorBPForm),      fw::FormRegistrar(kAmplifierForm),
    fw::FormRegistrar(kSawtoothClockForm),     fw::FormRegistrar(kComparatorForm),
    fw::FormRegistrar(kComparatorLogicForm),   fw::FormRegistrar(kComparatorSoftStartForm),
    fw::FormRegistrar(kResetSwitchForm),       fw::FormRegistrar(kOperationalAmplifierForm),
    fw::FormRegistrar(kUnderVoltLockOutForm),  fw::FormRegistrar(kDriverSourceWarningForm),
    fw::FormRegistrar(kDriverSourceForm),      fw::FormRegistrar(kBiasVoltageForm),
    fw::FormRegistrar(kTransistorPhotoForm),
};

// A missing control is ignored, so an ID that a template lacks does nothing.
void EnableItem(fw::Dialog& dlg, int id, bool enable) {
    if (fw::Control* c = dlg.GetDlgItem(id)) c->EnableWindow(enable ? TRUE : FALSE);
}

// Falls back to a default-constructed CRequirements held in a function-local static when there is
// no current document or it gives no requirements. In that case the returned reference stays valid
// for the rest of the run.
const CRequirements& CurrentRequirements() {
    static const CRequirements kDefaults;
    CDocServices* doc = GetCurrentDoc();
    const CRequirements* req = doc ? doc->GetRequirements() : nullptr;
    return req ? *req : kDefaults;
}

}  // namespace

double CurrentSwitchingPeriod() {
    // !(f > 0.0) also catches NaN. The finiteness test catches tiny positive values such as
    // 1e-320, whose reciprocal overflows to infinity.
    double f = CurrentRequirements().GetSwitchingFrequency();
    // A frequency from a damaged or odd file must not give an infinite or
    // negative limit: the default frequency stands in for it.
    if (!(f > 0.0) || !std::isfinite(1.0 / f)) f = CRequirements().GetSwitchingFrequency();
    // Example: a switching frequency of 100000 hertz gives a period of 1e-5 seconds.
    return 1.0 / f;
}

// The list dialog works on the copy that EditCopy hands it and returns its DoModal result. The
// owner repaints only when EditCopy returns true.
void EditCoreSatChar(fw::Dialog& owner, CCoreSatChar& characteristic) {
    if (EditCopy(characteristic, [](CCoreSatChar& copy) {
            return CCoreSatCharListDlg(&copy, IDD_CORE_SAT_LIST, "Core Saturation Characteristics", nullptr).DoModal();
        }))
        owner.Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Capacitors

CCapacitorDlg::CCapacitorDlg(CCapacitor* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {
    // Binds the CPartsDbMgr load and store members for this record type. The diode, resistor,
    // transistor and inductor dialogs follow the same pattern.
    UseDatabaseButtons(record, &CPartsDbMgr::LoadCapacitor, &CPartsDbMgr::StoreCapacitor);
}

// The database buttons are arranged after the base OnInitDialog has run.
BOOL CCapacitorDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    return FALSE;
}

// The name is a plain text exchange without bounds. The ten values follow the field order of
// kCapacitorForm.
void CCapacitorDlg::DoDataExchange(fw::DataExchange& dx) {
    CCapacitor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kCapacitor,
             {IDC_CAPACITANCE, IDC_CAP_BREAKDOWN, IDC_CAP_TC_LINEAR, IDC_CAP_TC_QUAD, IDC_CAP_ESR,
              IDC_CAP_ESR_TC_LINEAR, IDC_CAP_ESR_TC_QUAD, IDC_CAP_ESL, IDC_CAP_LEAKAGE, IDC_CAP_LEAKAGE_TC});
}

// The short variant exchanges only the capacitance and its two temperature coefficients, matching
// kCapacitorShortForm.
void CCapacitorDlg2::DoDataExchange(fw::DataExchange& dx) {
    CCapacitor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kCapacitorShort, {IDC_CAPACITANCE, IDC_CAP_TC_LINEAR, IDC_CAP_TC_QUAD});
}

// ---------------------------------------------------------------------------
// Diodes

CDiodeRectifierDlg::CDiodeRectifierDlg(CDiode* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadDiode, &CPartsDbMgr::StoreDiode);
}

BOOL CDiodeRectifierDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    return FALSE;
}

// Six values, in kDiodeRectifierForm's order.
void CDiodeRectifierDlg::DoDataExchange(fw::DataExchange& dx) {
    CDiode& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kDiodeRectifier,
             {IDC_DIODE_FORWARD_VOLTAGE, IDC_DIODE_FORWARD_TC, IDC_DIODE_RESISTANCE, IDC_DIODE_BREAKDOWN,
              IDC_DIODE_LEAD_INDUCTANCE, IDC_DIODE_CAPACITANCE});
}

// The anti-parallel variant leaves out lead inductance and junction capacitance.
void CDiodeRectifierDlg2::DoDataExchange(fw::DataExchange& dx) {
    CDiode& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kDiodeAntiParallel,
             {IDC_DIODE_FORWARD_VOLTAGE, IDC_DIODE_FORWARD_TC, IDC_DIODE_RESISTANCE, IDC_DIODE_BREAKDOWN});
}

// Only forward voltage and dynamic resistance are exchanged.
void CDiodeDlg::DoDataExchange(fw::DataExchange& dx) {
    CDiode& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kDiode, {IDC_DIODE_FORWARD_VOLTAGE, IDC_DIODE_RESISTANCE});
}

// ---------------------------------------------------------------------------
// Resistors

CResistorDlg::CResistorDlg(CResistor* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadResistor, &CPartsDbMgr::StoreResistor);
}

BOOL CResistorDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    return FALSE;
}

// The full resistor form adds the series inductance to the three values of the short form.
void CResistorDlg::DoDataExchange(fw::DataExchange& dx) {
    CResistor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kResistor, {IDC_RESISTANCE, IDC_RES_TC_LINEAR, IDC_RES_TC_QUAD, IDC_RES_ESL});
}

void CResistorDlg2::DoDataExchange(fw::DataExchange& dx) {
    CResistor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kResistorShort, {IDC_RESISTANCE, IDC_RES_TC_LINEAR, IDC_RES_TC_QUAD});
}

// ---------------------------------------------------------------------------
// Field effect transistor

CTransistorFEDlg::CTransistorFEDlg(CTransistorFE* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record), m_dPeriod(CurrentSwitchingPeriod()) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadTransistorFE, &CPartsDbMgr::StoreTransistorFE);
}

BOOL CTransistorFEDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    return FALSE;
}

// The twelve IDs follow kTransistorFEForm. The FormContext carries the period captured at
// construction, so bounds that depend on it stay fixed while the dialog is open.
void CTransistorFEDlg::DoDataExchange(fw::DataExchange& dx) {
    CTransistorFE& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kTransistorFE,
             {IDC_FE_ON_RESISTANCE, IDC_FE_ON_RESISTANCE_TC, IDC_FE_BREAKDOWN, IDC_FE_TURN_ON_DELAY, IDC_FE_RISE_TIME,
              IDC_FE_TURN_OFF_DELAY, IDC_FE_FALL_TIME, IDC_FE_BODY_DIODE_VOLTAGE, IDC_FE_BODY_DIODE_RESISTANCE,
              IDC_FE_SOURCE_INDUCTANCE, IDC_FE_DRAIN_INDUCTANCE, IDC_FE_OUTPUT_CAPACITANCE},
             part_forms::FormContext{m_dPeriod});
}

// ---------------------------------------------------------------------------
// Inductors

CInductorDlg::CInductorDlg(CInductor* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadInductor, &CPartsDbMgr::StoreInductor);
    // The core saturation button gets its handler next to the database buttons.
    OnClicked(IDC_CORE_SAT_BUTTON, [this] { OnCoreSatChar(); });
}

BOOL CInductorDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    return FALSE;
}

void CInductorDlg::DoDataExchange(fw::DataExchange& dx) {
    CInductor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kInductor,
             {IDC_INDUCTANCE, IDC_IND_DC_RESISTANCE, IDC_IND_AC_RESISTANCE, IDC_CORE_POWER_LOSS});
}

// The saturation curve is edited on a copy through EditCoreSatChar, and this dialog repaints when
// the copy is taken.
void CInductorDlg::OnCoreSatChar() { EditCoreSatChar(*this, m_pRecord->m_CoreSatChar); }

void CInductorDlg2::DoDataExchange(fw::DataExchange& dx) {
    CInductor& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    Exchange(dx, r, part_forms::kInductorShort, {IDC_INDUCTANCE});
}

// ---------------------------------------------------------------------------
// Control parts

CTransistorBPDlg::CTransistorBPDlg(CTransistorBP* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

// No name field here: the record is exchanged with its single value only.
void CTransistorBPDlg::DoDataExchange(fw::DataExchange& dx) {
    Exchange(dx, *m_pRecord, part_forms::kTransistorBP, {IDC_BP_FORWARD_VOLTAGE});
}

CAmplifierDlg::CAmplifierDlg(CAmplifier* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

void CAmplifierDlg::DoDataExchange(fw::DataExchange& dx) {
    Exchange(dx, *m_pRecord, part_forms::kAmplifier, {IDC_AMP_GAIN});
}

CSawtoothClockDlg::CSawtoothClockDlg(CSawtoothClock* record, UINT templateId, int forceInhibit, const char* caption,
                                     fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record), m_nForceInhibit(forceInhibit) {
    // A click re-runs the save exchange, which also enables or greys the blanking row from the new
    // tick.
    OnClicked(IDC_SAW_INHIBIT, [this] { UpdateData(TRUE); });
}

BOOL CSawtoothClockDlg::OnInitDialog() {
    // Inhibited before the first fill, so that the blanking field the user
    // must give is open and shows the record's value.
    if (m_nForceInhibit) m_pRecord->m_nInhibitDuringReset = 1;
    CComponentDlgBase::OnInitDialog();
    if (m_nForceInhibit) {
        // The box is ticked and greyed so a forced inhibit cannot be cleared. The record already
        // holds 1, so later exchanges read the tick as set.
        CheckDlgButton(IDC_SAW_INHIBIT, fw::BST_CHECKED);
        EnableItem(*this, IDC_SAW_INHIBIT, false);
    }
    return FALSE;
}

void CSawtoothClockDlg::DoDataExchange(fw::DataExchange& dx) {
    CSawtoothClock& r = *m_pRecord;
    const part_forms::Form<CSawtoothClock>& form = part_forms::kSawtoothClock;
    // The form's first four rows; its last, the blanking, only while the box is ticked.
    const int ids[] = {IDC_SAW_PEAK_TO_VALLEY, IDC_SAW_DC_AVERAGE, IDC_SAW_SLOPE_DUTY, IDC_SAW_FREQUENCY};
    // ids[n] pairs with form.rows[n] by position, so the first four rows of kSawtoothClock must
    // stay in this order.
    for (size_t n = 0; n < 4; ++n) ExchangeRow(dx, ids[n], r, form.rows[n]);
    // The flag is copied into an int for DDX_Check and back, so on save the record takes the box's
    // state and on load it keeps its own.
    int inhibit = r.m_nInhibitDuringReset;
    fw::DDX_Check(dx, IDC_SAW_INHIBIT, inhibit);
    r.m_nInhibitDuringReset = inhibit;
    const bool on = inhibit != 0;
    // All three blanking controls follow the box on every exchange, load included, so the first
    // fill already greys them when the box is clear.
    for (int id : {IDC_SAW_BLANKING_DUTY, IDC_FIELD_LABEL, IDC_FIELD_UNIT}) EnableItem(*this, id, on);
    // When the box is clear on save, the blanking value is neither read nor checked, so the record
    // keeps its earlier ratio.
    if (on) ExchangeRow(dx, IDC_SAW_BLANKING_DUTY, r, *form.Find(&CSawtoothClock::m_dBlankingDutyRatio));
    // The greyed field still shows the record's value, so that ticking the
    // box reads that value rather than an empty field.
    else if (!dx.m_bSaveAndValidate) DDX_Exact(dx, IDC_SAW_BLANKING_DUTY, r.m_dBlankingDutyRatio);
}

CComparatorDlg::CComparatorDlg(CComparator* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record), m_dPeriod(CurrentSwitchingPeriod()) {}

void CComparatorDlg::DoDataExchange(fw::DataExchange& dx) {
    // The delay's limits use the period captured when the dialog was built.
    Exchange(dx, *m_pRecord, part_forms::kComparator, {IDC_CMP_DELAY}, part_forms::FormContext{m_dPeriod});
}

CComparatorDlg2::CComparatorDlg2(CComparator* record, UINT templateId, const char* caption, fw::Window* parent)
    : CComparatorDlg(record, templateId, caption, parent) {
    // A click re-runs the exchange, which switches the unit label between per cent and volts.
    OnClicked(IDC_CMP_LOGIC_PERCENT, [this] { UpdateData(TRUE); });
}

void CComparatorDlg2::DoDataExchange(fw::DataExchange& dx) {
    CComparator& r = *m_pRecord;
    CComparatorDlg::DoDataExchange(dx);
    // The box is read first, so the unit label set below follows the new state.
    int percent = r.m_nLogicVoltageInPercent;
    fw::DDX_Check(dx, IDC_CMP_LOGIC_PERCENT, percent);
    r.m_nLogicVoltageInPercent = percent;
    // Its range depends on the unit; OK checks it.
    DDX_Exact(dx, IDC_CMP_LOGIC_VOLTAGE, r.m_dLogicVoltage);
    // Example: a ticked box gives "per cent" and a clear one gives "volts".
    SetDlgItemText(IDC_FIELD_UNIT, percent ? kPerCent : kVolts);
}

BOOL CComparatorDlg2::CanCloseWithOK() {
    // Its range follows its unit; each unit has its own message.
    const double v = m_pRecord->m_dLogicVoltage;
    // Hysteretic control, the only one that edits it, has no window without it.
    if (v == 0.0) {
        ReportMessage(58949, TRUE);
        return FALSE;
    }
    // The bounds come from the logic-voltage row of kComparatorLogic, evaluated for the record as
    // it now stands and for the stored period.
    const part_forms::Bounds b =
        part_forms::kComparatorLogic.Find(&CComparator::m_dLogicVoltage)->BoundsFor(*m_pRecord, {m_dPeriod});
    // The negated test also rejects NaN. The message is chosen by the unit flag.
    if (!(v >= b.min && v <= b.max)) {
        ReportMessage(m_pRecord->m_nLogicVoltageInPercent ? 52096 : 52097, TRUE);
        return FALSE;
    }
    return TRUE;
}

CComparatorDlg3::CComparatorDlg3(CComparator* record, UINT templateId, const char* caption, fw::Window* parent)
    : CComparatorDlg(record, templateId, caption, parent) {
    OnClicked(IDC_CMP_SOFT_START, [this] {
        // The threshold row changes only after a successful exchange, because EnableThreshold
        // reads the record's flag rather than the box.
        if (UpdateData(TRUE)) EnableThreshold();
    });
}

BOOL CComparatorDlg3::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    // The row is set from the record's flag once the base init has run.
    EnableThreshold();
    return FALSE;
}

void CComparatorDlg3::EnableThreshold() {
    fw::Control* label = GetDlgItem(IDC_FIELD_LABEL);
    fw::Control* field = GetDlgItem(IDC_CMP_SOFT_START_THRESHOLD);
    fw::Control* unit = GetDlgItem(IDC_FIELD_UNIT);
    // If any of the three controls is missing, none is changed, so the row never ends half
    // enabled.
    if (!label || !field || !unit) return;
    const BOOL on = m_pRecord->m_nSoftStartDischarge ? TRUE : FALSE;
    label->EnableWindow(on);
    field->EnableWindow(on);
    unit->EnableWindow(on);
}

void CComparatorDlg3::DoDataExchange(fw::DataExchange& dx) {
    CComparator& r = *m_pRecord;
    CComparatorDlg::DoDataExchange(dx);
    int discharge = r.m_nSoftStartDischarge;
    fw::DDX_Check(dx, IDC_CMP_SOFT_START, discharge);
    r.m_nSoftStartDischarge = discharge;
    // The threshold is exchanged whether or not the box is ticked.
    ExchangeRow(dx, IDC_CMP_SOFT_START_THRESHOLD, r, *part_forms::kComparatorSoftStart.Find(&CComparator::m_dSoftStartThreshold));
}

CResetSwitchDlg::CResetSwitchDlg(CResetSwitch* record, UINT templateId, const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

void CResetSwitchDlg::DoDataExchange(fw::DataExchange& dx) {
    Exchange(dx, *m_pRecord, part_forms::kResetSwitch, {IDC_RESET_ON_RESISTANCE});
}

COperationalAmplifierDlg::COperationalAmplifierDlg(COperationalAmplifier* record, UINT templateId,
                                                   const char* caption, fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

void COperationalAmplifierDlg::DoDataExchange(fw::DataExchange& dx) {
    // The maximum is held to the minimum just taken: a maximum below it is named as the maximum.
    Exchange(dx, *m_pRecord, part_forms::kOperationalAmplifier, {IDC_OPAMP_MINIMUM, IDC_OPAMP_MAXIMUM});
}

BOOL COperationalAmplifierDlg::CanCloseWithOK() {
    // The test is strict: equal limits such as 5 and 5 are refused, and so is NaN.
    if (!(m_pRecord->m_dMinimumOutput < m_pRecord->m_dMaximumOutput)) {
        ReportMessage(52124, TRUE);
        return FALSE;
    }
    return TRUE;
}

CUnderVoltLockOutDlg::CUnderVoltLockOutDlg(CUnderVoltLockOut* record, UINT templateId, const char* caption,
                                           fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

void CUnderVoltLockOutDlg::DoDataExchange(fw::DataExchange& dx) {
    Exchange(dx, *m_pRecord, part_forms::kUnderVoltLockOut, {IDC_UVLO_TURN_ON, IDC_UVLO_TURN_OFF});
}

// ---------------------------------------------------------------------------
// Opto-isolator parts

COptoIsoDriverSourceDlg::COptoIsoDriverSourceDlg(COptoIsoDriverSource* record, UINT templateId, const char* caption,
                                                 fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {
    // Choosing the independent source opens the voltage field; choosing any output greys it.
    OnClicked(IDC_DRIVER_INDEPENDENT, [this] { EnableItem(*this, IDC_OPTO_VOLTAGE, true); });
    // There is one handler per output k = 1 to 4, and each does the same thing.
    for (int k = 1; k <= 4; ++k)
        OnClicked(IDC_DRIVER_INDEPENDENT + k, [this] { EnableItem(*this, IDC_OPTO_VOLTAGE, false); });
}

BOOL COptoIsoDriverSourceDlg::OnInitDialog() {
    const CRequirements& req = CurrentRequirements();
    // Output k is looked up at zero-based index k - 1. Example: if output 3 is disabled and the
    // record's source is 3, the source is reset to 0 (independent) before the base init's first
    // fill, so that radio shows as chosen.
    for (int k = 4; k >= 1; --k) {
        if (req.IsOutputEnabled(k - 1)) continue;
        EnableItem(*this, IDC_DRIVER_INDEPENDENT + k, false);
        if (m_pRecord->m_nDriverSource == k) m_pRecord->m_nDriverSource = 0;
    }
    fw::Dialog::OnInitDialog();
    FocusFirstControl();
    return FALSE;
}

void COptoIsoDriverSourceDlg::DoDataExchange(fw::DataExchange& dx) {
    // The radio offset and the driver source share numbering: 0 is the independent source and k is
    // output k.
    DDX_RadioKeep(dx, IDC_DRIVER_INDEPENDENT, m_pRecord->m_nDriverSource);
    Exchange(dx, *m_pRecord, part_forms::kDriverSource, {IDC_OPTO_VOLTAGE});
}

COptoIsoBiasVoltageDlg::COptoIsoBiasVoltageDlg(COptoIsoBiasVoltage* record, UINT templateId, const char* caption,
                                               fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

BOOL COptoIsoBiasVoltageDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    FocusFirstControl();
    return FALSE;
}

void COptoIsoBiasVoltageDlg::DoDataExchange(fw::DataExchange& dx) {
    // Shares the IDC_OPTO_VOLTAGE field ID with the driver source dialog but uses its own
    // descriptor.
    Exchange(dx, *m_pRecord, part_forms::kBiasVoltage, {IDC_OPTO_VOLTAGE});
}

CTransistorPhotoDlg::CTransistorPhotoDlg(CTransistorPhoto* record, UINT templateId, const char* caption,
                                         fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent), m_pRecord(record) {}

BOOL CTransistorPhotoDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    FocusFirstControl();
    return FALSE;
}

void CTransistorPhotoDlg::DoDataExchange(fw::DataExchange& dx) {
    // The bandwidth field has no unit column, so its label carries the unit.
    Exchange(dx, *m_pRecord, part_forms::kPhotoTransistor, {IDC_PHOTO_CTR, IDC_PHOTO_BANDWIDTH});
}
