/*
 * Tests the line filter, line rectifier and input capacitor sections: their chain checks, presets,
 * text summaries, archive layout, comparison, and loading of damaged or odd files. Tests compare
 * the boxes collected in the fixture's sink_ and the entries returned by Logged() against message
 * ids (Msg) and module/code pairs (Code). Chain checks run inside a FakeDoc, where the rectifier
 * reads the filter's source type and the capacitor reads the rectifier's topology, and FakeDoc
 * records each modified call. Summaries and stored bytes are also compared with golden files
 * through ExpectGolden. The helpers below build named filters, table points and record sequences
 * stored in one shared archive.
 */
#include <cmath>
#include <set>

#include "CircuitTestSupport.h"
#include "circuit/LoadCheck.h"

using namespace circuit_test;

namespace {

// Adds nothing to ReportingTest, so sink_, Logged(), Msg, Code, Store, Load, Summary and the
// golden helpers all come from the support header.
class LineSections : public ReportingTest {};

// Rectifiers each line source type allows, and input capacitors each
// rectifier allows, as the variant tables list them.
const std::map<WORD, std::set<WORD>> kRectifiersFor = {
    {0, {0, 1}}, {1, {1, 2, 3}}, {2, {1, 4, 5}}, {3, {1, 4, 5}}, {999, {}}};
// Both 999 rows are empty, so a section whose upstream is not chosen accepts no topology at all.
// Because .at() is used, every source, and every rectifier value that can remain after a check,
// must be a key here.
const std::map<WORD, std::set<WORD>> kCapacitorsFor = {
    {0, {0, 1}}, {1, {0, 1}}, {2, {0, 1}}, {3, {2, 3}}, {4, {0, 1}}, {5, {2, 3}}, {999, {}}};

// Passes the current count as the position, so points stay in the order of the calls.
void AddPoint(CObArrayTimeMagnitude& table, double time, double magnitude) {
    CObTimeMagnitude p;
    p.m_dTime = time;
    p.m_dMagnitude = magnitude;
    table.AddCopy(table.GetCount(), p);
}

// A line filter whose every record carries its own name, so that summaries
// show which record stands under which caption.
void NameParts(CLineFilter& f) {
    f.GetLineInductance().m_strName = "Line L";
    f.GetLineResistance().m_strName = "Line R";
    f.GetCapacitorIn().m_strName = "C In";
    f.GetCapacitorDamp().m_strName = "C Damp";
    f.GetInductorIn1().m_strName = "L In1";
    f.GetInductorIn2().m_strName = "L In2";
    f.GetInductorDamp().m_strName = "L Damp";
    f.GetResistorDamp1().m_strName = "R Damp1";
    f.GetResistorDamp2().m_strName = "R Damp2";
    // The voltage gets distinct AC and DC values plus two DC points and one AC point, so the
    // archive and comparison tests work with tables that are not empty.
    CLineVoltage& v = f.GetLineVoltage();
    v.m_dACPeakMagnitude = 170.0;
    v.m_dACFrequency = 60.0;
    v.m_dDCMagnitude = 12.5;
    AddPoint(v.GetDCMagnitudeTable(), 0.0, 12.5);
    AddPoint(v.GetDCMagnitudeTable(), 1e-3, 13.0);
    AddPoint(v.GetACMagnitudeTable(), 2e-3, 160.0);
}

// Separates the parts of a golden text, so a diff shows which topology, source or variant produced
// a line.
std::string Banner(const std::string& s) { return "\n==== " + s + " ====\n"; }

// Records stored one after another in one archive, as an owner stores them
// (object arrays number their classes per archive).
Bytes StoreSeq(std::initializer_list<const fw::Object*> records) {
    fw::Archive ar;
    // Serialize is not const, so the cast lets callers pass addresses of const records.
    for (const fw::Object* r : records) const_cast<fw::Object*>(r)->Serialize(ar);
    return ar.Bytes();
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks

TEST_F(LineSections, ChainCheckOverSourceRectifierAndCapacitor) {
    // Crosses 5 sources, 7 rectifiers and 5 capacitors, 175 combinations in all, including 999 and
    // topologies that a given source rejects.
    const WORD sources[] = {0, 1, 2, 3, 999};
    const WORD rectifiers[] = {0, 1, 2, 3, 4, 5, 999};
    const WORD capacitors[] = {0, 1, 2, 3, 999};
    for (WORD src : sources) {
        for (WORD rect : rectifiers) {
            for (WORD cap : capacitors) {
                SCOPED_TRACE("source " + std::to_string(src) + " rectifier " + std::to_string(rect) + " capacitor " +
                             std::to_string(cap));
                // A fresh document and a cleared sink for each combination, so modifiedCalls and
                // boxes hold only what this check produced.
                FakeDoc doc;
                sink_.Clear();
                doc.lineFilter.SetLineSourceType(src);
                doc.lineRectifier.SetTopology(rect);
                doc.inputCapacitor.SetTopology(cap);

                // The rectifier is checked first because the capacitor's allowed set depends on
                // the rectifier topology left after its own check. Example: source 0, rectifier 2
                // and capacitor 0 give rectifier 999 (2 is not in {0, 1}), then capacitor 999 from
                // the empty row, two modified calls, and boxes 52110 then 52106.
                doc.lineRectifier.CheckChosen(TRUE);
                doc.inputCapacitor.CheckChosen(TRUE);

                const WORD rectAfter = kRectifiersFor.at(src).count(rect) ? rect : 999;
                // Keyed by rectAfter, not rect, to mirror that order.
                const WORD capAfter = kCapacitorsFor.at(rectAfter).count(cap) ? cap : 999;
                EXPECT_EQ(doc.lineRectifier.GetTopology(), rectAfter);
                EXPECT_EQ(doc.inputCapacitor.GetTopology(), capAfter);
                // Validity follows only whether the topology left after the check is something
                // other than 999.
                EXPECT_EQ(doc.lineRectifier.IsValid(), rectAfter != 999 ? TRUE : FALSE);
                EXPECT_EQ(doc.inputCapacitor.IsValid(), capAfter != 999 ? TRUE : FALSE);

                // Marked modified once per topology that really changed.
                std::vector<BOOL> modified;
                // Only a real change adds an entry. A topology that was 999 and stays 999 adds
                // none, yet with report TRUE it still gets a box below.
                if (rectAfter != rect) modified.push_back(TRUE);
                if (capAfter != cap) modified.push_back(TRUE);
                EXPECT_EQ(doc.modifiedCalls, modified);

                // One box per section left at 999, with the rectifier's box first, in call order.
                std::vector<std::string> boxes;
                if (rectAfter == 999) boxes.push_back(Msg(52110));
                if (capAfter == 999) boxes.push_back(Msg(52106));
                EXPECT_EQ(sink_.boxes, boxes);
            }
        }
    }
}

// Source 1 allows only rectifiers 1 to 3, so 7 is reset to 999 and marks the design once.
// Reporting FALSE keeps the box away.
TEST_F(LineSections, ChainCheckResetsAnUnknownTopologyAndStaysQuietWithoutReport) {
    FakeDoc doc;
    doc.lineFilter.SetLineSourceType(1);
    doc.lineRectifier.SetTopology(7);
    doc.lineRectifier.CheckChosen(FALSE);
    EXPECT_EQ(doc.lineRectifier.GetTopology(), 999);
    EXPECT_EQ(doc.modifiedCalls, std::vector<BOOL>{TRUE});
    EXPECT_TRUE(sink_.boxes.empty());

    // A section already at 999 neither changes nor marks the design.
    doc.modifiedCalls.clear();
    doc.lineFilter.SetLineSourceType(0);
    doc.lineRectifier.CheckChosen(FALSE);
    doc.inputCapacitor.CheckChosen(FALSE);
    EXPECT_TRUE(doc.modifiedCalls.empty());
    EXPECT_TRUE(sink_.boxes.empty());
}

// With no document there is no filter to read. Topology 1, which every listed source allows, still
// drops to 999 and raises box 52110.
TEST_F(LineSections, ChainCheckWithoutDocumentTreatsTheSourceAsNotChosen) {
    CLineRectifier rect;
    rect.SetTopology(1);
    rect.CheckChosen(TRUE);
    EXPECT_EQ(rect.GetTopology(), 999);
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{Msg(52110)});
}

// Each case lists its messages in the order the check raises them. Example: a new filter with
// source 999, variant 999 and zero voltages raises three messages, while DC with AC but no
// frequency raises only 52092.
TEST_F(LineSections, LineFilterCheckRunsEveryTestInOrder) {
    struct Case {
        const char* name;
        WORD source;
        double ac, freq, dc;
        WORD variant;
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"new line filter", 999, 0, 0, 0, 999, {52111, 52091, 52109}},
        {"DC with AC but no frequency", 0, 5, 0, 10, 9, {52092}},
        {"AC with a negative frequency", 1, 170, -60, 0, 3, {52092}},
        {"zero magnitudes and no frequency", 1, 0, 0, 0, 0, {52091}},
        {"complete AC", 1, 170, 60, 0, 8, {}},
        {"complete DC", 0, 0, 0, 48, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both report modes run so that validity is shown not to depend on reporting. FALSE must
        // raise no box.
        for (BOOL report : {TRUE, FALSE}) {
            sink_.Clear();
            CLineFilter f;
            f.SetLineSourceType(c.source);
            f.GetLineVoltage().m_dACPeakMagnitude = c.ac;
            f.GetLineVoltage().m_dACFrequency = c.freq;
            f.GetLineVoltage().m_dDCMagnitude = c.dc;
            f.SetTopology(c.variant);
            f.CheckChosen(report);
            // Valid exactly when the case expects no message.
            EXPECT_EQ(f.IsValid(), c.messages.empty() ? TRUE : FALSE);
            std::vector<std::string> expected;
            if (report)
                for (UINT id : c.messages) expected.push_back(Msg(id));
            EXPECT_EQ(sink_.boxes, expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Defaults and presets

TEST_F(LineSections, PresetsOfTheSections) {
    // A new rectifier's diode has 0 V forward voltage. The preset sets it to 0.7 and keeps
    // topology 2.
    CLineRectifier rect;
    EXPECT_EQ(rect.GetDiode().m_dForwardVoltage, 0.0);
    rect.SetTopology(2);
    rect.SetDefaults();
    EXPECT_EQ(rect.GetDiode().m_dForwardVoltage, 0.7);
    EXPECT_EQ(rect.GetTopology(), 2);

    CInputCapacitor cap;
    cap.SetDefaults();
    EXPECT_EQ(cap.GetCapacitorIn().m_dCapacitance, 1e-3);
    EXPECT_EQ(cap.GetCapacitorIn().m_dBreakdownVoltage, 10000.0);
    EXPECT_EQ(cap.GetCapacitorDamp().m_dCapacitance, 1e-14);
    EXPECT_EQ(cap.GetResistorDamp().m_dResistance, 1e-6);

    CLineFilter f;
    NameParts(f);
    f.SetLineSourceType(1);
    f.SetTopology(4);
    // Copies are taken before SetDefaults to show that the preset leaves the line source records,
    // source type and variant alone, and resets only the filter's own parts to records named
    // "Default".
    const CLineVoltage voltage = f.GetLineVoltage();
    const CInductor lineL = f.GetLineInductance();
    f.SetDefaults();
    EXPECT_FALSE(f.GetLineVoltage() != voltage);
    EXPECT_FALSE(f.GetLineInductance() != lineL);
    EXPECT_EQ(f.GetLineResistance().m_strName, "Line R");
    EXPECT_EQ(f.GetLineSourceType(), 1);
    EXPECT_EQ(f.GetTopology(), 4);
    EXPECT_EQ(f.GetInductorIn1().m_dInductance, 1e-4);
    EXPECT_EQ(f.GetInductorIn2().m_dInductance, 1e-4);
    EXPECT_EQ(f.GetInductorDamp().m_dInductance, 1e-4);
    EXPECT_EQ(f.GetCapacitorIn().m_strName, "Default");
    EXPECT_EQ(f.GetResistorDamp2().m_strName, "Default");
    // No preset lookup logged anything.
    EXPECT_TRUE(Logged().empty());  // every preset exists
}

// ---------------------------------------------------------------------------
// Summaries

TEST_F(LineSections, LineRectifierSummaryPerTopology) {
    CLineRectifier rect;
    // Diode preset 0, renamed so that the summaries show which record is printed.
    rect.GetDiode().SetDefaults(0);
    rect.GetDiode().m_strName = "Bridge Diode";
    std::string all;
    for (WORD t : {0, 1, 2, 3, 4, 5, 999}) {
        rect.SetTopology(t);
        all += Banner("topology " + std::to_string(t)) + Summary(rect);
    }
    // Topology 4's heading, followed by its single diode caption "Both Diodes".
    rect.SetTopology(4);
    const std::string four = Summary(rect);
    EXPECT_EQ(four.find("\r\n\r\nLine Rectifier:  Full Wave Single Capacitor\r\n  Both Diodes:  "), 0u);
    rect.SetTopology(999);
    EXPECT_EQ(Summary(rect), "\r\n\r\nLine Rectifier:  \r\n  Not Selected");
    EXPECT_TRUE(Logged().empty());

    // Topology 6 is outside the known set. Only the heading prints and code 56050/702 is logged.
    // The earlier empty-log check makes this the only entry. The golden text comes from the loop
    // above and does not include it.
    rect.SetTopology(6);
    EXPECT_EQ(Summary(rect), "\r\n\r\nLine Rectifier:  ");
    EXPECT_EQ(Logged(), std::vector<std::string>{Code(56050, 702)});
    ExpectGolden("LineRectifierSummary.txt", all);
}

TEST_F(LineSections, InputCapacitorSummaryPerTopology) {
    CInputCapacitor cap;
    cap.SetDefaults();
    cap.GetCapacitorIn().m_strName = "Bulk";
    cap.GetCapacitorDamp().m_strName = "Damp C";
    cap.GetResistorDamp().m_strName = "Damp R";
    std::string all;
    for (WORD t : {0, 1, 2, 3, 999}) {
        cap.SetTopology(t);
        all += Banner("topology " + std::to_string(t)) + Summary(cap);
    }
    cap.SetTopology(0);
    const std::string single = Summary(cap);
    EXPECT_EQ(single.find("\r\n\r\nInput Capacitor:  Single Capacitor\r\n  Capacitor In:  "), 0u);
    // Both damp records have names that contain "Damp", so its absence shows that topology 0
    // prints neither of them.
    EXPECT_EQ(single.find("Damp"), std::string::npos);
    cap.SetTopology(4);
    EXPECT_EQ(Summary(cap), "\r\n\r\nInput Capacitor:  ");
    EXPECT_EQ(Logged(), std::vector<std::string>{Code(56044, 502)});
    ExpectGolden("InputCapacitorSummary.txt", all);
}

TEST_F(LineSections, LineFilterSummaryPerSourceAndVariant) {
    CLineFilter f;
    NameParts(f);
    std::string all;
    // The first loop holds variant 9 across all sources. The second holds source 1 across all
    // variants.
    for (WORD src : {0, 1, 2, 3, 999}) {
        f.SetLineSourceType(src);
        f.SetTopology(9);
        all += Banner("source " + std::to_string(src)) + Summary(f);
    }
    f.SetLineSourceType(1);
    for (WORD v : {0, 1, 2, 3, 4, 5, 6, 7, 8, 999}) {
        f.SetTopology(v);
        all += Banner("variant " + std::to_string(v)) + Summary(f);
    }
    ExpectGolden("LineFilterSummary.txt", all);

    // Which record stands under which caption, variant by variant.
    const std::map<WORD, std::vector<std::string>> parts = {
        {0, {"Inductor In=L In2"}},
        {1, {"Inductor In=L In2", "Resistor Damp=R Damp2"}},
        {2, {"Inductor In=L In2", "Resistor Damp=R Damp2", "Inductor Damp=L Damp"}},
        {3, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In"}},
        {4, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In", "Capacitor Damp=C Damp",
             "Resistor Damp=R Damp1"}},
        {5, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In", "Resistor Damp=R Damp2"}},
        {6, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In", "Resistor Damp=R Damp2",
             "Inductor Damp=L Damp"}},
        {7, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In", "Capacitor Damp=C Damp",
             "Resistor Damp1=R Damp1", "Resistor Damp2=R Damp2"}},
        {8, {"Inductor In1=L In1", "Inductor In2=L In2", "Capacitor In=C In", "Capacitor Damp=C Damp",
             "Resistor Damp1=R Damp1", "Resistor Damp2=R Damp2", "Inductor Damp=L Damp"}},
        {9, {}},
    };
    for (const auto& [variant, expected] : parts) {
        f.SetTopology(variant);
        const std::string text = Summary(f);
        std::vector<std::string> found;
        // The search starts at the Line Filter heading so that the line source's inductance and
        // resistance records printed before it are skipped. If the heading is missing, pos is npos
        // and no parts are found.
        size_t pos = text.find("\r\n\r\nLine Filter:  ");
        // Begins with the colon that ends a caption, so pos lands on that colon and the caption
        // text runs up to it.
        const std::string nameCaption = ":  \r\n    Name or Part Number:  ";
        while ((pos = text.find(nameCaption, pos)) != std::string::npos) {
            // rfind from pos finds the caption line's start, and +4 skips its CRLF and two spaces.
            // Example: "\r\n  Inductor In:  \r\n    Name or Part Number:  L In2\r\n" gives
            // "Inductor In=L In2".
            const size_t captionStart = text.rfind("\r\n  ", pos) + 4;
            const size_t nameStart = pos + nameCaption.size();
            const size_t nameEnd = text.find("\r\n", nameStart);
            found.push_back(text.substr(captionStart, pos - captionStart) + "=" +
                            text.substr(nameStart, nameEnd - nameStart));
            // Resumes after the name, so the next search finds the next record.
            pos = nameEnd;
        }
        EXPECT_EQ(found, expected) << "variant " << variant;
    }

    // Variant 0 shows the second input inductor as "Inductor In".
    f.SetTopology(0);
    const std::string v0 = Summary(f);
    EXPECT_NE(v0.find("\r\n  Inductor In:  \r\n    Name or Part Number:  L In2"), std::string::npos) << v0;
    // Without a line source no voltage, inductance or resistance lines.
    f.SetLineSourceType(999);
    const std::string none = Summary(f);
    // Topology is still 0 from the check above, hence the heading "1 Stage No Damping" right after
    // the unchosen source.
    EXPECT_EQ(none.find("\r\n\r\nLine Source:\r\n  Not Selected\r\n\r\nLine Filter:  1 Stage No Damping"), 0u);
    EXPECT_EQ(none.find("Line Voltage"), std::string::npos);
    // The voltage shows its DC magnitude first.
    f.SetLineSourceType(0);
    const std::string dc = Summary(f);
    EXPECT_LT(dc.find("DC Magnitude: "), dc.find("AC Peak Magnitude: "));
    EXPECT_TRUE(Logged().empty());

    // Variant 10 is unknown. Only the logged code 56048/602 matters here, so the summary text is
    // discarded.
    f.SetTopology(10);
    Summary(f);
    EXPECT_EQ(Logged(), std::vector<std::string>{Code(56048, 602)});
}

// ---------------------------------------------------------------------------
// Archive

TEST_F(LineSections, RecordsArchiveInTheirDocumentedLayout) {
    CLineFilter f;
    NameParts(f);
    f.SetLineSourceType(2);
    f.SetTopology(7);
    // Clears the needs-defaults flag, so the second base int is stored as 0. The rectifier and
    // capacitor below are never cleared and store 1.
    f.ClearNeedsDefaults();
    CLineVoltage& v = f.GetLineVoltage();
    // The voltage stores AC peak, AC frequency and DC magnitude as doubles in that order, then its
    // DC table and AC table in one archive.
    const Bytes voltage = ByteBuilder()
                              .Header("<LINE_VOLTAGE_DATA>")
                              .F64(170.0)
                              .F64(60.0)
                              .F64(12.5)
                              .Raw(StoreSeq({&v.GetDCMagnitudeTable(), &v.GetACMagnitudeTable()}))
                              .bytes;
    EXPECT_EQ(Store(v), voltage);
    // The base record (topology word, two ints) comes before the filter header and the source type
    // word. The ten records follow in this order, all in one archive, with the voltage and its
    // tables nested third.
    const Bytes filter = ByteBuilder()
                             .Header("<BASE_SECTION_DATA>")
                             .U16(7)
                             .I32(0)
                             .I32(0)
                             .Header("<LINE_FILTER_DATA>")
                             .U16(2)
                             .Raw(StoreSeq({&f.GetLineInductance(), &f.GetLineResistance(), &v, &f.GetCapacitorIn(),
                                            &f.GetCapacitorDamp(), &f.GetInductorIn1(), &f.GetInductorIn2(),
                                            &f.GetInductorDamp(), &f.GetResistorDamp1(), &f.GetResistorDamp2()}))
                             .bytes;
    EXPECT_EQ(Store(f), filter);
    ExpectGolden("LineFilter.bin", AsString(Store(f)));

    CLineRectifier rect;
    rect.SetTopology(3);
    rect.GetDiode().SetDefaults(2);
    // After its class header the rectifier stores only its diode.
    const Bytes rectBytes = ByteBuilder()
                                .Header("<BASE_SECTION_DATA>")
                                .U16(3)
                                .I32(0)
                                .I32(1)
                                .Header("<LINE_RECTIFIER_DATA>")
                                .Raw(Store(rect.GetDiode()))
                                .bytes;
    EXPECT_EQ(Store(rect), rectBytes);
    ExpectGolden("LineRectifier.bin", AsString(rectBytes));

    CInputCapacitor cap;
    cap.SetDefaults();
    cap.SetTopology(1);
    // Topology 1 still stores all three parts.
    const Bytes capBytes = ByteBuilder()
                               .Header("<BASE_SECTION_DATA>")
                               .U16(1)
                               .I32(0)
                               .I32(1)
                               .Header("<INPUT_CAPACITOR_DATA>")
                               .Raw(Store(cap.GetCapacitorIn()))
                               .Raw(Store(cap.GetCapacitorDamp()))
                               .Raw(Store(cap.GetResistorDamp()))
                               .bytes;
    EXPECT_EQ(Store(cap), capBytes);
    ExpectGolden("InputCapacitor.bin", AsString(capBytes));
}

TEST_F(LineSections, StoreLoadAndCompareEqual) {
    FakeDoc doc;
    CLineFilter f;
    NameParts(f);
    f.SetLineSourceType(1);
    f.SetTopology(8);
    // Source 1 with variant 8 and NameParts' voltage passes the check, so the loaded copy must
    // come back valid.
    f.CheckChosen(FALSE);
    CLineFilter fl;
    EXPECT_TRUE(Load(fl, Store(f)));
    // Records have only !=, so equality is shown by its negation.
    EXPECT_FALSE(fl != f);
    EXPECT_TRUE(fl.IsValid());

    CLineRectifier r;
    r.SetTopology(5);
    r.GetDiode().m_strName = "Fast";
    CLineRectifier rl;
    EXPECT_TRUE(Load(rl, Store(r)));
    EXPECT_FALSE(rl != r);

    CInputCapacitor c;
    c.SetTopology(3);
    c.SetDefaults();
    CInputCapacitor cl;
    EXPECT_TRUE(Load(cl, Store(c)));
    EXPECT_FALSE(cl != c);

    // Copies compare equal too.
    CLineFilter fc;
    fc = f;
    EXPECT_FALSE(fc != f);
    CInputCapacitor cc;
    cc = c;
    EXPECT_FALSE(cc != c);
    EXPECT_TRUE(sink_.boxes.empty());
    EXPECT_TRUE(Logged().empty());
}

// Each change touches one member, or the needs-defaults flag, of a default filter. Each one must
// make != true, and assignment must carry it over.
TEST_F(LineSections, EveryMemberTakesPartInTheComparison) {
    using Change = void (*)(CLineFilter&);
    const Change filterChanges[] = {
        [](CLineFilter& f) { f.SetLineSourceType(0); },
        [](CLineFilter& f) { f.GetLineInductance().m_dInductance = 2; },
        [](CLineFilter& f) { f.GetLineResistance().m_dResistance = 2; },
        [](CLineFilter& f) { AddPoint(f.GetLineVoltage().GetACMagnitudeTable(), 5, 5); },
        [](CLineFilter& f) { f.GetCapacitorIn().m_dCapacitance = 2; },
        [](CLineFilter& f) { f.GetCapacitorDamp().m_dCapacitance = 2; },
        [](CLineFilter& f) { f.GetInductorIn1().m_dInductance = 2; },
        [](CLineFilter& f) { f.GetInductorIn2().m_dInductance = 2; },
        [](CLineFilter& f) { f.GetInductorDamp().m_dInductance = 2; },
        [](CLineFilter& f) { f.GetResistorDamp1().m_dResistance = 2; },
        [](CLineFilter& f) { f.GetResistorDamp2().m_dResistance = 2; },
        [](CLineFilter& f) { f.SetTopology(3); },
        [](CLineFilter& f) { f.ClearNeedsDefaults(); },
    };
    const CLineFilter base;
    for (size_t i = 0; i < std::size(filterChanges); ++i) {
        CLineFilter changed = base;
        filterChanges[i](changed);
        EXPECT_TRUE(changed != base) << "change " << i;
        CLineFilter copy;
        copy = changed;
        EXPECT_FALSE(copy != changed) << "change " << i;
    }

    CInputCapacitor cap;
    cap.SetTopology(0);
    CInputCapacitor capChanged = cap;
    capChanged.GetResistorDamp().m_dResistance = 47.0;  // not shown by topology 0, still compared
    EXPECT_TRUE(capChanged != cap);

    CLineRectifier rect;
    CLineRectifier rectChanged = rect;
    // The diode's name alone takes part in the comparison.
    rectChanged.GetDiode().m_strName = "Other";
    EXPECT_TRUE(rectChanged != rect);
}

TEST_F(LineSections, DamagedClassRecordsFallBackAndKeepTheBaseRecord) {
    // Each damaged class record: the base record (topology 2) stays, the
    // class record's defaults apply, the once-only warning and the code.
    auto classRecord = [](const std::string& tag, uint16_t schema) {
        ByteBuilder b;
        // Base record: topology 2 and ints 1 and 0, which must load as valid and not needing
        // defaults, followed by the class tag.
        b.Header("<BASE_SECTION_DATA>").U16(2).I32(1).I32(0).Str(tag);
        if (tag.find("_DATA>") != std::string::npos) b.U16(schema);  // a wrong tag stops before the schema
        return b.bytes;
    };
    struct Expect {
        const char* tag;
        uint16_t schema;
        UINT box;
        UINT module;
        int code;
    };
    // A wrong tag gives box 52080 and the module's first code. A right tag with an unread schema
    // gives 52081 and the next code. Example: "<LINE_FILTER_DATA>" with schema 3 expects 52081 and
    // 56048/601.
    const Expect rows[] = {
        {"<LINE_FILTER>", 0, 52080, 56048, 600},     {"<LINE_FILTER_DATA>", 3, 52081, 56048, 601},
        {"<LINE_RECTIFIER>", 0, 52080, 56050, 700},  {"<LINE_RECTIFIER_DATA>", 1, 52081, 56050, 701},
        {"<INPUT_CAPACITOR>", 0, 52080, 56044, 500}, {"<INPUT_CAPACITOR_DATA>", 1, 52081, 56044, 501},
    };
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.tag + std::string(" schema ") + std::to_string(e.schema));
        // Each row starts a new load, so every row can expect the warning box.
        NewLoad();
        Bytes bytes = classRecord(e.tag, e.schema);
        std::unique_ptr<CSection> s;
        // Each section is given content that differs from its class defaults, so the checks below
        // show that the class record was replaced and not kept. For example, the filter's source 1
        // becomes 999 and "kept?" becomes "Default".
        if (e.module == 56048) {
            auto f = std::make_unique<CLineFilter>();
            NameParts(*f);
            f->SetLineSourceType(1);
            s = std::move(f);
        } else if (e.module == 56050) {
            auto r = std::make_unique<CLineRectifier>();
            r->GetDiode().m_strName = "kept?";
            s = std::move(r);
        } else {
            auto c = std::make_unique<CInputCapacitor>();
            c->SetDefaults();
            s = std::move(c);
        }
        fw::Archive ar(bytes);
        s->Serialize(ar);
        // The load consumes every byte even though the class record ends early.
        EXPECT_TRUE(ar.AtEnd());
        EXPECT_EQ(s->GetTopology(), 2);
        EXPECT_TRUE(s->IsValid());
        EXPECT_FALSE(s->NeedsDefaults());
        EXPECT_EQ(sink_.boxes, std::vector<std::string>{Msg(e.box)});
        // The box is logged too, before the module code.
        EXPECT_EQ(Logged(), (std::vector<std::string>{Msg(e.box), Code(e.module, e.code)}));
        if (auto* f = dynamic_cast<CLineFilter*>(s.get())) {
            // The tag is reset to the current one even when the file held a wrong tag.
            EXPECT_EQ(f->GetClassTag(), "<LINE_FILTER_DATA>");
            EXPECT_EQ(f->GetLineSourceType(), 999);
            EXPECT_EQ(f->GetLineVoltage().GetDCMagnitudeTable().GetCount(), 0);
            EXPECT_EQ(f->GetInductorIn1().m_strName, "Default");
        } else if (auto* r = dynamic_cast<CLineRectifier*>(s.get())) {
            EXPECT_EQ(r->GetClassTag(), "<LINE_RECTIFIER_DATA>");
            EXPECT_EQ(r->GetDiode().m_strName, "Default");
        } else if (auto* c = dynamic_cast<CInputCapacitor*>(s.get())) {
            EXPECT_EQ(c->GetClassTag(), "<INPUT_CAPACITOR_DATA>");
            EXPECT_FALSE(c->GetCapacitorIn() != CCapacitor());
        }
    }
}

// A finite value outside what the editor takes is kept, for Problem Check and Start to name; a
// value no number stands for is replaced by 0, and held for the open to name once the design is
// read (as Problem Check names it).
TEST_F(LineSections, LineVoltageLoadFailuresAndReplacedValues) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> boxes;
        std::vector<std::string> log;
        double freq;
        bool held = false;
    };
    // Each buffer holds AC peak, AC frequency and DC magnitude, then two zero words. Only one
    // field per buffer differs from an ordinary value.
    const Bytes tail = ByteBuilder().F64(170).F64(-60).F64(0).U16(0).U16(0).bytes;
    const Bytes notANumber = ByteBuilder().F64(std::nan("")).F64(60).F64(0).U16(0).U16(0).bytes;
    const Bytes infinite = ByteBuilder().F64(0).F64(60).F64(-HUGE_VAL).U16(0).U16(0).bytes;
    const Bytes impossible = ByteBuilder().F64(1e300).F64(60).F64(0).U16(0).U16(0).bytes;
    const Bytes tooFast = ByteBuilder().F64(170).F64(2e7).F64(0).U16(0).U16(0).bytes;
    const Case cases[] = {
        {"wrong tag", ByteBuilder().Str("<LINE_VOLT>").bytes, {Msg(52080)}, {Msg(52080), Code(56052, 13100)}, 0.0},
        {"wrong schema", ByteBuilder().Str("<LINE_VOLTAGE_DATA>").U16(2).bytes, {Msg(52081)},
         {Msg(52081), Code(56052, 13101)}, 0.0},
        {"negative frequency", ByteBuilder().Header("<LINE_VOLTAGE_DATA>").Raw(tail).bytes, {}, {}, -60.0},
        {"AC peak not a number", ByteBuilder().Header("<LINE_VOLTAGE_DATA>").Raw(notANumber).bytes, {}, {}, 60.0,
         true},
        {"infinite DC magnitude", ByteBuilder().Header("<LINE_VOLTAGE_DATA>").Raw(infinite).bytes, {}, {}, 60.0,
         true},
        {"AC peak of 1e300 V", ByteBuilder().Header("<LINE_VOLTAGE_DATA>").Raw(impossible).bytes, {}, {}, 60.0},
        {"AC frequency of 20 MHz", ByteBuilder().Header("<LINE_VOLTAGE_DATA>").Raw(tooFast).bytes, {}, {}, 2e7},
    };
    // The wrong tag and wrong schema cases expect frequency 0, so a failed record does not keep
    // the 50 Hz set below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewLoad();
        // Emptied first, so the check after the load sees only this case.
        TakeReplacedValues();
        NonFiniteHold hold;
        CLineVoltage v;
        // The prior 50 Hz and one AC point show that every load overwrites the frequency and
        // empties the AC table.
        v.m_dACFrequency = 50.0;
        AddPoint(v.GetACMagnitudeTable(), 1, 1);
        EXPECT_TRUE(Load(v, c.bytes));
        EXPECT_EQ(v.GetACFrequency(), c.freq);
        EXPECT_TRUE(std::isfinite(v.GetACPeakMagnitude()) && std::isfinite(v.GetDCMagnitude()));
        EXPECT_EQ(v.GetACMagnitudeTable().GetCount(), 0);
        EXPECT_EQ(v.m_strTag, "<LINE_VOLTAGE_DATA>");
        EXPECT_EQ(sink_.boxes, c.boxes);
        EXPECT_EQ(Logged(), c.log);
        // Non-finite values go to the hold, not to the replaced-values list, which stays empty in
        // every case.
        EXPECT_EQ(TakeReplacedValues(), std::vector<std::string>{});
        double read = 0.0;
        // Only the NaN and infinite cases are held. Finite but far values such as 1e300 V or 2e7
        // Hz are kept as read, with nothing held.
        EXPECT_EQ(TakeNonFiniteRead(&v.m_dACPeakMagnitude, read) || TakeNonFiniteRead(&v.m_dDCMagnitude, read), c.held);
    }
}

TEST_F(LineSections, UnknownSourceTypeOrVariantInAFileReadsAsNotChosen) {
    // The variant is the base record's topology word; the source type word
    // follows the base record and the class header.
    const size_t variantAt = ByteBuilder().Header("<BASE_SECTION_DATA>").bytes.size();
    // The source type word follows the whole base record (word plus two ints) and the filter
    // header.
    const size_t sourceAt =
        ByteBuilder().Header("<BASE_SECTION_DATA>").U16(0).I32(0).I32(0).Header("<LINE_FILTER_DATA>").bytes.size();
    struct Case {
        const char* name;
        size_t at;
        uint16_t value;
        WORD sourceAfter, variantAfter;
    };
    // A bad source type reads as 999 and leaves variant 8. A bad variant reads as 999 and leaves
    // source 3.
    const Case cases[] = {
        {"source type 7", sourceAt, 7, 999, 8},
        {"source type 998", sourceAt, 998, 999, 8},
        {"variant 10", variantAt, 10, 3, 999},
        {"variant 1000", variantAt, 1000, 3, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewLoad();
        FakeDoc doc;
        CLineFilter f;
        NameParts(f);
        f.SetLineSourceType(3);
        f.SetTopology(8);
        f.CheckChosen(FALSE);
        // Asserted so the stored bytes describe a valid filter, which the final invalid check
        // contrasts with.
        ASSERT_TRUE(f.IsValid());
        Bytes bytes = Store(f);
        // The word is patched low byte first, matching the little-endian words ByteBuilder writes.
        bytes[c.at] = uint8_t(c.value & 0xFF);
        bytes[c.at + 1] = uint8_t(c.value >> 8);
        CLineFilter loaded;
        // Source 1 before loading shows that the value read from the file replaces it.
        loaded.SetLineSourceType(1);
        EXPECT_TRUE(Load(loaded, bytes));
        EXPECT_EQ(loaded.GetLineSourceType(), c.sourceAfter);
        EXPECT_EQ(loaded.GetTopology(), c.variantAfter);
        EXPECT_EQ(loaded.GetInductorDamp().m_strName, "L Damp");  // the rest still loads
        EXPECT_TRUE(sink_.boxes.empty());
        EXPECT_FALSE(TakeReplacedValues().empty());
        // The unknown word raises no box. It leaves a replaced value and logs code 56048/603.
        EXPECT_EQ(Logged(), (std::vector<std::string>{Code(56048, 603)}));
        loaded.CheckChosen(FALSE);
        EXPECT_FALSE(loaded.IsValid());
    }
}
