// What a design file holds that no dialog could have entered is damage, said once at open
// and mended there, so that the design is safe to edit and to check: a NaN or an infinity takes
// its field's default, and a section variant past its list leaves the section not chosen
// (Problem Check then asks for it, and the run is refused). Each is named by its section and
// field; the unspecific warning (52080) is left for damage that has no name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "circuit/Doc.h"
#include "circuit/OpenCheck.h"
#include "designs/Designs.h"
#include "platform/core/Archive.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "resources/StringTable.h"
#include "DocTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DamagedValues : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Bytes Saved(CPwrQuorraDoc& doc) {
        fw::Archive ar;
        doc.Serialize(ar);
        return ar.Bytes();
    }
    // The bytes opened as File Open opens them; null when refused.
    std::unique_ptr<CPwrQuorraDoc> Open(const Bytes& bytes) {
        const std::string path = folder_ + "/design.SEF";
        test_support::WriteBytes(path, bytes);
        sink_.Clear();
        auto doc = std::make_unique<CPwrQuorraDoc>();
        if (!doc->OnOpenDocument(path)) return nullptr;
        return doc;
    }
    int Boxes(UINT id) const {
        int n = 0;
        for (const std::string& b : sink_.boxes) n += b == res::FindString(id);
        return n;
    }

    std::string folder_ = ::testing::TempDir() + "pq_damaged_" + std::to_string(::getpid());
    fw::RecordingSink sink_;
    fw::ScopedReportSink scoped_{&sink_};
};

// Replaces every stored copy of `marker` with `value`; the count of copies.
int Overwrite(Bytes& bytes, double marker, double value) {
    int n = 0;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], &marker, 8) != 0) continue;
        std::memcpy(&bytes[i], &value, 8);
        ++n;
    }
    return n;
}

TEST_F(DamagedValues, NonFiniteNumbersTakeTheirDefaultsAndAreNamed) {
    constexpr double kOnMarker = 0.01234567890123, kEslMarker = 3.21098765432109e-9;
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double bad : cases) {
        SCOPED_TRACE(bad);
        CPwrQuorraDoc source;
        source.OnNewDocument();
        BuildFirstConfiguration(source);
        source.GetPrimarySection()->GetSwitchSW1().m_dOnResistance = kOnMarker;
        source.GetLoadNetwork1()->GetResistorLoad2().m_dEsl = kEslMarker;
        Bytes bytes = Saved(source);
        ASSERT_EQ(Overwrite(bytes, kOnMarker, bad), 1);
        ASSERT_EQ(Overwrite(bytes, kEslMarker, bad), 1);

        TakeReplacedValues();
        std::unique_ptr<CPwrQuorraDoc> doc = Open(bytes);
        ASSERT_NE(doc, nullptr);
        // Each named as Problem Check names it, in place of the unspecific warning.
        EXPECT_EQ(Boxes(52080), 0);
        const std::string read = fw::Format("%.15g", bad);
        EXPECT_EQ(TakeReplacedValues(),
                  (std::vector<std::string>{
                      "The Field Effect Transistor SW1 and SW2 on resistance of the primary section: read " + read +
                          ", used " +
                          fw::Format("%.15g", CTransistorFE().m_dOnResistance),
                      "The Resistor Load2 ESL of the load network of output 1: read " + read + ", used " +
                          fw::Format("%.15g", CResistor().m_dEsl)}));
        EXPECT_EQ(doc->GetPrimarySection()->GetSwitchSW1().m_dOnResistance, CTransistorFE().m_dOnResistance);
        EXPECT_EQ(doc->GetLoadNetwork1()->GetResistorLoad2().m_dEsl, CResistor().m_dEsl);
        // The rest of the design is as it was, and it runs.
        EXPECT_EQ(doc->GetVoltageErrorAmp()->GetResistorFeedback().m_dResistance,
                  source.GetVoltageErrorAmp()->GetResistorFeedback().m_dResistance);
        sink_.Clear();
        EXPECT_TRUE(doc->PrepareAnalysis()) << (sink_.boxes.empty() ? "" : sink_.boxes[0]);
        doc->EndAnalysis();
    }
}

// The sections of a design, each of which names the numbers of its parts.
std::vector<CSection*> SectionsOf(CPwrQuorraDoc& d) {
    return {d.GetLineFilter(),          d.GetLineRectifier(),      d.GetInputCapacitor(),     d.GetPrimarySection(),
            d.GetVoltageErrorAmp(),     d.GetOptoIsolator(),       d.GetControlSection(),     d.GetSecondarySection1(),
            d.GetSecondarySection2(),   d.GetSecondarySection3(),  d.GetSecondarySection4(),  d.GetOutputChoke1(),
            d.GetOutputChoke2(),        d.GetOutputChoke3(),       d.GetOutputChoke4(),       d.Get1StgOutputFilter1(),
            d.Get1StgOutputFilter2(),   d.Get1StgOutputFilter3(),  d.Get1StgOutputFilter4(),  d.Get2StgOutputFilter1(),
            d.Get2StgOutputFilter2(),   d.Get2StgOutputFilter3(),  d.Get2StgOutputFilter4(),  d.GetLoadNetwork1(),
            d.GetLoadNetwork2(),        d.GetLoadNetwork3(),       d.GetLoadNetwork4()};
}

// Every number of every part and network, held in the file as no number, is named as it is read
// back: the names walk the same numbers the loaders read, so none is left to the unspecific
// warning.
TEST_F(DamagedValues, EveryPartNumberHeldAsNoNumberIsNamed) {
    CPwrQuorraDoc source;
    source.OnNewDocument();
    BuildFirstConfiguration(source);
    // Points of a characteristic and of a transient table are read as well.
    source.GetOutputChoke1()->GetInductorOut1().m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 1e-4));
    source.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_Transient.AddCopy(0, CObTimeMagnitude());
    int spoilt = 0;
    for (CSection* s : SectionsOf(source))
        s->ForEachPartNumber([&](double& number, const std::string&) {
            number = std::numeric_limits<double>::quiet_NaN();
            ++spoilt;
        });
    // And the numbers of the records beside the sections: the choke coupling and the networks.
    auto spoil = [&](auto& numbers) {
        for (double& n : numbers) n = std::numeric_limits<double>::quiet_NaN();
        spoilt += int(numbers.size());
    };
    spoil(source.GetOutputChokeMutualInd()->m_dShorted);
    spoil(source.GetOutputChokeMutualInd()->m_dCoupling);
    spoil(source.GetOutputChokeMutualInd()->m_dOpen);
    spoil(source.GetVoltageFeedbackNetwork()->m_dOutputWeight);
    spoil(source.GetVoltageFeedbackNetwork()->m_dModulatorWeight);
    spoil(source.GetVoltageFeedbackNetwork()->m_dModulatorRC);
    spoil(source.GetCurrentFeedbackNetwork()->m_dOutputWeight);
    spoil(source.GetCurrentLimitNetwork()->m_dOutputWeight);
    ASSERT_GT(spoilt, 500);
    TakeReplacedValues();
    std::unique_ptr<CPwrQuorraDoc> doc = Open(Saved(source));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Boxes(52080), 0);
    // The first twenty by name, the rest counted.
    const std::vector<std::string> named = TakeReplacedValues();
    ASSERT_EQ(named.size(), 21u);
    EXPECT_EQ(named[0], "The Line Inductance of the line source: read nan, used 1e-009");
    EXPECT_EQ(named.back(), "and " + std::to_string(spoilt - 20) + " more");
}

TEST_F(DamagedValues, VariantsPastTheirListLeaveTheSectionNotChosen) {
    struct Case {
        const char* what;
        CSection& (*section)(CPwrQuorraDoc&);
        WORD variant;
    };
    const Case cases[] = {
        {"output choke 2", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); }, 2},
        {"output choke 13", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); }, 13},
        {"output choke 32767", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); }, 32767},
        {"output choke 65535", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetOutputChoke1(); }, 65535},
        {"control section 5", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetControlSection(); }, 5},
        {"line filter 10", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetLineFilter(); }, 10},
        {"secondary section 1", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetSecondarySection1(); }, 1},
        {"load network 1000", [](CPwrQuorraDoc& d) -> CSection& { return *d.GetLoadNetwork1(); }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPwrQuorraDoc source;
        source.OnNewDocument();
        BuildFirstConfiguration(source);
        const WORD last = WORD(c.section(source).VariantCount() - 1);
        c.section(source).SetTopology(c.variant);
        TakeReplacedValues();
        std::unique_ptr<CPwrQuorraDoc> doc = Open(Saved(source));
        ASSERT_NE(doc, nullptr);
        // Named (section, variant read, variant used), in place of the unspecific warning.
        EXPECT_EQ(Boxes(52080), 0);
        const std::vector<std::string> named = TakeReplacedValues();
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].rfind("The variant of the ", 0), 0u) << named[0];
        EXPECT_NE(named[0].find(": read " + std::to_string(c.variant) + ", used 999"), std::string::npos) << named[0];
        EXPECT_EQ(c.section(*doc).GetTopology(), kTopologyNotChosen);
        EXPECT_FALSE(c.section(*doc).IsValid());
        // Left not chosen, the section refuses the run as Problem Check names it.
        sink_.Clear();
        EXPECT_FALSE(doc->PrepareAnalysis());
        ASSERT_EQ(sink_.boxes.size(), 1u);
        EXPECT_NE(sink_.boxes[0].find("has not been chosen"), std::string::npos) << sink_.boxes[0];
        // The last variant of the list is no damage.
        c.section(source).SetTopology(last);
        doc = Open(Saved(source));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Boxes(52080), 0);
        EXPECT_TRUE(TakeReplacedValues().empty());
        EXPECT_EQ(c.section(*doc).GetTopology(), last);
    }
}

}  // namespace

namespace {

CObEquation Token(int32_t kind, int32_t value, double number = 0.0) {
    CObEquation t;
    t.m_nKind = kind;
    if (kind == CObEquation::KIND_OPERATOR) t.m_nOperator = value;
    if (kind == CObEquation::KIND_VARIABLE) t.m_nVarId = value;
    t.m_dNumber = number;
    return t;
}

// "< v12 > * ( 2 + 3 )" as the editor leaves it.
void SetSample(CEquation& eq) {
    eq.InitDefaults();
    for (const CObEquation& t :
         {Token(CObEquation::KIND_VARIABLE, 12), Token(CObEquation::KIND_OPERATOR, CObEquation::OP_MULTIPLY),
          Token(CObEquation::KIND_OPERATOR, CObEquation::OP_LEFT_PAREN), Token(CObEquation::KIND_NUMBER, 0, 2.0),
          Token(CObEquation::KIND_OPERATOR, CObEquation::OP_ADD), Token(CObEquation::KIND_NUMBER, 0, 3.0),
          Token(CObEquation::KIND_OPERATOR, CObEquation::OP_RIGHT_PAREN)})
        eq.GetTokens().AddCopy(t);
    eq.m_strText = " < v12 > * ( 2 + 3 )";
    eq.m_nLeftParens = 1;
    eq.m_nRightParens = 1;
    eq.m_nLastEntry = CEquation::LAST_RIGHT_PAREN;
}

}  // namespace

// An equation record the editor could not have left (its stored parentheses counts, its last
// entry, a token's kind, operator or variable) drops its variable, and the open says so by the
// graph and the variable, as it names every other replaced value: not the unspecific warning,
// and never a trace that silently disappears. The other variables load as saved.
TEST_F(DamagedValues, ADamagedEquationRecordIsNamedByItsGraphAndVariable) {
    using Spoil = std::function<void(CEquation&)>;
    struct Case {
        const char* what;
        int variable;
        Spoil spoil;
        std::string named;
    };
    const std::string kGraph2 =
        "The variable 2 equation of the analysis settings (Time 2 Graph (\"Output ripple\"), Variable 2 \"< v12 > * ( 2 + 3 )\"): ";
    const std::string kDropped = "; the variable was dropped";
    const Case cases[] = {
        {"left count above the entries", 2, [](CEquation& e) { e.m_nLeftParens = 3; },
         kGraph2 + "its stored parentheses counts (3 left, 1 right) do not fit its entries (1 left, 1 right)" + kDropped},
        {"right count above the entries", 2, [](CEquation& e) { e.m_nRightParens = 2; },
         kGraph2 + "its stored parentheses counts (1 left, 2 right) do not fit its entries (1 left, 1 right)" + kDropped},
        {"uneven counts", 2, [](CEquation& e) { e.m_nLeftParens = 0; },
         kGraph2 + "its stored parentheses counts (0 left, 1 right) do not fit its entries (1 left, 1 right)" + kDropped},
        {"last entry 5", 2, [](CEquation& e) { e.m_nLastEntry = 5; },
         kGraph2 + "its last entry is of kind 5, which the editor does not make" + kDropped},
        {"last entry -1", 2, [](CEquation& e) { e.m_nLastEntry = -1; },
         kGraph2 + "its last entry is of kind -1, which the editor does not make" + kDropped},
        {"token kind 0", 2, [](CEquation& e) { e.GetTokens().TokenAt(0)->m_nKind = 0; },
         kGraph2 + "entry 1 is of kind 0, which no entry has" + kDropped},
        {"token kind 65535", 2, [](CEquation& e) { e.GetTokens().TokenAt(3)->m_nKind = 65535; },
         kGraph2 + "entry 4 is of kind 65535, which no entry has" + kDropped},
        {"operator 9", 2, [](CEquation& e) { e.GetTokens().TokenAt(1)->m_nOperator = 9; },
         kGraph2 + "entry 2 is operator 9, which the editor does not offer" + kDropped},
        {"waveform variable 510", 2, [](CEquation& e) { e.GetTokens().TokenAt(0)->m_nVarId = 510; },
         kGraph2 + "entry 1 is waveform variable 510, which the catalogue does not hold" + kDropped},
        // A number the read replaced goes with its dropped variable, not to the unspecific warning.
        {"a token's kind beside a number held as no number", 2,
         [](CEquation& e) {
             e.GetTokens().TokenAt(0)->m_nKind = 4;
             e.GetTokens().TokenAt(3)->m_dNumber = std::numeric_limits<double>::quiet_NaN();
         },
         kGraph2 + "entry 1 is of kind 4, which no entry has" + kDropped},
        // Each variable by its own graph; an untitled graph by its number alone.
        {"variable 1", 1, [](CEquation& e) { e.m_nLastEntry = 9; },
         "The variable 1 equation of the analysis settings (Time 1 Graph (\"Output voltage\"), Variable 1 \"< v12 > * ( 2 + "
         "3 )\"): its last entry is of kind 9, which "
         "the editor does not make" + kDropped},
        {"variable 4, its graph untitled", 4, [](CEquation& e) { e.GetTokens().TokenAt(6)->m_nKind = 7; },
         "The variable 4 equation of the analysis settings (Time 4 Graph, Variable 4 \"< v12 > * ( 2 + 3 )\"): entry 7 is of "
         "kind 7, which no entry has" + kDropped},
    };
    const char* const titles[] = {"Output voltage", "Output ripple", "Switch current", ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPwrQuorraDoc source;
        source.OnNewDocument();
        BuildFirstConfiguration(source);
        CAnalysisConfig& cfg = *source.GetAnalysisConfig();
        for (int v = 1; v <= CAnalysisConfig::kVariables; ++v) {
            SetSample(*cfg.GetEquation(v));
            cfg.GetGraphCfg(v - 1)->m_strTitle = titles[v - 1];
        }
        c.spoil(*cfg.GetEquation(c.variable));
        TakeReplacedValues();
        std::unique_ptr<CPwrQuorraDoc> doc = Open(Saved(source));
        ASSERT_NE(doc, nullptr);
        // Named at open, as the program names replaced values, and the design is not the file.
        EXPECT_TRUE(sink_.boxes.empty());
        EXPECT_TRUE(ReportOpenedValues(*doc));
        EXPECT_EQ(sink_.boxes, std::vector<std::string>{fw::Substitute(res::FindString(58307), "\n" + c.named)});
        for (int v = 1; v <= CAnalysisConfig::kVariables; ++v) {
            const CEquation& eq = *doc->GetAnalysisConfig()->GetEquation(v);
            if (v == c.variable) {
                EXPECT_FALSE(eq != CEquation()) << "variable " << v;
            } else {
                EXPECT_FALSE(eq != *source.GetAnalysisConfig()->GetEquation(v)) << "variable " << v;
            }
        }
        // Saved again, the design opens as it is, with nothing to name.
        sink_.Clear();
        doc = Open(Saved(*doc));
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(sink_.boxes.empty());
        EXPECT_TRUE(TakeReplacedValues().empty());
    }
}


// What a current source senses is a choice: one the program never writes is replaced with its
// default and named by the section and the source, not left to the unspecific warning.
TEST_F(DamagedValues, AChoiceOfWhatACurrentSourceSensesIsNamed) {
    CPwrQuorraDoc source;
    source.OnNewDocument();
    BuildFirstConfiguration(source);
    source.GetControlSection()->GetFeedbackCurrentSourceVIS().m_iSensedCurrent = 7;
    source.GetControlSection()->GetLimitCurrentSourceVISCL().m_iSensedCurrent = -1;
    TakeReplacedValues();
    std::unique_ptr<CPwrQuorraDoc> doc = Open(Saved(source));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(sink_.boxes.empty());
    const std::string used = std::to_string(CCrntSensSource::SENSE_PRIMARY_SWITCH);
    EXPECT_EQ(TakeReplacedValues(),
              (std::vector<std::string>{"The Feedback Current Source VIS sensed current of the control section: read 7, used " + used,
                                        "The Limit Current Source VISCL sensed current of the control section: read -1, used " + used}));
    EXPECT_EQ(doc->GetControlSection()->GetFeedbackCurrentSourceVIS().m_iSensedCurrent,
              CCrntSensSource::SENSE_PRIMARY_SWITCH);
    EXPECT_EQ(doc->GetControlSection()->GetLimitCurrentSourceVISCL().m_iSensedCurrent,
              CCrntSensSource::SENSE_PRIMARY_SWITCH);
}
