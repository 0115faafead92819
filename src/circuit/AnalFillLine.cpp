// The fill of the line source, line filter, line rectifier and input capacitor.
#include "analysis/context/AnalVariants.h"
#include "analysis/context/AnalPartNames.h"
#include "circuit/AnalFillSupport.h"

using namespace fill_support;

// Fills one LineSourceInputRec from four document parts: the line source settings held by the line
// filter, the filter itself, the line rectifier and the input capacitor. Each part has its own
// guard, so any part that is not chosen leaves its fields as they were.
void CAnalysisFill::FillLineSourceInput() {
    LineSourceInputRec& r = *m_doc.GetLineSourceInput();
    CLineFilter& filter = *m_doc.GetLineFilter();
    // The line voltage, inductance and resistance are edited in Setup > Line Source, whether or
    // not the design has a line filter.
    const char* source = kLineSourceSection;
    // The test is on the line source type rather than on Chosen(filter), so these values are
    // filled even when no filter topology is chosen, and messages name the line source section.
    if (filter.GetLineSourceType() != kTopologyNotChosen) {
        CLineVoltage& v = filter.GetLineVoltage();
        Put(r.lineInductance, filter.GetLineInductance().m_dInductance, source, "Line Inductance");
        CheckForm(filter.GetLineInductance(), forms::kInductorShort, source, "Line Inductance");
        Put(r.lineResistance, ResistanceAt(filter.GetLineResistance()), source, "Line Resistance");  // at T
        CheckForm(filter.GetLineResistance(), forms::kResistor, source, "Line Resistance");
        CheckForm(v, forms::kLineVoltage, source, "");
        Put(r.lineOffset, v.GetDCMagnitude(), source, "DC magnitude");                              // DC part
        Put(r.lineFrequency, v.GetACFrequency(), source, "AC frequency");
        Put(r.lineMagnitude, v.GetACPeakMagnitude(), source, "AC peak magnitude");
        // The DC and AC line voltages each have their own transient table, in volts.
        FillTransientTable(kLineOffsetBlockTable, v.GetDCMagnitudeTable(), "the DC line voltage", "volts");
        FillTransientTable(kLineMagnitudeBlockTable, v.GetACMagnitudeTable(), "the AC line voltage", "volts");
    }

    const char* sec = "line filter";
    if (Chosen(filter)) {
        const int v = filter.GetTopology();
        // The lambda captures sec by reference and writes four fields plus a line saturation table
        // built from the inductor's core characteristic and its inductance.
        auto inductor = [&](const CInductor& l, double& ac, double& coreLoss, double& dc, double& inductance, int table,
                            const std::string& name) {
            Put(ac, l.m_dAcResistance, sec, name + " AC resistance");
            Put(coreLoss, l.m_dCorePowerLoss, sec, name + " core loss");
            Put(dc, l.m_dDcResistance, sec, name + " DC resistance");
            Put(inductance, l.m_dInductance, sec, name + " inductance");
            FillLineSaturationTable(table, l.m_CoreSatChar, l.m_dInductance, name);
            CheckForm(l, forms::kInductor, sec, name);
        };
        // Parts of each filter variant: Inductor In1 in the two-stage variants, Inductor In2
        // ("Inductor In" of the one-stage ones) in all, Capacitor In in the two-stage ones.
        r.firstInductorOn = Flag(IsIn(v, {3, 4, 5, 6, 7, 8}));                             // Inductor In1
        r.secondInductorOn = Flag(IsIn(v, {0, 1, 2, 3, 4, 5, 6, 7, 8}));                    // Inductor In2
        r.dampingInductorOn = Flag(IsIn(v, {2, 6, 8}));                                     // Inductor Damp
        r.dampingResistorOn = Flag(IsIn(v, {1, 2, 5, 6, 7, 8}));                            // Resistor Damp2
        r.sourceOn = Flag(IsIn(v, {3, 4, 5, 6, 7, 8}));                                     // Capacitor In
        r.inputCapacitorOn = Flag(IsIn(v, {4, 7, 8}));                                      // C Damp + R Damp1
        r.timeRunFlagA = r.inputCapacitorOn;                                                // its damping branch
        // PutCapacitorGroup writes six fields of a capacitor group in one call: breakdown voltage,
        // inductance, resistance, two quantity parameters and the capacitance.
        if (r.sourceOn) {
            CCapacitor& c = filter.GetCapacitorIn();                                        // C.IN group
            PutCapacitorGroup(c, r.filterCapacitorBreakdownVoltage, r.sourceBranchInductance, r.sourceBranchResistance,
                              r.sectionQuantityParamA, r.sectionQuantityParamB, r.sourceBranchCapacitance, sec,
                              "Capacitor In");
            CheckForm(c, forms::kCapacitor, sec, "Capacitor In");
        }
        if (r.inputCapacitorOn) {
            CCapacitor& c = filter.GetCapacitorDamp();                                      // C.DAMP group
            PutCapacitorGroup(c, r.filterDampingCapacitorBreakdownVoltage, r.inputCapacitorInductance,
                              r.inputCapacitorResistance, r.sectionQuantityParamC, r.sectionQuantityParamD,
                              r.inputCapacitance, sec, "Capacitor Damp");
            // The damping resistor titles depend on the variant, so the label has to be built from
            // v.
            const std::string damp1 = CLineFilter::ResistorDamp1Title(WORD(v));
            Put(r.inputCapacitorExtraResistance, ResistanceAt(filter.GetResistorDamp1()), sec, damp1 + " resistance");
            CheckForm(c, forms::kCapacitor, sec, "Capacitor Damp");
            CheckForm(filter.GetResistorDamp1(), forms::kResistor, sec, damp1);
        }
        if (r.firstInductorOn)
            inductor(filter.GetInductorIn1(), r.firstInductorAcResistance, r.firstInductorCoreLoss,
                     r.firstInductorResistance, r.firstInductorInductance, kLineFirstInductorTable, PartTitle(LossPart::kLineFirst));
        if (r.secondInductorOn)
            inductor(filter.GetInductorIn2(), r.secondInductorAcResistance, r.secondInductorCoreLoss,
                     r.secondInductorResistance, r.secondInductorInductance, kLineSecondInductorTable, "Inductor In");
        if (r.dampingInductorOn)
            inductor(filter.GetInductorDamp(), r.dampingInductorAcResistance, r.dampingInductorCoreLoss,
                     r.dampingInductorResistance, r.dampingInductorInductance, kLineDampingInductorTable,
                     PartTitle(LossPart::kLineDamping));
        if (r.dampingResistorOn) {
            CResistor& d = filter.GetResistorDamp2();
            const std::string damp2 = CLineFilter::ResistorDamp2Title(WORD(v));
            Put(r.dampingResistance, ResistanceAt(d), sec, damp2 + " resistance");
            Put(r.dampingResistorInductance, d.m_dEsl, sec, damp2 + " ESL");
            CheckForm(d, forms::kResistor, sec, damp2);
        }
    }

    CLineRectifier& rect = *m_doc.GetLineRectifier();
    if (Chosen(rect)) {
        const char* rsec = "line rectifier";
        CDiode& d = rect.GetDiode();
        Put(r.rectifierForwardVoltage, ForwardVoltageAt(d), rsec, "diode forward voltage");  // at T
        Put(r.stepSetupParamA, d.m_dDynamicResistance, rsec, "diode dynamic resistance");
        Put(r.rectifierBreakdownVoltage, d.m_dBreakdownVoltage, rsec, "diode breakdown voltage");
        CheckForm(d, forms::kDiodeRectifier, rsec, "diode");
        // The diodes the line-side model stamps for the case, so that the checks read the same.
        const uint32_t diodes = LineCaseDiodes(m_doc.GetAnalysisSettings()->lineRectifierVariant);
        int32_t* present[8] = {&r.diode1Present, &r.diode2Present, &r.diode3Present, &r.diode4Present,
                               &r.diode5Present, &r.diode6Present, &r.diode7Present, &r.diode8Present};
        // Bit n marks diode n+1. For example, a mask of 0b1111 sets diodes 1 to 4 and clears
        // diodes 5 to 8, so the flags of diodes outside the case are cleared too.
        for (unsigned n = 0; n < 8; ++n) *present[n] = Flag((diodes >> n) & 1u);         // diodes of the case
    }

    CInputCapacitor& in = *m_doc.GetInputCapacitor();
    if (Chosen(in)) {
        const char* isec = "input capacitor";
        // Variant 0 has the upper bulk capacitor alone, 1 adds its damping branch, 2 is the
        // doubler, and 3 is the doubler with both damping branches.
        const int v = in.GetTopology();
        r.sectionQuantityFlagA = 1;                                    // the upper bulk capacitor, always
        r.outputCapacitorDoubled = Flag(IsIn(v, {2, 3}));              // doublers: C.IN1 and C.IN2
        r.outputCapacitor2On = Flag(IsIn(v, {1, 3}));                  // upper bulk damping branch
        r.sectionQuantityFlagB = Flag(v == 3);                         // lower bulk damping branch
        CCapacitor& c = in.GetCapacitorIn();                           // bulk group
        // The bulk group is always filled; only the damping group depends on the variant.
        PutCapacitorGroup(c, r.bulkCapacitorBreakdownVoltage, r.outputCapacitorInductance, r.outputCapacitorResistance,
                          r.sectionQuantityParamE, r.sectionQuantityParamF, r.outputCapacitance, isec, "Capacitor In");
        CheckForm(c, forms::kCapacitor, isec, "Capacitor In");
        if (r.outputCapacitor2On) {
            CCapacitor& cd = in.GetCapacitorDamp();                    // bulk damping group
            PutCapacitorGroup(cd, r.bulkDampingCapacitorBreakdownVoltage, r.outputCapacitor2Inductance,
                              r.outputCapacitor2Resistance, r.sectionQuantityParamG, r.sectionQuantityParamH,
                              r.outputCapacitor2Capacitance, isec, "Capacitor Damp");
            // The damping branch R + L in the damped capacitor model: L/h + R.
            Put(r.dampingCoeffA, in.GetResistorDamp().m_dEsl, isec, "Resistor Damp ESL");
            // Resistor Damp's ESL and resistance are stored separately as the L and R of that
            // branch.
            Put(r.dampingCoeffB, ResistanceAt(in.GetResistorDamp()), isec, "Resistor Damp resistance");
            CheckForm(cd, forms::kCapacitor, isec, "Capacitor Damp");
            CheckForm(in.GetResistorDamp(), forms::kResistor, isec, "Resistor Damp");
        }
    }
}
