// The primary sense resistor's series inductance as the control sees it, on the peak-current
// design with 10 nH on the resistor. In the circuit the inductance's voltage is L·di/dt of the
// switch's current: a step of the current at a switch edge gives a spike whose area is L·dI and
// which lasts the edge's transition, and on the ramp of the on-time a steady L·di/dt that the
// current comparator sees on top of R·i.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"

namespace {

constexpr double kEsl = 10e-9;       // H
constexpr double kTurnOn = 30e-9;    // s: SW1 delay 10 ns + rise 10 ns + comparator 10 ns
constexpr double kTurnOff = 300e-9;  // s: SW1 delay 140 ns + fall 150 ns + comparator 10 ns

// The switch's two edges ten times apart, the inductance on the sense resistor, the clock's
// leading-edge blanking over the turn-on's spike, and a transformer of 40 nH leakage, so that the
// switch current steps at the turn-on as it does at the turn-off.
void SetSenseEslCase(CPwrQuorraDoc& doc) {
    CPrimarySection& pri = *doc.GetPrimarySection();
    pri.GetSenseResistor().m_dEsl = kEsl;
    CTransistorFE& sw = pri.GetSwitchSW1();
    sw.m_dTurnOnDelay = 10e-9;
    sw.m_dRiseTime = 10e-9;
    sw.m_dTurnOffDelay = 140e-9;
    sw.m_dFallTime = 150e-9;
    doc.GetControlSection()->GetComparator1().m_dDelay = 10e-9;
    doc.GetControlSection()->GetSawtoothClock().m_dBlankingDutyRatio = 5.0;  // 500 ns
    CPwrTransformer& x = pri.GetPowerTransformer();
    x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1) = 40e-9;
    OutputEnables enables;
    enables.flags = {1, 0, 0, 0};
    x.ComputeCoupling(enables, FALSE);
}

// One switch edge as the sense resistor's inductance shows it: vL = v - R·i summed from the
// step the switch state changed in, over `span`.
struct EdgeSpike {
    bool on = false;
    double start = 0.0;          // s, the edge step's start
    double before = 0.0;         // A, the switch current before the edge
    double after = 0.0;          // A, at the window's end
    double area = 0.0;           // V·s
    double peak = 0.0;           // V, the largest |vL| (signed)
    bool closed = false;
};

struct EdgeLog {
    std::vector<EdgeSpike> edges;
    int32_t state = -1;
    double current = 0.0;
    void Observe(const AnalysisContext& c, double from) {
        const double t = c.stepState.time, h = c.stepState.inverseTimeStepTermA;
        const double i = c.primary.switch1Current;
        const double vl = c.primary.currentSenseResistorVoltage - c.pPrimaryInput->senseResistance * i;
        const bool on = c.primary.switchState == 2;
        if (state >= 0 && (state == 2) != on && t - h >= from) {
            if (!edges.empty()) edges.back().closed = true;
            EdgeSpike e;
            e.on = on;
            e.start = t - h;
            e.before = current;
            edges.push_back(e);
        }
        if (!edges.empty() && !edges.back().closed) {
            EdgeSpike& e = edges.back();
            const double span = 8.0 * (e.on ? kTurnOn : kTurnOff);
            if (t - e.start <= span + 1e-12) {
                e.area += vl * h;
                if (std::fabs(vl) > std::fabs(e.peak)) e.peak = vl;
                e.after = i;
            } else {
                e.closed = true;
            }
        }
        state = c.primary.switchState;
        current = i;
    }
};

// Each edge's spike, summed over eight of its edge times: its area is L times the current's step
// with the step's sign, and it lasts the edge's own transition, 30 ns at the turn-on and 300 ns at
// the turn-off (its area over its height). Beside the spike the on-time's ramp (i' = 0.6 A/us,
// L·i' = 6 mV) holds L·i'·tau_on = 0.18 nVs in the inductance at either end of the on-time: the
// turn-on's area comes 1.1 % short of its 17 nVs, the turn-off's 0.6 % of its 30 nVs. The turn-on's
// step carries that ramp's 1.4 nVs over the window too, and its commutation through the 40 nH
// leakage takes 2 ns: its area over its height is 12.5 % above 30 ns; the turn-off's is 0.3 % above
// 300 ns.
TEST(SenseEsl, EachEdgeSpikeLastsItsEdgeAndCarriesLTimesTheStep) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("peak_current", 0, SetSenseEslCase, &problem);
    ASSERT_TRUE(doc) << problem;
    EdgeLog log;
    const HeadlessRun run = RunDesignHeadless(*doc, 400.0, nullptr, nullptr, [&](const AnalysisContext& c) {
        log.Observe(c, 0.9 * c.pSettings->endTime);
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    int ons = 0, offs = 0;
    for (const EdgeSpike& e : log.edges) {
        if (!e.closed) continue;
        SCOPED_TRACE(std::string(e.on ? "turn-on at " : "turn-off at ") + std::to_string(e.start));
        const double flux = kEsl * (e.after - e.before), edge = e.on ? kTurnOn : kTurnOff;
        ASSERT_GT(std::fabs(e.after - e.before), 1.0);  // A: the choke's current comes and goes
        EXPECT_NEAR(e.area, flux, 0.015 * std::fabs(flux)) << "spike area against L·dI";
        EXPECT_NEAR(e.area / e.peak, edge, (e.on ? 0.15 : 0.02) * edge) << "spike length against the edge's";
        (e.on ? ons : offs)++;
    }
    EXPECT_GT(ons, 30);
    EXPECT_GT(offs, 30);
}

// The comparator of the continuous circuit: the filter R7·C6 (10 ns) takes the sensed
// R·i + L·di/dt, and on the on-time's ramp (i' constant) its output lags by R7·C6:
// v = R·(i - i'·R7·C6) + L·i'. The comparator trips where v reaches the control voltage Vc:
//     i = (Vc - L·i')/R + i'·R7·C6.
// The inductance's share, L·i'/R, is 60 mA of the 2.9 A there (a sense that lost it while the
// steps shortened towards the crossing was 22 mA off). The engine's crossing is taken where its
// comparator's difference passed zero, within the step the drive turned off in.
TEST(SenseEsl, TheComparatorSeesTheInductanceAsTheCircuitDoes) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("peak_current", 0, SetSenseEslCase, &problem);
    ASSERT_TRUE(doc) << problem;
    constexpr double kFilter = 100.0 * 100e-12;  // s, R7·C6
    constexpr double kSlopeSpan = 1e-6;          // s before the crossing, after the turn-on's spike
    struct Sample {
        double t, i, difference;
    };
    std::vector<Sample> onTime;
    double worst = 0.0, share = 0.0;
    int crossings = 0;
    int32_t drive = 0;
    const HeadlessRun run = RunDesignHeadless(*doc, 400.0, nullptr, nullptr, [&](const AnalysisContext& c) {
        const Sample now{c.stepState.time, c.primary.switch1Current, c.control.pwmComparatorDifferential};
        const int32_t on = c.stepState.driveOn;
        if (on && !drive) onTime.clear();
        if (drive && !on && now.t > 0.9 * c.pSettings->endTime && !onTime.empty()) {
            // Where the difference last passed zero, up to the step the drive turned off in.
            onTime.push_back(now);
            size_t k = onTime.size() - 1;
            while (k > 0 && !(onTime[k - 1].difference > 0.0 && onTime[k].difference <= 0.0)) --k;
            const auto from = std::find_if(onTime.begin(), onTime.end(),
                                           [&](const Sample& x) { return x.t >= now.t - kSlopeSpan; });
            if (k > 0 && from->t < now.t - 0.5 * kSlopeSpan) {
                const Sample &a = onTime[k - 1], &b = onTime[k];
                const double i = a.i + a.difference / (a.difference - b.difference) * (b.i - a.i);
                const double slope = (b.i - from->i) / (b.t - from->t);
                const double r = c.pPrimaryInput->senseResistance;
                const double expected = (c.control.pwmComparatorNonInverting - kEsl * slope) / r + slope * kFilter;
                worst = std::max(worst, std::fabs(i - expected));
                share = kEsl * slope / r;
                ++crossings;
            }
        }
        if (on) onTime.push_back(now);
        drive = on;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_GT(crossings, 30);
    EXPECT_GT(share, 0.05);  // A
    EXPECT_LT(worst, 0.05 * share) << "switch current at the comparator's crossing against the circuit's (A)";
}

}  // namespace
