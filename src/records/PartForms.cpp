#include "records/PartForms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "platform/core/Format.h"

namespace part_forms {

bool Unusable(double value) { return !std::isfinite(value) || value == kNotSetMark; }

bool OutsideRange(double value, double min, double max) {
    return std::isfinite(value) && value != kNotSetMark && (value < min || value > max);
}

namespace {
// " unit" after a number; nothing for a ratio.
std::string UnitSuffix(const char* unit) { return unit && *unit ? std::string(" ") + unit : std::string(); }
}  // namespace

std::string RangeText(double value, double min, double max, const char* unit) {
    const std::string u = UnitSuffix(unit);
    return fw::Format("%.15g", value) + u + fw::Format("; from %.15g to %.15g", min, max) + u;
}

bool OutsideOpenRange(double value, double min, double max) {
    return std::isfinite(value) && value != kNotSetMark && !(value > min && value < max);
}

std::string OpenRangeText(double value, double min, double max, const char* unit) {
    const std::string u = UnitSuffix(unit);
    return fw::Format("%.15g", value) + u + fw::Format("; above %.15g and below %.15g", min, max) + u;
}

namespace {

constexpr const char* kFarads = "farads";
constexpr const char* kVolts = "volts";
constexpr const char* kOhms = "ohms";
constexpr const char* kHenries = "henries";
constexpr const char* kSeconds = "seconds";
constexpr const char* kHertz = "hertz";
constexpr const char* kWatts = "watts";
constexpr const char* kPerKelvin = "%/Kelvin";
constexpr const char* kPerKelvin2 = "%/Kelvin/Kelvin";
constexpr const char* kPerCent = "per cent";

template <class Part>
Bounds UpToPeriod(const Part&, const FormContext& c) {
    return {1e-9, c.period};
}

using Cap = CCapacitor;
constexpr Row<Cap> kCapacitorRows[] = {
    {&Cap::m_dCapacitance, "capacitance", kFarads, 1e-14, 1.0},
    {&Cap::m_dBreakdownVoltage, "breakdown voltage", kVolts, 0.001, 100000.0},
    {&Cap::m_dCapTempCoefLinear, "linear temperature coefficient of capacitance", kPerKelvin, -20.0, 20.0},
    {&Cap::m_dCapTempCoefQuad, "quadratic temperature coefficient of capacitance", kPerKelvin2, -20.0, 20.0},
    {&Cap::m_dEsr, "ESR", kOhms, 0.0, 1e8},
    {&Cap::m_dEsrTempCoefLinear, "linear temperature coefficient of ESR", kPerKelvin, -20.0, 20.0},
    {&Cap::m_dEsrTempCoefQuad, "quadratic temperature coefficient of ESR", kPerKelvin2, -10.0, 10.0},
    {&Cap::m_dEsl, "ESL", kHenries, 0.0, 1000.0},
    {&Cap::m_dLeakageCurrent, "leakage current", "amps", 0.0, 10000.0},
    {&Cap::m_dLeakageTempCoef, "temperature coefficient of leakage current", kPerKelvin, 0.0, 20.0},
};
constexpr Row<Cap> kCapacitorShortRows[] = {kCapacitorRows[0], kCapacitorRows[2], kCapacitorRows[3]};

constexpr Row<CDiode> kDiodeRectifierRows[] = {
    {&CDiode::m_dForwardVoltage, "forward voltage", kVolts, 0.0, 10.0},
    {&CDiode::m_dForwardVoltageTempCoef, "forward voltage temperature coefficient", "1/Kelvin", -0.01, 0.0},
    {&CDiode::m_dDynamicResistance, "dynamic resistance", kOhms, 0.0, 10000.0},
    {&CDiode::m_dBreakdownVoltage, "breakdown voltage", kVolts, 0.5, 100000.0},
    {&CDiode::m_dLeadInductance, "lead inductance", kHenries, 1e-9, 1000.0},
    {&CDiode::m_dJunctionCapacitance, "junction capacitance", kFarads, 1e-13, 0.001},
};
// Two diodes back to back, and the opto-isolator's LED: a dynamic resistance above 0.
constexpr Row<CDiode> kDynamicResistanceRow = {&CDiode::m_dDynamicResistance, "dynamic resistance", kOhms, 1e-6, 10000.0};
constexpr Row<CDiode> kDiodeAntiParallelRows[] = {kDiodeRectifierRows[0], kDiodeRectifierRows[1], kDynamicResistanceRow,
                                              kDiodeRectifierRows[3]};
constexpr Row<CDiode> kDiodeRows[] = {kDiodeRectifierRows[0], kDynamicResistanceRow};
constexpr Row<CDiode> kDiodeTempCoefRows[] = {kDiodeRectifierRows[1]};

constexpr Row<CResistor> kResistorRows[] = {
    {&CResistor::m_dResistance, "resistance", kOhms, 1e-8, 1e10},
    {&CResistor::m_dTempCoefLinear, "linear temperature coefficient", "ppm/Kelvin", -100000.0, 100000.0},
    {&CResistor::m_dTempCoefQuad, "quadratic temperature coefficient", "ppm/Kelvin/Kelvin", -10000.0, 10000.0},
    {&CResistor::m_dEsl, "ESL", kHenries, 0.0, 10000.0},
};
// The resistors of the control pictures start at the 1e-6 ohm preset; a higher minimum would
// refuse an untouched editor.
constexpr Row<CResistor> kResistorShortRows[] = {
    {&CResistor::m_dResistance, "resistance", kOhms, 1e-6, 1e10},
    kResistorRows[1],
    kResistorRows[2],
};

using FE = CTransistorFE;
constexpr Row<FE> kTransistorFERows[] = {
    {&FE::m_dOnResistance, "on resistance", kOhms, 1e-6, 100000.0},
    {&FE::m_dOnResistanceTempCoef, "temperature coefficient of on resistance", kPerKelvin, -100.0, 100.0},
    {&FE::m_dBreakdownVoltage, "breakdown voltage", kVolts, 0.1, 100000.0},
    {&FE::m_dTurnOnDelay, "turn on delay", kSeconds, 0, 0, UpToPeriod<FE>, nullptr, false, nullptr, true},
    {&FE::m_dRiseTime, "rise time", kSeconds, 0, 0, UpToPeriod<FE>, nullptr, false, nullptr, true},
    {&FE::m_dTurnOffDelay, "turn off delay", kSeconds, 0, 0, UpToPeriod<FE>, nullptr, false, nullptr, true},
    {&FE::m_dFallTime, "fall time", kSeconds, 0, 0, UpToPeriod<FE>, nullptr, false, nullptr, true},
    {&FE::m_dBodyDiodeForwardVoltage, "body diode forward voltage", kVolts, 0.0, 5.0},
    {&FE::m_dBodyDiodeResistance, "body diode resistance", kOhms, 1e-6, 10000.0},
    {&FE::m_dSourceInductance, "source lead inductance", kHenries, 1e-9, 0.001},
    {&FE::m_dDrainInductance, "drain lead inductance", kHenries, 1e-9, 0.001},
    {&FE::m_dOutputCapacitance, "output capacitance", kFarads, 1e-13, 0.0001},
};

constexpr Row<CInductor> kInductorRows[] = {
    {&CInductor::m_dInductance, "inductance", kHenries, 1e-9, 100.0},
    {&CInductor::m_dDcResistance, "DC resistance", kOhms, 1e-6, 10000.0},
    // Never below the DC resistance.
    {&CInductor::m_dAcResistance, "AC resistance", kOhms, 1e-6, 10000.0,
     [](const CInductor& l, const FormContext&) { return Bounds{l.m_dDcResistance, 10000.0}; }, nullptr, false,
     &CInductor::m_dDcResistance},
    {&CInductor::m_dCorePowerLoss, "core loss", kWatts, 0.0, 100000.0},
};
constexpr Row<CInductor> kInductorShortRows[] = {kInductorRows[0]};

constexpr Row<CTransistorBP> kTransistorBPRows[] = {
    {&CTransistorBP::m_dForwardBiasVoltage, "forward bias voltage", kVolts, -20.0, 20.0},
};
constexpr Row<CAmplifier> kAmplifierRows[] = {
    {&CAmplifier::m_dVoltageGain, "gain", "", 1e-6, 1e6},
};

using Saw = CSawtoothClock;
constexpr Row<Saw> kSawtoothClockRows[] = {
    {&Saw::m_dPeakToValleyVoltage, "peak to valley voltage", kVolts, 0.01, 100.0},
    {&Saw::m_dDcAverageVoltage, "DC average voltage", kVolts, 0.01, 100.0},
    // Either end would leave the ramp no time to rise or to fall.
    {&Saw::m_dPositiveSlopeDutyRatio, "positive slope duty ratio", kPerCent, 0.0, 100.0, nullptr, nullptr, true},
    {&Saw::m_dFrequency, "frequency", kHertz, 0.0001, 1e10},
    {&Saw::m_dBlankingDutyRatio, "leading edge blanking duty ratio", kPerCent, 0.0, 100.0},
};

constexpr Row<CComparator> kDelayRow = {&CComparator::m_dDelay, "delay", kSeconds, 0, 0,
                                    [](const CComparator&, const FormContext& c) { return Bounds{1e-10, c.period}; },
                                    nullptr, false, nullptr, true};
constexpr Row<CComparator> kComparatorRows[] = {kDelayRow};
// The logic level's range follows its unit.
constexpr Row<CComparator> kComparatorLogicRows[] = {
    kDelayRow,
    {&CComparator::m_dLogicVoltage, "logic voltage", kVolts, 0, 0,
     [](const CComparator& c, const FormContext&) { return Bounds{0.0, c.m_nLogicVoltageInPercent ? 100.0 : 5.0}; }},
};
constexpr Row<CComparator> kComparatorSoftStartRows[] = {
    kDelayRow,
    {&CComparator::m_dSoftStartThreshold, "soft start threshold", kVolts, 0.0, 1000.0},
};

constexpr Row<CResetSwitch> kResetSwitchRows[] = {
    {&CResetSwitch::m_dOnResistance, "on resistance", kOhms, 1e-6, 1e6},
};

// The maximum is held to the minimum, so that a maximum below the minimum is named as the
// maximum.
using OpAmp = COperationalAmplifier;
constexpr Row<OpAmp> kOperationalAmplifierRows[] = {
    {&OpAmp::m_dMinimumOutput, "minimum output", kVolts, -1000.0, 1000.0},
    {&OpAmp::m_dMaximumOutput, "maximum output", kVolts, -1000.0, 1000.0,
     [](const OpAmp& a, const FormContext&) { return Bounds{a.m_dMinimumOutput, 1000.0}; }, nullptr, false,
     &OpAmp::m_dMinimumOutput},
};

constexpr Row<CUnderVoltLockOut> kUnderVoltLockOutRows[] = {
    {&CUnderVoltLockOut::m_dTurnOnVoltage, "turn on voltage", kVolts, 0.1, 1e6},
    {&CUnderVoltLockOut::m_dTurnOffVoltage, "turn off voltage", kVolts, 0.1, 1e6},
};
constexpr Row<COptoIsoDriverSource> kDriverSourceRows[] = {
    {&COptoIsoDriverSource::m_dSourceVoltage, "voltage", kVolts, 1.0, 1000.0},
};
constexpr Row<COptoIsoBiasVoltage> kBiasVoltageRows[] = {
    {&COptoIsoBiasVoltage::m_dBiasVoltage, "voltage", kVolts, 1.0, 1000.0},
};
constexpr Row<CTransistorPhoto> kPhotoTransistorRows[] = {
    {&CTransistorPhoto::m_dCurrentTransferRatio, "current transfer ratio", "", 0.001, 1000.0},
    {&CTransistorPhoto::m_dBandwidth, "bandwidth", kHertz, 100.0, 1e10},
};

// A source's frequency counts only with a sine to go with it.
using Src = CCrntVoltSource;
constexpr Row<Src> kSourceRows[] = {
    {&Src::m_dACPeakMagnitude, "AC peak magnitude", "", -kSourceLimit, kSourceLimit},
    {&Src::m_dACFrequency, "AC frequency", kHertz, 0.0001, 10000000.0, nullptr,
     [](const Src& s) { return s.m_dACPeakMagnitude != 0.0; }, false, &Src::m_dACPeakMagnitude},
    {&Src::m_dDCMagnitude, "DC magnitude", "", -kSourceLimit, kSourceLimit},
};
constexpr Row<Src> kDCSourceRows[] = {kSourceRows[2]};

// The current sense transformer's windings as the power transformer's, its inductances from 10 nH.
using X = CTransformer;
constexpr Row<X> kSenseTransformerRows[] = {
    {&X::m_dPrimaryTurns, "primary turns", "", kWindingTurns.min, kWindingTurns.max},
    {&X::m_dSecondaryTurns, "secondary turns", "", kWindingTurns.min, kWindingTurns.max},
    {&X::m_dPrimaryDcResistance, "primary DC resistance", kOhms, kWindingDcResistance.min, kWindingDcResistance.max},
    {&X::m_dSecondaryDcResistance, "secondary DC resistance", kOhms, kWindingDcResistance.min, kWindingDcResistance.max},
    {&X::m_dPrimaryAcResistance, "primary AC resistance", kOhms, kWindingDcResistance.min, kWindingDcResistance.max,
     [](const X& t, const FormContext&) { return Bounds{t.m_dPrimaryDcResistance, kWindingDcResistance.max}; },
     nullptr, false, &X::m_dPrimaryDcResistance},
    {&X::m_dSecondaryAcResistance, "secondary AC resistance", kOhms, kWindingDcResistance.min,
     kWindingDcResistance.max,
     [](const X& t, const FormContext&) { return Bounds{t.m_dSecondaryDcResistance, kWindingDcResistance.max}; },
     nullptr, false, &X::m_dSecondaryDcResistance},
    {&X::m_dPrimaryInductance, "primary inductance", kHenries, 1e-8, kWindingOpenInductance.max},
    {&X::m_dSecondaryInductance, "secondary inductance", kHenries, 1e-8, kWindingOpenInductance.max},
    {&X::m_dSecondaryShortedInductance, "secondary inductance with the primary shorted", kHenries,
     kWindingShortedInductance.min, kWindingOpenInductance.max - kShortedMargin,
     [](const X& t, const FormContext&) {
         return Bounds{kWindingShortedInductance.min, t.m_dSecondaryInductance - kShortedMargin};
     },
     nullptr, false, &X::m_dSecondaryInductance},
    {&X::m_dCorePowerLoss, "core loss", kWatts, 0.0, kTransformerCoreLoss.max},
};

}  // namespace

const Form<CCapacitor> kCapacitor = MakeForm(kCapacitorRows);
const Form<CCapacitor> kCapacitorShort = MakeForm(kCapacitorShortRows);
const Form<CDiode> kDiodeRectifier = MakeForm(kDiodeRectifierRows);
const Form<CDiode> kDiodeAntiParallel = MakeForm(kDiodeAntiParallelRows);
const Form<CDiode> kDiode = MakeForm(kDiodeRows);
const Form<CDiode> kDiodeTempCoef = MakeForm(kDiodeTempCoefRows);
const Form<CResistor> kResistor = MakeForm(kResistorRows);
const Form<CResistor> kResistorShort = MakeForm(kResistorShortRows);
const Form<CTransistorFE> kTransistorFE = MakeForm(kTransistorFERows);
const Form<CInductor> kInductor = MakeForm(kInductorRows);
const Form<CInductor> kInductorShort = MakeForm(kInductorShortRows);
const Form<CTransistorBP> kTransistorBP = MakeForm(kTransistorBPRows);
const Form<CAmplifier> kAmplifier = MakeForm(kAmplifierRows);
const Form<CSawtoothClock> kSawtoothClock = MakeForm(kSawtoothClockRows);
const Form<CComparator> kComparator = MakeForm(kComparatorRows);
const Form<CComparator> kComparatorLogic = MakeForm(kComparatorLogicRows);
const Form<CComparator> kComparatorSoftStart = MakeForm(kComparatorSoftStartRows);
const Form<CResetSwitch> kResetSwitch = MakeForm(kResetSwitchRows);
const Form<COperationalAmplifier> kOperationalAmplifier = MakeForm(kOperationalAmplifierRows);
const Form<CUnderVoltLockOut> kUnderVoltLockOut = MakeForm(kUnderVoltLockOutRows);
const Form<COptoIsoDriverSource> kDriverSource = MakeForm(kDriverSourceRows);
const Form<COptoIsoBiasVoltage> kBiasVoltage = MakeForm(kBiasVoltageRows);
const Form<CTransistorPhoto> kPhotoTransistor = MakeForm(kPhotoTransistorRows);
const Form<CCrntVoltSource> kSource = MakeForm(kSourceRows);
const Form<CCrntVoltSource> kDCSource = MakeForm(kDCSourceRows);
const Form<CTransformer> kSenseTransformer = MakeForm(kSenseTransformerRows);

std::string WindingName(int w) {
    using P = CPwrTransformer;
    return w == P::kPrimary ? std::string("primary") : w == P::kReset ? std::string("reset winding")
                                                                       : "secondary " + std::to_string(w);
}

std::vector<Outside> PowerTransformerOutside(const CPwrTransformer& x, int outputs, bool withReset) {
    using P = CPwrTransformer;
    auto inUse = [&](int w) { return w == P::kPrimary || (w == P::kReset ? withReset : w <= outputs); };
    std::vector<Outside> found;
    auto check = [&found](double v, double min, double max, const std::string& what, const char* unit) {
        if (Unusable(v))
            found.push_back({what, "", true});
        else if (OutsideRange(v, min, max))
            found.push_back({what, RangeText(v, min, max, unit)});
    };
    auto row = [&](double v, const Limits& r, int w) { check(v, r.min, r.max, WindingName(w) + " " + r.what, r.unit); };
    // A bound that follows a refused value widens to what any allowed value of it gives.
    auto refused = [](double v, const Limits& r) { return Unusable(v) || OutsideRange(v, r.min, r.max); };
    for (int w = P::kPrimary; w < P::kWindings; ++w) {
        if (!inUse(w)) continue;
        const size_t i = size_t(w);
        row(x.m_dTurns[i], kWindingTurns, w);
        row(x.m_dDcResistance[i], kWindingDcResistance, w);
        const double acMin =
            refused(x.m_dDcResistance[i], kWindingDcResistance) ? kWindingDcResistance.min : x.m_dDcResistance[i];
        check(x.m_dAcResistance[i], acMin, kWindingAcResistance.max, WindingName(w) + " " + kWindingAcResistance.what,
              kWindingAcResistance.unit);
        row(x.m_dOpenInductance[i], kWindingOpenInductance, w);
        row(x.m_dCapacitance[i], kWindingCapacitance, w);
    }
    for (int earlier = P::kPrimary; earlier < P::kWindings; ++earlier) {
        for (int later = earlier + 1; later < P::kWindings; ++later) {
            if (!inUse(earlier) || !inUse(later)) continue;
            const double open = refused(x.m_dOpenInductance[size_t(later)], kWindingOpenInductance)
                                    ? kWindingOpenInductance.max
                                    : x.m_dOpenInductance[size_t(later)];
            check(x.ShortedInductance(earlier, later), kWindingShortedInductance.min, open - kShortedMargin,
                  WindingName(later) + " inductance with the " + WindingName(earlier) + " shorted",
                  kWindingShortedInductance.unit);
        }
    }
    check(x.m_dCorePowerLoss, kTransformerCoreLoss.min, kTransformerCoreLoss.max, kTransformerCoreLoss.what,
          kTransformerCoreLoss.unit);
    return found;
}

// Which couplings a transformer can have. Winding a has the open circuit inductance L_a; the run
// builds the windings' inductance matrix M with M_aa = L_a and M_ab = k_ab·sqrt(L_a·L_b), every
// mutual positive (a winding's sense comes from its connections, not from its coupling). With
// winding a shorted, winding b shows S(b;a) = L_b - M_ab²/L_a = L_b·(1 - k_ab²), whence the
// record's k_ab = sqrt(1 - S(b;a)/L_b).
// Windings on a core store the energy ½·iᵀ·M·i >= 0 whatever their currents i, so M is positive
// semidefinite, and so is K = D⁻¹·M·D⁻¹ (D = diag sqrt(L_a)), which has 1 on its diagonal and k_ab
// off it. Conversely a positive semidefinite K with unit diagonal is the Gram matrix of unit
// vectors u_a (k_ab = u_a·u_b = cos θ_ab): each winding's share of a common set of flux paths, a
// transformer. So a grid is one a transformer has exactly when K over the windings in use is
// positive semidefinite; where it is not, some currents give ½·iᵀ·M·i < 0: the windings hand out
// energy no core stored, and a run draws negative power from its line.
// For three windings det K = 1 - a² - b² - c² + 2abc >= 0, which for a, b, c in [0, 1] is the
// triangle inequality of their angles, θ_ac <= θ_ab + θ_bc with sin θ_ab = sqrt(S(b;a)/L_b): for
// tight couplings (small θ), sqrt(S/L) of one pair at most the sum of the other two's. A set of
// windings that fails makes every set holding it fail (K's principal minor), so the smallest
// failing set is what a user has to mend. K >= -ε·I is tested as K + ε·I positive definite by its
// Cholesky pivots; ε = 1e-12 forgives the couplings' rounding alone.
namespace {

constexpr double kGridRounding = 1e-12;

// Whether the couplings coupling(a, b) of a set of windings are a transformer's: K + ε·I positive
// definite by its Cholesky pivots.
template <class Coupling>
bool CouplingsRealizable(const std::vector<int>& set, const Coupling& coupling) {
    using P = CPwrTransformer;
    const size_t m = set.size();
    double l[P::kWindings][P::kWindings] = {};
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j <= i; ++j) {
            double v = (i == j ? 1.0 + kGridRounding : coupling(std::min(set[i], set[j]), std::max(set[i], set[j])));
            for (size_t q = 0; q < j; ++q) v -= l[i][q] * l[j][q];
            if (i == j) {
                if (!(v > 0.0)) return false;
                l[i][i] = std::sqrt(v);
            } else {
                l[i][j] = v / l[j][j];
            }
        }
    return true;
}

// v to digits significant digits, up or down, as "%.*g" shows it.
double RoundToDigits(double v, int digits, bool up) {
    double r = std::strtod(fw::Format("%.*e", digits - 1, v).c_str(), nullptr);
    if (up ? r >= v : r <= v) return r;
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(r))) - (digits - 1));
    return std::strtod(fw::Format("%.*e", digits - 1, up ? r + step : r - step).c_str(), nullptr);
}

std::vector<int> WindingsInUse(int outputs, bool withReset) {
    using P = CPwrTransformer;
    std::vector<int> used;
    for (int w = P::kPrimary; w < P::kWindings; ++w)
        if (w == P::kPrimary || (w == P::kReset ? withReset : w <= outputs)) used.push_back(w);
    return used;
}

}  // namespace

namespace {

// Calls visit with each set of three or more of the windings in use, in winding order, the
// sizes rising, until it returns true; returns that set, or none.
template <class Visit>
std::vector<int> FirstWindingSet(const std::vector<int>& used, Visit visit) {
    const int n = int(used.size());
    for (int size = 3; size <= n; ++size) {
        std::vector<int> pick(size_t(size), 0);
        for (int i = 0; i < size; ++i) pick[size_t(i)] = i;
        for (;;) {
            std::vector<int> set;
            for (const int i : pick) set.push_back(used[size_t(i)]);
            if (visit(set)) return set;
            int i = size - 1;
            while (i >= 0 && pick[size_t(i)] == n - size + i) --i;
            if (i < 0) break;
            ++pick[size_t(i)];
            for (int j = i + 1; j < size; ++j) pick[size_t(j)] = pick[size_t(j - 1)] + 1;
        }
    }
    return {};
}

}  // namespace

std::vector<int> UnrealizableWindings(const CPwrTransformer& x, int outputs, bool withReset) {
    auto coupling = [&x](int a, int b) { return x.Coupling(a, b); };
    return FirstWindingSet(WindingsInUse(outputs, withReset),
                           [&](const std::vector<int>& set) { return !CouplingsRealizable(set, coupling); });
}

// The value to change is one of the set's: the latest winding's first, since the record keeps
// each pair's inductance for the later winding, measured against the earlier, so the earlier
// windings are the reference; then the earlier windings', latest first. Changing one inductance
// moves only couplings of its winding: its inductance with winding a shorted moves k(a; w) alone,
// its open circuit inductance L_w every k(a; w) with a earlier (k = sqrt(1 - S/L_w)); the
// primary's moves none.
// The range is where the set's couplings are a transformer's with the rest as they are, and where
// every other set of windings that the value moves and that is a transformer's as held stays one
// (the intersection of each such set's range). A range that mends one set by breaking another
// would send the user round in circles; with this one each step adds a set that is a
// transformer's and loses none, so following the advice ends. With one coupling k free, K(k) is
// affine in k and the positive semidefinite matrices are convex, so each set holds k on one
// interval, and so does their intersection; for three windings it is the triangle
// |θ_ab - θ_bc| <= θ_ac <= θ_ab + θ_bc of the angles θ = acos k, so that S(c; a) = L_c·sin²θ_ac
// runs from L_c·sin²|θ_ab - θ_bc| to L_c·sin²(θ_ab + θ_bc). With L_w free all of w's angles
// shrink together as L_w rises (sin²θ = S/L_w): the largest angle against the others' sum bounds
// L_w above, the differences below.
// Rather than solve each case, the range is found by its condition itself: a scan of the value's
// allowed range (in ratios of 10^(1/48), so no window wider than 5 % is missed), its edges then
// halved down to the condition's own boundary, and shown rounded inward to three digits (more
// where the range is narrower), each end and the middle checked again. A range that also makes
// every winding in use one a transformer has comes first, then the latest winding's values, then
// the widest by ratio.
// Where no value of any smallest failing set keeps every other set, the first failing set is
// mended keeping only the sets before it (all of which hold), and the windings of the sets it
// breaks are named to change after it. Read the sets that hold, in that order, as the digits of a
// binary number (the earliest the highest): either kind of step raises it, so the advice ends.
// That holds while ranges have width: a range's end can leave a set on the edge (its coupling
// matrix singular), and sets resting on each other's edges leave the next value a point. So a
// printed end must lead on (MendUnrealizableGrid); a grid already on such an edge is named the
// value that moves it off, with the windings to change after it.
namespace {

// Sets of windings in the order UnrealizableWindings looks at them: the smaller first, then by
// winding order.
bool Before(const std::vector<int>& a, const std::vector<int>& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Which sets that are a transformer's as held a mend keeps: every one, those before the set it
// mends, or none (a grid left on the edge of what a transformer has, where keeping them leaves
// no value at all).
enum class Keep { kAll, kBefore, kNone };

// The mend of one set of windings no transformer has (failing), the windings in use used. Each
// set that is a transformer's as held stays one; with kBefore, only those before failing (the
// first set that fails keeps every set before it, so each such step moves it on).
GridMend MendWindings(const CPwrTransformer& x, const std::vector<int>& used, const std::vector<int>& failing,
                      Keep keep) {
    using P = CPwrTransformer;
    GridMend best;
    best.windings = failing;
    std::array<double, P::kWindings> open = x.m_dOpenInductance;
    std::array<double, 15> shorted = x.m_dShortedInductance;
    auto coupling = [&](int a, int b) {
        const double l = open[size_t(b)], r = (l - shorted[size_t(P::PairIndex(a, b))]) / l;
        return r > 0.0 ? std::sqrt(r) : 0.0;
    };
    // Every set of three or more windings in use that is a transformer's as held.
    std::vector<std::vector<int>> held;
    for (unsigned bits = 0; bits < (1u << used.size()); ++bits) {
        std::vector<int> set;
        for (size_t i = 0; i < used.size(); ++i)
            if (bits & (1u << i)) set.push_back(used[i]);
        if (set.size() >= 3 && CouplingsRealizable(set, coupling)) held.push_back(std::move(set));
    }
    auto holds = [](const std::vector<int>& set, int w) { return std::find(set.begin(), set.end(), w) != set.end(); };
    struct Candidate {
        int earlier;  // -1: w's open circuit inductance
        int later;
        double* value;
        double min, max;
    };
    std::vector<Candidate> candidates;
    for (auto it = best.windings.rbegin(); it != best.windings.rend(); ++it) {
        const int w = *it;
        if (w == P::kPrimary) continue;
        // The editor takes an open circuit inductance above each of its shorted ones.
        double min = kWindingOpenInductance.min;
        for (const int a : used)
            if (a < w) min = std::max(min, shorted[size_t(P::PairIndex(a, w))] + kShortedMargin);
        candidates.push_back({-1, w, &open[size_t(w)], min, kWindingOpenInductance.max});
        for (const int a : best.windings)
            if (a < w)
                candidates.push_back({a, w, &shorted[size_t(P::PairIndex(a, w))], kWindingShortedInductance.min,
                                      open[size_t(w)] - kShortedMargin});
    }
    const int latest = best.windings.back();
    // Ranked by whether the range mends every winding, then whether it is the latest winding's,
    // then by its width.
    auto rank = [&](bool whole, int later, double width) {
        return std::tuple<bool, bool, double>(whole, later == latest, width);
    };
    std::tuple<bool, bool, double> bestRank{false, false, -1.0};
    for (const Candidate& c : candidates) {
        if (!(c.min > 0.0 && c.min <= c.max)) continue;
        // The sets the value moves a coupling of: w's with an earlier winding shorted (or that one).
        std::vector<const std::vector<int>*> kept;
        for (const std::vector<int>& set : held)
            if (holds(set, c.later) && (c.earlier >= 0 ? holds(set, c.earlier) : set.front() < c.later) &&
                (keep == Keep::kAll || (keep == Keep::kBefore && Before(set, failing))))
                kept.push_back(&set);
        const double heldValue = *c.value;
        auto mends = [&](double v, bool whole) {
            *c.value = v;
            if (whole) return CouplingsRealizable(used, coupling);
            if (!CouplingsRealizable(best.windings, coupling)) return false;
            for (const std::vector<int>* set : kept)
                if (!CouplingsRealizable(*set, coupling)) return false;
            return true;
        };
        const double decades = std::log10(c.max / c.min);
        const int steps = std::max(2, int(std::ceil(decades * 48.0)) + 1);
        std::vector<double> scan;
        for (int i = 0; i < steps; ++i)
            scan.push_back(i + 1 == steps ? c.max : c.min * std::pow(10.0, decades * i / (steps - 1)));
        // A grid on the edge of what a transformer has holds a set whose window for this value
        // is far narrower than the scan's ratio and begins at the value as held: looked for there.
        for (int e = 1; e <= 12; ++e)
            for (const double side : {-1.0, 1.0}) {
                const double v = heldValue * (1.0 + side * std::pow(10.0, -e));
                if (v > c.min && v < c.max) scan.push_back(v);
            }
        std::sort(scan.begin(), scan.end());
        const int points = int(scan.size());
        auto at = [&](int i) { return scan[size_t(i)]; };
        for (const bool whole : {true, false}) {
            auto holdsAt = [&](double v) { return mends(v, whole); };
            int i = 0;
            while (i < points) {
                if (!holdsAt(at(i))) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j + 1 < points && holdsAt(at(j + 1))) ++j;
                // Each edge halved (by ratio) between its last point that holds and the next.
                auto edge = [&](double in, double out) {
                    for (int n = 0; n < 60; ++n) {
                        const double mid = std::sqrt(in * out);
                        (holdsAt(mid) ? in : out) = mid;
                    }
                    return in;
                };
                double lo = i == 0 ? at(0) : edge(at(i), at(i - 1));
                double hi = j + 1 == points ? at(j) : edge(at(j), at(j + 1));
                // Inward to the fewest digits (from three) whose ends and middles still hold.
                bool shown = false;
                for (int digits = 3; digits <= 17 && !shown; ++digits) {
                    const double rlo = RoundToDigits(lo, digits, true), rhi = RoundToDigits(hi, digits, false);
                    if (rlo <= rhi && rlo >= lo && rhi <= hi && holdsAt(rlo) && holdsAt(rhi) &&
                        holdsAt(0.5 * (rlo + rhi)) && holdsAt(std::sqrt(rlo * rhi))) {
                        lo = rlo, hi = rhi;
                        shown = true;
                    }
                }
                const double width = std::log(hi / lo);
                if (shown && (best.later < 0 || rank(whole, c.later, width) > bestRank)) {
                    bestRank = rank(whole, c.later, width);
                    best.earlier = c.earlier, best.later = c.later, best.min = lo, best.max = hi, best.whole = whole;
                }
                i = j + 1;
            }
        }
        *c.value = heldValue;
    }
    if (best.later >= 0)
        best.what = best.earlier < 0 ? WindingName(best.later) + " " + kWindingOpenInductance.what
                                     : WindingName(best.later) + " inductance with the " +
                                           WindingName(best.earlier) + " shorted";
    if (keep != Keep::kAll && best.later >= 0) {
        // The windings of each set the range breaks somewhere: their values change with it.
        double& value = best.earlier < 0 ? open[size_t(best.later)]
                                         : shorted[size_t(P::PairIndex(best.earlier, best.later))];
        const double heldValue = value;
        std::vector<int> broken;
        for (int i = 0; i <= 16; ++i) {
            value = i == 16 ? 0.5 * (best.min + best.max) : best.min * std::pow(best.max / best.min, i / 15.0);
            for (const std::vector<int>& set : held)
                if (!CouplingsRealizable(set, coupling)) broken.insert(broken.end(), set.begin(), set.end());
        }
        value = heldValue;
        std::sort(broken.begin(), broken.end());
        broken.erase(std::unique(broken.begin(), broken.end()), broken.end());
        best.alsoChange = broken;
    }
    return best;
}

}  // namespace

namespace {

// Each set no transformer has whose smaller sets every transformer has, in the order
// UnrealizableWindings finds the first: the first whose range mends every winding in use, else
// the first with a range. Two sets may fail that share no value: either can be mended first.
GridMend MendOnce(const CPwrTransformer& x, int outputs, bool withReset, bool keepingNone) {
    GridMend first;
    first.windings = UnrealizableWindings(x, outputs, withReset);
    if (first.windings.empty()) return first;
    const std::vector<int> used = WindingsInUse(outputs, withReset);
    auto coupling = [&x](int a, int b) { return x.Coupling(a, b); };
    auto fails = [&](const std::vector<int>& set) { return !CouplingsRealizable(set, coupling); };
    GridMend chosen = first;
    FirstWindingSet(used, [&](const std::vector<int>& set) {
        bool minimal = fails(set);
        for (size_t drop = 0; minimal && set.size() > 3 && drop < set.size(); ++drop) {
            std::vector<int> smaller = set;
            smaller.erase(smaller.begin() + std::ptrdiff_t(drop));
            minimal = !fails(smaller);
        }
        if (minimal) {
            GridMend mend = MendWindings(x, used, set, Keep::kAll);
            if (mend.later >= 0 && (chosen.later < 0 || (mend.whole && !chosen.whole))) chosen = std::move(mend);
        }
        return chosen.whole;
    });
    if (chosen.later >= 0) return chosen;
    // No value alone keeps every other set: the first set mended keeping those before it.
    GridMend before = MendWindings(x, used, first.windings, Keep::kBefore);
    if (before.later >= 0 || !keepingNone) return before.later >= 0 ? before : first;
    GridMend alone = MendWindings(x, used, first.windings, Keep::kNone);
    return alone.later >= 0 ? alone : first;
}

// The grid with the mend's value at v, its couplings from its inductances.
CPwrTransformer WithValue(const CPwrTransformer& x, const GridMend& mend, const std::vector<int>& used, double v) {
    using P = CPwrTransformer;
    P y = x;
    (mend.earlier < 0 ? y.m_dOpenInductance[size_t(mend.later)] : y.ShortedInductance(mend.earlier, mend.later)) = v;
    for (size_t j = 0; j < used.size(); ++j)
        for (size_t i = 0; i < j; ++i) {
            const int a = used[i], b = used[j];
            const double l = y.m_dOpenInductance[size_t(b)], r = (l - y.ShortedInductance(a, b)) / l;
            y.Coupling(a, b) = r > 0.0 ? std::sqrt(r) : 0.0;
        }
    return y;
}

}  // namespace

// A range's end can leave a set of windings on the very edge of what a transformer has (its
// coupling matrix singular); the next value's range, which must keep that set, then closes to a
// point and no value is left to name. So each printed end must lead on: with the value there,
// the grid is a transformer's or its next refusal names a value. An end that does not is moved
// inward (a 64th, a 16th, a quarter of the range by ratio, then its middle).
GridMend MendUnrealizableGrid(const CPwrTransformer& x, int outputs, bool withReset) {
    GridMend mend = MendOnce(x, outputs, withReset, true);
    const std::vector<int> used = WindingsInUse(outputs, withReset);
    auto leadsOn = [&](const GridMend& m, double v) {
        const CPwrTransformer y = WithValue(x, m, used, v);
        return UnrealizableWindings(y, outputs, withReset).empty() || MendOnce(y, outputs, withReset, false).later >= 0;
    };
    if (mend.later < 0 && !mend.windings.empty()) {
        // Rigid: every smaller set on its edge, so one value mends the set at a point at best.
        // The value that moves the grid off the edge, so that the next one has a range, is named
        // first, with the set's windings to change after it (a coarse scan: 12 points a decade).
        using P = CPwrTransformer;
        for (auto it = mend.windings.rbegin(); it != mend.windings.rend() && mend.later < 0; ++it) {
            const int w = *it;
            if (w == P::kPrimary) continue;
            std::vector<GridMend> tries;
            GridMend open;
            open.earlier = -1, open.later = w, open.min = kWindingOpenInductance.min, open.max = kWindingOpenInductance.max;
            for (const int a : used)
                if (a < w) open.min = std::max(open.min, x.ShortedInductance(a, w) + kShortedMargin);
            tries.push_back(open);
            for (const int a : mend.windings)
                if (a < w) {
                    GridMend pair;
                    pair.earlier = a, pair.later = w, pair.min = kWindingShortedInductance.min;
                    pair.max = x.m_dOpenInductance[size_t(w)] - kShortedMargin;
                    tries.push_back(pair);
                }
            for (GridMend& t : tries) {
                if (!(t.min > 0.0 && t.min < t.max)) continue;
                const double decades = std::log10(t.max / t.min);
                const int points = std::max(2, int(std::ceil(decades * 12.0)) + 1);
                auto at = [&](int i) { return t.min * std::pow(10.0, decades * i / (points - 1)); };
                int i = 0;
                while (i < points && !leadsOn(t, at(i))) ++i;
                if (i == points) continue;
                int j = i;
                while (j + 1 < points && leadsOn(t, at(j + 1))) ++j;
                const double lo = at(i), hi = at(j);
                // Shown inward, to the fewest digits from three.
                for (int digits = 3; digits <= 17; ++digits) {
                    const double rlo = RoundToDigits(lo, digits, true), rhi = RoundToDigits(hi, digits, false);
                    if (rlo <= rhi && leadsOn(t, rlo) && leadsOn(t, rhi)) {
                        t.min = rlo, t.max = rhi;
                        break;
                    }
                }
                if (!leadsOn(t, t.min) || !leadsOn(t, t.max)) t.min = t.max = lo;
                t.windings = mend.windings;
                t.alsoChange = mend.windings;
                t.offEdge = true;
                t.what = t.earlier < 0 ? WindingName(t.later) + " " + kWindingOpenInductance.what
                                       : WindingName(t.later) + " inductance with the " + WindingName(t.earlier) +
                                             " shorted";
                return t;
            }
        }
        return mend;
    }
    if (mend.later < 0) return mend;
    const double lo = mend.min, hi = mend.max;
    for (const bool low : {true, false}) {
        double& end = low ? mend.min : mend.max;
        if (leadsOn(mend, end)) continue;
        for (const double share : {1.0 / 64.0, 1.0 / 16.0, 0.25, 0.5}) {
            const double inward = low ? lo * std::pow(hi / lo, share) : hi * std::pow(lo / hi, share);
            double shown = inward;
            for (int digits = 3; digits <= 17; ++digits) {
                const double r = RoundToDigits(inward, digits, low);
                if (r >= lo && r <= hi && (low ? r <= mend.max : r >= mend.min)) {
                    shown = r;
                    break;
                }
            }
            if (leadsOn(mend, shown)) {
                end = shown;
                break;
            }
        }
    }
    return mend;
}

std::string WindingsText(const std::vector<int>& set) {
    std::string names;
    for (size_t i = 0; i < set.size(); ++i)
        names += (i == 0 ? "the " : i + 1 == set.size() ? " and " : ", ") + WindingName(set[i]);
    return names;
}

std::string ThenChangeText(const GridMend& mend) {
    return std::string(mend.offEdge ? " first: it moves them off the edge of what a transformer has, where no value "
                                      "changed alone mends them;\nthen the inductances between "
                                    : " first: with the other values as they are, a transformer has them there;\nthen "
                                      "the inductances between ") +
           WindingsText(mend.alsoChange) + " must change with it";
}

}  // namespace part_forms
