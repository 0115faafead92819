// A transformer grid no transformer has is refused naming one value and the range that mends it.
// A user who follows the advice (the value set anywhere in its range, its printed ends included,
// the editor's OK, Start again) reaches a grid that runs: a range never mends one set of windings
// by breaking another, so no refusal names a set of windings twice, and every refusal names a
// value to enter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "circuit/PriSec.h"
#include "circuit/Require.h"
#include "platform/core/ReportSink.h"
#include "records/PartForms.h"
#include "support/GridNoOneValue.h"

namespace {

using X = CPwrTransformer;
constexpr unsigned kUnrealizable = 58911, kMend = 58912, kMendFirst = 58915;

std::unique_ptr<CPwrQuorraDoc> OpenFixture(const std::string& name) {
    auto doc = std::make_unique<CPwrQuorraDoc>();
    if (!doc->OnOpenDocument(std::string(PQ_FIXTURES_DIR) + "/circuit/grid-advice/" + name + ".SEF")) return nullptr;
    return doc;
}

OutputEnables Enables(CPwrQuorraDoc& doc) {
    OutputEnables e;
    for (int k = 0; k < 4; ++k) e.flags[size_t(k)] = doc.GetRequirements()->IsOutputEnabled(k);
    return e;
}

bool WithReset(CPwrQuorraDoc& doc) {
    const int v = doc.GetPrimarySection()->GetTopology();
    return v == 2 || v == 3;
}

// The grid's refusal as Start shows it: the message id and its text; none when the grid passes.
struct Refusal {
    unsigned id = 0;
    std::string text;
};
std::optional<Refusal> GridRefusal(CPwrQuorraDoc& doc, std::string& other) {
    CAnalysisFill fill(doc);
    fill.FillAnalysisRecords();
    other.clear();
    for (const RunRefusal& r : fill.GetRefusals()) {
        if (r.messageId == kUnrealizable || r.messageId == kMend || r.messageId == kMendFirst) return Refusal{r.messageId, r.text};
        if (other.empty()) other = r.text;
    }
    return std::nullopt;
}

// The field the advice names, as the transformer editor labels it.
double* NamedValue(X& x, const std::string& what) {
    for (int w = X::kSecondary1; w < X::kWindings; ++w) {
        if (what == part_forms::WindingName(w) + " open circuit inductance") return &x.m_dOpenInductance[size_t(w)];
        for (int a = X::kPrimary; a < w; ++a)
            if (what == part_forms::WindingName(w) + " inductance with the " + part_forms::WindingName(a) + " shorted")
                return &x.ShortedInductance(a, w);
    }
    return nullptr;
}

// Where in each named range the user sets the value: its middle (arithmetic or geometric), or
// the printed end itself.
enum class At { kMiddle, kGeometricMiddle, kLow, kHigh };
const char* AtName(At at) {
    switch (at) {
    case At::kMiddle: return "the middle";
    case At::kGeometricMiddle: return "the geometric middle";
    case At::kLow: return "the low end";
    default: return "the high end";
    }
}

// Follows each refusal of the grid to its end: the rounds it took, or -1 with a failure noted.
int FollowTheAdvice(CPwrQuorraDoc& doc, At at) {
    static const std::regex kAdvice(
        "between (.+)\\n[^]*Enter the Power Transformer (.+) of the primary section from (\\S+) to (\\S+) henries");
    X& x = doc.GetPrimarySection()->GetPowerTransformer();
    const OutputEnables enables = Enables(doc);
    const BOOL reset = WithReset(doc) ? TRUE : FALSE;
    std::set<std::string> named;
    // A range that keeps every other set mends one set of three or more of at most six windings
    // for good (42 of them); one that breaks later sets moves the first set that fails on.
    for (int round = 0; round <= 60; ++round) {
        std::string other;
        const std::optional<Refusal> refusal = GridRefusal(doc, other);
        if (!refusal) {
            EXPECT_EQ(other, "") << "the grid passes but the design does not run";
            return round;
        }
        std::smatch m;
        if (refusal->id == kUnrealizable || !std::regex_search(refusal->text, m, kAdvice)) {
            ADD_FAILURE() << "round " << round << ": no value to enter:\n" << refusal->text;
            return -1;
        }
        // Until a range that breaks other sets (named as such), no set is named twice.
        if (refusal->id == kMendFirst) {
            named.clear();
        } else if (!named.insert(m[1]).second) {
            ADD_FAILURE() << "round " << round << ": the advice names " << m[1] << " again:\n" << refusal->text;
            return -1;
        }
        double* value = NamedValue(x, m[2]);
        const double lo = std::stod(m[3]), hi = std::stod(m[4]);
        if (!value || !(lo > 0.0 && lo <= hi)) {
            ADD_FAILURE() << "round " << round << ": " << refusal->text;
            return -1;
        }
        *value = at == At::kLow               ? lo
                 : at == At::kHigh            ? hi
                 : at == At::kGeometricMiddle ? std::sqrt(lo * hi)
                                              : 0.5 * (lo + hi);
        // The editor's OK.
        if (!x.ComputeCoupling(enables, reset)) {
            ADD_FAILURE() << "round " << round << ": the editor computes no coupling after " << m[2] << " = " << *value;
            return -1;
        }
    }
    ADD_FAILURE() << "the advice did not end";
    return -1;
}

class GridAdvice : public ::testing::Test {
protected:
    fw::RecordingSink sink_;
    fw::ScopedReportSink scoped_{&sink_};
};

// Secondary 3's open circuit inductance from 0.96 mH to 32.9 mH mended its set of windings and broke
// another, whose range broke the first again.
TEST_F(GridAdvice, TheFoundReproducerEndsInAGridThatRuns) {
    for (const At at : {At::kMiddle, At::kGeometricMiddle}) {
        SCOPED_TRACE(AtName(at));
        std::unique_ptr<CPwrQuorraDoc> doc = OpenFixture("g00037-r4");
        ASSERT_TRUE(doc);
        std::string other;
        const std::optional<Refusal> first = GridRefusal(*doc, other);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->id, kMend) << first->text;
        EXPECT_GE(FollowTheAdvice(*doc, at), 1);
    }
    // Any value in both ranges mends both.
    std::unique_ptr<CPwrQuorraDoc> mended = OpenFixture("g00037-r4-S3-1.05mH");
    ASSERT_TRUE(mended);
    std::string other;
    const std::optional<Refusal> left = GridRefusal(*mended, other);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text.find("secondary 3 open circuit inductance"), std::string::npos) << left->text;
    EXPECT_GE(FollowTheAdvice(*mended, At::kMiddle), 1);
}

// Grids whose advice, followed to the printed end of a range, reached a grid whose refusal named
// no value: a range's end left a set of windings on the edge of what a transformer has, where
// the next value's range closed to a point. Each end, and the middle, round after round.
TEST_F(GridAdvice, EitherEndOfEachNamedRangeLeadsOnToAGridThatRuns) {
    for (const char* grid : {"g00478", "g00478-r1", "g00478-r2", "g00351", "g00351-r4"})
        for (const At at : {At::kLow, At::kHigh, At::kMiddle}) {
            SCOPED_TRACE(std::string(grid) + " at " + AtName(at));
            std::unique_ptr<CPwrQuorraDoc> doc = OpenFixture(grid);
            ASSERT_TRUE(doc);
            EXPECT_GE(FollowTheAdvice(*doc, at), 1);
        }
}

// Four outputs where no value of the primary, secondary 1 and secondary 2 changed alone mends
// them and keeps secondary 3's sets with them: the value that mends them keeping the sets before
// them is named first, with the windings whose values change after it.
TEST_F(GridAdvice, WhereNoValueAloneKeepsTheOthersTheWindingsToChangeWithItAreNamed) {
    std::unique_ptr<CPwrQuorraDoc> doc = OpenFixture("fo4");
    ASSERT_TRUE(doc);
    X& x = doc->GetPrimarySection()->GetPowerTransformer();
    test_support::SetGridNoOneValueMends(x);
    ASSERT_TRUE(x.ComputeCoupling(Enables(*doc), FALSE));
    std::string other;
    const std::optional<Refusal> refusal = GridRefusal(*doc, other);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->id, kMendFirst);
    EXPECT_EQ(refusal->text,
              "Problem:  Analysis was not run: the power transformer's inductances between the primary, secondary 1 "
              "and secondary 2\nare not physically realizable together: no transformer has them all, and no value "
              "changed alone\nmends them and keeps the other windings' inductances a transformer's: values must change "
              "together.\nEnter the Power Transformer secondary 2 open circuit inductance of the primary section from "
              "0.000373 to 0.000981 henries first: with the other values as they are, a transformer has them there;\n"
              "then the inductances between the primary, secondary 1, secondary 2 and secondary 3 must change with it.");
    EXPECT_GE(FollowTheAdvice(*doc, At::kMiddle), 1);
}

// Random grids of each kind (2 to 4 outputs, with the reset winding or not), each pair within its
// range, that no transformer has: the advice followed ends in every one.
TEST_F(GridAdvice, RandomGridsNoTransformerHasEndInAGridThatRuns) {
    std::mt19937_64 random(95);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int grids = 0;
    for (const char* base : {"fo2", "fo2_reset", "fo3", "fo3_reset", "fo4", "fo4_reset"}) {
        SCOPED_TRACE(base);
        std::unique_ptr<CPwrQuorraDoc> doc = OpenFixture(base);
        ASSERT_TRUE(doc);
        const OutputEnables enables = Enables(*doc);
        const bool reset = WithReset(*doc);
        X& x = doc->GetPrimarySection()->GetPowerTransformer();
        const X preset = x;
        std::string other;
        ASSERT_FALSE(GridRefusal(*doc, other));
        ASSERT_EQ(other, "");
        auto inUse = [&](int w) { return w == X::kPrimary || (w == X::kReset ? reset : enables.IsEnabled(w)); };
        for (int found = 0, tries = 0; found < 60 && tries < 2000; ++tries) {
            x = preset;
            // Open circuit inductances from 10 uH to 0.1 H, couplings from 0.3 to 1 - 1e-4.
            for (int w = X::kPrimary; w < X::kWindings; ++w)
                if (inUse(w)) x.m_dOpenInductance[size_t(w)] = std::pow(10.0, -5.0 + 4.0 * uniform(random));
            for (int b = X::kSecondary1; b < X::kWindings; ++b)
                for (int a = X::kPrimary; a < b; ++a) {
                    if (!inUse(a) || !inUse(b)) continue;
                    const double k = 1.0 - std::pow(10.0, -4.0 + 3.85 * uniform(random));
                    x.ShortedInductance(a, b) = x.m_dOpenInductance[size_t(b)] * (1.0 - k * k);
                }
            ASSERT_TRUE(x.ComputeCoupling(enables, reset ? TRUE : FALSE));
            const std::optional<Refusal> refusal = GridRefusal(*doc, other);
            if (!refusal) continue;
            ++found;
            SCOPED_TRACE("grid " + std::to_string(found) + ": " + refusal->text);
            if (FollowTheAdvice(*doc, At(found % 4)) >= 0) ++grids;
        }
    }
    EXPECT_EQ(grids, 360);
}

}  // namespace
