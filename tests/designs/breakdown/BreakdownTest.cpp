// Breakdown ratings against a real run: the first configuration's turn-on with three parts
// rated below the voltages it reaches reports exactly those parts, once each, with the
// voltage and the time of the first violation; with the preset ratings it reports nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace {

// Every violation falls inside the first 20 switching periods (the bulk charges in about
// 0.2 ms); 30 periods show that nothing is repeated after it.
constexpr double kCycles = 30;

HeadlessRun RunDesign(const char* name) {
    const RegressionDesign* design = nullptr;
    for (const RegressionDesign& d : RegressionDesigns())
        if (std::string(d.name) == name) design = &d;
    if (!design) return {};
    const std::string path = ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".SEF";
    if (!WriteRegressionDesign(*design, path)) return {};
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(path, &problem);
    std::remove(path.c_str());
    if (!doc) return {};
    // A design kept for a frequency analysis shows its start-up as a turn-on run.
    if (!doc->GetAnalysisConfig()->IsTimeDomain())
        doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
    return RunDesignHeadless(*doc, kCycles, nullptr, nullptr);
}

struct Reported {
    std::string part;
    double volts = 0.0, rating = 0.0, time = 0.0;
};

// The message's figures: "<text> \n\n<V> \t Volt  \n\n <R> \t Break Down Volt  \n\n <t> \t Time ".
Reported Parse(const std::string& box) {
    Reported r;
    const size_t cut = box.find(" \n\n");
    r.part = box.substr(0, cut);
    std::sscanf(box.c_str() + cut, " %lf \t Volt %lf \t Break Down Volt %lf", &r.volts, &r.rating, &r.time);
    return r;
}

// The bulk capacitor charging from rest through the line (1 uH, 0.1 ohm) into 1 mF, 48 V:
// an overdamped series RLC, alpha = R/2L = 5e4 /s, w0^2 = 1/LC = 1e9 /s^2,
// s1,2 = -alpha +- sqrt(alpha^2 - w0^2) = -11270, -88730 /s, and
//   v(t) = V·(1 - (s2·e^(s1·t) - s1·e^(s2·t)) / (s2 - s1)).
// Past a few microseconds e^(s2·t) is gone, so v reaches a level v* at
//   t* = ln((1 - v*/V)·(s2 - s1)/s2) / s1.
// The converter's draw (under an ampere while the output charges) slows it by a fraction of
// a per cent.
double BulkReaches(double level) {
    const double alpha = 0.1 / (2.0 * 1e-6), w0sq = 1.0 / (1e-6 * 1e-3);
    const double s1 = -alpha + std::sqrt(alpha * alpha - w0sq), s2 = -alpha - std::sqrt(alpha * alpha - w0sq);
    return std::log((1.0 - level / 48.0) * (s2 - s1) / s2) / s1;
}

TEST(BreakdownDesign, ReportsExactlyThePartsRatedBelowTheirStress) {
    const HeadlessRun run = RunDesign("breakdown");
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_EQ(run.messages.size(), 4u);
    const Reported diode = Parse(run.messages[0]);
    const Reported cap = Parse(run.messages[1]);
    const Reported sw1 = Parse(run.messages[2]);
    const Reported sw2 = Parse(run.messages[3]);
    EXPECT_EQ(diode.part, "Reverse Break Down Volt Problem with output rectifier, D.2, output 1.");
    EXPECT_EQ(cap.part, "Break Down Volt Problem with upper input bulk capacitor, C.IN1.");
    EXPECT_EQ(sw1.part, "Break Down Volt Problem with primary switch, SW.1.");
    EXPECT_EQ(sw2.part, "Break Down Volt Problem with primary switch, SW.2.");

    // C.IN1 (40 V) is the bulk itself: shown at the step that crosses 40 V, whose voltage is
    // within one step's rise (under 0.1 V at 9e4 V/s) of it, at t* = 171.0 us.
    EXPECT_EQ(cap.rating, 40.0);
    EXPECT_GE(cap.volts, 40.0);
    EXPECT_LT(cap.volts, 40.1);
    EXPECT_NEAR(cap.time, BulkReaches(40.0), 0.02 * BulkReaches(40.0));

    // D.2 (38 V) blocks the choke node while forward: the secondary's on-state voltage
    // k·Vbulk (k = 0.995, equal turns) less the forward rectifier's drop, divided between the
    // 2 uH leakage and the 100 uH choke (the output, still low, adds a fiftieth of itself),
    // plus the edge's ringing in the line inductance and the bulk's ESL. It can only trip
    // while switching (the drive starts at once) and once the bulk is within that ringing of
    // 38 V: after the bulk passes 34 V, and at the latest one period after it passes
    // (38·1.02 + 0.7)/0.995 = 39.66 V. The reported voltage's magnitude lies between the
    // rating and the open line voltage. (At the switch's turn-off the freewheel rectifier
    // takes the choke at once: a step with it off would show it forward biased by the
    // reversed winding, 39 V, and trip it there.)
    EXPECT_EQ(diode.rating, 38.0);
    EXPECT_GE(std::fabs(diode.volts), 38.0);
    EXPECT_LE(std::fabs(diode.volts), 48.0);
    EXPECT_GT(diode.time, BulkReaches(34.0));
    EXPECT_LT(diode.volts, 0.0);
    EXPECT_LT(diode.time, BulkReaches(39.66) + 1e-5);

    // SW.1 and SW.2 (42 V, one shared rating) carry the same voltage in this two-switch
    // primary: Vbulk plus a rectifier drop (0.7 V + 0.01 ohm x Ip) in the reset, plus the
    // ringing of the turn-off edge. Both show at the same step, SW.1 first, after the bulk
    // passes 38 V and at the latest one period after it passes 42 - 0.7 = 41.3 V; the
    // voltage stays below the open line voltage plus the two rectifier drops.
    EXPECT_EQ(sw1.rating, 42.0);
    EXPECT_EQ(sw1.time, sw2.time);
    EXPECT_EQ(sw1.volts, sw2.volts);
    EXPECT_GE(sw1.volts, 42.0);
    EXPECT_LT(sw1.volts, 48.0 + 2.0 * 0.75);
    EXPECT_GT(sw1.time, BulkReaches(38.0));
    EXPECT_LT(sw1.time, BulkReaches(41.3) + 1e-5);
}

// The single-switch schemes' own reset rectifiers against their own ratings: during the
// on-time the clamp rectifier blocks the bulk plus the clamp voltage and the reset rectifier
// the bulk plus the reset winding's (its turns are the primary's), both near 96 V; rated at
// 60 V each is reported once, under its own name (the reset rectifier at its breakdown, which
// the run steps).
TEST(BreakdownDesign, ResetAndClampRectifiersAreComparedWithTheirOwnRatings) {
    struct Row {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        CDiode& (CPrimarySection::*diode)();
        UINT message;
    };
    const Row rows[] = {
        {"passive clamp", &BuildPassiveClamp, &CPrimarySection::GetClampDiode, 51034},
        {"reset winding", &BuildResetWinding, &CPrimarySection::GetResetDiode, 51037},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        row.build(doc);
        (doc.GetPrimarySection()->*row.diode)().m_dBreakdownVoltage = 60.0;
        doc.CheckAllSections();
        HeadlessRun run = RunDesignHeadless(doc, kCycles, nullptr, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        // (The reset winding's note of its drain's ring at the turn-off is no breakdown, and the
        // switch its start-up's ring drives past 10 kV is another part.)
        std::erase_if(run.messages, IsTurnOffRingNote);
        const std::string sw = res::FindString(51039);
        std::erase_if(run.messages, [&](const std::string& m) { return m.rfind(sw, 0) == 0; });
        // The run steps the reset rectifier's breakdown (AnalMPri.h) and so does not say that it
        // held it open past its rating.
        EXPECT_FALSE(std::erase_if(run.messages, [&](const std::string& m) {
                         return ParseResetBreakdownNote(m, nullptr);
                     }));
        ASSERT_EQ(run.messages.size(), 1u);
        const Reported r = Parse(run.messages[0]);
        EXPECT_EQ(r.part, res::FindString(row.message));
        EXPECT_LE(r.volts, -60.0);
        EXPECT_GT(r.volts, -100.0);
        EXPECT_EQ(r.rating, 60.0);
    }
}

// The preset ratings (switches and rectifiers 1e4 V and 100 V, capacitors 1e4 V) stand above
// every voltage of a run: no other regression design shows anything through its start-up, the
// core losses of magnetic_losses included (held at their operating point's resistances), but
// the note that a start-up ended before the core losses reached their operating point, and
// reset_winding's of its drain's ring at the turn-off (8.7 kV, short of the switch's 10 kV, in
// the steady state; the start-up's larger currents ring it past 10 kV, and the switch is
// reported there).
TEST(BreakdownDesign, AdequateRatingsReportNothing) {
    const std::string note = res::FindString(59011);
    const std::string opening = note.substr(0, note.find(':'));
    const std::string sw = res::FindString(51039);
    for (const RegressionDesign& d : RegressionDesigns()) {
        if (std::string(d.name) == "breakdown") continue;
        SCOPED_TRACE(d.name);
        const HeadlessRun run = RunDesign(d.name);
        ASSERT_EQ(run.ran, 1) << run.problem;
        for (const std::string& m : run.messages) {
            if (IsTurnOffRingNote(m)) continue;
            if (std::string(d.name) == "reset_winding" && m.rfind(sw, 0) == 0) continue;
            EXPECT_EQ(m.substr(0, opening.size()), opening) << m;
        }
    }
}

}  // namespace

namespace {

// The parts of the breakdown design whose ratings its operating point exceeds: the bulk (48 V
// against C.IN1's 40 V), each switch blocking the bulk (against 42 V) and D.2 blocking the
// secondary's on-state voltage, about 47 V (against 38 V).
const char* const kOverRated[] = {
    "Reverse Break Down Volt Problem with output rectifier, D.2, output 1.",
    "Break Down Volt Problem with upper input bulk capacitor, C.IN1.",
    "Break Down Volt Problem with primary switch, SW.1.",
    "Break Down Volt Problem with primary switch, SW.2.",
};

int Shown(const HeadlessRun& run, const char* part) {
    int n = 0;
    for (const std::string& m : run.messages)
        if (m.rfind(part, 0) == 0) ++n;
    return n;
}

}  // namespace

// Every frequency analysis steps the converter at its operating point, a stimulus on top: a
// part stressed past its rating there is reported once per run, as the time-domain run does,
// however many windows the sweep takes. The current loop's response needs a current loop: the
// same ratings on the peak-current design.
TEST(BreakdownDesign, EachSweepReportsThePartsOnce) {
    struct Row {
        int32_t kind;
        void (*build)(CPwrQuorraDoc&);
    };
    const Row rows[] = {
        {CAnalysisConfig::KIND_VOLTAGE_LOOP, &BuildBreakdownConfiguration},
        {CAnalysisConfig::KIND_CURRENT_LOOP, &BuildPeakCurrent},
        {CAnalysisConfig::KIND_INPUT_TO_OUTPUT, &BuildBreakdownConfiguration},
        {CAnalysisConfig::KIND_AMPLIFIER, &BuildBreakdownConfiguration},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        row.build(doc);
        doc.GetPrimarySection()->GetSwitchSW1().m_dBreakdownVoltage = 42.0;
        doc.GetSecondarySection1()->GetDiodeRectifier2().m_dBreakdownVoltage = 38.0;
        doc.GetInputCapacitor()->GetCapacitorIn().m_dBreakdownVoltage = 40.0;
        doc.CheckAllSections();
        // One point: the settling period and at least three windows of 100 periods.
        SweepPoints sink(2000.0, 2000.0);
        const HeadlessRun run = RunFrequencySweep(doc, row.kind, {2000.0, 2000.0, 3, 0.01}, &sink);
        ASSERT_EQ(run.ran, 1) << run.problem;
        for (const char* part : kOverRated) {
            // Two checks carry C.IN1's text (its voltage and its held slot copy, which the
            // operating-point estimate sets): each is shown once. A check shown again would
            // be shown at each of the sweep's windows.
            const int checks = std::string(part).find("C.IN1") != std::string::npos ? 2 : 1;
            EXPECT_GE(Shown(run, part), 1) << part;
            EXPECT_LE(Shown(run, part), checks) << part;
        }
    }
}
