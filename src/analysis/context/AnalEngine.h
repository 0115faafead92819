// What the step assembly hands from its forward pass to its reverse pass, and the device
// states and event bookkeeping that the step logic keeps between steps. One per run, inside
// the context, so a step never allocates. Slots a step does not write keep their values.
#pragma once

#include <cstdint>
#include <limits>

#include "analysis/context/AnalConst.h"

// Linear form of a two-terminal branch: V = z·I + e (ohm, V), I entering the positive end.
struct BranchPair {
    double z = 0.0;
    double e = 0.0;
};

// One output between the transformer secondary and the load.
struct OutputStepStore {
    int32_t polarity = 1;          // +1: the rectifier sits on the winding's dotted end
    BranchPair forwardRectifier;   // rectifier 1 (winding to the choke node)
    BranchPair freewheelRectifier; // rectifier 2 (return to the choke node)
    BranchPair choke;              // choke winding and its sense resistor
    BranchPair filterCapacitor;    // first-stage capacitor group
    BranchPair load;               // load branch to return
    BranchPair secondStage;        // what the first stage sees behind it (second stage and load)
    BranchPair outputNode;         // the filter and load seen from the choke
    double outputVoltage = 0.0;    // first-stage node after the solve (V)
    double chokeCurrent = 0.0;     // after the solve (A)
    double forwardCurrent = 0.0;   // rectifier 1 current of the solve (A)
    double freewheelCurrent = 0.0; // rectifier 2 current of the solve (A)
    double chokeNodeVoltage = 0.0; // rectifier output node (V)
    // Last-step values kept for the event predictions (A/s, V).
    double forwardSlope = 0.0;
    double freewheelSlope = 0.0;
    double forwardVoltage = 0.0;   // anode to cathode of rectifier 1
    double freewheelVoltage = 0.0; // anode to cathode of rectifier 2
    // The conduction the last solve used (-1 before the first): a difference is a change of
    // conduction whose currents are handed over before the next step.
    int32_t solvedForwardOn = -1;
    int32_t solvedFreewheelOn = -1;
};

// The power transformer as the step uses it, taken from the input records once per run.
struct TransformerParams {
    int32_t outputs = 1;
    double lp = 0.0;  // primary open-circuit inductance (H)
    double rp = 0.0;  // primary winding resistance (ohm)
    double ls[kMaxOutputs] = {};
    double rs[kMaxOutputs] = {};
    double mps[kMaxOutputs] = {};               // primary-secondary mutuals, with the sign (H)
    double mss[kMaxOutputs][kMaxOutputs] = {};  // secondary-secondary mutuals (H), zero diagonal
};

// The reset winding of the single-switch variants, beside the primary on the same core.
struct ResetWindingParams {
    double lr = 0.0;                // open-circuit inductance (H)
    double rr = 0.0;                // resistance (ohm)
    double mpr = 0.0;               // primary-reset mutual (H)
    double mrs[kMaxOutputs] = {};   // reset-secondary mutuals (H)
};

// The quantities the step-size rules watch, with their values and rates of the last step
// (rates from the difference over the step just taken: the models keep no slope for most).
enum StepWatchOutput { kWatchChoke, kWatchNode, kWatchSecondCurrent, kWatchSecondVoltage, kWatchLoadVoltage,
                       kWatchLoadCurrent, kWatchForwardVoltage, kWatchFreewheelVoltage, kWatchOutputCount };
enum StepWatchLine { kWatchFirstInductor, kWatchDampingInductor, kWatchSecondInductor, kWatchFilterCapacitor,
                     kWatchLineCount };
enum StepWatchPrimary { kWatchWindingVoltage, kWatchResetCapacitorCurrent, kWatchSenseCurrent, kWatchSenseCurrent2,
                        kWatchBulkDraw, kWatchPrimaryCount };
struct StepWatch {
    double value = 0.0;
    double rate = 0.0;  // per second; 0 until two steps have been seen; a stopped one's may be
                        // subnormal (AnalStepRules.cpp, kStalledRate)
    int32_t seen = 0;
};
struct StepWatchStore {
    StepWatch output[kMaxOutputs][kWatchOutputCount];
    StepWatch line[kMaxLinePhases][kWatchLineCount];
    StepWatch primary[kWatchPrimaryCount];
    double senseCurrentPeak[2] = {0.0, 0.0};  // largest |sense transformer current| of the run (A)
    double chokeCurrentPeak[kMaxOutputs] = {};  // largest |choke current| of the run (A)
};

// A winding's running integrals, means and the resistances derived from them (units as above).
struct WindingLoss {
    double currentIntegral = 0.0;        // A·s
    double squareCurrentIntegral = 0.0;  // A²·s
    double squareVoltageIntegral = 0.0;  // V²·s
    double meanCurrent = 0.0;            // A
    double meanSquareCurrent = 0.0;      // A²
    double meanSquareVoltage = 0.0;      // V²
    double parallelResistance = 0.0;     // ohm; the core-loss resistance held through the run; 0: none
    double windingResistance = 0.0;      // ohm
    double currentPrev = 0.0;            // the step's starting values (A, V)
    double voltagePrev = 0.0;
    int32_t periods = 0;                 // periods in the means
    double conductance = 0.0;            // S: 1/parallelResistance (0: none)
    double heldSquareIntegral = 0.0;     // V²·s: ∫V² dt with each step's end voltage held over the step,
                                         // from the operating-point search's measure on
};

// An inductor outside the transformer and the chokes with losses: its slot, its part's values,
// its core-loss conductance and its winding with that across it for the step. Off: no losses
// beyond its DC resistance, and the step builds it as before.
struct InductorLoss {
    WindingLoss w;
    double acResistance = 0.0;  // ohm
    double coreLoss = 0.0;      // W
    double dcResistance = 0.0;  // ohm
    double conductance = 0.0;   // 1/Rp (S)
    BranchPair winding;         // the shunted winding of the step
    int32_t on = 0;
};
enum LineLossInductor { kLossFirstInductor, kLossSecondInductor, kLossDampingInductor, kLossLineInductors };
enum OutputLossInductor { kLossSkim, kLossSecondStage, kLossOutputDamping, kLossLoad1, kLossLoad2,
                          kLossSensePrimary, kLossSenseSecondary, kLossOutputInductors };
// The primary's current sense transformer: its primary and its secondary winding.
enum PrimarySenseWinding { kLossPrimarySenseWinding, kLossPrimarySenseSecondary, kLossPrimarySenseWindings };

// The kinds of part whose own losses the energy ledger books (AnalLossCheck.h, LedgerPart).
constexpr int32_t kLedgerPartKinds = 11;
// The stores whose stepping the ledger books (AnalLossCheck.h, LedgerStore): the power
// transformer's windings (the primary, the secondaries, the reset winding), the clamp's
// capacitor, the bulk's two, each output's choke, capacitor and six of its filter's, each line
// phase's six, the resonant reset's sense resistor's inductance.
constexpr int32_t kLedgerWindingStores = 2 + kMaxOutputs;
constexpr int32_t kLedgerStores = kLedgerWindingStores + 1 + 4 + 8 * kMaxOutputs + 6 * kMaxLinePhases + 1;

// The magnetic parts' losses (AnalMLoss.h): each winding's slot, the time the integrals ran
// and where the last period ended.
struct MagneticLossStore {
    int32_t active = 0;           // some part has a core loss or an AC resistance above its DC one
    double periodTime = 0.0;      // s the integrals have run
    double lastCycleTime = 0.0;   // the cycle time at the last step (a smaller one: a period ended)
    double primaryConductance = 0.0;  // 1/Rp across the primary (S)
    double centreConductance = 0.0;   // the same referred to the step's centre winding (S)
    double centreWindingCurrent = 0.0;  // the centre winding's own current of the solve (A)
    WindingLoss primary, reset, secondary[kMaxOutputs], choke[kMaxOutputs];
    // Which of those have a loss: only they are integrated and averaged, and a choke without
    // one is built as a plain inductor.
    int32_t primaryOn = 0, resetOn = 0, secondaryOn[kMaxOutputs] = {}, chokeOn[kMaxOutputs] = {};
    double chokeConductance[kMaxOutputs] = {};
    // s: the longest time constant of a choke's shunt with the transformer's leakage in series
    // (0: none worth a bound), and the time until which a switching edge's transient runs.
    double shuntTimeConstant = 0.0;
    double shuntTransientEnd = 0.0;
    BranchPair chokeWinding[kMaxOutputs];  // the shunted choke winding of the step
    // Chokes on one core with a core loss: the windings' branch impedances and terms of the
    // step with every shunt (AnalMLoss.h), the winding voltages V = Z'·Ib + E'.
    int32_t coupledShunts = 0;
    double coupledZ[kMaxOutputs][kMaxOutputs] = {};
    double coupledE[kMaxOutputs] = {};
    InductorLoss line[kMaxLinePhases][kLossLineInductors];
    InductorLoss output[kMaxOutputs][kLossOutputInductors];
    InductorLoss primarySense[kLossPrimarySenseWindings];
    // The core-loss resistances found at the design's operating point (ohm; 0: none), held
    // through every run of the design; held = 0 before they are found (no resistance at all).
    struct HeldPoint {
        int32_t held = 0;
        double primary = 0.0;
        double choke[kMaxOutputs] = {};
        double line[kMaxLinePhases][kLossLineInductors] = {};
        double output[kMaxOutputs][kLossOutputInductors] = {};
        double primarySense[kLossPrimarySenseWindings] = {};
    } point;
    // The run's check of what each held resistance took (AnalLossCheck.h): the starts of the
    // two windows that show whether the run still moves and of the last one, where the loss is
    // measured (s), and each held winding's ∫V² dt (V²·s, in the held point's places) over the
    // earlier window, up to the last one's start and, where the check ends before the run, to
    // its end and to the start of the run's own end past it.
    struct HeldCheck {
        double nextMark = 1e300;  // s: the next mark (none while nothing is held)
        // s: the windows' starts, the check's end (1e300: the run's), then the start of the
        // run's end past it (1e300: none)
        double marks[5] = {};
        int32_t taken = 0;        // marks passed
        int32_t earlierWhole = 0; // the earlier window is as long as the later
        HeldPoint earlier, beforeLast, atEnd, afterFrom;
        // V: the bulk's voltage (its capacitors' in series) at each mark taken
        double bulk[5] = {};
        // J: what the line gave and the outputs' loads took from the first mark on, and at each
        // mark those and the energy stored in the bulk, the chokes and the output capacitors
        double lineEnergy = 0.0, outputEnergy = 0.0;
        double lineAt[5] = {}, outputAt[5] = {}, storedAt[5] = {};
        // The last window the ledger would judge begins before the run: the run is shorter than
        // the sources' period it should hold.
        int32_t ledgerCut = 0;
        double linePower = 0.0;  // W: what the line gave at the last step's end
        // J the parts' own losses took from the first mark on, by kind (AnalLossCheck.h,
        // LedgerPart), their W at the last step's end, and their J at each mark
        double partEnergy[kLedgerPartKinds] = {};
        double partPower[kLedgerPartKinds] = {};
        double partAt[5][kLedgerPartKinds] = {};
        // J the turn-ons' hand-overs cost beyond the circuit's over the last window
        // (EngineStore::turnOnCutDropped and turnOnCutExtra)
        double turnOnCutEnergy = 0.0;
        // The stores' own stepping over the last window (AnalLossCheck.h, LedgerStore): each
        // store's value at the last step's end; the transformer's windings' inductances (H) and
        // how many it books (0: none), the output chokes' couplings, set at the window's start.
        double storeValue[kLedgerStores] = {};
        double windings[kLedgerWindingStores][kLedgerWindingStores] = {};
        int32_t windingCount = 0;
        int32_t windingReset = 0;  // the last winding is the reset winding
        double chokeCoupling[kMaxOutputs][kMaxOutputs] = {};
        int32_t chokesCoupled = 0;
        int32_t storesOpen = 0;
    } check;
};

// A sensing inductance's flux that the control sees given out with the switch's edge time
// (AnalABCP.h, ShapedEslVoltage): the flux still to come.
struct EslEdgeFlux {
    double flux = 0.0;  // V·s
};
// Its decay over a step of h with the edge time tau, kept for the steps that repeat both (most
// do, and the sense resistor's and the chokes' ESLs share a step): exp(-h/tau) and
// (tau/h)·(1 - exp(-h/tau)). h = 0: none yet.
struct EslStepDecay {
    double h = 0.0, edge = 0.0;  // s
    double e = 0.0, share = 0.0;
};

struct EngineStore {
    TransformerParams xfmr;
    StepWatchStore watch;
    // Line side. Seen from the node it feeds, a source branch carries minus its current:
    // V = z·(-I) + e. The primary sees Vbulk = bulk.e - bulk.z·Idraw.
    BranchPair line;              // the line inductor's companion
    double lineSourceVoltage = 0.0;
    BranchPair lineSource;        // the line behind its inductance, seen from the filter
    BranchPair lineFilterOutput;  // the filter's output, seen from the input capacitor
    BranchPair bulkCapacitor;
    BranchPair bulk;              // the line rectifier's output, seen from the primary
    double bulkDraw = 0.0;        // current the primary takes from the bulk node (A)
    double bulkVoltage = 0.0;     // after the solve (V)
    double lineFilterCurrent = 0.0;  // current out of the line filter into the bulk (A)

    // Primary loop seen by the primary winding: Vw = loopA·Ip + loopB.
    double loopA = 0.0;
    double loopB = 0.0;
    BranchPair senseResistor;
    // The sense resistor's ESL as the control sees it (AnalABCP.h, SenseResistorVoltage): the
    // flux still to come, and the current of the step before, primed once
    // the first step has set it.
    EslEdgeFlux senseEsl;
    double senseEslCurrent = 0.0;
    int32_t senseEslPrimed = 0;
    // Each choke's sense element: the flux of its core-loss shunt's steps still to come
    // (AnalABCS.cpp, AssembleOutputChokePass2).
    EslEdgeFlux chokeSenseEsl[kMaxOutputs];
    EslStepDecay eslDecay;
    // Passive clamp: its capacitor group alone and with the clamp resistor beside it.
    BranchPair clampCapacitor;
    BranchPair clampNetwork;
    ResetWindingParams reset;
    double resetCurrentSlope = 0.0;  // dIr/dt of the last step (A/s)
    double secondaryCurrentPrev[kMaxOutputs] = {};  // Is at the start of the step (A)
    double primaryCurrentPrev = 0.0;  // the primary's and the reset winding's at the start of the
    double resetCurrentPrev = 0.0;    // step, after a hand-over between them (A)
    // The current sense transformer's rectifier conducts in this step.
    int32_t senseTransformerConducting = 0;
    // Its state in this step (SenseRectifierState, AnalMPri.h); its current ended while the switch
    // path still carries forward current (cleared when the path stops); after the solve its
    // secondary current's rate (A/s) and the core's voltage Lm·dIm/dt seen from the primary (V).
    int32_t senseRectifierState = 0;
    int32_t senseRectifierBlocked = 0;
    // Put on again from its holding: its conduction starts at none, not below it.
    int32_t senseRectifierReopened = 0;
    double senseSecondarySlope = 0.0;
    double senseCoreVoltage = 0.0;
    // Resonant reset: the reset capacitor (in clampCapacitor) beside switch 1.
    BranchPair drainSource;

    // Transformer: Vw = zpp·Ip + sum c[j]·Is[j] + ep; Vs[j] = m[j]·Ip + sum zs[j][k]·Is[k] + es[j]
    // (Is into the dotted end of the secondary).
    double zpp = 0.0;
    double ep = 0.0;
    double c[kMaxOutputs] = {};
    double m[kMaxOutputs] = {};
    double zs[kMaxOutputs][kMaxOutputs] = {};
    double es[kMaxOutputs] = {};
    // The primary current row Ip = sum a[k]·Is[k] + b and the reduced secondaries.
    double a[kMaxOutputs] = {};
    double b = 0.0;
    double zsr[kMaxOutputs][kMaxOutputs] = {};
    double esr[kMaxOutputs] = {};
    double secondaryCurrent[kMaxOutputs] = {};  // Is of the last solve (A)
    double primaryCurrent = 0.0;                // Ip of the last solve (A)
    double primaryCurrentSlope = 0.0;
    double terminalCurrentSlope = 0.0;  // of the centre's terminal current, winding and core loss (A/s)
    // Stacked windings: rectifier j sees sum_k stack[j][k]·Vs[k] (AnalMSec.h).
    double stack[kMaxOutputs][kMaxOutputs] = {};           // dIp/dt of the last step (A/s)
    int32_t stackReady = 0;  // stack holds the run's matrix (set up once, on the first solve)
    int32_t stackCouples = 0;  // it has a term off its diagonal: a winding sits on another

    OutputStepStore output[kMaxOutputs];

    // Drive timers: time left until the switch follows the drive edge (s); < 0 idle.
    double onEdgeTimer = -1.0;
    double offEdgeTimer = -1.0;
    // The clamp switch's (AnalEdge.h): it turns off when the on-edge one runs out, on when the
    // off-edge one does.
    double clampOnEdgeTimer = -1.0;
    double clampOffEdgeTimer = -1.0;
    // The synchronous rectifiers' [output][rectifier 1, 2].
    double rectOnEdgeTimer[kMaxOutputs][2] = {{-1.0, -1.0}, {-1.0, -1.0}, {-1.0, -1.0}, {-1.0, -1.0}};
    double rectOffEdgeTimer[kMaxOutputs][2] = {{-1.0, -1.0}, {-1.0, -1.0}, {-1.0, -1.0}, {-1.0, -1.0}};
    int32_t rectTimersOn = 0;  // a transistor rectifier's timer has been loaded in this run
    // The transition loss of the last whole switching period (W, AnalMTrans.h).
    double periodTransitionLoss = 0.0;
    // The reset winding's last turn-off ring (AnalMPri.h, "The switch's turn-off"): the drain's
    // peak (V; infinite where nothing bounds it, 0 before any) and what the breakdown takes (J).
    double turnOffRingPeak = 0.0;
    double turnOffRingTaken = 0.0;
    // The run's turn-offs whose ring reached the breakdown: how many, the first's and the last's
    // time (s). A turn-on's early rings can, where its end's do not, and the switch's stress box
    // names them: the end's warning says so too.
    int32_t turnOffRingBreakdowns = 0;
    double turnOffRingBreakdownFirst = 0.0;
    double turnOffRingBreakdownLast = 0.0;
    // J: what the transformer's core-loss resistance takes of the last turn-off's ring, booked to
    // its loss with the step's integrals (AnalMPri.h)
    double turnOffCoreTaken = 0.0;
    double turnOffCoreBooked = 0.0;  // J: that share as the step just taken booked it (0: none)
    double turnOffRectifierTaken[kMaxOutputs] = {};  // each output's forward rectifier's breakdown (J)
    // J: what the last step's turn-off cut took from the coupled windings beyond the core's
    // share (the switch's and the forward rectifiers' breakdowns), for the energy ledger, which
    // takes it once (0: none)
    double turnOffBreakdownBooked = 0.0;
    // A turn-on that finds the reset winding still carrying a core that does not reset hands its
    // current to the primary at once (AnalMPri.h, "The turn-on's hand-over"): what that cut drops
    // from the coupled windings and what the switch path takes beyond the circuit's over the
    // hand-over the run does not step (J, set at the step of the cut, taken by the ledger at its
    // end), and the last such turn-on's reset current (A) and its hand-over's length (s).
    double turnOnCutDropped = 0.0;
    double turnOnCutExtra = 0.0;
    double turnOnCutCurrent = 0.0;
    double turnOnCutTime = 0.0;
    void IdleEdgeTimers() {
        onEdgeTimer = offEdgeTimer = clampOnEdgeTimer = clampOffEdgeTimer = -1.0;
        rectTimersOn = 0;
        for (int32_t j = 0; j < kMaxOutputs; ++j)
            for (int32_t r = 0; r < 2; ++r) rectOnEdgeTimer[j][r] = rectOffEdgeTimer[j][r] = -1.0;
    }
    // One pulse per clock period: this period's pulse has ended; the next period starts the next.
    int32_t pulseEnded = 0;
    // The clock started a period at the end of the last step: an off edge now ends the pulse of
    // the period that ended, not this period's.
    int32_t periodStarted = 0;
    int32_t switchStateChanged = 0;  // the state of this step differs from the last one
    int32_t deviceEventThisStep = 0; // a device changed state after the last step
    // The breakpoint of a source's time table a step was landed on, where the source may turn,
    // to rounding (s; infinite: none).
    double tableCornerAhead = std::numeric_limits<double>::infinity();
    // The step as chosen may carry a rectifier's current through its end (AnalStepRules.cpp):
    // only then is it watched, and its start kept for a redo.
    int32_t rectifierWatchDue = 0;
    // Every device change after the last step was an output rectifier's current running out.
    int32_t outputCurrentEndsOnly = 0;
    // A current ran out after the last step (an output rectifier's, or the reset or clamp path's):
    // the windings it held are free to move in the next.
    int32_t currentEndThisStep = 0;
    // A switch edge's first step was taken again with forward rectifiers or line diodes open that
    // it drove backwards.
    int32_t edgeDiodesOpened = 0;
    // The least the step may be redone to: a switch edge's first step, across the ESL's swing (s).
    double edgeSwingStep = 0.0;
    // That step went across such a swing: the output rectifiers' hand-over, held near zero
    // through it, begins after it (1 after a turn-on, 2 after a turn-off).
    int32_t handOverAfterSwing = 0;
    // The reset winding's current that this step's start cut at a turn-on (A; 0: none).
    double resetCutAtTurnOn = 0.0;
    // ... those line diodes (bit d for diode d), which the bulk capacitor's ESL's jump drove
    // backwards: the step after may take them on again.
    uint32_t edgeLineDiodesOpened = 0;
    double stepRampPeak = 0.0;  // the largest step since the step last restarted (s)
    int32_t resetPathOnRequest = 0;  // the resting transformer's reset path came forward
    // The two-switch stage's rectifiers conducting beside its switches while they are on (bit 0
    // rectifier 1, bit 1 rectifier 2; AnalMPri.h). The device rule after every step turns them
    // (AnalDABC.cpp): a step that ends one past its knee or carrying current backwards is taken
    // again with it in its other state, as for every device; no rule of their own.
    int32_t switchedRectifiersOn = 0;
    // The reset winding's rectifier in its breakdown while the switch is on (AnalMPri.h): put by
    // the device rule like the two-switch stage's rectifiers, off at every switch edge. Carried:
    // the step before stepped it, so the winding's current is the breakdown's, not a reset's.
    // (Halves of a word: the store the step copies keeps its size.)
    int16_t resetBreakdownOn = 0;
    int16_t resetBreakdownCarried = 0;
    int32_t resetRingBegun = 0;  // the resonant reset's ring has begun since the switch turned off
    double currentLimitFiltered = 0.0;  // current-limit feedback after its RC filter (V)
    // Last: the step reads little of it while no part has losses.
    MagneticLossStore loss;
};
