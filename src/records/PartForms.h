// Each part editor's form: every value field it takes, in its order, with the range it allows
// and the unit its messages give. The editors exchange their fields by walking the form, the
// fill holds each part the run reads to the form of the editor that edits it, and the loader
// names a value outside it; so a range is stated here and nowhere else.
//
// A bound that follows another value of the part (an AC resistance never below the DC one),
// or the switching period, comes from a function; a row the editor and the run check only in
// some state of the part has a condition. A row whose bounds follow another field of the part
// also holds, in min and max, the widest range any allowed value of that field gives: while
// that field is itself refused, the row is held to those, so that it is never named with a
// range no value can meet (a knock-on of the refused value). Likewise a row whose condition
// reads a refused field is then held to having a number only: some allowed value of that field
// leaves it unchecked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/DbParts.h"
#include "records/Parts.h"
#include "records/PartsSrc.h"

namespace part_forms {

struct Bounds {
    double min, max;
};

// What a bound may follow beyond the part itself.
struct FormContext {
    double period = 0.0;  // the switching period: the longest switching time or delay
};
// The longest switching period the run takes (1 Hz): the fill holds the switching times to it
// while the switching frequency is refused.
constexpr double kLongestPeriod = 1.0;

// The analysis records' mark of a value not set: the fill names it as missing, not as out of range.
constexpr double kNotSetMark = -987654321.0;
static_assert(kNotSetMark == fw::kNoValue, "a value left without one shows as none");
// True for a number outside [min, max]; NaN and the not-set mark have their own messages.
bool OutsideRange(double value, double min, double max);
// "value unit; from min to max unit", as the run's refusals give it; a ratio has no unit.
std::string RangeText(double value, double min, double max, const char* unit);
// The same for a range without its bounds: a number not above min or not below max, and
// "value unit; above min and below max unit".
bool OutsideOpenRange(double value, double min, double max);
std::string OpenRangeText(double value, double min, double max, const char* unit);

template <class Part>
struct Row {
    double Part::*field;
    const char* what;  // the field as messages name it
    const char* unit;  // "" for a ratio
    double min, max;
    Bounds (*follows)(const Part&, const FormContext&) = nullptr;
    bool (*checked)(const Part&) = nullptr;  // checked only while this holds
    bool open = false;                       // the bounds themselves are outside
    double Part::*after = nullptr;           // the field the bounds or the condition follow
    bool toPeriod = false;                   // the upper bound is the switching period

    Bounds BoundsFor(const Part& part, const FormContext& context) const {
        return follows ? follows(part, context) : Bounds{min, max};
    }
    bool Applies(const Part& part) const { return !checked || checked(part); }
    bool Outside(double value, const Bounds& b) const {
        return open ? OutsideOpenRange(value, b.min, b.max) : OutsideRange(value, b.min, b.max);
    }
    // unitOverride: the part's unit for a row that has none of its own.
    std::string Text(double value, const Bounds& b, const char* unitOverride = nullptr) const {
        const char* u = unitOverride ? unitOverride : unit;
        return open ? OpenRangeText(value, b.min, b.max, u) : RangeText(value, b.min, b.max, u);
    }
};

template <class Part>
struct Form {
    const Row<Part>* rows;
    size_t count;
    const Row<Part>* begin() const { return rows; }
    const Row<Part>* end() const { return rows + count; }
    // The row of a field; nullptr when the form has none.
    const Row<Part>* Find(double Part::*field) const {
        for (const Row<Part>& r : *this)
            if (r.field == field) return &r;
        return nullptr;
    }
};

template <class Part, size_t N>
constexpr Form<Part> MakeForm(const Row<Part> (&rows)[N]) {
    return Form<Part>{rows, N};
}

// A field of a part outside its form: what it is and the range text; or a field that holds no
// usable number (not finite, or the not-set mark), which has no range text.
struct Outside {
    std::string what, range;
    bool missing = false;
    bool toPeriod = false;  // the range ends at the switching period
};
// True for a value that is no number the run can use: NaN, infinite or the not-set mark.
bool Unusable(double value);
// True when the field a row's bounds follow is itself refused by its own row.
template <class Part>
bool FollowsRefused(const Part& part, const Form<Part>& form, const Row<Part>& r, const FormContext& context) {
    const Row<Part>* followed = r.after ? form.Find(r.after) : nullptr;
    if (!followed) return false;
    const double v = part.*(r.after);
    return Unusable(v) || (followed->Applies(part) && followed->Outside(v, followed->BoundsFor(part, context)));
}
// Every field of a part outside its form or without a usable number, in the form's order (a row
// that does not apply is held to having a number only). A row without a unit takes the part's
// (a source's volts or amperes), as in its editor.
template <class Part>
std::vector<Outside> AllOutside(const Part& part, const Form<Part>& form, const FormContext& context,
                                const char* partUnit = "") {
    std::vector<Outside> found;
    for (const Row<Part>& r : form) {
        const double v = part.*(r.field);
        // A row checked only in some state of the part (a source's frequency without a sine) still
        // needs a number: the run reads it all the same.
        const bool followsRefused = FollowsRefused(part, form, r, context);
        if (!r.Applies(part) || (r.checked && followsRefused)) {
            if (Unusable(v)) found.push_back({r.what, "", true});
            continue;
        }
        const Bounds b = followsRefused ? Bounds{r.min, r.max} : r.BoundsFor(part, context);
        if (Unusable(v))
            found.push_back({r.what, "", true});
        else if (r.Outside(v, b))
            found.push_back({r.what, r.Text(v, b, *r.unit ? r.unit : partUnit), false, r.toPeriod && !followsRefused});
    }
    return found;
}

// Each field of the part its form refuses (out of range or without a usable number) set to the
// least its row allows: the most lenient the part can be made, to judge a rule that sums its
// values without naming a knock-on of a value already refused.
template <class Part>
void HoldToLeast(Part& part, const Form<Part>& form, const FormContext& context) {
    for (const Row<Part>& r : form) {
        if (!r.Applies(part)) continue;
        const Bounds b = FollowsRefused(part, form, r, context) ? Bounds{r.min, r.max} : r.BoundsFor(part, context);
        double& v = part.*(r.field);
        if (Unusable(v) || r.Outside(v, b)) v = b.min;
    }
}

extern const Form<CCapacitor> kCapacitor;
extern const Form<CCapacitor> kCapacitorShort;  // capacitance and its temperature coefficients
extern const Form<CDiode> kDiodeRectifier;
extern const Form<CDiode> kDiodeAntiParallel;
extern const Form<CDiode> kDiode;
// The forward voltage's temperature coefficient alone: the opto-isolator's LED, whose editor does
// not show it, still scales its forward voltage by it.
extern const Form<CDiode> kDiodeTempCoef;
extern const Form<CResistor> kResistor;
extern const Form<CResistor> kResistorShort;  // the control pictures' resistors, from 1e-6 ohm
extern const Form<CTransistorFE> kTransistorFE;
extern const Form<CInductor> kInductor;
extern const Form<CInductor> kInductorShort;  // the inductance alone
extern const Form<CTransistorBP> kTransistorBP;
extern const Form<CAmplifier> kAmplifier;
extern const Form<CSawtoothClock> kSawtoothClock;
extern const Form<CComparator> kComparator;       // the delay
extern const Form<CComparator> kComparatorLogic;  // the delay and the logic level
extern const Form<CComparator> kComparatorSoftStart;
extern const Form<CResetSwitch> kResetSwitch;
extern const Form<COperationalAmplifier> kOperationalAmplifier;
extern const Form<CUnderVoltLockOut> kUnderVoltLockOut;
extern const Form<COptoIsoDriverSource> kDriverSource;
extern const Form<COptoIsoBiasVoltage> kBiasVoltage;
extern const Form<CTransistorPhoto> kPhotoTransistor;
extern const Form<CCrntVoltSource> kSource;    // AC peak, frequency (with a sine), DC
extern const Form<CCrntVoltSource> kDCSource;  // DC magnitude
extern const Form<CTransformer> kSenseTransformer;

// A source's magnitudes, and a transient point's.
constexpr double kSourceLimit = 10000.0;
constexpr double kMaxTransientTime = 1000000.0;

// A value's limits where no part's form holds it: the power transformer's grid (a column per
// winding, a row per pair's later winding with the earlier one shorted) and the set-up values.
struct Limits {
    const char* what;
    const char* unit;
    double min, max;
};
constexpr Limits kWindingTurns = {"turns", "", 0.5, 10000.0};
constexpr Limits kWindingDcResistance = {"DC resistance", "ohms", 1e-6, 10000.0};
constexpr Limits kWindingAcResistance = {"AC resistance", "ohms", 0.0, 10000.0};  // from the DC resistance
constexpr Limits kWindingOpenInductance = {"open circuit inductance", "henries", 1e-7, 100.0};
constexpr Limits kWindingCapacitance = {"capacitance", "farads", 1e-13, 1e-5};
// Up to the later winding's open circuit inductance less kShortedMargin, so that the coupling
// stays below 1.
constexpr Limits kWindingShortedInductance = {"inductance", "henries", 1e-9, 100.0};
constexpr double kShortedMargin = 1e-9;
constexpr Limits kTransformerCoreLoss = {"core loss", "watts", 0.0, 100000.0};
// The editors of one point of a core saturation characteristic and of a transient table.
constexpr Limits kSaturationCurrent = {"current", "amps", 0.0, 100000.0};
constexpr Limits kSaturationInductance = {"inductance", "henries", 1e-9, 100.0};
constexpr Limits kTransientTime = {"time", "seconds", 0.0, kMaxTransientTime};

std::string WindingName(int winding);  // "primary", "secondary 2", "reset winding"
// Every value of the grid outside its range or without a usable number, for the windings in use:
// the primary, the secondaries of the enabled outputs (1 to outputs), the reset winding when it is
// used.
std::vector<Outside> PowerTransformerOutside(const CPwrTransformer& x, int outputs, bool withReset);
// The fewest windings in use (three or more, in winding order) whose couplings, as the record holds
// them, no transformer has together; empty when every set of them is one a transformer can have.
// The couplings must be numbers from 0 to 1.
std::vector<int> UnrealizableWindings(const CPwrTransformer& x, int outputs, bool withReset);
// A set of windings no transformer has, the value that makes them one a transformer has, changed
// alone, and its range there (henries): later's open circuit inductance (earlier -1) or its
// inductance with earlier shorted, later one of the set's windings (its latest where it can).
// The range keeps every other set of windings that is a transformer's one, so a user who follows
// the advice again and again ends with a grid a transformer has. whole: the range makes every
// winding in use one a transformer has too. No value (later -1) when the grid needs none or no
// value alone mends it.
struct GridMend {
    std::vector<int> windings;  // UnrealizableWindings' where a value mends them
    int earlier = -1, later = -1;
    double min = 0.0, max = 0.0;
    bool whole = false;
    std::string what;  // as the grid's ranges name it: "secondary 2 open circuit inductance"
    // Where no value alone keeps every other set of windings a transformer's: the windings of the
    // sets the range breaks, whose values must change with it.
    std::vector<int> alsoChange;
    // The windings' sets sit on the edge of what a transformer has, so that no value alone mends
    // them: the value moves them off it, the next one mends them.
    bool offEdge = false;
};
GridMend MendUnrealizableGrid(const CPwrTransformer& x, int outputs, bool withReset);
// What a range that breaks other windings' sets asks after it: " first: ... then the inductances
// between the primary, secondary 2 and secondary 4 must change with it".
std::string ThenChangeText(const GridMend& mend);
// "the primary, secondary 1 and the reset winding"
std::string WindingsText(const std::vector<int>& windings);

}  // namespace part_forms
