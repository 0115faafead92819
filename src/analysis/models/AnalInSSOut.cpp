// Each output's initial state at the period start: its rectifiers, choke, filter, capacitor
// sense and load.
//
// Choke current at the period start (continuous): the mean I less half the ripple gives the
// minimum I_min = I + (1 - D)·T·m/2, m = -(s·Vf + V)/L the freewheeling slope; the period
// starts T·s2/(s2 - s1) (the clock's fall) plus the switch's turn-on delay before the on-time,
// so the current is still falling there: I_0 = I_min - (T·s2/(s2 - s1) + t_on)·m.
#include "analysis/models/AnalInSS.h"

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSSShared.h"
#include "analysis/models/AnalMOut.h"
#include "analysis/models/AnalMSync.h"

using namespace inss_parts;

namespace {

// The capacitor current sense at the period's start: the primary carries the capacitor's
// current, at the bottom of its ripple and negative; the secondary carries its share of it on
// the DC the bias drives round the winding through the diode's pair (CapacitorSenseBiasDc),
// through whichever rectifier that sum's sign puts on, and the bias filter holds the node's DC
// (its branch carries none).
void InitSteadyStateCapacitorSense(const OutputFilterInputRec& fi, OutputFilterStateRec& f) {
    const double ip = f.capacitorCurrent;
    const CapacitorSenseDc dc = CapacitorSenseBiasDc(fi);
    const double rcs = fi.senseResistance, rb1 = fi.biasUpperResistance;
    const double zn = rcs * rb1 / (rcs + rb1);
    const double is = ip * CapacitorSenseRatio(fi) + dc.secondaryCurrent;
    const double vn = dc.nodeVoltage + zn * (is - dc.secondaryCurrent);
    f.csValue1 = f.senseXfmrMeanCurrent = ip;
    f.senseXfmrSecondaryCurrent = is;
    f.filterFlagA = is > 0.0 ? 1 : is < 0.0 ? -1 : 0;
    f.senseDiodeCurrent = f.filterFlagA > 0 ? is : 0.0;
    f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent = f.filterFlagA < 0 ? -is : 0.0;
    f.csValue12 = dc.nodeVoltage;
    f.biasNodeVoltage = f.senseResistorVoltage = f.currentSenseOutput = vn;
    f.senseResistorCurrent = vn / rcs;
    f.biasCurrent = 0.0;
}

// The transistor positions at the period start, as the last off-edge's timers left them:
// rectifier 1's channel let go and blocking; rectifier 2's channel driven and carrying the
// choke current ic (a diode in its place carries it, or has run dry, as the diodes' estimate).
void InitSteadyStateSyncRectifiers(const SecondaryRectifierInputRec& ri, int32_t s, double ic, bool continuous,
                                   double open, double capacitorVoltage, SecondaryRectifierStateRec& rs) {
    rs.switchPathAOn = 0;
    rs.switchPathASettled = rs.delayExpired = SyncPosition(ri, 0) ? 1 : 0;
    rs.secondDiodeConducting = 0;
    if (SyncPosition(ri, 0)) {
        rs.switch1DrainToSourceVoltage = 0.0;
        rs.switch1DrainToSourceCurrent = 0.0;
        rs.switchPathAResistance = open;
    }
    const bool channel = SyncPosition(ri, 1);
    rs.switchPathBOn = rs.switchPathBSettled = channel ? 1 : 0;
    if (channel) {
        const double ron = ri.secondOnResistance;
        rs.diodeConducting = 1;
        rs.diodeCurrent = s * ic;
        rs.diodeResistance = ron;
        rs.rectifierVoltage = ron * rs.diodeCurrent;
        rs.channelResistance = ron;
        rs.channelCurrent = -rs.diodeCurrent;
        rs.channelVoltage = -rs.rectifierVoltage;
    } else if (!continuous) {
        rs.diodeCurrent = 0.0;
        rs.rectifierVoltage = -s * capacitorVoltage;
        rs.diodeResistance = open;
        rs.diodeConducting = 0;
    } else {
        const RectifierDiode d = PositionDiode(ri, 1);
        rs.diodeCurrent = s * ic;
        rs.rectifierVoltage = rs.diodeCurrent * d.resistance + d.forwardVoltage;
        rs.diodeResistance = d.resistance;
        rs.diodeConducting = 1;
    }
    rs.rectifier2TotalAnodeToCathodeCurrent = rs.diodeCurrent;
}

}  // namespace

namespace inss_parts {

// One output at the start of the period. Adds its power to *power and its ripple term to
// *ripple; *current is its load current.
int32_t InitSteadyStateOutput(AnalysisContext& ctx, int32_t k, double duty, double vk, double* power,
                              double* current, double* ripple) {
    const int32_t j = k - 1;
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const ControlInputRec& ci = *ctx.pControlInput;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    const OutputChokeInputRec& chi = *ctx.pOutputChokeInput[j];
    const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
    LoadNetworkStateRec& lo = ctx.loadNetwork[j];
    OutputChokeStateRec& ch = ctx.outputChoke[j];
    SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
    OutputFilterStateRec& f = ctx.outputFilter[j];
    SecondaryWindingStateRec& w = ctx.secondaryWinding[j];
    const double open = set.openResistance;
    const double period = ctx.stepState.switchingPeriod;
    const int32_t s = Sign(fi.outputSign);

    double vo = 0.0;
    if (!PredictOutputVoltage(&vo, vk, ld, chi, ri, fi)) return 0;

    // Load.
    const double rsum = LoadSeriesSum(ld);
    const double rpar = (ld.resistorOn ? ld.resistance : 0.0) + (ld.inductorOn ? ld.inductorResistance : 0.0);
    double i = 0.0;
    if (!ld.currentSourceOn) {
        i = vo / rsum;
    } else {
        lo.sourceResistance = open;
        i = ld.resistorOn ? (ld.sourceCurrent * rpar + vo) / rsum : ld.sourceCurrent + vo / open;
    }
    *power += i * vo;
    const double reff = FilterSeriesResistance(fi);
    *power += i * i * reff;
    lo.loadCurrent = i;
    double vnode = vo;
    if (ld.firstBranchOn) {
        lo.firstBranchCurrent = i;
        lo.firstResistorDrop = ld.firstResistance * i;
        vnode -= lo.firstResistorDrop;
        if (ld.firstInductorOn) {
            lo.load1MeanCurrent = i;
            lo.load1CurrentCopy = i;
            lo.load1SquareCurrentIntegral = 0.0;
            lo.load1ParallelResistance = open;
            lo.load1WindingResistance = ld.firstInductorResistance;
            lo.load1Voltage = ld.firstInductorResistance * i;
            vnode -= lo.load1Voltage;
        }
    }
    if (ld.currentSourceOn) {
        lo.sourcePhase = 0.0;
        lo.sourceDcCurrent = ld.sourceCurrent;
        lo.sourceCurrentSlope = ld.sourceSineAmplitude * ld.sourceFrequency * kTwoPi;
        lo.sourceVoltage = vnode;
    }
    const double branch = ld.currentSourceOn ? i - ld.sourceCurrent : i;
    if (ld.inductorOn) {
        lo.load2MeanCurrent = branch;
        lo.load2CurrentCopy = branch;
        lo.load2SquareCurrentIntegral = 0.0;
        lo.load2ParallelResistance = open;
        lo.load2WindingResistance = ld.inductorResistance;
        lo.load2Voltage = ld.currentSourceOn ? 0.0 : vnode - (ld.resistorOn ? ld.resistance * i : 0.0);
    }
    if (ld.resistorOn) {
        lo.resistorAux = 0.0;
        lo.resistorCurrent = branch;
        lo.resistorVoltage = ld.currentSourceOn ? lo.sourceVoltage
                                                : vnode - (ld.inductorOn ? branch * ld.inductorResistance : 0.0);
    }
    lo.outputNodeVoltage = vnode;

    // Choke.
    const double vf = DiodeRectifier(ri) ? ri.forwardVoltage : 0.0;
    double slope = 0.0;
    const double skim = SkimInductanceOf(ctx, j);
    if (chi.chokeOn) {
        const TimeMagnitudeTable* core = ChokeCore(ctx, j);
        // The voltage the choke falls by while the freewheeling position conducts.
        const double fallVoltage = Synchronous(ri)       ? s * ConductingDrop(ri, 1, i) + vo
                                   : DiodeRectifier(ri) ? s * ri.forwardVoltage + vo
                                                        : ri.secondOnResistance * i + vo;
        double l = ch.continuousConduction ? ChokeInductanceOver(ctx, j, i, (1.0 - duty) * period * fallVoltage)
                                           : ChokeDryInductance(ctx, j, period);
        if (!ch.continuousConduction) {
            ch.currentSlope = 0.0;
            ch.chokeCurrent = 0.0;
            ch.lookupCurrent = 0.0;
            ch.windingVoltage = 0.0;
            ch.meanCurrent = i;
            const double x = std::sqrt(2.0 * period * *power / l);
            const double fall_v = s * vo + rs.forwardVoltage;
            double fall = fall_v <= 0.0 ? 1.0 : (l * x / fall_v) / period;
            if (fall > 1.0) fall = 1.0;
            if (!fi.hasInductorB)
                *ripple += (fi.rippleResistance * x + (x / period) * (1.0 / fall + 1.0 / duty) * fi.rippleInductance) *
                           ld.rippleWeight;
        } else {
            slope = -fallVoltage / l;
            ch.currentSlope = slope;
            ch.meanCurrent = i;
            const double imax = i - (1.0 - duty) * period * slope / 2.0;
            double imin = i + (1.0 - duty) * period * slope / 2.0;
            if (!FreewheelChannel(ri) && s * imin < 0.0) imin = 0.0;
            if (!fi.hasInductorB)
                *ripple += ((imax - imin) * fi.rippleResistance +
                            ((imax - imin) / period) * (1.0 / duty + 1.0 / (1.0 - duty)) * fi.rippleInductance) *
                           ld.rippleWeight;
            ch.chokeCurrent = i;
            // Hysteretic control starts its period at the drive's rising edge: the valley.
            if (ci.controlMode == 3) ch.chokeCurrent = imin;
            else if (ci.clockEnabled) {
                const double before = period * ci.clockSecondSlope / (ci.clockSecondSlope - ci.clockFirstSlope) +
                                      pi.turnOnDelay;
                // A saturable core still falls that long before its valley: Φ(I_0) = Φ(I_min) - slope·L·t.
                const double flux = core ? FluxLinkage(core->points, core->count, imin) - before * slope * l : 0.0;
                ch.chokeCurrent = core ? CurrentAtFlux(core->points, core->count, flux)
                                       : imin - period * ci.clockSecondSlope * slope /
                                                    (ci.clockSecondSlope - ci.clockFirstSlope) -
                                             pi.turnOnDelay * slope;
                if (core && skim > 0.0) {
                    // The branch's flux, the skim's linear part with it, falls by the same volt-seconds.
                    const auto branch = [&](double c) { return FluxLinkage(core->points, core->count, c) + skim * c; };
                    const double target = branch(imin) - before * slope * l;
                    const double span = std::fabs(before * slope * l) / skim + std::fabs(imin) + 1.0;
                    ch.chokeCurrent = RisingCrossing(branch, target, imin - span, imin + span);
                }
            }
            // The step falls from there at the inductance its core has at that current.
            if (core) {
                double at = 0.0, dl = 0.0;
                if (LookUpInductance(&at, &dl, *ctx.pTable[OutputTableIndex(k, kChokeTable)], ch.chokeCurrent))
                    slope *= l / (at + skim);
                ch.currentSlope = slope;
            }
            ch.lookupCurrent = ch.chokeCurrent;
            ch.windingVoltage = Synchronous(ri)       ? slope * l
                                : DiodeRectifier(ri) ? -(s * ri.forwardVoltage + vo)
                                                     : -vo - ch.chokeCurrent * ri.secondOnResistance;
        }
        ch.inductance = l - skim;  // the choke's own; the skim's below
        ch.inductanceSlope = 0.0;
        if (core) {
            double lookedUp = 0.0;
            if (LookUpInductance(&lookedUp, &ch.inductanceSlope, *ctx.pTable[OutputTableIndex(k, kChokeTable)],
                                 ch.chokeCurrent))
                ch.inductance = lookedUp;
        }
        ch.reportedChokeCurrent = ch.chokeCurrent;
        SetFlagIfSameSign(&ch.chokeFlagA, ri.resistiveRectifier, ch.reportedChokeCurrent, fi.outputSign);
        ch.squareCurrentIntegral = 0.0;
        ch.parallelResistance = open;
        ch.windingResistance = chi.windingResistance;
        ch.totalResistance = chi.windingResistance;
        ch.totalInductance = l - skim;
    }
    if (chi.skimWindingOn) {
        // The step's own form: the skim carries the choke's current at the choke's slope.
        ch.skimMeanCurrent = i;
        ch.skimCurrent = ch.chokeCurrent;
        ch.skimParallelResistance = open;
        ch.skimWindingResistance = chi.skimResistance;
        ch.skimInductance = skim;
        ch.skimInductanceSlope = 0.0;
        ch.skimVoltage = skim * slope + chi.skimResistance * ch.chokeCurrent;
        ch.totalResistance += chi.skimResistance;
        ch.totalInductance += skim;
    }
    if (chi.seriesElementOn) {
        ch.seriesElementVoltage = (chi.seriesInductance * slope + ch.chokeCurrent * chi.seriesResistance) * s;
        ch.currentSenseOutput = chi.seriesElementFactor * ch.seriesElementVoltage;
        ch.totalResistance += chi.seriesResistance;
        ch.totalInductance += chi.seriesInductance;
    }
    *power += ch.totalResistance * ch.chokeCurrent * ch.chokeCurrent;
    *power += Synchronous(ri)       ? s * ch.chokeCurrent * ConductingDrop(ri, 1, ch.chokeCurrent)
              : DiodeRectifier(ri) ? s * ch.chokeCurrent * ri.forwardVoltage
                                   : ch.chokeCurrent * ch.chokeCurrent * ri.onResistance;

    // Second-stage filter: its inductor beside the damping branch share the load current
    // inversely to their resistances.
    const double ra = fi.hasInductorB ? fi.secondInductorResistance : 0.0;
    const double rb = (fi.dampingInductorOn ? fi.dampingInductorResistance : 0.0) +
                      (fi.hasDampingB ? fi.dampingResistance : 0.0);
    const double rt = ra + rb;
    if (fi.dampingInductorOn) {
        const double ib = ra / rt * i;
        f.dampingInductorCurrent = f.dampingInductorMeanCurrent = f.dampingInductorCurrentCopy = ib;
        f.dampingInductorCurrentSlope = 0.0;
        f.dampingInductorParallelResistance = open;
        f.dampingInductorWindingResistance = fi.dampingInductorResistance;
        f.dampingInductorVoltage = fi.dampingInductorResistance * ib;
    }
    if (fi.hasInductorB) {
        const double ia = fi.hasDampingB ? rb / rt * i : i;
        f.secondInductorCurrent = f.secondInductorMeanCurrent = f.inductorBCurrent = ia;
        f.secondInductorCurrentCopy2 = ia;
        f.secondInductorCurrentSlope = 0.0;
        f.secondInductorParallelResistance = open;
        f.secondInductorWindingResistance = ra;
        f.secondInductorVoltage = ra * ia;
    }
    if (fi.hasDampingB) {
        f.dampingInductorCurrent = ra / rt * i;
        f.dampingResistorDrop = f.dampingInductorCurrent * fi.dampingResistance;
    }

    // First-stage capacitor at the load's voltage, carrying the choke's excess over the load.
    f.capacitorCurrent = ch.chokeCurrent - i;
    f.capacitorVoltage = i * reff + vo;
    f.outputVoltage = vo;
    *current = i;
    if (fi.capacitorOn) {
        f.capAVoltage = f.capacitorVoltage;
        f.capacitorCurrent1 = f.capacitorCurrent;
        f.capacitorVoltage1 = f.capAVoltage;
    }
    if (fi.senseXfmrOn) InitSteadyStateCapacitorSense(fi, f);
    if (fi.hasCapA2) {
        f.capacitor2Current = 0.0;
        f.capA2Voltage = f.capacitor2Voltage = f.capacitor2VoltageCopy = f.capacitorVoltage;
    }
    if (fi.hasCapB) {
        f.outputCapacitorCurrent = 0.0;
        f.capBVoltage = f.outputCapacitorVoltageCopy = vo;
    }
    if (fi.hasCapB2) {
        f.outputCapacitor2Current = 0.0;
        f.capB2Voltage = f.outputCapacitor2Voltage = f.outputCapacitor2VoltageCopy = vo;
    }

    // Rectifiers: the forward one blocking, the freewheeling one carrying the choke current.
    rs.outputSideVoltage = vo;
    rs.rectifier1Resistance = open;
    rs.rectifier1On = 0;
    rs.rectifierCurrent = 0.0;
    rs.rectifier1AnodeToCathodeCurrent = 0.0;
    rs.rectifier1AnodeToCathodeVoltage = 0.0;
    rs.chokeCurrentCopy = ch.chokeCurrent;
    const double ic = ch.chokeCurrent;
    if (Synchronous(ri)) {
        InitSteadyStateSyncRectifiers(ri, s, ic, ch.continuousConduction != 0, open, f.capAVoltage, rs);
    } else if (!DiodeRectifier(ri)) {
        // The channel, its body diode (Vf, Rd) and the diode beside it (Vx, Rx) share the
        // drop: a diode conducts once the voltage across them passes its forward voltage.
        const double ron = ri.secondOnResistance, rd = ri.secondDynamicResistance, vfd = ri.forwardVoltage;
        const double vx = ri.secondDiodeVoltage, rx = ri.secondDiodeResistance;
        rs.resistiveActive = 1;
        rs.channelResistance = ron;
        rs.diodeConducting = rs.secondDiodeConducting = 0;
        rs.diodeCurrent = rs.secondDiodeCurrent = 0.0;
        rs.diodeResistance = rs.secondDiodeResistanceNow = open;
        const double v = s * ic * ron;
        const bool bodyFirst = vfd <= vx;
        const double vLow = bodyFirst ? vfd : vx, rLow = bodyFirst ? rd : rx, vHigh = bodyFirst ? vx : vfd;
        bool all = false;
        if (v <= vLow) {
            rs.rectifierVoltage = v;
            rs.channelCurrent = -s * ic;
        } else {
            const double u = (s * ic * rLow + vLow) * ron / (ron + rLow);
            if (u > vHigh) {
                all = true;
            } else if (bodyFirst) {
                rs.diodeConducting = 1;
                rs.diodeResistance = rd;
                rs.diodeCurrent = (u - vfd) / rd;
                rs.channelCurrent = s * ic - rs.diodeCurrent;
                rs.rectifierVoltage = ron * rs.channelCurrent;
            } else {
                rs.secondDiodeConducting = 1;
                rs.secondDiodeResistanceNow = rx;
                rs.secondDiodeCurrent = (u - vx) / rx;
                rs.rectifierVoltage = u;
                rs.channelCurrent = -s * ic;
            }
        }
        if (all) {
            const double ich = (rd * vx + rx * vfd + s * ic * rx * rd) / (rx * rd + ron * rd + ron * rx);
            rs.secondDiodeCurrent = (ich * ron - vx) / rx;
            rs.diodeCurrent = (ron * ich - vfd) / rd;
            rs.rectifierVoltage = ron * ich;
            rs.channelCurrent = rs.secondDiodeCurrent + ich;
            rs.diodeConducting = rs.secondDiodeConducting = 1;
            rs.diodeResistance = rd;
            rs.secondDiodeResistanceNow = rx;
        }
        rs.rectifier2TotalAnodeToCathodeCurrent = s * ic;
        rs.channelVoltage = rs.rectifierVoltage;
    } else if (!ch.continuousConduction) {
        rs.diodeCurrent = 0.0;
        rs.rectifierVoltage = -s * f.capAVoltage;
        rs.diodeResistance = open;
        rs.diodeConducting = 0;
        rs.rectifier2TotalAnodeToCathodeCurrent = 0.0;
    } else {
        rs.diodeCurrent = s * ch.chokeCurrent;
        rs.rectifierVoltage = s * ch.chokeCurrent * ri.secondDynamicResistance + vf;
        rs.diodeResistance = ri.secondDynamicResistance;
        rs.diodeConducting = 1;
        rs.rectifier2TotalAnodeToCathodeCurrent = rs.diodeCurrent;
    }
    rs.outputConducting = rs.rectifier1On || rs.diodeConducting;
    rs.rectifiedVoltage = -s * rs.rectifierVoltage;

    if (pi.powerTransformerOn) {
        w.windingInductance = ctx.primary.magnetizingInductance / pi.magnetizingInductanceNominal *
                              ri.nominalWindingInductance;
        w.windingResistance = ri.windingResistance;
        w.windingCurrent = 0.0;
        w.windingVoltage = 0.0;
    }

    // The step's own hand-over slots: the freewheeling rectifier carries the choke current.
    OutputStepStore& o = ctx.engine.output[j];
    o = OutputStepStore();
    o.freewheelCurrent = rs.diodeCurrent;
    o.freewheelSlope = rs.diodeConducting ? s * slope : 0.0;
    o.freewheelVoltage = rs.diodeConducting ? rs.rectifierVoltage : 0.0;
    o.chokeNodeVoltage = rs.rectifiedVoltage;
    ctx.engine.secondaryCurrent[j] = 0.0;

    if (CheckFloatingPointStatus()) {
        ReportMessage(52066, TRUE);
        return 0;
    }
    return 1;
}

}  // namespace inss_parts
