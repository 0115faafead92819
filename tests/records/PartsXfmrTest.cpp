// The two-winding and the power transformer: coupling coefficients, presets,
// the parts-database tag and record, the order of the connection codes in the
// archive, and the summaries.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/ReportSink.h"
#include "records/PartForms.h"
#include "records/Parts.h"
#include "records/Utils.h"
#include "resources/StringTable.h"
#include "support/ArchiveBytes.h"
#include "support/Golden.h"
#include "support/ReportCapture.h"

namespace {

using test_support::CountOf;
using test_support::Store;

std::string CodeLine(int code) { return "Parts:     CODE " + std::to_string(code) + "\r\n"; }

void ExpectGolden(const std::string& name, const std::string& actual) {
    test_support::ExpectGolden("records", name, actual);
}


const double kNaN = std::numeric_limits<double>::quiet_NaN();

OutputEnables Outputs(std::array<int32_t, 4> flags) {
    OutputEnables o;
    o.flags = flags;
    return o;
}

using Transformers = test_support::ReportCaptureTest;

// ---------------------------------------------------------------------------
// CTransformer

TEST_F(Transformers, TwoWindingCoupling) {
    struct Case {
        const char* name;
        std::function<void(CTransformer&)> change;
        BOOL ok;
        double k;
        int code;  // 0: none logged
    };
    const Case cases[] = {
        {"new record", [](CTransformer& t) { t.InitDefaults(); }, TRUE, 1.0, 0},
        // sqrt((1e-5 - 1e-7) / 1e-5) = sqrt(0.99)
        {"preset 0", [](CTransformer& t) { t.SetDefaults(0); }, TRUE, 0.99498743710662, 0},
        // sqrt((0.1 - 0.002) / 0.1) = sqrt(0.98)
        {"preset 1", [](CTransformer& t) { t.SetDefaults(1); }, TRUE, 0.98994949366117, 0},
        {"shorted above open circuit", [](CTransformer& t) { t.m_dSecondaryShortedInductance = 2e-5; }, FALSE, 0, 3707},
        {"shorted equals open circuit", [](CTransformer& t) { t.m_dSecondaryShortedInductance = 1e-5; }, TRUE, 0, 0},
        {"negative shorted", [](CTransformer& t) { t.m_dSecondaryShortedInductance = -1e-5; }, FALSE, 0, 3707},
        {"primary turns 0", [](CTransformer& t) { t.m_dPrimaryTurns = 0; }, FALSE, 0, 3706},
        {"secondary turns 0", [](CTransformer& t) { t.m_dSecondaryTurns = 0; }, FALSE, 0, 3706},
        {"primary inductance 0", [](CTransformer& t) { t.m_dPrimaryInductance = 0; }, FALSE, 0, 3706},
        {"secondary inductance 0", [](CTransformer& t) { t.m_dSecondaryInductance = 0; }, FALSE, 0, 3707},
        {"both secondary inductances 0",
         [](CTransformer& t) {
             t.m_dSecondaryInductance = 0;
             t.m_dSecondaryShortedInductance = 0;
         },
         FALSE, 0, 3707},
        {"secondary inductance NaN", [](CTransformer& t) { t.m_dSecondaryInductance = kNaN; }, FALSE, 0, 3707},
        {"shorted inductance NaN", [](CTransformer& t) { t.m_dSecondaryShortedInductance = kNaN; }, FALSE, 0, 3707},
        {"secondary inductance infinite",
         [](CTransformer& t) { t.m_dSecondaryInductance = std::numeric_limits<double>::infinity(); }, FALSE, 0, 3707},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartLog();
        CTransformer t;
        t.SetDefaults(0);
        c.change(t);
        t.m_dCoupling = 0.5;
        CTransformer before = t;
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(t.ComputeCoupling(), c.ok);
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
        EXPECT_NEAR(t.m_dCoupling, c.k, 1e-13);
        // Nothing but the coefficient changes.
        before.m_dCoupling = t.m_dCoupling;
        EXPECT_FALSE(t != before);
        std::string log = Log();
        EXPECT_EQ(CountOf(log, "Parts:"), c.code ? 1 : 0);
        if (c.code) {
            EXPECT_EQ(CountOf(log, CodeLine(c.code)), 1);
        }
    }
    EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Transformers, TwoWindingPresets) {
    struct Case {
        int preset;
        double secondaryTurns, dcResistance, acResistance, secondaryInductance, shorted;
    };
    // Preset 0: the first-stage output filter; preset 1: the current-sense
    // transformer; 2 is unknown and keeps the built-in values.
    const Case cases[] = {
        {0, 100, 0.001, 1.0, 1e-5, 1e-7},
        {1, 100, 0.001, 1.0, 0.1, 0.002},
        {2, 1, 0, 0, 1e-5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        RestartLog();
        CTransformer t;
        t.m_strName = "edited";
        t.m_dCorePowerLoss = 3.0;
        t.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 1e-5));
        t.SetDefaults(c.preset);
        EXPECT_EQ(t.m_strTag, "<TRANSFORMER_DATA>");
        EXPECT_EQ(t.m_strName, "Default");
        EXPECT_EQ(t.m_dPrimaryTurns, 1);
        EXPECT_EQ(t.m_dSecondaryTurns, c.secondaryTurns);
        EXPECT_EQ(t.m_dPrimaryDcResistance, c.dcResistance);
        EXPECT_EQ(t.m_dSecondaryDcResistance, c.dcResistance);
        EXPECT_EQ(t.m_dPrimaryAcResistance, c.acResistance);
        EXPECT_EQ(t.m_dSecondaryAcResistance, c.acResistance);
        EXPECT_EQ(t.m_dPrimaryInductance, 1e-5);
        EXPECT_EQ(t.m_dSecondaryInductance, c.secondaryInductance);
        EXPECT_EQ(t.m_dSecondaryShortedInductance, c.shorted);
        EXPECT_DOUBLE_EQ(t.m_dCoupling, std::sqrt((c.secondaryInductance - c.shorted) / c.secondaryInductance));
        EXPECT_EQ(t.m_dCorePowerLoss, 0);
        EXPECT_FALSE(t.m_CoreSatChar.HasPoints());
        const std::string log = Log();
        EXPECT_EQ(CountOf(log, "Parts:"), c.preset == 2 ? 1 : 0);
        if (c.preset == 2) {
            EXPECT_EQ(CountOf(log, CodeLine(3704)), 1);
        }
    }
    EXPECT_FALSE(CTransformer() != [] {
        CTransformer t;
        t.SetDefaults(2);
        return t;
    }());
}

TEST_F(Transformers, TwoWindingDatabaseTag) {
    CTransformer t;
    t.SetDefaults(1);
    t.m_strTag = "<DB_TRANSFORMER_DATA>";
    std::vector<uint8_t> bytes = Store(t);
    EXPECT_EQ(t.m_strTag, "<TRANSFORMER_DATA>");
    CTransformer expected;
    expected.SetDefaults(1);
    EXPECT_EQ(bytes, Store(expected));

    // A file that holds the database tag loads without a warning.
    fw::Archive ar;
    ar.WriteString("<DB_TRANSFORMER_DATA>");
    std::vector<uint8_t> rest(bytes.begin() + 1 + 18, bytes.end());
    ar.WriteBytes(rest.data(), rest.size());
    fw::Archive in(ar.Bytes());
    CTransformer loaded;
    loaded.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(loaded != expected);
    EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Transformers, TwoWindingFromDatabaseRecord) {
    CTransformerDb db;
    db.m_strName = "DB part";
    for (size_t i = 0; i < 7; ++i) {
        db.m_dTurns[i] = 10.0 + double(i);
        db.m_dDcResistance[i] = 20.0 + double(i);
        db.m_dAcResistance[i] = 30.0 + double(i);
        db.m_dOcInductance[i] = 40.0 + double(i);
    }
    for (size_t i = 0; i < db.m_dShortedInductance.size(); ++i) db.m_dShortedInductance[i] = 100.0 + double(i);
    db.m_dCorePowerLoss = 0.25;
    db.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 2.0));

    CTransformer t;
    t.m_dCoupling = 0.3;
    t = db;
    EXPECT_EQ(t.m_strTag, "<TRANSFORMER_DATA>");
    EXPECT_EQ(t.m_strName, "DB part");
    EXPECT_EQ(t.m_dPrimaryTurns, 10.0);
    EXPECT_EQ(t.m_dSecondaryTurns, 12.0);
    EXPECT_EQ(t.m_dPrimaryDcResistance, 20.0);
    EXPECT_EQ(t.m_dSecondaryDcResistance, 22.0);
    EXPECT_EQ(t.m_dPrimaryAcResistance, 30.0);
    EXPECT_EQ(t.m_dSecondaryAcResistance, 32.0);
    EXPECT_EQ(t.m_dPrimaryInductance, 40.0);
    EXPECT_EQ(t.m_dSecondaryInductance, 42.0);
    EXPECT_EQ(t.m_dSecondaryShortedInductance, 100.0);  // the pair (0, 2)
    EXPECT_EQ(t.m_dCoupling, 0.3);
    EXPECT_EQ(t.m_dCorePowerLoss, 0.25);
    EXPECT_FALSE(t.m_CoreSatChar != db.m_CoreSatChar);
}

// ---------------------------------------------------------------------------
// CPwrTransformer

TEST_F(Transformers, PowerTransformerDefaults) {
    CPwrTransformer t;
    EXPECT_EQ(t.m_strTag, "<PWR_TRANSFORMER_DATA>");
    EXPECT_EQ(t.m_strName, "Default");
    for (int w = 0; w < CPwrTransformer::kWindings; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(t.m_dTurns[size_t(w)], 1.0);
        EXPECT_EQ(t.m_dDcResistance[size_t(w)], 0.0);
        EXPECT_EQ(t.m_dAcResistance[size_t(w)], 0.0);
        EXPECT_EQ(t.m_dOpenInductance[size_t(w)], 1.0);
        EXPECT_EQ(t.m_dCapacitance[size_t(w)], 1e-13);
    }
    for (int p = 0; p < CPwrTransformer::kPairs; ++p) {
        EXPECT_EQ(t.m_dShortedInductance[size_t(p)], 0.0);
        EXPECT_EQ(t.m_dCoupling[size_t(p)], 0.0);
    }
    EXPECT_EQ(t.m_Connections.code, (std::array<int32_t, 8>{2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(t.m_dCorePowerLoss, 0.0);
    EXPECT_FALSE(t.m_CoreSatChar.HasPoints());
}

TEST_F(Transformers, PowerTransformerPairOrder) {
    using T = CPwrTransformer;
    int expected = 0;
    for (int e = T::kPrimary; e < T::kWindings; ++e)
        for (int l = e + 1; l < T::kWindings; ++l) EXPECT_EQ(T::PairIndex(e, l), expected++);
    EXPECT_EQ(expected, T::kPairs);
    EXPECT_EQ(T::PairIndex(T::kSecondary1, T::kReset), 8);
    EXPECT_EQ(T::PairIndex(T::kSecondary4, T::kReset), 14);
    EXPECT_EQ(T::PairIndex(2, 2), -1);
    EXPECT_EQ(T::PairIndex(3, 1), -1);
    EXPECT_EQ(T::PairIndex(-1, 1), -1);
    EXPECT_EQ(T::PairIndex(0, 6), -1);
}

TEST_F(Transformers, PowerTransformerPreset) {
    using T = CPwrTransformer;
    T t;
    t.SetDefaults(0, Outputs({1, 1, 0, 0}), FALSE);
    for (int w = 0; w < T::kWindings; ++w) {
        EXPECT_EQ(t.m_dTurns[size_t(w)], 10.0);
        EXPECT_EQ(t.m_dOpenInductance[size_t(w)], 2e-4);
        EXPECT_EQ(t.m_dDcResistance[size_t(w)], 1e-6);
        EXPECT_EQ(t.m_dAcResistance[size_t(w)], 1.0);
        EXPECT_EQ(t.m_dCapacitance[size_t(w)], 1e-13);
    }
    EXPECT_EQ(t.m_dShortedInductance,
              (std::array<double, 15>{2e-6, 2e-6, 2e-6, 2e-6, 1e-6,  // primary shorted
                                      2e-6, 2e-6, 2e-6, 2e-6,        // secondary 1 shorted
                                      2e-6, 2e-6, 2e-6, 2e-6, 2e-6, 2e-6}));
    EXPECT_EQ(t.m_Connections.code, (std::array<int32_t, 8>{2, 3, 2, 3, 2, 3, 2, 3}));

    // Outputs 1 and 2: k = sqrt((2e-4 - 2e-6) / 2e-4) = sqrt(0.99) for each pair; the rest stay 0.
    EXPECT_NEAR(t.Coupling(T::kPrimary, T::kSecondary1), 0.99498743710662, 1e-13);
    EXPECT_NEAR(t.Coupling(T::kPrimary, T::kSecondary2), 0.99498743710662, 1e-13);
    EXPECT_NEAR(t.Coupling(T::kSecondary1, T::kSecondary2), 0.99498743710662, 1e-13);
    int computed = 0;
    for (double k : t.m_dCoupling) computed += k != 0 ? 1 : 0;
    EXPECT_EQ(computed, 3);
    EXPECT_EQ(t.m_nOutputPresent, (std::array<int32_t, 4>{1, 1, 0, 0}));
    EXPECT_TRUE(Log().empty());

    // A transformer has the preset's windings, for one to four outputs, with the reset winding and
    // without, and as the primary section leaves it (the reset winding a copy of the primary).
    for (int outputs = 1; outputs <= 4; ++outputs)
        for (const BOOL withReset : {FALSE, TRUE}) {
            SCOPED_TRACE(std::to_string(outputs) + (withReset ? " with reset" : ""));
            const OutputEnables enables = Outputs({1, outputs > 1, outputs > 2, outputs > 3});
            T x;
            x.SetDefaults(0, enables, withReset);
            x.CopyPrimaryToResetWinding();
            ASSERT_TRUE(x.ComputeCoupling(enables, withReset));
            EXPECT_EQ(part_forms::UnrealizableWindings(x, outputs, withReset != 0), std::vector<int>{});
            EXPECT_TRUE(part_forms::PowerTransformerOutside(x, outputs, withReset != 0).empty());
        }

    // An unknown variant keeps the defaults, couplings computed from them.
    T unknown;
    unknown.SetDefaults(1, Outputs({1, 0, 0, 0}), FALSE);
    T expected;
    expected.ComputeCoupling(Outputs({1, 0, 0, 0}), FALSE);
    EXPECT_FALSE(unknown != expected);
    EXPECT_EQ(unknown.Coupling(T::kPrimary, T::kSecondary1), 1.0);
    EXPECT_EQ(CountOf(Log(), CodeLine(3710)), 1);
    EXPECT_EQ(CountOf(Log(), "Parts:"), 1);
}

// Each pair's coefficient out of range fails with that pair's code, clears
// every coefficient and stops.
TEST_F(Transformers, PowerTransformerCouplingFailureCodes) {
    using T = CPwrTransformer;
    struct Case {
        int earlier, later, code;
    };
    const Case cases[] = {
        {T::kPrimary, T::kSecondary1, 3713},    {T::kSecondary1, T::kReset, 3714},
        {T::kPrimary, T::kSecondary2, 3715},    {T::kSecondary2, T::kReset, 3716},
        {T::kPrimary, T::kSecondary3, 3717},    {T::kSecondary3, T::kReset, 3718},
        {T::kPrimary, T::kSecondary4, 3719},    {T::kSecondary4, T::kReset, 3720},
        {T::kPrimary, T::kReset, 3721},         {T::kSecondary1, T::kSecondary2, 3722},
        {T::kSecondary1, T::kSecondary3, 3723}, {T::kSecondary1, T::kSecondary4, 3724},
        {T::kSecondary2, T::kSecondary3, 3725}, {T::kSecondary2, T::kSecondary4, 3726},
        {T::kSecondary3, T::kSecondary4, 3727},
    };
    const OutputEnables all = Outputs({1, 1, 1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        RestartLog();
        T t;
        t.SetDefaults(0, all, TRUE);
        ASSERT_EQ(t.Coupling(T::kSecondary4, T::kReset), std::sqrt((2e-4 - 2e-6) / 2e-4));
        // Shorted above open circuit: a negative ratio.
        t.ShortedInductance(c.earlier, c.later) = 2 * t.m_dOpenInductance[size_t(c.later)];
        T before = t;
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_FALSE(t.ComputeCoupling(all, TRUE));
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
        for (double k : t.m_dCoupling) EXPECT_EQ(k, 0.0);
        t.m_dCoupling = before.m_dCoupling;
        EXPECT_FALSE(t != before);
        EXPECT_EQ(CountOf(Log(), CodeLine(c.code)), 1);
        EXPECT_EQ(CountOf(Log(), "Parts:"), 1);
    }
}

TEST_F(Transformers, PowerTransformerCouplingInputs) {
    using T = CPwrTransformer;
    struct Case {
        const char* name;
        std::array<int32_t, 4> outputs;
        BOOL withReset;
        std::function<void(T&)> change;
        BOOL ok;
        int code;
    };
    const Case cases[] = {
        {"primary turns 0", {1, 0, 0, 0}, FALSE, [](T& t) { t.m_dTurns[T::kPrimary] = 0; }, FALSE, 3712},
        {"primary inductance 0", {1, 0, 0, 0}, FALSE, [](T& t) { t.m_dOpenInductance[T::kPrimary] = 0; }, FALSE, 3712},
        {"present secondary without turns", {1, 0, 1, 0}, FALSE, [](T& t) { t.m_dTurns[T::kSecondary3] = 0; }, FALSE,
         3712},
        {"absent secondary without turns", {1, 0, 0, 0}, FALSE, [](T& t) { t.m_dTurns[T::kSecondary3] = 0; }, TRUE, 0},
        {"no output at all", {0, 0, 0, 0}, FALSE, [](T&) {}, TRUE, 0},
        {"any non-zero flag is present", {0, 0, 0, -1}, FALSE, [](T& t) { t.ShortedInductance(0, 4) = 20; }, FALSE,
         3719},
        // Open-circuit inductance 0: the ratio is not formed.
        {"secondary inductance 0", {1, 0, 0, 0}, FALSE, [](T& t) { t.m_dOpenInductance[T::kSecondary1] = 0; }, FALSE,
         3713},
        {"reset inductance 0", {1, 0, 0, 0}, TRUE, [](T& t) { t.m_dOpenInductance[T::kReset] = 0; }, FALSE, 3714},
        {"reset inductance 0, reset unused", {1, 0, 0, 0}, FALSE, [](T& t) { t.m_dOpenInductance[T::kReset] = 0; },
         TRUE, 0},
        {"shorted NaN", {0, 1, 0, 0}, FALSE, [](T& t) { t.ShortedInductance(0, 2) = kNaN; }, FALSE, 3715},
        {"shorted equals open circuit", {1, 0, 0, 0}, FALSE, [](T& t) { t.ShortedInductance(0, 1) = 2e-4; }, TRUE, 0},
        {"absent output's pair is not checked", {1, 0, 1, 0}, TRUE,
         [](T& t) {
             t.ShortedInductance(T::kPrimary, T::kSecondary2) = 50;
             t.ShortedInductance(T::kSecondary1, T::kSecondary2) = 50;
             t.ShortedInductance(T::kSecondary2, T::kReset) = 50;
         },
         TRUE, 0},
        // The first failure in the calculation order is the one reported.
        {"first failure wins", {1, 1, 0, 0}, TRUE,
         [](T& t) {
             t.ShortedInductance(T::kSecondary1, T::kSecondary2) = 50;
             t.ShortedInductance(T::kPrimary, T::kReset) = 50;
         },
         FALSE, 3721},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartLog();
        T t;
        t.SetDefaults(0, Outputs({0, 0, 0, 0}), FALSE);
        // Coefficients that the calculation does not reach keep their values.
        t.m_dCoupling.fill(0.25);
        c.change(t);
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(t.ComputeCoupling(Outputs(c.outputs), c.withReset), c.ok);
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
        EXPECT_EQ(t.m_nOutputPresent, c.outputs);
        std::string log = Log();
        EXPECT_EQ(CountOf(log, "Parts:"), c.code ? 1 : 0);
        if (c.code) {
            EXPECT_EQ(CountOf(log, CodeLine(c.code)), 1);
            for (double k : t.m_dCoupling) EXPECT_EQ(k, 0.0);
        }
    }

    // Absent outputs and the unused reset winding keep their coefficients.
    T t;
    t.SetDefaults(0, Outputs({0, 0, 0, 0}), FALSE);
    t.m_dCoupling.fill(0.25);
    ASSERT_TRUE(t.ComputeCoupling(Outputs({1, 0, 1, 0}), FALSE));
    for (int p = 0; p < T::kPairs; ++p) {
        bool reached = p == T::PairIndex(0, 1) || p == T::PairIndex(0, 3) || p == T::PairIndex(1, 3);
        EXPECT_EQ(t.m_dCoupling[size_t(p)] == 0.25, !reached) << p;
    }
}

TEST_F(Transformers, PowerTransformerCopyAndCompare) {
    using T = CPwrTransformer;
    T a;
    a.SetDefaults(0, Outputs({1, 1, 1, 1}), TRUE);
    T b;
    b = a;
    EXPECT_FALSE(a != b);
    // The working flags are neither copied nor compared.
    EXPECT_EQ(b.m_nOutputPresent, (std::array<int32_t, 4>{0, 0, 0, 0}));
    b.m_nOutputPresent = {1, 0, 1, 0};
    EXPECT_FALSE(a != b);

    b.Coupling(T::kSecondary4, T::kReset) += 1e-9;
    EXPECT_TRUE(a != b);
    b = a;
    b.m_Connections[T::kEndH] = 1;
    EXPECT_TRUE(a != b);
    b = a;
    b.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 1e-4));
    EXPECT_TRUE(a != b);
    a = b;
    EXPECT_FALSE(a != b);
    // The copy owns its points.
    b.m_CoreSatChar.InitDefaults();
    EXPECT_TRUE(a.m_CoreSatChar.HasPoints());
}

TEST_F(Transformers, PowerTransformerCopyPrimaryToReset) {
    using T = CPwrTransformer;
    T t;
    t.SetDefaults(0, Outputs({1, 0, 0, 0}), TRUE);
    t.m_dAcResistance[T::kReset] = 7.0;
    t.m_dCapacitance[T::kReset] = 3e-12;
    T before = t;
    t.CopyPrimaryToResetWinding();
    EXPECT_EQ(t.m_dTurns[T::kReset], 10.0);
    EXPECT_EQ(t.m_dDcResistance[T::kReset], 1e-6);
    EXPECT_EQ(t.m_dOpenInductance[T::kReset], 2e-4);
    EXPECT_EQ(t.m_dAcResistance[T::kReset], 7.0);
    EXPECT_EQ(t.m_dCapacitance[T::kReset], 3e-12);
    EXPECT_EQ(t.m_dShortedInductance, before.m_dShortedInductance);
    EXPECT_EQ(t.m_dCoupling, before.m_dCoupling);
}

// The connection codes are archived H first and A last.
TEST_F(Transformers, PowerTransformerConnectionOrderInArchive) {
    using T = CPwrTransformer;
    T t;
    t.m_Connections.code = {2, 1, 1, 3, 2, 0, 1, 3};  // A .. H
    std::vector<uint8_t> bytes = Store(t);
    // Tag (1 + 22), schema 2, name (1 + 7), 4 x 6 + 15 + 6 + 15 doubles.
    size_t offset = 23 + 2 + 8 + 60 * 8;
    fw::Archive ar(std::vector<uint8_t>(bytes.begin() + long(offset), bytes.end()));
    std::array<int32_t, 8> archived{};
    for (auto& c : archived) c = ar.ReadI32();
    EXPECT_EQ(archived, (std::array<int32_t, 8>{3, 1, 0, 2, 3, 1, 1, 2}));
    EXPECT_EQ(ar.ReadF64(), 0.0);  // core power loss follows

    fw::Archive in(bytes);
    T loaded;
    loaded.Serialize(in);
    EXPECT_EQ(loaded.m_Connections.code, t.m_Connections.code);
}

// The couplings are derived values: a file's are computed again from its inductances, so
// that a damaged one (above 1, huge, not a number) never reaches a run; one the inductances
// give none for becomes 0, and a 0 (never computed) stays.
TEST_F(Transformers, PowerTransformerCouplingsComputedAgainOnLoad) {
    using T = CPwrTransformer;
    T t;
    t.SetDefaults(0, Outputs({1, 1, 0, 0}), TRUE);
    const T computed = t;
    ASSERT_GT(computed.Coupling(T::kPrimary, T::kSecondary1), 0.9);
    struct Case {
        const char* name;
        double stored;
        double shorted;  // primary to secondary 2
        double expected;
    };
    const double kDerived = computed.Coupling(T::kPrimary, T::kSecondary2);
    const Case cases[] = {
        {"above 1", 1.5, 2e-6, kDerived},
        {"huge", 1e300, 2e-6, kDerived},
        {"huge negative", -1e300, 2e-6, kDerived},
        {"not a number", kNaN, 2e-6, 0.0},  // mended to 0 as it is read
        {"stale", 0.5, 2e-6, kDerived},
        {"inductances give none", 0.9, 20.0, 0.0},  // shorted above the secondary's open 10 H
        {"never computed", 0.0, 2e-6, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T damaged = computed;
        damaged.Coupling(T::kPrimary, T::kSecondary2) = c.stored;
        damaged.ShortedInductance(T::kPrimary, T::kSecondary2) = c.shorted;
        fw::Archive in(Store(damaged));
        T loaded;
        loaded.Serialize(in);
        EXPECT_EQ(loaded.Coupling(T::kPrimary, T::kSecondary2), c.expected);
        // The others as computed.
        EXPECT_EQ(loaded.Coupling(T::kPrimary, T::kSecondary1), computed.Coupling(T::kPrimary, T::kSecondary1));
        EXPECT_EQ(loaded.Coupling(T::kPrimary, T::kReset), computed.Coupling(T::kPrimary, T::kReset));
    }
}

// Couplings each pair may have that no transformer has together. Every winding is 200 uH and each
// pair is given by the angle θ between the windings (k = cos θ, so S = L·sin²θ with the earlier
// winding shorted): a transformer has the grid exactly when the couplings' matrix is positive
// semidefinite, for three windings the angles' triangle inequality.
TEST_F(Transformers, GridsNoTransformerHas) {
    using T = CPwrTransformer;
    constexpr double kL = 200e-6;
    const double four = std::acos(std::sqrt(0.99));  // four_outputs: 2 uH with the primary shorted
    const double among = std::acos(0.99);             // and 3.98 uH with another secondary shorted
    struct Angle {
        int earlier, later;
        double theta;
    };
    struct Case {
        const char* name;
        int outputs;
        bool withReset;
        std::vector<Angle> angles;  // over four_outputs' grid
        std::vector<int> named;
    };
    const int P = T::kPrimary, S1 = T::kSecondary1, S2 = T::kSecondary2, S3 = T::kSecondary3, R = T::kReset;
    const Case cases[] = {
        {"four_outputs' grid", 4, false, {}, {}},
        // 100 nH with the primary shorted: sqrt(3.98) > sqrt(0.1) + sqrt(2).
        {"secondary 1 at 100 nH with the primary shorted", 4, false, {{P, S1, std::asin(std::sqrt(0.1e-6 / kL))}},
         {P, S1, S2}},
        {"the same with secondary 1 alone", 1, false, {{P, S1, std::asin(std::sqrt(0.1e-6 / kL))}}, {}},
        // θ(P;S1) = θ(P;S2) + θ(S1;S2): the windings' flux directions in one plane, a transformer.
        {"on the triangle's edge", 2, false, {{P, S1, 0.1}, {P, S2, 0.05}, {S1, S2, 0.05}}, {}},
        {"just past it", 2, false, {{P, S1, 0.1001}, {P, S2, 0.05}, {S1, S2, 0.05}}, {P, S1, S2}},
        {"past it the other way", 2, false, {{P, S1, 0.01}, {P, S2, 0.05}, {S1, S2, 0.0601}}, {P, S1, S2}},
        // Every three realizable (1 + b - 2a² > 0), the four not (1 + 2b - 3a² < 0): the angles'
        // triangles alone do not tell.
        {"four windings whose every three a transformer has", 3, false,
         {{P, S1, std::acos(std::sqrt(0.4))}, {P, S2, std::acos(std::sqrt(0.4))}, {P, S3, std::acos(std::sqrt(0.4))},
          {S1, S2, std::acos(0.01)}, {S1, S3, std::acos(0.01)}, {S2, S3, std::acos(0.01)}},
         {P, S1, S2, S3}},
        {"a reset winding not in use", 1, false, {{P, R, 0.01}, {S1, R, 0.3}}, {}},
        {"a reset winding in use", 1, true, {{P, R, 0.01}, {S1, R, 0.3}}, {P, S1, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T x;
        x.SetDefaults(0, Outputs({1, 1, 1, 1}), TRUE);
        for (double& l : x.m_dOpenInductance) l = kL;
        for (int a = T::kPrimary; a < T::kWindings; ++a)
            for (int b = a + 1; b < T::kWindings; ++b) {
                const double theta = a == T::kPrimary ? four : among;
                x.ShortedInductance(a, b) = kL * std::sin(theta) * std::sin(theta);
            }
        for (const Angle& g : c.angles) x.ShortedInductance(g.earlier, g.later) = kL * std::pow(std::sin(g.theta), 2);
        ASSERT_TRUE(x.ComputeCoupling(Outputs({1, c.outputs > 1, c.outputs > 2, c.outputs > 3}), TRUE));
        EXPECT_EQ(part_forms::UnrealizableWindings(x, c.outputs, c.withReset), c.named);
    }

    // Windings made as a transformer makes them, each a direction of flux in space (all within one
    // octant, so that every coupling is positive): never refused.
    std::mt19937 random(75);
    std::uniform_real_distribution<double> unit(0.05, 1.0);
    for (int n = 0; n < 200; ++n) {
        double u[T::kWindings][3];
        for (auto& v : u) {
            const double a = unit(random), b = unit(random), c = unit(random) * (n % 2 ? 1.0 : 1e-3);
            const double norm = std::sqrt(a * a + b * b + c * c);
            v[0] = a / norm, v[1] = b / norm, v[2] = c / norm;
        }
        // The largest open circuit inductance, so that the least shorted inductance (1 nH) holds
        // the windings' every angle as it is.
        constexpr double kLargest = 100.0;
        T x;
        x.SetDefaults(0, Outputs({1, 1, 1, 1}), TRUE);
        for (double& l : x.m_dOpenInductance) l = kLargest;
        for (int a = T::kPrimary; a < T::kWindings; ++a)
            for (int b = a + 1; b < T::kWindings; ++b) {
                const double k = std::min(1.0, u[a][0] * u[b][0] + u[a][1] * u[b][1] + u[a][2] * u[b][2]);
                x.ShortedInductance(a, b) = std::max(1e-9, kLargest * (1.0 - k * k));
            }
        ASSERT_TRUE(x.ComputeCoupling(Outputs({1, 1, 1, 1}), TRUE));
        EXPECT_EQ(part_forms::UnrealizableWindings(x, 4, true), std::vector<int>{}) << n;
    }
}

// The value a grid no transformer has is mended by, and its range: a winding of the windings
// named, its open circuit inductance or one of its inductances with another shorted; one that
// makes every winding in use a transformer's first, then the latest winding's, then the widest.
// Each end and the middle of the range is a transformer's, a step past an end that is not the
// editor's own limit is not; the ends are the closed forms' rounded inward to three digits.
TEST_F(Transformers, GridMendedByOneValue) {
    using T = CPwrTransformer;
    const int P = T::kPrimary, S1 = T::kSecondary1, S2 = T::kSecondary2;
    // Secondaries 2 to 4 (and the reset winding) of 1 turn and 10 H, 10 nH among themselves.
    auto oneTurnSecondaries = [](T& x) {
        x.m_dTurns = {10.0, 10.0, 1.0, 1.0, 1.0, 1.0};
        x.m_dOpenInductance = {2e-4, 2e-4, 10.0, 10.0, 10.0, 10.0};
        x.m_dShortedInductance = {2e-6, 2e-6, 2e-6, 2e-6, 1e-6, 2e-6, 2e-6, 2e-6, 2e-6,
                                  1e-8, 1e-8, 1e-8, 1e-8, 1e-8, 1e-8};
    };
    // Windings of 200 uH at the angles θ (k = cos θ, S = L·sin²θ).
    auto angles = [](double pS1, double pS2, double s1S2) {
        return [=](T& x) {
            x.m_dOpenInductance.fill(2e-4);
            x.ShortedInductance(T::kPrimary, T::kSecondary1) = 2e-4 * std::pow(std::sin(pS1), 2);
            x.ShortedInductance(T::kPrimary, T::kSecondary2) = 2e-4 * std::pow(std::sin(pS2), 2);
            x.ShortedInductance(T::kSecondary1, T::kSecondary2) = 2e-4 * std::pow(std::sin(s1S2), 2);
        };
    };
    // Secondary 2's angles to the primary and to secondary 1 both sqrt(2 uH / L): they reach
    // θ(P; S1) = asin(0.1) together at L = 2 uH / sin²(asin(0.1) / 2).
    const double half = std::pow(std::sin(std::asin(0.1) / 2.0), 2);
    struct Case {
        const char* name;
        int outputs;
        std::function<void(T&)> grid;
        int later;
        int earlier;
        bool whole;
        double min, max;  // the closed form's, before rounding; 0: found by the condition alone
        bool minIsLimit;  // the editor's own: shorted inductances 2 uH + 1 nH
    };
    const Case cases[] = {
        {"1-turn secondaries, 2 outputs", 2, oneTurnSecondaries, S2, -1, true, 2.001e-6, 2e-6 / half, true},
        // Secondary 2's range would mend the three windings named and break secondaries 3 and 4's
        // sets with secondary 2; secondary 1's open circuit inductance near theirs mends them all.
        {"1-turn secondaries, 4 outputs", 4, oneTurnSecondaries, S1, -1, true, 0.0, 0.0, false},
        // θ(P; S1) = 0.3 past 0.02 + 0.25; secondary 2's angle to the primary from 0.3 - 0.25 to
        // 0.3 + 0.25 is the widest range (its open circuit inductance moves both of its angles).
        {"one angle of the triangle too small", 2, angles(0.3, 0.02, 0.25), S2, P, true,
         2e-4 * std::pow(std::sin(0.05), 2), 2e-4 * std::pow(std::sin(0.55), 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutputEnables enables = Outputs({1, c.outputs > 1, c.outputs > 2, c.outputs > 3});
        T x;
        x.SetDefaults(0, enables, FALSE);
        c.grid(x);
        ASSERT_TRUE(x.ComputeCoupling(enables, FALSE));
        const part_forms::GridMend mend = part_forms::MendUnrealizableGrid(x, c.outputs, false);
        EXPECT_EQ(mend.windings, (std::vector<int>{P, S1, S2}));
        EXPECT_EQ(mend.later, c.later);
        EXPECT_EQ(mend.earlier, c.earlier);
        EXPECT_EQ(mend.whole, c.whole);
        EXPECT_TRUE(mend.alsoChange.empty());
        const std::string later = part_forms::WindingName(c.later);
        EXPECT_EQ(mend.what, c.earlier < 0 ? later + " open circuit inductance"
                                           : later + " inductance with the primary shorted");
        if (c.max > 0.0) {
            EXPECT_GE(mend.min, c.min);
            EXPECT_LE(mend.min, c.min * 1.01);
            EXPECT_LE(mend.max, c.max);
            EXPECT_GE(mend.max, c.max * 0.99);
        }
        // The three windings (every winding, for a whole range) with the value at v.
        auto realizable = [&](double v) {
            T y = x;
            (c.earlier < 0 ? y.m_dOpenInductance[size_t(c.later)] : y.ShortedInductance(c.earlier, c.later)) = v;
            EXPECT_TRUE(y.ComputeCoupling(enables, FALSE));
            return part_forms::UnrealizableWindings(y, c.whole ? c.outputs : 2, false).empty();
        };
        EXPECT_TRUE(realizable(mend.min));
        EXPECT_TRUE(realizable(std::sqrt(mend.min * mend.max)));
        EXPECT_TRUE(realizable(mend.max));
        if (c.max == 0.0) continue;
        EXPECT_FALSE(realizable(c.max * 1.01));
        if (!c.minIsLimit) {
            EXPECT_FALSE(realizable(c.min * 0.99));
        }
    }

    // A grid a transformer has needs no value.
    T preset;
    preset.SetDefaults(0, Outputs({1, 1, 1, 1}), TRUE);
    const part_forms::GridMend none = part_forms::MendUnrealizableGrid(preset, 4, true);
    EXPECT_TRUE(none.windings.empty());
    EXPECT_EQ(none.later, -1);
}

TEST_F(Transformers, PowerTransformerDatabaseTag) {
    CPwrTransformer t;
    t.SetDefaults(0, Outputs({1, 0, 0, 0}), FALSE);
    CPwrTransformer expected = t;
    t.m_strTag = "<DB_TRANSFORMER_DATA>";
    std::vector<uint8_t> bytes = Store(t);
    EXPECT_EQ(t.m_strTag, "<PWR_TRANSFORMER_DATA>");
    EXPECT_EQ(bytes, Store(expected));

    fw::Archive ar;
    ar.WriteString("<DB_TRANSFORMER_DATA>");
    ar.WriteBytes(bytes.data() + 23, bytes.size() - 23);
    fw::Archive in(ar.Bytes());
    CPwrTransformer loaded;
    loaded.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(loaded != expected);
    EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Transformers, PowerTransformerFromDatabaseRecord) {
    using T = CPwrTransformer;
    CTransformerDb db;
    db.m_strName = "DB power";
    for (size_t i = 0; i < 7; ++i) {
        db.m_dTurns[i] = 10.0 + double(i);
        db.m_dDcResistance[i] = 20.0 + double(i);
        db.m_dAcResistance[i] = 30.0 + double(i);
        db.m_dOcInductance[i] = 40.0 + double(i);
        db.m_dIntraCapacitance[i] = 50.0 + double(i);
    }
    for (size_t i = 0; i < db.m_dShortedInductance.size(); ++i) db.m_dShortedInductance[i] = 100.0 + double(i);
    db.m_nConnection = {11, 12, 13, 14, 15, 16, 17, 18};  // A, C, B, D, E, F, G, H
    db.m_dCorePowerLoss = 0.5;
    db.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 2.0));

    T t;
    t.m_dShortedInductance.fill(-1.0);
    t.m_dCoupling.fill(0.75);
    t = db;
    EXPECT_EQ(t.m_strTag, "<PWR_TRANSFORMER_DATA>");
    EXPECT_EQ(t.m_strName, "DB power");
    // Database windings 0, 2 .. 6 are ours 0 .. 5.
    const size_t dbWinding[6] = {0, 2, 3, 4, 5, 6};
    for (size_t w = 0; w < 6; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(t.m_dTurns[w], 10.0 + double(dbWinding[w]));
        EXPECT_EQ(t.m_dDcResistance[w], 20.0 + double(dbWinding[w]));
        EXPECT_EQ(t.m_dAcResistance[w], 30.0 + double(dbWinding[w]));
        EXPECT_EQ(t.m_dOpenInductance[w], 40.0 + double(dbWinding[w]));
        EXPECT_EQ(t.m_dCapacitance[w], 50.0 + double(dbWinding[w]));
    }
    for (int e = 0; e < 6; ++e) {
        for (int l = e + 1; l < 6; ++l) {
            SCOPED_TRACE(testing::Message() << e << "," << l);
            double v = t.ShortedInductance(e, l);
            if (e != T::kPrimary && l == T::kReset) {
                EXPECT_EQ(v, -1.0);  // Secondary k / Reset keep theirs
            } else {
                int dbPair = CTransformerDb::PairIndex(int(dbWinding[e]), int(dbWinding[l]));
                EXPECT_EQ(v, 100.0 + dbPair);
            }
        }
    }
    EXPECT_EQ(t.m_Connections.code, (std::array<int32_t, 8>{11, 13, 12, 14, 15, 16, 17, 18}));
    for (double k : t.m_dCoupling) EXPECT_EQ(k, 0.75);
    EXPECT_EQ(t.m_dCorePowerLoss, 0.5);
    EXPECT_FALSE(t.m_CoreSatChar != db.m_CoreSatChar);
}

// ---------------------------------------------------------------------------
// Summaries

TEST_F(Transformers, SummariesMatchGoldenText) {
    using T = CPwrTransformer;
    auto power = [](std::array<int32_t, 4> outputs, BOOL withReset) {
        T t;
        t.SetDefaults(0, Outputs(outputs), withReset);
        t.m_strName = "PT-1";
        t.m_Connections.code = {2, 1, 1, 0, 3, 3, 2, 3};
        t.m_dCorePowerLoss = 0.75;
        return t;
    };
    struct Case {
        const char* golden;
        std::function<void(fw::File&)> write;
    };
    const Case cases[] = {
        {"CTransformer.txt",
         [](fw::File& f) {
             CTransformer t;
             t.SetDefaults(1);
             t.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(0.5, 1e-5));
             t.m_CoreSatChar.m_arPoints.AddCopy(1, CObCurrentInductance(2.0, 4e-6));
             EXPECT_TRUE(t.WriteSummary(f));
         }},
        {"CPwrTransformerAllOutputsReset.txt",
         [&](fw::File& f) {
             T t = power({1, 1, 1, 1}, TRUE);
             t.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(3.0, 1e-4));
             EXPECT_TRUE(t.WriteSummary(f, Outputs({1, 1, 1, 1}), TRUE));
         }},
        // Secondary 4 lists couplings to enabled secondaries only; three
        // enabled outputs list the ends F down to A.
        {"CPwrTransformerOutputs124Reset.txt",
         [&](fw::File& f) { EXPECT_TRUE(power({1, 1, 0, 1}, TRUE).WriteSummary(f, Outputs({1, 1, 0, 1}), TRUE)); }},
        // Every winding and pair distinct, so a value taken from the wrong
        // winding or pair shows.
        {"CPwrTransformerDistinct.txt",
         [](fw::File& f) {
             T t;
             t.m_strName = "PT-2";
             for (size_t w = 0; w < T::kWindings; ++w) {
                 t.m_dTurns[w] = 10.0 + double(w);
                 t.m_dDcResistance[w] = 1e-3 * double(w + 1);
                 t.m_dAcResistance[w] = 0.1 * double(w + 1);
                 t.m_dOpenInductance[w] = 2e-4 * double(w + 1);
                 t.m_dCapacitance[w] = 1e-12 * double(w + 1);
             }
             for (size_t p = 0; p < T::kPairs; ++p) {
                 t.m_dShortedInductance[p] = 1e-6 * double(p + 1);
                 t.m_dCoupling[p] = 0.9 + 0.001 * double(p);
             }
             t.m_Connections.code = {3, 1, 1, 1, 1, 1, 1, 2};
             EXPECT_TRUE(t.WriteSummary(f, Outputs({1, 1, 1, 1}), TRUE));
         }},
        {"CPwrTransformerNoOutputs.txt",
         [&](fw::File& f) { EXPECT_TRUE(power({0, 0, 0, 0}, FALSE).WriteSummary(f, Outputs({0, 0, 0, 0}), FALSE)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        fw::StringFile f;
        c.write(f);
        ExpectGolden(c.golden, f.text);
    }
}

TEST_F(Transformers, PowerTransformerSummaryWithoutOutputs) {
    CPwrTransformer t;
    fw::StringFile f;
    t.WriteSummary(f, Outputs({0, 0, 0, 0}), FALSE);
    EXPECT_EQ(f.text,
              "\r\n    Name or Part Number:  Default"
              "\r\n    Primary Winding: "
              "\r\n      Turns:  1.000e+000"
              "\r\n      DC Component Winding Resistance:  0.000e+000 ohms"
              "\r\n      AC Component Winding Resistance:  0.000e+000 ohms"
              "\r\n      Open Circuit Inductance:  1.000e+000 henry"
              "\r\n      Intrawinding Capacitance:  1.000e-013 farad"
              "\r\n    Winding Connections: "
              "\r\n    Core Power Loss:  0.000e+000 watts");
}

}  // namespace
