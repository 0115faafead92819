// The fill of each output's choke, filters and load.
#include "circuit/AnalFillSupport.h"
#include "analysis/context/AnalPartNames.h"

#include "platform/core/Format.h"

using namespace fill_support;

// Writes the DC resistance, AC resistance, core loss and saturation table of one output's
// inductor. k is the 1-based output number: it picks the table through OutputTableIndex and names
// the output in the table label. The inductance field is not written and no form is checked here,
// so callers do both.
void CAnalysisFill::PutOutputInductor(int k, const CInductor& l, double& dc, double& ac, double& coreLoss, int table,
                                      const std::string& section, const std::string& name) {
    Put(dc, l.m_dDcResistance, section, name + " DC resistance");
    Put(ac, l.m_dAcResistance, section, name + " AC resistance");
    Put(coreLoss, l.m_dCorePowerLoss, section, name + " core loss");
    FillSaturationTable(OutputTableIndex(k, table), l.m_CoreSatChar, l.m_dInductance,
                        name + fw::Format(" of output %d", k));
}

// k is 1-based: the record and the network arrays are read at k-1. The weights are filled and
// checked before the choke's own Chosen test, so they are written even for an output with no
// choke.
void CAnalysisFill::FillOutputChokeInput(int k) {
    COutputChoke& c = ChokeOf(m_doc, k);
    OutputChokeInputRec& r = *m_doc.GetOutputChokeInput(k - 1);
    const size_t i = size_t(k - 1);
    CControlSection& ctl = *m_doc.GetControlSection();
    const CCurrentFeedbackNetwork& cfn = *m_doc.GetCurrentFeedbackNetwork();
    const CCurrentLimitNetwork& cln = *m_doc.GetCurrentLimitNetwork();
    // The current networks weigh the choke currents only when the control senses the choke.
    const bool feedbackSensesChoke = Chosen(ctl) && ctl.IsFeedbackSourceNotPrimary();
    const bool limitSensesChoke = Chosen(ctl) && ctl.IsLimitSourceChoke();
    const bool feedbackWeighs = feedbackSensesChoke && cfn.m_bOutputEnable[i];
    const bool limitWeighs = limitSensesChoke && cln.m_bOutputEnable[i];
    const char* fsec = "current feedback network";
    const char* lsec = "current limit network";
    const std::string weight = fw::Format("output %d weight", k);
    // The weights are stored in per cent: 50 for an enabled output in a network that senses the
    // choke gives 0.5. A disabled output or a primary-sensing control gives 0.
    Put(r.senseWeight, feedbackWeighs ? cfn.m_dOutputWeight[i] / 100.0 : 0.0, fsec, weight);
    Put(r.currentSenseWeight, limitWeighs ? cln.m_dOutputWeight[i] / 100.0 : 0.0, lsec, weight);
    // A network's weights as its editor takes them (ticked or not) once it takes part: with more
    // than one output its editor is open to them; with one, what the run reads.
    if (feedbackSensesChoke && (feedbackWeighs || m_outputs > 1))
        CheckValue(cfn.m_dOutputWeight[i], 0.0, forms::kWeight.max,
                   fw::Format("output %d weight of the current feedback network", k), forms::kWeight.unit, fsec);
    if (limitSensesChoke && (limitWeighs || m_outputs > 1))
        CheckValue(cln.m_dOutputWeight[i], 0.0, forms::kWeight.max,
                   fw::Format("output %d weight of the current limit network", k), forms::kWeight.unit, lsec);
    if (!Chosen(c)) return;
    const std::string sec = OfOutput("output choke", k);
    r.chokeOn = 1;
    // Only topology 1 adds the skim winding.
    r.skimWindingOn = Flag(c.GetTopology() == 1);
    r.seriesElementOn = 1;                        // Resistor Sense in both variants
    r.engineSetupFlagA = 1;                       // its sense amplifier
    CResistor& rs = c.GetSenseResistor();
    Put(r.seriesResistance, ResistanceAt(rs), sec, "Resistor Sense resistance");
    Put(r.seriesInductance, rs.m_dEsl, sec, "Resistor Sense ESL");
    Put(r.seriesElementFactor, c.GetSenseAmplifier().m_dVoltageGain, sec, "Sense Amplifier gain");
    CInductor& l = c.GetInductorOut1();
    const std::string out1 = PartTitle(LossPart::kChoke);
    // The main choke repeats PutOutputInductor's steps inline because it also writes the
    // inductance field, which PutOutputInductor does not.
    Put(r.inductance, l.m_dInductance, sec, out1 + " inductance");
    Put(r.windingResistance, l.m_dDcResistance, sec, out1 + " DC resistance");
    Put(r.chokeAcResistance, l.m_dAcResistance, sec, out1 + " AC resistance");
    Put(r.chokeCoreLoss, l.m_dCorePowerLoss, sec, out1 + " core loss");
    FillSaturationTable(OutputTableIndex(k, kChokeTable), l.m_CoreSatChar, l.m_dInductance,
                        out1 + fw::Format(" of output %d", k));
    CheckForm(rs, forms::kResistor, sec, "Resistor Sense");
    CheckForm(c.GetSenseAmplifier(), forms::kAmplifier, sec, "Sense Amplifier");
    CheckForm(l, forms::kInductor, sec, PartTitle(LossPart::kChoke));
    if (r.skimWindingOn) {
        CInductor& skim = c.GetSkimInductor();
        // The skim winding's inductance is not stored; only its losses and saturation table are.
        PutOutputInductor(k, skim, r.skimResistance, r.skimAcResistance, r.skimCoreLoss, kSkimTable, sec, PartTitle(LossPart::kSkim));
        CheckForm(skim, forms::kInductor, sec, PartTitle(LossPart::kSkim));
    }
}

// ---------------------------------------------------------------------------------------
void CAnalysisFill::FillOutputFilterInput(int k) {
    // Fills one output's filter record, using the 1-based output number k. The winding data and
    // the modulator RC are written before the filter stages, whatever the stages' choice.
    OutputFilterInputRec& r = *m_doc.GetOutputFilterInput(k - 1);
    const size_t i = size_t(k - 1);
    CPrimarySection& pri = *m_doc.GetPrimarySection();
    if (Chosen(pri)) {
        // The arrangement is derived from the requirements. Polarity and effective turns are read
        // at the output's 0-based index, and the effective turns are labelled with winding
        // kPrimary + k.
        const CPrimarySection::WindingArrangement w = pri.GetWindingArrangement(*m_doc.GetRequirements());
        r.outputSign = w.polarity[i];                                              // s(k)
        Put(r.secondaryTurns, w.effectiveTurns[i], "primary section",  // T(k)
            "Power Transformer " + forms::WindingName(CPwrTransformer::kPrimary + k) + " effective turns");
    }
    const CVoltageFeedbackNetwork& vfn = *m_doc.GetVoltageFeedbackNetwork();
    const char* vsec = "voltage feedback network";
    // The modulator RC is written and range-checked whether or not either filter stage is chosen.
    Put(r.engineSetupParamA, vfn.m_dModulatorRC[i], vsec, fw::Format("modulator %d RC", k));
    CheckValue(vfn.m_dModulatorRC[i], forms::kModulatorRC.min, forms::kModulatorRC.max,
               fw::Format("modulator %d RC of the voltage feedback network", k), forms::kModulatorRC.unit, vsec);

    C1StgOutputFilter& f1 = FirstStageOf(m_doc, k);
    if (Chosen(f1)) {
        const std::string sec = OfOutput("first stage output filter", k);
        const int v = f1.GetTopology();
        // The raw topology is stored in the flag field, not only as a yes/no.
        r.sectionQuantityFlagA = v;
        r.capacitorOn = 1;                                                         // Capacitor Out1, always
        r.hasCapA2 = Flag(IsIn(v, {1, 3}));                                        // Capacitor Damp1
        r.timeRunFlagA = r.hasCapA2;                                               // its damping branch
        // All six sensing flags follow the single current-sensing flag, so the sense parts are
        // either all on or all off.
        const bool sensing = f1.HasCurrentSensing() != 0;
        r.senseDiodeOn = Flag(sensing);
        r.senseResistorOn = Flag(sensing);
        r.senseXfmrOn = Flag(sensing);
        r.biasDividerOn = Flag(sensing);
        r.senseBranchAOn = Flag(sensing);                                          // Resistor Cap Sense
        r.senseBranchBOn = Flag(sensing);                                          // Resistor Bias 1
        CCapacitor& c = f1.GetCapacitorOut1();                                     // C.OUT1 group
        PutCapacitorGroup(c, r.capacitorBreakdownVoltage, r.rippleInductance, r.rippleResistance, r.sectionQuantityParamA,
                          r.sectionQuantityParamB, r.capACapacitance, sec, "Capacitor Out1");
        CheckForm(c, forms::kCapacitor, sec, "Capacitor Out1");
        if (r.hasCapA2) {
            CCapacitor& cd = f1.GetCapacitorDamp1();                                   // C.DAMP1 group
            // The damping group goes into quantity parameters C to G, and its series resistor gets
            // both its resistance and its ESL.
            PutCapacitorGroup(cd, r.dampingCapacitorBreakdownVoltage, r.sectionQuantityParamC, r.sectionQuantityParamD,
                              r.sectionQuantityParamE, r.sectionQuantityParamF, r.sectionQuantityParamG, sec,
                              "Capacitor Damp1");
            Put(r.filterTermParamA, ResistanceAt(f1.GetResistorDamp1()), sec, "Resistor Damp1");   // in series
            Put(r.filterTermParamB, f1.GetResistorDamp1().m_dEsl, sec, "Resistor Damp1 ESL");
            CheckForm(cd, forms::kCapacitor, sec, "Capacitor Damp1");
            CheckForm(f1.GetResistorDamp1(), forms::kResistor, sec, "Resistor Damp1");
        }
        if (sensing) {
            CTransformer& ct = f1.GetCurrentSenseTransformer();
            const std::string sense = PartTitle(LossPart::kCapacitorSense);
            Put(r.csCoupling, ct.m_dCoupling, sec, sense + " coupling");
            // Resistor Cap Sense is read twice, as the sense resistance and as the bias divider
            // term csTermC.
            Put(r.senseResistance, ResistanceAt(f1.GetResistorCapSense()), sec, "Resistor Cap Sense");
            Put(r.biasVoltage, f1.GetVoltageSourceVBias().m_dDCMagnitude, sec, "Voltage Source V Bias");
            Put(r.biasUpperResistance, ResistanceAt(f1.GetResistorBias1()), sec, "Resistor Bias 1");
            Put(r.csTermA, ResistanceAt(f1.GetResistorBias2()), sec, "Resistor Bias 2");
            Put(r.csTermC, ResistanceAt(f1.GetResistorCapSense()), sec, "Resistor Cap Sense (bias divider)");
            Put(r.filterTermParamE, CapacitanceAt(f1.GetCapacitorBias()), sec, "Capacitor Bias capacitance");
            Put(r.sectionQuantityParamR, ForwardVoltageAt(f1.GetCurrentSenseDiode()), sec,
                "Current Sense Diode forward voltage");
            // The secondary and primary inductances are stored separately as numerator and
            // denominator; no division takes place here.
            Put(r.csScaleNum, ct.m_dSecondaryInductance, sec, sense + " secondary inductance");
            Put(r.csScaleDen, ct.m_dPrimaryInductance, sec, sense + " primary inductance");
            Put(r.senseDiodeResistance, f1.GetCurrentSenseDiode().m_dDynamicResistance, sec,
                "Current Sense Diode dynamic resistance");
            Put(r.senseRectifierBreakdownVoltage, f1.GetCurrentSenseDiode().m_dBreakdownVoltage, sec,
                "Current Sense Diode breakdown voltage");
            Put(r.senseXfmrResistance, ct.m_dPrimaryDcResistance, sec, sense + " resistance");
            Put(r.senseXfmrAcResistance, ct.m_dPrimaryAcResistance, sec,
                sense + " AC resistance");
            Put(r.senseXfmrCoreLoss, ct.m_dCorePowerLoss, sec, sense + " core loss");
            Put(r.senseXfmrPrimaryTurns, ct.m_dPrimaryTurns, sec, sense + " primary turns");
            Put(r.senseXfmrSecondaryResistance, ct.m_dSecondaryDcResistance, sec,
                sense + " secondary resistance");
            Put(r.senseXfmrSecondaryAcResistance, ct.m_dSecondaryAcResistance, sec,
                sense + " secondary AC resistance");
            Put(r.senseXfmrSecondaryTurns, ct.m_dSecondaryTurns, sec, sense + " secondary turns");
            // The sense transformer's saturation table is tied to the primary inductance.
            FillSaturationTable(OutputTableIndex(k, kCapSenseXfmrTable), ct.m_CoreSatChar, ct.m_dPrimaryInductance,
                                fw::Format("Current Sense Transformer of output %d", k));
            CheckForm(ct, forms::kSenseTransformer, sec, sense);
            CheckForm(f1.GetResistorCapSense(), forms::kResistor, sec, "Resistor Cap Sense");
            CheckForm(f1.GetResistorBias1(), forms::kResistor, sec, "Resistor Bias 1");
            CheckForm(f1.GetResistorBias2(), forms::kResistor, sec, "Resistor Bias 2");
            CheckForm(f1.GetVoltageSourceVBias(), forms::kDCSource, sec, "Voltage Source V Bias", "volts");
            CheckForm(f1.GetCapacitorBias(), forms::kCapacitorShort, sec, "Capacitor Bias");
            CheckForm(f1.GetCurrentSenseDiode(), forms::kDiodeAntiParallel, sec, "Current Sense Diode");
        }
    }

    C2StgOutputFilter& f2 = SecondStageOf(m_doc, k);
    if (Chosen(f2)) {
        const std::string sec = OfOutput("second stage output filter", k);
        const int v = f2.GetTopology();
        r.sectionQuantityFlagB = v;
        // Variants 1 to 6 have Capacitor Out2 and Inductor Out2 together. For example, v = 6 adds
        // Capacitor Damp2, Resistor Damp2 and Inductor Out3; v = 0 turns every part off.
        r.hasCapB = Flag(v >= 1 && v <= 6);                                        // Capacitor Out2
        r.hasInductorB = r.hasCapB;                                                // Inductor Out2
        r.hasCapB2 = Flag(IsIn(v, {3, 5, 6}));                                     // Capacitor Damp2
        r.timeRunFlagB = r.hasCapB2;                                               // its damping branch
        r.hasDampingB = Flag(IsIn(v, {2, 4, 5, 6}));                               // Resistor Damp2
        r.dampingInductorOn = Flag(IsIn(v, {4, 6}));                               // Inductor Out3
        if (r.hasCapB) {
            CCapacitor& c = f2.GetCapacitorOut2();
            PutCapacitorGroup(c, r.outputCapacitorBreakdownVoltage, r.sectionQuantityParamH, r.sectionQuantityParamI,
                              r.sectionQuantityParamJ, r.sectionQuantityParamK, r.capBCapacitance, sec, "Capacitor Out2");
            CInductor& l = f2.GetInductorOut2();
            PutOutputInductor(k, l, r.secondInductorResistance, r.secondInductorAcResistance, r.secondInductorCoreLoss,
                              kSecondStageInductorTable, sec, PartTitle(LossPart::kSecondStage));
            CheckForm(c, forms::kCapacitor, sec, "Capacitor Out2");
            CheckForm(l, forms::kInductor, sec, PartTitle(LossPart::kSecondStage));
        }
        if (r.hasCapB2) {
            CCapacitor& c = f2.GetCapacitorDamp2();                                   // C.DAMP2 group
            PutCapacitorGroup(c, r.outputDampingCapacitorBreakdownVoltage, r.sectionQuantityParamL, r.sectionQuantityParamM,
                              r.sectionQuantityParamN, r.sectionQuantityParamO, r.filterTermParamC, sec,
                              "Capacitor Damp2");
            // Resistor Damp3 gives only its resistance, while Resistor Damp1 of the first stage
            // also gives its ESL.
            Put(r.filterTermParamD, ResistanceAt(f2.GetResistorDamp3()), sec, "Resistor Damp3");  // in series
            CheckForm(c, forms::kCapacitor, sec, "Capacitor Damp2");
            CheckForm(f2.GetResistorDamp3(), forms::kResistor, sec, "Resistor Damp3");
        }
        if (r.hasDampingB) {
            Put(r.dampingResistance, ResistanceAt(f2.GetResistorDamp2()), sec, "Resistor Damp2");
            CheckForm(f2.GetResistorDamp2(), forms::kResistor, sec, "Resistor Damp2");
        }
        if (r.dampingInductorOn) {
            CInductor& l = f2.GetInductorOut3();
            PutOutputInductor(k, l, r.dampingInductorResistance, r.dampingInductorAcResistance, r.dampingInductorCoreLoss,
                              kDampingInductorTable, sec, PartTitle(LossPart::kOutputDamping));
            CheckForm(l, forms::kInductor, sec, PartTitle(LossPart::kOutputDamping));
        }
    }
}

// ---------------------------------------------------------------------------------------
void CAnalysisFill::FillLoadNetworkInput(int k) {
    // Fills one output's load record, using the 1-based output number k. The feedback weight and
    // the target voltage are written and checked before the load network's Chosen test.
    LoadNetworkInputRec& r = *m_doc.GetLoadNetworkInput(k - 1);
    const size_t i = size_t(k - 1);
    const CVoltageFeedbackNetwork& vfn = *m_doc.GetVoltageFeedbackNetwork();
    const COutput* out = m_doc.GetRequirements()->GetOutput(k - 1);
    const std::string sec = OfOutput("load network", k);
    const char* vsec = "voltage feedback network";
    // A disabled output gets a weight of 0. The stored weight is still range-checked below whether
    // or not the output is enabled.
    Put(r.rippleWeight, vfn.m_bOutputEnable[i] ? vfn.m_dOutputWeight[i] / 100.0 : 0.0,  // per cent
        vsec, fw::Format("output %d weight", k));
    CheckValue(vfn.m_dOutputWeight[i], 0.0, forms::kWeight.max,
               fw::Format("output %d weight of the voltage feedback network", k), forms::kWeight.unit, vsec);
    // If the requirements hold no output at this index, NOT_SET is stored. The check that follows
    // reads the stored value, so NOT_SET goes through the range check too.
    Put(r.outputVoltage, out ? out->GetTargetVoltage() : NOT_SET, "requirements",
        fw::Format("output %d target voltage", k));
    CheckValue(r.outputVoltage, forms::kTargetVoltage.min, forms::kTargetVoltage.max,
               fw::Format("output %d target voltage of the requirements", k), forms::kTargetVoltage.unit,
               "requirements");
    CLoadNetwork& ld = LoadOf(m_doc, k);
    if (!Chosen(ld)) return;
    const int v = ld.GetTopology();
    r.sectionQuantityFlagA = v;
    // Variant 0 is a resistor alone, 1 a resistor with an inductor, 2 a current source, and 3 all
    // three plus the first resistor and inductor branch.
    r.resistorOn = Flag(IsIn(v, {0, 1, 3}));                                           // Resistor Load2
    r.inductorOn = Flag(IsIn(v, {1, 3}));                                              // Inductor Load2
    r.currentSourceOn = Flag(IsIn(v, {2, 3}));                                         // Current Source I Load
    r.firstBranchOn = Flag(v == 3);                                                    // Resistor Load1
    r.firstInductorOn = Flag(v == 3);                                                  // Inductor Load1
    if (r.resistorOn) {
        CResistor& rl = ld.GetResistorLoad2();
        Put(r.resistance, ResistanceAt(rl), sec, "Resistor Load2 resistance");
        Put(r.closedFormParamB, rl.m_dEsl, sec, "Resistor Load2 ESL");
        CheckForm(rl, forms::kResistor, sec, "Resistor Load2");
    }
    if (r.inductorOn) {
        CInductor& l = ld.GetInductorLoad2();
        Put(r.inductorResistance, l.m_dDcResistance, sec, "Inductor Load2 DC resistance");
        Put(r.inductorAcResistance, l.m_dAcResistance, sec, "Inductor Load2 AC resistance");
        // The load inductors give their resistances and saturation tables, but no inductance field
        // is written here.
        FillSaturationTable(OutputTableIndex(k, kLoadInductor2Table), l.m_CoreSatChar, l.m_dInductance,
                            fw::Format("Inductor Load2 of output %d", k));
        CheckForm(l, forms::kInductor, sec, "Inductor Load2");
    }
    if (r.firstBranchOn) {
        Put(r.firstResistance, ResistanceAt(ld.GetResistorLoad1()), sec, "Resistor Load1 resistance");
        CInductor& l = ld.GetInductorLoad1();
        Put(r.firstInductorResistance, l.m_dDcResistance, sec, "Inductor Load1 DC resistance");
        Put(r.firstInductorAcResistance, l.m_dAcResistance, sec, "Inductor Load1 AC resistance");
        FillSaturationTable(OutputTableIndex(k, kLoadInductor1Table), l.m_CoreSatChar, l.m_dInductance,
                            fw::Format("Inductor Load1 of output %d", k));
        CheckForm(ld.GetResistorLoad1(), forms::kResistor, sec, "Resistor Load1");
        CheckForm(l, forms::kInductor, sec, "Inductor Load1");
    }
    if (r.currentSourceOn) {
        CCrntVoltSource& src = ld.GetCurrentSourceILoad();
        Put(r.sourceCurrent, src.m_dDCMagnitude, sec, "I Load DC current");
        Put(r.sourceSineAmplitude, src.m_dACPeakMagnitude, sec, "I Load AC peak");
        Put(r.sourceFrequency, src.m_dACFrequency, sec, "I Load AC frequency");
        // Each output has its own I Load table, with output 1 at kLoadSourceBlockTable and the
        // rest following in order.
        FillTransientTable(kLoadSourceBlockTable + k - 1, src.m_Transient, fw::Format("I Load of output %d", k),
                           "amperes");
        CheckForm(src, forms::kSource, sec, "I Load", "amperes");
    }
}
