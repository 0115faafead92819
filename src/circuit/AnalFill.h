// The design-to-analysis fill: before a run the document writes the design into the flat
// records the analysis reads (settings, one input record per section, the saturation and
// transient point tables). Every record starts again from its presets, so a field that no
// section of the chosen design gives stays at its preset (NOT_SET for a double). One
// function per section; each field is assigned once, its source named beside it. A value
// that a model of the chosen design reads and that is still not set, or not a number, after
// the fill refuses the run with a message naming it.
//
// Derivations (T the requirements' operating temperature in Celsius, dT = T - 25):
// - Capacitance and ESR at T: X·(1 + (a·dT + b·dT²)/100), a and b the part's linear and
//   quadratic coefficients in %/K and %/K².
// - Resistance at T: R·(1 + (a·dT + b·dT²)·1e-6), coefficients in ppm/K and ppm/K².
// - Transistor on resistance at T: Ron·(1 + a·dT/100), a in %/K.
// - Diode forward voltage at T: Vf·exp(dT·c), c the exponential coefficient in 1/K (the
//   document's ScaleToOperatingTemp). Dynamic resistances, inductances, turns, delays and
//   junction capacitances have no temperature coefficient and are taken as they are.
// - Per cent to fraction: a weight or ratio w % becomes w / 100.
// - A capacitor is the six values (c1 breakdown rating, c2 ESL, c3 ESR, c4, c5, c6 C) of its
//   input-record group; the design gives no leakage model, so c4 = c5 = 0: an ideal capacitor
//   with its ESR and ESL, where c1 only serves the breakdown check.
// - The damped input capacitor's damping branch is Resistor Damp with its ESL: the model
//   adds A·(1/h) + B, so A = the ESL (H) and B = the resistance at T.
// - Switching period T_s = 1 / the requirements' target frequency. The largest time step (the
//   first step and the step every step starts from again) is T_s / 100, the overlap step
//   1 ns, and the comparator's longest cycle 10·T_s.
// - Sawtooth clock of p-p volts around its average, rising for pos % of its period T_c:
//   limits average ± p-p/2; rising slope p-p / (pos/100·T_c); falling slope
//   -p-p / ((1 - pos/100)·T_c). Leading-edge blanking LEB % gives the hold share LEB / 100.
// - Drive edge delays (the same sums as the control section's timing check): turn-on =
//   SW1 turn-on delay + rise time + PWM comparator delay; turn-off = SW1 turn-off delay +
//   fall time + PWM comparator delay; current-limit turn-off = SW1 turn-off delay + fall
//   time + the current-limit comparator's delay (PWM2, or PWM in hysteretic control).
//   The output leakage delays stay 0: the coupled windings already model the commutation,
//   so a delay would count it twice. The clamp switch SW2 turns off after the on-edge
//   (SW2 turn-off delay + fall time + PWM delay) and on after the off-edge (SW2 turn-on delay
//   + rise time + PWM delay, or + the current-limit comparator's delay); a transistor
//   rectifier likewise, rectifier 1 on after the on-edge and rectifier 2 after the off-edge.
// - Transitions: two switches in series for the two-switch variants (Vb, Cb the primary
//   rectifiers' forward voltage and junction capacitance), the reset winding (Nw its turns, Vd
//   and Cf the reset diode's, Cg its winding capacitance), the clamp capacitor's voltage for
//   the clamp variants; Csw SW1's output capacitance, Cd SW2's, Cc the primary winding's
//   capacitance; per output Cr1, Cr2 the rectifier diodes' junction capacitances and Cr3 the
//   secondary winding's. The resonant reset's capacitor is modelled in the step, so it sets no
//   flag. The design gives no Ce, Ve or fixed transition power: 0.
// - Soft-start rate = ISS current / CSS capacitance at T (V/s).
// - Hysteretic current control: the reference of the mode is Comparator PWM's logic level
//   (its per-cent flag with it); R10 and C8 are the upper, filtering element of the window's
//   divider, R9 its lower element; R7 and C6 filter the sense as the ramp network does.
// - Feedback: the error amplifier sees sum_k (w_mod,k·V_mod,k + w_load,k·V_load,k) / V_target,k
//   × gain, so with gain = the reference's DC value an output at its target presents the
//   reference to the amplifier.
// - Capacitor current sense of the first stage: the transformer is two coupled windings, its
//   primary inductance from its table, its secondary's = that × csScaleNum / csScaleDen (the
//   design's secondary and primary inductances) and their coupling csCoupling; Resistor Bias 2
//   in csTermA, Capacitor Bias in filterTermParamE, the diode's forward voltage in
//   sectionQuantityParamR; Resistor Cap Sense is both the sense resistor and the bias
//   divider's lower resistor csTermC (the estimate's bias Vb·csTermC/(Rb1 + csTermC)).
// - Secondary polarity s(k), effective turns T(k) and the stacking of joined windings come
//   from the primary section's winding arrangement (winding-end codes).
// - Saturation tables, (current A, inductance H): the part's core saturation characteristic
//   as given; when it is empty, or starts above 0 A, a first point (0 A, the part's
//   zero-current inductance) stands in front. Currents must rise strictly from 0 A and every
//   inductance be positive, or the run is refused.
// - Transient tables, (time s, magnitude): the source's transient points in order; point 0
//   is the time-0 point, so a design point at 0 s replaces it. Times must rise strictly.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/context/AnalTableIndex.h"
#include "circuit/Doc.h"
#include "platform/core/Types.h"
#include "records/DbParts.h"
#include "records/PartForms.h"
#include "records/PartsSrc.h"

class CPwrQuorraDoc;

// The message of a value outside the range its part editor allows.
inline constexpr unsigned kRefusalOutsideRange = 58304;

// Largest step as a share of the switching period, overlap step and the comparator's cycle
// limit in switching periods. (The overlap step holds the step through a rectifier hand-over
// at turn-on, some 70 ns through a few uH of leakage: 10 ns keeps the step from growing past
// it there; 1 ns would add half as many steps again as the whole period takes, for no figure
// that moves by more than a few hundredths of a per cent.)
constexpr double kStepsPerPeriod = 100.0;
constexpr double kOverlapTimeStep = 1e-8;
constexpr double kMaxCyclePeriods = 10.0;

class CAnalysisFill {
public:
    explicit CAnalysisFill(CPwrQuorraDoc& doc);

    // Presets, then every chosen section's records and tables from the design. FALSE when
    // the run cannot be made from the design (a value the models read is missing or not a
    // number, a point table out of order); GetProblem then holds the message for the user.
    // Sections that are not chosen are left at their presets.
    BOOL FillAnalysisRecords();
    const std::string& GetProblem() const { return m_problem; }
    // A part's number as the refusals name it ("Line Inductance of the line source"), for each
    // field of a part the run reads against its editor's form; "" for any other.
    std::string ValueName(const double* field) const;
    // Whether the value so named was refused by its range or as having no number.
    bool Refused(const std::string& name) const { return m_refusedValues.count(name) != 0; }
    // Whether the run reads or refuses a value so named.
    bool Names(const std::string& name) const;
    // Every refusal the fill found, the first (GetProblem) first, each once.
    const std::vector<RunRefusal>& GetRefusals() const { return m_refusals; }
    // The first value of the design that its part editor would not take, named with its value
    // and range as the refusal names it; empty when there is none. An open counts it as damage.
    const std::string& GetValueOutsideRange() const { return m_outsideRange; }
    // The sections holding a value the fill refused by name (kEveryScope for the switching
    // frequency or the operating temperature): what is derived from them is a knock-on.
    const std::set<std::string>& GetRefusedSections() const { return m_refusedSections; }

private:
    struct RequiredField {
        std::string name;
        const double* field;
        std::string section;   // as Put was given it: the scope of its sources' refusals
        std::string alsoFrom;  // a second section its value derives from, or ""
    };

    void FillAnalysisSettings();
    // The run's own limits on values their editors take, once every value is held to its form:
    // the switches' delay rule, the fastest line the steps follow, a regulated output's target.
    void CheckRunLimits();
    void FillLineSourceInput();
    void FillPrimaryInput();
    void FillSecondaryRectifierInput(int output);
    void FillOutputChokeInput(int output);
    void FillOutputFilterInput(int output);
    void FillLoadNetworkInput(int output);
    void FillControlInput();
    void FillVoltageErrorAmpInput();
    void FillOptoIsolatorInput();

    // Assigns a field that the models of the chosen design read; it must end up a number. Each
    // value is refused once, where it is held: a field the fill derives from values already
    // refused in its section (a temperature-scaled resistance, a slope from a duty ratio) is not
    // named again for having no usable number.
    // alsoFrom names another section the value derives from (a delay summing a switch's times
    // and the control section's comparator delay), whose refusals it is not named for either.
    void Put(double& field, double value, const std::string& section, const std::string& name,
             const std::string& alsoFrom = "");
    // Every field of a part that the run reads against its editor's form, each named "<name>
    // <field> of the <section>": out of its range, or without a usable number. A per-output
    // section names its output ("output choke of output 2").
    // A source's rows take its unit (volts or amperes), as its editor's do.
    template <class Part>
    void CheckForm(const Part& part, const part_forms::Form<Part>& form, const std::string& section,
                   const std::string& name, const char* partUnit = "");
    // A capacitor's input-record group in its order (breakdown rating, ESL, ESR at T, the two
    // leakage terms, C at T), each named "<name> <field>"; the caller checks the part's form.
    void PutCapacitorGroup(const CCapacitor& c, double& breakdown, double& esl, double& esr, double& leakageA,
                           double& leakageB, double& capacitance, const std::string& section, const std::string& name);
    // An output inductor's DC and AC resistances, core loss and saturation table of output k.
    void PutOutputInductor(int k, const CInductor& l, double& dc, double& ac, double& coreLoss, int table,
                           const std::string& section, const std::string& name);
    // A part's value as CheckForm and FailOutside name it.
    static std::string PartValueOf(const std::string& name, const std::string& what, const std::string& section);
    // What a range ending at the switching period follows, with its figure: the requirements'
    // frequency, or while that is refused the longest period the run takes.
    std::string PeriodSource() const;
    // Refuses the run on each value found outside its form, named as CheckForm names it.
    void FailOutside(const std::vector<part_forms::Outside>& found, const std::string& section,
                     const std::string& name);
    // A set-up value against its limits, named "<what><of>"; section is where the fill puts it
    // (or what it derives from it), kEveryScope for a value every section derives from, "" for a
    // value nothing is derived from.
    void CheckLimits(double value, const part_forms::Limits& limits, const std::string& of,
                     const std::string& section = "");
    // The range names the unit ("" for a ratio or a count). A value without a usable number is
    // named as missing.
    void CheckValue(double value, double min, double max, const std::string& what, const char* unit,
                    const std::string& section = "");
    // A value of the section was refused: what the fill derives from it is not named again.
    void NoteRefused(const std::string& section);
    // The points of a core saturation characteristic or a transient table against the ranges
    // of the editor of one point.
    void CheckSaturationPoints(const CCoreSatChar& characteristic, const std::string& part);
    // The names the checks give a characteristic's points, for ValueName, also where the table
    // is refused whole.
    void NameSaturationPoints(const CCoreSatChar& characteristic, const std::string& part);
    // Records a refusal; the first is the run's problem.
    void Fail(unsigned messageId, const std::string& arg, const std::string& arg2 = {});
    // The same with the whole text made already (a section's message with its figures).
    void Refuse(unsigned messageId, std::string problem);
    // Each names its part or source for the messages.
    void FillSaturationTable(int index, const CCoreSatChar& characteristic, double zeroCurrentInductance,
                             const std::string& part);
    void FillLineSaturationTable(int index, const CCoreSatChar& characteristic,
                                 double zeroCurrentInductance, const std::string& part);
    // The source's magnitudes are in unit (volts or amperes).
    void FillTransientTable(int blockIndex, const CObArrayTimeMagnitude& transient, const std::string& source,
                            const char* unit);

    double CapacitanceAt(const CCapacitor& c) const;
    double EsrAt(const CCapacitor& c) const;
    double ResistanceAt(const CResistor& r) const;
    double OnResistanceAt(const CTransistorFE& q) const;
    double ForwardVoltageAt(const CDiode& d) const;

    CPwrQuorraDoc& m_doc;
    double m_dT = 0.0;  // operating temperature - 25 C
    int m_outputs = 0;  // outputs in use, 0 to 4
    std::vector<RequiredField> m_required;
    std::string m_problem;
    std::vector<RunRefusal> m_refusals;
    std::set<std::string> m_refusedSections;  // sections with a value refused where it is held
    std::map<const double*, std::string> m_valueNames;  // ValueName's
    std::set<std::string> m_refusedValues;    // each value refused by its range or as missing, as named
    std::string m_outsideRange;               // the first value out of its editor's range, as named
    double m_period = 0.0;               // the switching period the editors hold times to
};
