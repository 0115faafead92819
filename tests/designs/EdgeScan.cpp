// The edge scan's cells: what each step shows against the circuit's rectifiers.
//
// A rectifier diode clamps its voltage at its knee plus its resistance's drop, so a forward
// bias past that is a step's own value; and it carries no current backwards beyond what its
// open resistance gives at its reverse voltage (microamperes): a step that ends with it
// carrying more has run past its current's end, and the next, open step forces that current
// to zero, which a winding shows as L·dI/h.
#include "designs/EdgeScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalSrcCycle.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalChck.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalDevices.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalThrd.h"
#include "analysis/timedomain/AnalTime.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/DeviceEnds.h"
#include "platform/core/ReportSink.h"
#include "resources/StringTable.h"

const char* const kEdgeLossParts[5] = {"xfmr", "choke", "psense", "csense", "line1"};

namespace {

constexpr const char* kExamplePrefix = "example:";
// The least leakage the transformer editor takes (its shorted inductance, H).
constexpr double kLeastLeakage = 1e-9;

double* LossOf(CPwrQuorraDoc& doc, const std::string& part) {
    if (part == "xfmr") return &doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss;
    if (part == "psense") return &doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    if (part == "choke") return &doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss;
    if (part == "csense") return &doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    if (part == "line1") return &doc.GetLineFilter()->GetInductorIn1().m_dCorePowerLoss;
    return nullptr;
}

// The part's held core-loss resistance (ohm; 0: the design has no such part, or no loss on it).
double HeldResistance(const AnalysisContext& c, const std::string& part) {
    const MagneticLossStore::HeldPoint& p = c.engine.loss.point;
    if (part == "xfmr") return p.primary;
    if (part == "choke") return p.choke[0];
    if (part == "line1") return p.line[0][kLossFirstInductor];
    if (part == "csense") return p.output[0][kLossSensePrimary];
    if (part == "psense") return p.primarySense[kLossPrimarySenseWinding];
    return 0.0;
}

// Every shorted inductance of the power transformer scaled so that the primary's to secondary
// 1's is `leakage`, and the couplings derived again from them.
void SetLeakage(CPwrQuorraDoc& doc, double leakage) {
    using X = CPwrTransformer;
    X& x = doc.GetPrimarySection()->GetPowerTransformer();
    const double now = x.ShortedInductance(X::kPrimary, X::kSecondary1);
    if (!(now > 0.0)) return;
    const double scale = leakage / now;
    for (double& l : x.m_dShortedInductance)
        if (l > 0.0) l = std::max(l * scale, kLeastLeakage);
    x.DeriveHeldCouplings();
}

// A switch's times, all at `t` (s).
void SetSwitchTimes(CTransistorFE& sw, double t) { sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = t; }
// ... each scaled by `share`, never under the least its editor takes (1 ns; a comparator's 0.1 ns).
void ScaleSwitchTimes(CTransistorFE& sw, double share) {
    for (double* t : {&sw.m_dTurnOnDelay, &sw.m_dRiseTime, &sw.m_dTurnOffDelay, &sw.m_dFallTime})
        *t = std::max(*t * share, 1e-9);
}

// A user who switches a design faster shortens the switches' and comparators' delays that
// would not fit in the period (the run refuses them by name: a delay with its rise or fall
// and the comparator's under a tenth of the period). From 5 MHz they take the fast switching
// test's 1 ns and 2 ns, the clamp switch's as switch 1's; below, where they would not fit,
// every one keeps its share of the period, so the dead times between the two switches keep
// their order.
void SetFrequency(CPwrQuorraDoc& doc, double f) {
    const double nominal = doc.GetRequirements()->m_dSwitchingFrequency;
    doc.GetRequirements()->m_dSwitchingFrequency = f;
    doc.GetControlSection()->GetSawtoothClock().m_dFrequency = f;
    CPrimarySection& pri = *doc.GetPrimarySection();
    CControlSection& ctl = *doc.GetControlSection();
    const bool clamp = pri.HasClampSwitch();
    if (f >= 5e6) {
        SetSwitchTimes(pri.GetSwitchSW1(), 1e-9);
        if (clamp) SetSwitchTimes(pri.GetSwitchSW2(), 1e-9);
        ctl.GetComparator1().m_dDelay = 2e-9;
        ctl.GetComparator2().m_dDelay = 2e-9;
        return;
    }
    bool past = false;
    ctl.ForEachSwitchDelayPastLimit(pri, f, [&](unsigned, const std::string&) { past = true; });
    if (!past || !(f > nominal)) return;
    const double share = nominal / f;
    ScaleSwitchTimes(pri.GetSwitchSW1(), share);
    if (clamp) ScaleSwitchTimes(pri.GetSwitchSW2(), share);
    for (CComparator* c : {&ctl.GetComparator1(), &ctl.GetComparator2()}) c->m_dDelay = std::max(c->m_dDelay * share, 1e-10);
}

void ScaleLoads(CPwrQuorraDoc& doc, double factor) {
    CLoadNetwork* loads[4] = {doc.GetLoadNetwork1(), doc.GetLoadNetwork2(), doc.GetLoadNetwork3(),
                              doc.GetLoadNetwork4()};
    for (CLoadNetwork* l : loads) l->GetResistorLoad2().m_dResistance *= factor;
}

// 15 MHz, where a step's end against the drive's crossing moved the output by 2.4 % as the
// comparators' common delay went from 0.5 to 3 ns (it shifts both edges alike). The output's
// first capacitor at 2 uF and the bulk's at 20 uF, as a stage built for that speed has them:
// its turn-on settles within a few thousand periods, where the delay's effect is not lost in
// a turn-on still on its way.
constexpr double kDelayFrequency = 15e6;  // Hz
constexpr double kDelayOutputCapacitance = 2e-6, kDelayBulkCapacitance = 20e-6;  // F

void Edit(CPwrQuorraDoc& doc, const EdgeCell& cell) {
    if (cell.variant == "leakage") SetLeakage(doc, cell.value);
    else if (cell.variant == "frequency") SetFrequency(doc, cell.value);
    else if (cell.variant == "delay") {
        SetFrequency(doc, kDelayFrequency);
        doc.Get1StgOutputFilter1()->GetCapacitorOut1().m_dCapacitance = kDelayOutputCapacitance;
        doc.GetInputCapacitor()->GetCapacitorIn().m_dCapacitance = kDelayBulkCapacitance;
        doc.GetControlSection()->GetComparator1().m_dDelay = cell.value;
        doc.GetControlSection()->GetComparator2().m_dDelay = cell.value;
    } else if (cell.variant == "target2") {
        if (doc.GetRequirements()->GetOutputCount() >= 2) doc.GetRequirements()->GetOutput(1)->SetTargetVoltage(cell.value);
    }
    else if (cell.variant == "load") ScaleLoads(doc, cell.value);
    else if (cell.variant.rfind("loss:", 0) == 0) {
        if (double* loss = LossOf(doc, cell.variant.substr(5))) *loss = cell.value;
    }
}

std::string FirstLine(const std::string& m) {
    std::string s = m.substr(0, m.find_first_of("\n\t"));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// One rectifier's reverse current past what its open resistance gives at its voltage, against
// the most it carried.
struct Reverse {
    double most = 0.0, peak = 0.0;
    double at = 0.0;  // s, where the most was
};
// How far a current runs backwards past its open resistance's at `voltage` (A).
double Backwards(double current, double voltage, double open) {
    const double leak = std::isfinite(voltage) && voltage != NOT_SET && open > 0.0 ? std::min(0.0, voltage / open) : 0.0;
    return leak - current;
}
void See(Reverse& r, double current, double voltage, double open, double t) {
    if (!std::isfinite(current) || current == NOT_SET) return;
    r.peak = std::max(r.peak, std::fabs(current));
    const double back = Backwards(current, voltage, open);
    if (back > r.most) r.most = back, r.at = t;
}
enum Watched { kForward, kFreewheel = 4, kCapacitorSense = 8, kSense = 12, kReset, kSwitchDiode, kLine, kWatched = kLine + 8 };
const char* WatchedName(int k) {
    if (k < kFreewheel) return "forward rectifier";
    if (k < kCapacitorSense) return "freewheel rectifier";
    if (k < kSense) return "capacitor sense rectifier";
    if (k == kSense) return "sense rectifier";
    if (k == kReset) return "reset rectifier";
    if (k == kSwitchDiode) return "switch 1 body diode";
    return "line diode";
}

// The run's peaks that bound what the circuit puts on its parts (EdgeFigures::bulkBound ...).
struct Peaks {
    double source = 0.0, line = 0.0, lineInductance = 0.0, lineResistance = 0.0, bulkCapacitance = 0.0;
    double primary = 0.0, lp = 0.0, resetCapacitance = 0.0, turns = 0.0, resetTurns = 0.0;
    double bulk = 0.0;
    double ring = 0.0;  // the reset winding's turn-off ring on the switch, between the steps
    bool doubled = false;  // two bulk capacitors in series, the line charging each to its peak
    static double Of(double x) { return std::isfinite(x) && x != NOT_SET ? std::fabs(x) : 0.0; }
    void See(const AnalysisContext& c) {
        const LinePhaseStateRec& lp0 = c.linePhase[0];
        const LineSourceInputRec& li = *c.pLineSourceInput;
        source = std::max(source, Of(lp0.sourceVoltage));
        // (Without a filter the line's own inductance alone carries the bulk's charge: a fast
        // stage's 20 uF behind the line's 1 uH rings at turn-on.)
        line = std::max({line, Of(lp0.firstInductorCurrent), Of(lp0.lineCurrentHeld)});
        lineInductance = Of(li.lineInductance) + Of(lp0.firstInductance) + Of(lp0.dampingInductance) + Of(lp0.secondInductance);
        lineResistance = Of(li.lineResistance);
        // (The capacitor's own voltage: its terminals add its series inductance's L·di/h, 70 V
        // over the 1 ps step that lands on a turn-off, 0.1 nH taking 0.7 A.)
        const InputCapacitorStateRec& cap = c.inputCapacitor;
        doubled = c.pSettings->inputCapacitorVariant == 2 || c.pSettings->inputCapacitorVariant == 3;
        bulk = std::max(bulk, Of(cap.capacitorVoltage1) + (doubled ? Of(cap.capacitorVoltage2) : 0.0));
        primary = std::max(primary, Of(c.primary.primaryWindingCurrent));
        ring = std::max(ring, Of(c.engine.turnOffRingPeak));
        this->lp = Of(c.engine.xfmr.lp);
        const PrimaryInputRec& pi = *c.pPrimaryInput;
        resetCapacitance = pi.hasClampCapacitor || IsResonantReset(pi.topology) ? Of(pi.clampCapacitance) : 0.0;
        const double np = Of(pi.primaryTurns);
        for (int32_t j = 0; j < std::min(c.pSettings->outputCount, kMaxOutputs) && np > 0.0; ++j)
            turns = std::max(turns, Of(c.pOutputFilterInput[j]->secondaryTurns) / np);
        resetTurns = pi.resetWindingOn && np > 0.0 ? Of(pi.resetTurns) / np : 0.0;
    }
    void Bound(EdgeFigures& f) const {
        const double kick = lineInductance > 0.0 && bulkCapacitance > 0.0
                                ? line * std::sqrt(lineInductance / bulkCapacitance + lineResistance * lineResistance)
                                : 0.0;
        // A doubler's line charges each of its two capacitors (bulkCapacitance each) on its own
        // half-wave, and the primary returns its current into both in series (ac_doubler: 58.2 V
        // from a 30 V line, which a bound of one peak put at 33 V).
        const double series = doubled ? 0.5 * bulkCapacitance : bulkCapacitance;
        const double returned = lp > 0.0 && series > 0.0 ? primary * std::sqrt(lp / series) : 0.0;
        f.bulkBound = (doubled ? 2.0 : 1.0) * (source + kick) + returned;
        f.ringCurrent = primary;
        f.ringImpedance = resetCapacitance > 0.0 && lp > 0.0 ? std::sqrt(lp / resetCapacitance) : 0.0;
        f.resetBound = f.bulkBound + f.ringCurrent * f.ringImpedance;
        // (The leakage's ring at a reset winding's turn-off, the drawn circuit's peak, up to the
        // switch's breakdown: reset_winding's start-up rings it to its 10 kV.)
        f.primaryBound = std::max(f.bulkBound + f.resetBound, ring);
        f.secondaryBound = turns * (f.resetBound + 2.0 * f.bulkBound);
        f.resetRectifierBound = resetTurns > 0.0 ? f.bulkBound * (1.0 + resetTurns) : 0.0;
        f.lineInductance = lineInductance;
        f.lineResistance = lineResistance;
        f.bulkPeak = bulk;
    }
};

// The steady state's general failure and a floating-point error: a run that started and
// stopped on one has not been refused by name.
constexpr uint32_t kGeneralFailures[] = {52135, 52227};

// Output 1's average over the figures' window (the last tenth; with an AC line or a load's
// sine the whole periods of them that end the run) and over the window of the same length
// before it; the primary's peak current in each switching period of the figures' window.
struct Windows {
    double area[2] = {}, span[2] = {};
    double outputArea[2][EdgeFigures::kOutputs] = {};  // each output's over the two windows
    double bulkArea[2] = {};  // the bulk capacitor's voltage over the same windows
    double peak = 0.0;         // this period's so far
    double peakMost = 0.0, peakLeast = 0.0;
    int periods = 0;           // whole periods seen in the window
    double firstOn = 0.0, lastOn = 0.0;  // s: the window's first and last turn-on
    double onTime = 0.0, window = 0.0;   // s: the drive on over the figures' window, and its span
    double target = 0.0;       // s: hysteretic control's target period
    bool started = false;
    int32_t state = -1;
    double end = -1.0;  // s: the windows' end (not yet known: < 0)
    double runEnd = 0.0;
    double sourcePeriod = 0.0;  // s (SourcesPeriod, as the run has its sources)
    double from = 0.0;          // s: the figures' window's start
};
void Measure(const AnalysisContext& c, Windows& m) {
    // A steady state plays its sources' tables (a line's drop, a load's step), a turn-on does
    // not: the windows end where a table first changes a source, at the operating point the
    // turn-on settles to.
    // The output follows its sources' sines (load_source's 5 kHz load at a 1 MHz clock: from
    // 6.94 to 7.25 V): the windows hold whole periods of them where the run does.
    if (m.end < 0.0) {
        m.end = FirstTableChange(c, m.runEnd = c.pSettings->endTime);
        m.sourcePeriod = SourcesPeriod(*c.pSettings, *c.pLineSourceInput, c.pLoadNetworkInput);
        m.from = PowerWindowStart(m.end, FigureWindowStart(m.end), m.sourcePeriod);
    }
    const double end = m.end, from = m.from, t = c.stepState.time, h = c.stepState.inverseTimeStepTermA;
    const double target = c.pSettings->targetSwitchingPeriod;
    if (c.pControlInput->controlMode == 3 && std::isfinite(target) && target > 0.0 && target != NOT_SET) m.target = target;
    const double bounds[3] = {from - (end - from), from, end};
    const double v = c.outputFilter[0].outputVoltage;
    for (int k = 0; k < 2 && std::isfinite(v) && h > 0.0; ++k) {
        const double w = std::min(t, bounds[k + 1]) - std::max(t - h, bounds[k]);
        if (w > 0.0) {
            m.area[k] += v * w;
            m.span[k] += w;
            m.bulkArea[k] += c.inputCapacitor.inputVoltage * w;
            for (int32_t j = 0; j < std::min<int32_t>(c.pSettings->outputCount, EdgeFigures::kOutputs); ++j)
                m.outputArea[k][j] += c.outputFilter[j].outputVoltage * w;
        }
    }
    // A period runs from one turn-on to the next.
    const int32_t state = c.primary.switchState;
    if (t >= FigureWindowStart(end) && t <= end) {
        if (state == 2 && m.state >= 0 && m.state != 2) {
            // (The part before the window's first turn-on is no whole period.)
            if (!m.started) m.firstOn = t;
            m.lastOn = t;
            if (m.started) {
                if (m.periods++ == 0) m.peakMost = m.peakLeast = m.peak;
                m.peakMost = std::max(m.peakMost, m.peak);
                m.peakLeast = std::min(m.peakLeast, m.peak);
            }
            m.started = true;
            m.peak = 0.0;
        }
        const double i = std::fabs(c.primary.primaryWindingCurrent);
        if (std::isfinite(i)) m.peak = std::max(m.peak, i);
        // (A drive held on through the window has no period, yet a duty: 1.)
        if (h > 0.0) {
            m.window += h;
            if (state == 2) m.onTime += h;
        }
    }
    m.state = state;
}

// One step's figures on stderr (PQ_EDGE_TRACE=t0:t1 on a cell's run).
void Trace(const AnalysisContext& c) {
    std::fprintf(stderr, "t=%.10g h=%.4g state=%d bulk=%.5g Vp=%.5g Ip=%.5g", c.stepState.time,
                 c.stepState.inverseTimeStepTermA, c.primary.switchState, c.inputCapacitor.inputVoltage,
                 c.primary.primaryWindingVoltage, c.primary.primaryWindingCurrent);
    if (c.primary.resetRectifierOn || c.primary.resetRectifiersOn)
        std::fprintf(stderr, " reset %.5g A", c.primary.resetWindingCurrent);
    std::fprintf(stderr, " Im %.5g A", c.primary.magnetizingCurrent);
    const LineRectifierStateRec& lr = c.lineRectifier;
    if (lr.diode1Current != NOT_SET)
        std::fprintf(stderr, " line %.5g V, its diodes %.4g A %.4g V, %.4g A %.4g V", c.linePhase[0].sourceVoltage,
                     lr.diode1Current, lr.diode1Voltage, lr.diode2Current, lr.diode2Voltage);
    for (int32_t j = 0; j < std::min(c.pSettings->outputCount, kMaxOutputs); ++j) {
        const OutputStepStore& o = c.engine.output[j];
        std::fprintf(stderr, " | %d: fwd %.4g V %.4g A, fw %.4g V %.4g A, choke %.4g A, out %.5g V, load %.5g A", j + 1,
                     o.forwardVoltage, o.forwardCurrent, o.freewheelVoltage, o.freewheelCurrent,
                     c.outputChoke[j].chokeCurrent, o.outputVoltage, c.loadNetwork[j].loadCurrent);
        if (c.pOutputFilterInput[j]->senseXfmrOn)
            std::fprintf(stderr, ", sense %.4g V, its rectifier %.4g A (primary %.4g A %.4g V, capacitor %.4g A)",
                         c.outputFilter[j].csValue14, c.outputFilter[j].senseDiodeCurrent, c.outputFilter[j].csValue1,
                         c.outputFilter[j].csValue15, c.outputFilter[j].capacitorCurrent);
    }
    // Every device a step solved besides, as the step-end rule reads it.
    for (int32_t id = 0; id < kDeviceCount; ++id)
        if (const DeviceNow d = DeviceOf(c, id); d.used)
            std::fprintf(stderr, " | %s %s %.4g V %.4g A", DeviceName(id), d.conducting ? "on" : "off", d.voltage, d.current);
    std::fprintf(stderr, "\n");
}

}  // namespace

std::unique_ptr<CPwrQuorraDoc> OpenEdgeCell(const EdgeCell& cell, std::string* problem) {
    // (A regression design's name with "@N": its primary's topology set to N, the family's other
    // sense, before the cell's own change.)
    const size_t at = cell.design.rfind(kExamplePrefix, 0) == 0 ? std::string::npos : cell.design.find('@');
    const DesignEdit edit = [&](CPwrQuorraDoc& d) {
        if (at != std::string::npos) {
            d.GetPrimarySection()->SetTopology(WORD(std::atoi(cell.design.c_str() + at + 1)));
            d.CheckAllSections();
        }
        Edit(d, cell);
    };
    if (cell.design.rfind(kExamplePrefix, 0) != 0) return OpenEditedDesign(cell.design.substr(0, at), cell.kind, edit, problem);
#ifdef PQ_SOURCE_DIR
    const std::string dir = PQ_SOURCE_DIR;
#else
    const std::string dir = ".";
#endif
    std::unique_ptr<CPwrQuorraDoc> doc =
        OpenDesignHeadless(dir + "/examples/" + cell.design.substr(std::string(kExamplePrefix).size()) + ".SEF", problem);
    if (!doc) return nullptr;
    edit(*doc);
    doc->GetAnalysisConfig()->SetAnalysisKind(cell.kind);
    doc->CheckAllSections();
    return doc;
}

bool EdgeCellHasLossPart(const EdgeCell& cell) {
    const std::string part = cell.variant.rfind("loss:", 0) == 0 ? cell.variant.substr(5) : "";
    if (part.empty()) return true;
    EdgeCell one = cell;
    one.value = 1.0;
    one.kind = 1;
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(one, &problem);
    if (!doc) return true;  // (the cell's own run says why)
    fw::RecordingSink quiet;
    fw::ScopedReportSink scoped(&quiet);
    if (!doc->PrepareAnalysis()) return true;
    bool has = false;
    {
        AnalysisRun run(doc->GetThreadParams());
        if (AnalysisContext* c = run.Context()) {
            ResetMagneticLosses(*c);
            const MagneticLossStore& l = c->engine.loss;
            if (part == "xfmr") has = l.primaryOn && c->pPrimaryInput->transformerCoreLoss > 0.0;
            else if (part == "choke") has = c->pSettings->outputCount >= 1 && l.chokeOn[0] && ChokeLossValues(*c, 0).coreLoss > 0.0;
            else if (part == "line1") has = l.line[0][kLossFirstInductor].on && l.line[0][kLossFirstInductor].coreLoss > 0.0;
            else if (part == "psense") has = l.primarySense[0].on && l.primarySense[0].coreLoss > 0.0;
            else if (part == "csense") has = l.output[0][kLossSensePrimary].on && l.output[0][kLossSensePrimary].coreLoss > 0.0;
        }
    }
    doc->EndAnalysis();
    return has;
}

double EdgeCellFrequency(const EdgeCell& cell) {
    std::string problem;
    EdgeCell c = cell;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(c, &problem);
    return doc ? doc->GetRequirements()->GetSwitchingFrequency() : 0.0;
}

bool HoldsWholeSourcePeriods(const EdgeFigures& f) {
    return !(f.sourcePeriod > 0.0) || f.windowSpan >= f.sourcePeriod * (1.0 - 1e-9);
}

double EdgeCellSteadyCycles(const EdgeCell& cell, double least) {
    EdgeCell steady = cell;
    steady.kind = 1;
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(steady, &problem);
    if (!doc) return least;
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    if (!doc->PrepareAnalysis()) return least;
    const AnalysisThreadParams& p = doc->GetThreadParams();
    double cycles = least;
    if (p.pSettings && p.pLineSourceInput && p.pSettings->switchingPeriodSetting > 0.0) {
        const double period = SourcesPeriod(*p.pSettings, *p.pLineSourceInput, p.pLoadNetworkInput);
        cycles = std::max(least, std::ceil(1.01 * period / p.pSettings->switchingPeriodSetting));
    }
    doc->EndAnalysis();
    return cycles;
}

void DeviceExcess::See(const AnalysisContext& c) {
    static_assert(kDevices == kDeviceCount);
    // The two-switch stage's rectifiers conduct as one pair through the reset: its reads raise
    // both, and it is judged against the lesser of their mosts.
    const bool pair = IsTwoSwitch(c.pPrimaryInput->topology) && c.primary.switchState != 2;
    for (int32_t id = 0; id < kDeviceCount; ++id) {
        const DeviceNow d = DeviceOf(c, id);
        if (!d.used || !std::isfinite(d.current)) continue;
        peak[id] = std::max(peak[id], d.current);
        if (pair && d.conducting && id == kDeviceResetPath)
            peak[kDeviceSwitchedRectifier2] = std::max(peak[kDeviceSwitchedRectifier2], d.current);
    }
    const DeviceFault f = StepEndDevices();
    const double t = c.stepState.time;
    if (f.pastKnee > kKneeTolerance) ++stepsPastKnee;
    if (f.kneeDevice >= 0 && f.pastKnee > pastKnee) {
        pastKnee = f.pastKnee;
        kneeWhere = DeviceName(f.kneeDevice);
        kneeTime = t;
    }
    if (f.backDevice >= 0 && f.backward > 0.0) {
        const int32_t slot = pair && f.backDevice == kDeviceResetPath ? kDevices : f.backDevice;
        if (f.backward > worstBack[slot]) worstBack[slot] = f.backward, worstBackTime[slot] = t;
    }
}

void DeviceExcess::Finish() {
    const double floor = 1e-3 * *std::max_element(peak, peak + kDevices);
    for (int32_t slot = 0; slot <= kDevices; ++slot) {
        if (!(worstBack[slot] > 0.0)) continue;
        const int32_t id = slot == kDevices ? kDeviceResetPath : slot;
        // Where it never carried a thousandth of what the run's devices carry, against that
        // thousandth: the open resistance's current it was put on with is no current turned back.
        const double own = slot == kDevices ? std::min(peak[kDeviceResetPath], peak[kDeviceSwitchedRectifier2]) : peak[id];
        const double most = std::max(own, floor);
        const double share = most > 0.0 ? worstBack[slot] / most : 1.0;
        if (share > backwardShare) {
            backwardShare = share;
            backward = worstBack[slot];
            backWhere = DeviceName(id);
            backTime = worstBackTime[slot];
        }
    }
}

double RectifierExcess(const AnalysisContext& c, int32_t j, int32_t p) {
    const OutputStepStore& o = c.engine.output[j];
    const RectifierDiode d = PositionDiode(*c.pSecondaryRectifierInput[j], p);
    const double v = p == 0 ? o.forwardVoltage : o.freewheelVoltage;
    const double i = std::max(std::fabs(c.outputChoke[j].chokeCurrent),
                              std::fabs(p == 0 ? o.forwardCurrent : o.freewheelCurrent));
    return v - (d.forwardVoltage + d.resistance * i) - 0.1;
}

EdgeFigures RunEdgeCell(const EdgeCell& cell) {
    EdgeFigures f;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &f.problem);
    if (!doc) return f;
    const bool loss = cell.variant.rfind("loss:", 0) == 0;
    const std::string part = loss ? cell.variant.substr(5) : "";
    Reverse rev[kWatched];
    Peaks peaks;
    peaks.bulkCapacitance = Peaks::Of(doc->GetInputCapacitor()->GetCapacitorIn().m_dCapacitance);
    double held = 0.0;
    bool targetsRead = false;
    Windows m;
    double trace[2] = {1.0, 0.0};
    if (const char* t = std::getenv("PQ_EDGE_TRACE")) std::sscanf(t, "%lf:%lf", &trace[0], &trace[1]);
    const bool excesses = std::getenv("PQ_EDGE_EXCESS") != nullptr;
    CRunFigures fig(0.0);
    RecordStepEndDevices(true);
    DeviceEndWatch devices;
    const HeadlessRun run = RunDesignHeadless(*doc, cell.cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (loss && held == 0.0) held = HeldResistance(c, part);
        devices.Observe(c);
        if (!targetsRead)
            for (int32_t j = 0; j < std::min<int32_t>(c.pSettings->outputCount, EdgeFigures::kOutputs); ++j)
                if (const double t = c.pLoadNetworkInput[j]->outputVoltage; t != NOT_SET && std::isfinite(t)) f.targets[j] = t;
        targetsRead = true;
        if (c.stepState.time >= trace[0] && c.stepState.time <= trace[1]) Trace(c);
        Measure(c, m);
        f.devices.See(c);
        const double open = c.pSettings->openResistance;
        const int32_t n = std::min(c.pSettings->outputCount, kMaxOutputs);
        for (int32_t j = 0; j < n; ++j) {
            const OutputStepStore& o = c.engine.output[j];
            for (int32_t p = 0; p < 2; ++p) {
                if (SyncPosition(*c.pSecondaryRectifierInput[j], p)) continue;
                const double v = p == 0 ? o.forwardVoltage : o.freewheelVoltage;
                const double i = p == 0 ? o.forwardCurrent : o.freewheelCurrent;
                const double e = RectifierExcess(c, j, p);
                if (e > 0.0 && excesses)
                    std::fprintf(stderr, "excess %.4g V at %.10g s: output %d %s, switch state %d, step %.4g s\n", e,
                                 c.stepState.time, j + 1, p == 0 ? "forward" : "freewheel", c.primary.switchState,
                                 c.stepState.inverseTimeStepTermA);
                if (std::isfinite(e) && e > f.forwardExcess) {
                    f.forwardExcess = e;
                    f.excessTime = c.stepState.time;
                    f.excessWhere = p == 0 ? "forward rectifier" : "freewheel rectifier";
                }
                if (excesses && Backwards(i, v, open) > 0.01 * rev[(p == 0 ? kForward : kFreewheel) + j].peak)
                    std::fprintf(stderr, "reverse %.4g A at %.10g s: output %d %s, switch state %d, step %.4g s\n", i,
                                 c.stepState.time, j + 1, p == 0 ? "forward" : "freewheel", c.primary.switchState,
                                 c.stepState.inverseTimeStepTermA);
                See(rev[(p == 0 ? kForward : kFreewheel) + j], i, v, open, c.stepState.time);
            }
            if (c.pOutputFilterInput[j]->senseXfmrOn) {
                const OutputFilterStateRec& of = c.outputFilter[j];
                See(rev[kCapacitorSense + j], of.senseDiodeCurrent, of.senseDiodeAux, open, c.stepState.time);
                if (j == 0 && std::isfinite(of.csValue14)) {
                    if (excesses && std::fabs(of.csValue14) > std::max(2.0 * f.senseWindingPeak, 20.0))
                        std::fprintf(stderr, "sense winding %.4g V at %.10g s, switch state %d, step %.4g s\n",
                                     of.csValue14, c.stepState.time, c.primary.switchState,
                                     c.stepState.inverseTimeStepTermA);
                    f.senseWindingPeak = std::max(f.senseWindingPeak, std::fabs(of.csValue14));
                }
            }
        }
        const PrimaryStateRec& pri = c.primary;
        if (c.pPrimaryInput->currentSenseTransformerOn && c.engine.senseRectifierState == kSenseConducting) {
            if (excesses && pri.senseXfmrSecondaryCurrent < -0.01 * rev[kSense].peak)
                std::fprintf(stderr, "sense rectifier %.4g A (most %.4g A) at %.10g s, switch state %d, switch %.4g A, step %.4g s\n",
                             pri.senseXfmrSecondaryCurrent, rev[kSense].peak, c.stepState.time, pri.switchState,
                             pri.switch1Current, c.stepState.inverseTimeStepTermA);
            See(rev[kSense], pri.senseXfmrSecondaryCurrent, pri.currentSenseRectifierAnodeToCathodeVoltage, open, c.stepState.time);
        }
        if (ResetInterval(pri.switchState) && pri.resetRectifierOn)
            See(rev[kReset], pri.resetWindingCurrent, NOT_SET, open, c.stepState.time);
        if (pri.switchState == 2 && !pri.switch1Conducting && pri.switch1DiodeConducting)
            See(rev[kSwitchDiode], -pri.primaryWindingCurrent, NOT_SET, open, c.stepState.time);
        ForEachBreakdownCheck(c, [&](const BreakdownCheck& b) {
            if (!b.guard || b.rating == NOT_SET || !std::isfinite(b.voltage)) return;
            const double v = b.compare == BreakdownCompare::kReverse ? -b.voltage : std::fabs(b.voltage);
            if (v < b.rating) return;
            auto at = std::find_if(f.breakdowns.begin(), f.breakdowns.end(),
                                   [&](const EdgeFigures::Breakdown& x) { return x.box == FirstLine(res::FindString(b.messageId)); });
            if (at == f.breakdowns.end()) {
                f.breakdowns.push_back({FirstLine(res::FindString(b.messageId))});
                at = f.breakdowns.end() - 1;
            } else if (v <= std::fabs(at->voltage)) {
                return;
            }
            *at = {at->box, b.voltage, b.rating, c.stepState.time, pri.switchState, c.inputCapacitor.inputVoltage,
                   c.outputFilter[0].outputVoltage, pri.primaryWindingVoltage, c.linePhase[0].sourceVoltage,
                   c.linePhase[0].lineCurrentHeld};
        });
        peaks.See(c);
        const LineRectifierStateRec& lr = c.lineRectifier;
        const double i[8] = {lr.diode1Current, lr.diode2Current, lr.diode3Current, lr.diode4Current,
                             lr.diode5Current, lr.diode6Current, lr.diode7Current, lr.diode8Current};
        const double v[8] = {lr.diode1Voltage, lr.diode2Voltage, lr.diode3Voltage, lr.diode4Voltage,
                             lr.diode5Voltage, lr.diode6Voltage, lr.diode7Voltage, lr.diode8Voltage};
        for (int d = 0; d < 8; ++d) See(rev[kLine + d], i[d], v[d], open, c.stepState.time);
        // (Open through the step: its open resistance; the rule after the step may have put it on.)
        const double z[8] = {lr.diode1Resistance, lr.diode2Resistance, lr.diode3Resistance, lr.diode4Resistance,
                             lr.diode5Resistance, lr.diode6Resistance, lr.diode7Resistance, lr.diode8Resistance};
        const double vf = c.pLineSourceInput->rectifierForwardVoltage;
        for (int d = 0; d < 8; ++d)
            if (z[d] != NOT_SET && z[d] >= open && i[d] != NOT_SET && std::isfinite(v[d]) && v[d] - vf - 0.1 > f.lineExcess) {
                f.lineExcess = v[d] - vf - 0.1;
                f.lineExcessTime = c.stepState.time;
            }
    });
    RecordStepEndDevices(false);
    f.devices.Finish();
    for (int k = 0; k < kWatched; ++k) {
        const double share = rev[k].peak > 0.0 ? rev[k].most / rev[k].peak : 0.0;
        if (share > f.reverseShare) {
            f.reverseShare = share;
            f.reverseCurrent = rev[k].most;
            f.reverseWhere = WatchedName(k);
            f.reverseTime = rev[k].at;
        }
    }
    peaks.Bound(f);
    if (const DeviceWorst* w = devices.WorstKnee()) {
        f.deviceKnee = w->knee;
        f.deviceKneeTime = w->kneeTime;
        f.deviceKneeStep = w->kneeStep;
        f.deviceKneeWhere = DeviceName(w->device);
    }
    for (const DeviceWorst& w : devices.worst)
        if (!Unmodelled(w.device)) f.deviceKneeSteps += w.kneeSteps;
    if (const DeviceWorst* w = devices.WorstKnee(true)) f.unmodelledKnee = w->knee;
    if (const DeviceWorst* w = devices.WorstBackward()) {
        f.deviceBackShare = devices.BackwardShare(*w);
        f.deviceBack = w->backward;
        f.deviceBackTime = w->backwardTime;
        f.deviceBackWhere = DeviceName(w->device);
    }
    if (std::getenv("PQ_EDGE_DEVICES"))
        for (const DeviceWorst& w : devices.worst)
            std::fprintf(stderr, "device %s: past knee %.4g V at %.10g s (%.4g V, %.4g A; step %.3g s, switch state %d, %d steps), backwards %.4g A at %.10g s of %.4g A carried (%d steps)\n",
                         DeviceName(w.device).c_str(), w.knee, w.kneeTime, w.device.voltage, w.device.current, w.kneeStep, w.kneeState, w.kneeSteps,
                         w.backward, w.backwardTime, w.peak, w.backwardSteps);
    f.ran = run.ran == 1;
    if (!f.ran && f.problem.empty()) f.problem = run.problem;
    for (const std::string& b : run.messages) f.boxes.push_back(FirstLine(b));
    for (const uint32_t id : kGeneralFailures) {
        const std::string general = FirstLine(res::FindString(id));
        f.failed = f.failed || (!f.ran && (f.problem.find(general) != std::string::npos ||
                                           std::find(f.boxes.begin(), f.boxes.end(), general) != f.boxes.end()));
    }
    f.held = (!loss || held > 0.0) && (cell.variant != "target2" || doc->GetRequirements()->GetOutputCount() >= 2);
    f.vout = m.span[1] > 0.0 ? m.area[1] / m.span[1] : fig.OutputAverage();
    if (m.span[1] > 0.0)
        for (int j = 0; j < EdgeFigures::kOutputs; ++j) f.outputs[j] = m.outputArea[1][j] / m.span[1];
    // A window before that the run's start cuts short (a run of under two of its sources'
    // periods) shows no settling: not measured.
    f.voutBefore = m.span[0] > 0.0 && m.span[0] >= (1.0 - 1e-6) * m.span[1] ? m.area[0] / m.span[0] : 0.0;
    if (f.voutBefore != 0.0)
        for (int j = 0; j < EdgeFigures::kOutputs; ++j) f.outputsBefore[j] = m.outputArea[0][j] / m.span[0];
    if (m.end >= 0.0 && m.end < m.runEnd) f.windowEnd = m.end;
    f.sourcePeriod = m.sourcePeriod;
    if (m.end >= 0.0) f.windowSpan = m.end - m.from;
    f.windowPeriods = m.periods;
    f.windowPeriod = m.periods > 0 ? (m.lastOn - m.firstOn) / m.periods : 0.0;
    f.targetPeriod = m.target;
    // The windows' middles lie one window apart.
    if (m.span[0] > 0.0 && m.span[1] > 0.0) {
        const double before = m.bulkArea[0] / m.span[0], last = m.bulkArea[1] / m.span[1];
        if (std::isfinite(before) && std::isfinite(last))
            f.bulkPower = 0.5 * peaks.bulkCapacitance * (before * before - last * last) / m.span[1];
    }
    f.periodSpread = m.periods > 1 && m.peakMost > 0.0 ? (m.peakMost - m.peakLeast) / m.peakMost : 0.0;
    f.duty = m.window > 0.0 ? m.onTime / m.window : fig.Duty();
    f.linePower = fig.InputPower();
    f.outputPower = fig.OutputPower();
    return f;
}

double SettleMove(const EdgeFigures& f, const EdgeFigures& nominal, double deadShare, int* output) {
    if (output) *output = 1;
    if (f.voutBefore == 0.0) return 0.0;
    double move = f.vout / f.voutBefore - 1.0;
    for (int j = 1; j < EdgeFigures::kOutputs; ++j) {
        const double v = f.outputs[j], b = f.outputsBefore[j];
        if (b == 0.0 || !(std::fabs(v) >= deadShare * std::fabs(nominal.outputs[j]))) continue;
        if (const double m = v / b - 1.0; std::fabs(m) > std::fabs(move)) {
            move = m;
            if (output) *output = j + 1;
        }
    }
    return move;
}

double CircuitBound(const EdgeFigures& f, const std::string& box) {
    if (box.find("output") != std::string::npos) return f.secondaryBound;
    if (box.find("reset rectifier") != std::string::npos) return f.resetRectifierBound;
    if (box.find("bulk capacitor") != std::string::npos || box.find("line rectifier") != std::string::npos ||
        box.find("primary rectifier") != std::string::npos)
        return f.bulkBound;
    if (box.find("reset capacitor") != std::string::npos || box.find("clamp capacitor") != std::string::npos)
        return f.resetBound;
    return f.primaryBound;
}

bool BreakdownsWithinCircuit(std::initializer_list<const EdgeFigures*> runs, const std::string& box,
                             std::string* why) {
    constexpr double kBoundSlack = 1.05;
    const EdgeFigures* worst = nullptr;
    const EdgeFigures::Breakdown* most = nullptr;
    for (const EdgeFigures* f : runs) {
        if (!f) continue;
        for (const EdgeFigures::Breakdown& d : f->breakdowns) {
            if (d.box != box) continue;
            if (!(std::fabs(d.voltage) <= kBoundSlack * CircuitBound(*f, box))) return false;
            if (!most || std::fabs(d.voltage) > std::fabs(most->voltage)) worst = f, most = &d;
        }
    }
    if (!most) return false;
    char n[320];
    std::snprintf(n, sizeof n, "%s %.4g V within the circuit's %.4g V (bulk to %.4g V, seen %.4g V; %.4g A into %.4g ohm)",
                  box.c_str(), std::fabs(most->voltage), CircuitBound(*worst, box), worst->bulkBound, worst->bulkPeak,
                  worst->ringCurrent, worst->ringImpedance);
    *why = n;
    return true;
}

bool ClockFarFromTarget(const EdgeFigures& f, const std::string& box, std::string* why) {
    if (box.find("Projected switching frequency differs significantly") == std::string::npos) return false;
    const double p = f.windowPeriod, t = f.targetPeriod;
    if (!(p > 0.0) || !(t > 0.0)) return false;
    const bool far = p / 2.0 >= t || p * 2.0 <= t;
    char n[200];
    std::snprintf(n, sizeof n, "the run switches every %.4g us against its %.4g us target (%.3g times it)%s", 1e6 * p,
                  1e6 * t, p / t, far ? "" : ": the projection's warning, not the circuit's");
    *why = n;
    return far;
}

bool SenseCoreKeepsCurrent(const EdgeFigures& f, const std::string& box, std::string* why) {
    if (box.find("would not reset through the") == std::string::npos) return false;
    // "... the <diode> (Vd V) and the <burden> (R ohm) ... the circuit's sensed peak is Vpk V"
    const size_t volts = box.find(" V) and the ");
    const size_t open = volts == std::string::npos ? volts : box.rfind('(', volts);
    const size_t peakAt = box.find("sensed peak is ");
    if (open == std::string::npos || peakAt == std::string::npos) return false;
    const double vd = std::atof(box.c_str() + open + 1);
    const double vpk = std::atof(box.c_str() + peakAt + 15);
    const double d = f.duty;
    const bool keeps = d > 0.0 && vpk * d > vd * (1.0 - 2.0 * d);
    char n[240];
    std::snprintf(n, sizeof n, "at a duty of %.4g the sense core takes up to %.4g V·T and gives back at least %.4g V·T%s", d,
                  (vd + vpk) * d, vd * (1.0 - d), keeps ? "" : ": it resets, the note is not the circuit's");
    *why = n;
    return keeps;
}

namespace {
// The note's text up to its first figure or colon, and where it opens on the part's name, the
// words after the name.
bool OpensAs(const std::string& message, uint32_t id) {
    const std::string note = res::FindString(id);
    const size_t cut = note.find_first_of(":%");
    if (cut == std::string::npos) return message == note;
    if (message.compare(0, cut, note, 0, cut) != 0) return false;
    if (note.compare(cut, 2, "%1") != 0) return true;
    const std::string after = note.substr(cut + 2, note.find_first_of(":%", cut + 2) - cut - 2);
    return message.find(after) != std::string::npos;
}
}  // namespace

bool IsNotReachedNote(const std::string& message) { return OpensAs(message, 59011) || OpensAs(message, 59090); }

bool IsHeldPastChangeNote(const std::string& message) { return OpensAs(message, 59092); }

bool IsSteppingLossNote(const std::string& message) {
    // The ring's, a ring shorter than the step, the leakage's hand-over.
    for (const uint32_t id : {59100u, 59103u, 59105u}) {
        const std::string note = res::FindString(id);
        const std::string opening = note.substr(0, note.find('%'));
        if (!opening.empty() && message.compare(0, opening.size(), opening) == 0) return true;
    }
    return false;
}

bool IsUnbookedLossNote(const std::string& message) {
    // The ledger's unbooked loss, and a turn-on's hand-over that the run does not step.
    for (const UINT id : {59133u, 59145u}) {
        const std::string note = res::FindString(id);
        const std::string opening = note.substr(0, note.find('%'));
        if (!opening.empty() && message.compare(0, opening.size(), opening) == 0) return true;
    }
    return false;
}

bool IsTurnOffRingNote(const std::string& message) {
    for (const UINT id : {59110u, 59111u, 59112u}) {
        const std::string note = res::FindString(id);
        const std::string opening = note.substr(0, note.find('%'));
        if (!opening.empty() && message.compare(0, opening.size(), opening) == 0) return true;
    }
    return false;
}

bool ParseResetBreakdownNote(const std::string& message, ResetBreakdownNote* note) {
    const std::string text = res::FindString(59140);
    const size_t mark = text.find("%1");
    if (mark == std::string::npos || message.compare(0, mark, text, 0, mark) != 0) return false;
    const std::string after = text.substr(mark + 2, text.find('%', mark + 2) - mark - 2);
    const size_t end = message.find(after, mark);
    if (end == std::string::npos) return false;
    ResetBreakdownNote n;
    n.part = message.substr(mark, end - mark);
    if (std::sscanf(message.c_str() + end + after.size(), "%lf V, up to %lf V, for %lf ms of the run in all, from %lf ms",
                    &n.rating, &n.most, &n.heldMs, &n.fromMs) != 4)
        return false;
    if (note) *note = n;
    return true;
}

bool SaysUnsettled(const std::string& message) {
    static const std::string note = res::FindString(59040);
    return !note.empty() && message.compare(0, note.size(), note) == 0;
}

std::vector<std::string> NewBoxes(const EdgeFigures& cell, const EdgeFigures& base) {
    // A core loss's note that a short run ended before its operating point speaks of the run's
    // length, not of a step: a lossless run has no loss to say it of. Nor is a slow clock's
    // note that its largest step damps the parts' rings: it says the figures are off, as they are;
    // nor the reset winding's drain ring at the turn-off, whose peak moves with the cell; nor the
    // ledger's gap, what the steps lose at a clock far from the design's own.
    std::vector<std::string> out;
    for (const std::string& b : cell.boxes)
        if (!IsNotReachedNote(b) && !IsHeldPastChangeNote(b) && !IsSteppingLossNote(b) && !IsTurnOffRingNote(b) &&
            !IsUnbookedLossNote(b) &&
            std::find(base.boxes.begin(), base.boxes.end(), b) == base.boxes.end() &&
            std::find(out.begin(), out.end(), b) == out.end())
            out.push_back(b);
    return out;
}
