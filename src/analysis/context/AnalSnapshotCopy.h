// The snapshots' copies of their state records' state variables, inline: every step takes
// some twenty of them (StorePreviousStateVariables), and a call apiece cost as much as the
// copies. Include this where CopyFrom is called.
#pragma once

#include "analysis/context/AnalSnapshot.h"

// Plain member-by-member assignment with nothing computed. After the call, each member equals the
// record's field of the same name at that moment, whatever the snapshot held before.
inline void LinePhaseSnapshot::CopyFrom(const LinePhaseStateRec& rec) {
    firstStageCapacitorCurrent = rec.firstStageCapacitorCurrent;
    sourceVoltage = rec.sourceVoltage;
    filterCapCurrent = rec.filterCapCurrent;
    filterCapVoltage = rec.filterCapVoltage;
    firstInductorCurrent = rec.firstInductorCurrent;
    firstInductorCurrentCopy = rec.firstInductorCurrentCopy;
    firstInductorVoltage = rec.firstInductorVoltage;
    dampingInductorCurrent = rec.dampingInductorCurrent;
    dampingInductorCurrentCopy = rec.dampingInductorCurrentCopy;
    dampingInductorVoltage = rec.dampingInductorVoltage;
    secondInductorCurrent = rec.secondInductorCurrent;
    dampingBranchCurrent = rec.dampingBranchCurrent;
    secondInductorCurrentCopy = rec.secondInductorCurrentCopy;
    secondInductorVoltage = rec.secondInductorVoltage;
    // A member added to LinePhaseSnapshot needs a line in this function. Otherwise CopyFrom never
    // writes it, and it keeps its initial NOT_SET through the run.
    lineCurrentHeld = rec.lineCurrentHeld;
}

// Copies all eight diode currents unconditionally, including those of diodes the present rectifier
// case does not use.
inline void LineRectifierSnapshot::CopyFrom(const LineRectifierStateRec& rec) {
    diode1Current = rec.diode1Current;
    diode2Current = rec.diode2Current;
    diode3Current = rec.diode3Current;
    diode4Current = rec.diode4Current;
    diode5Current = rec.diode5Current;
    diode6Current = rec.diode6Current;
    diode7Current = rec.diode7Current;
    diode8Current = rec.diode8Current;
}

// Each assignment reads only the record and writes only this snapshot, so the order of the lines
// has no effect on the result.
inline void InputCapacitorSnapshot::CopyFrom(const InputCapacitorStateRec& rec) {
    lowerBulkCapacitorCurrent = rec.lowerBulkCapacitorCurrent;
    capSlot1Voltage = rec.capSlot1Voltage;
    lowerBulkDampingCapacitorCurrent = rec.lowerBulkDampingCapacitorCurrent;
    capSlot2Voltage = rec.capSlot2Voltage;
    upperBulkCapacitorCurrent = rec.upperBulkCapacitorCurrent;
    capSlot3Voltage = rec.capSlot3Voltage;
    upperBulkDampingCapacitorCurrent = rec.upperBulkDampingCapacitorCurrent;
    capSlot4Voltage = rec.capSlot4Voltage;
    inputVoltage = rec.inputVoltage;
}

// Twenty-seven assignments, one per member of PrimarySnapshot, so the whole snapshot is refreshed
// at once.
inline void PrimarySnapshot::CopyFrom(const PrimaryStateRec& rec) {
    clampCapacitorCurrent = rec.clampCapacitorCurrent;
    clampCapacitorVoltageState = rec.clampCapacitorVoltageState;
    clampResistorCurrent = rec.clampResistorCurrent;
    magnetizingCurrent = rec.magnetizingCurrent;
    primaryWindingCurrent = rec.primaryWindingCurrent;
    primaryWindingVoltage = rec.primaryWindingVoltage;
    clampRectifierAnodeToCathodeCurrent = rec.clampRectifierAnodeToCathodeCurrent;
    diode1Current = rec.diode1Current;
    resetCapacitorCurrent = rec.resetCapacitorCurrent;
    capacitorVoltageCopy = rec.capacitorVoltageCopy;
    resetWindingCurrent = rec.resetWindingCurrent;
    resetRectifierAnodeToCathodeCurrent = rec.resetRectifierAnodeToCathodeCurrent;
    resetWindingVoltage = rec.resetWindingVoltage;
    clampSwitchDiodeCurrent = rec.clampSwitchDiodeCurrent;
    clampSwitchAux1 = rec.clampSwitchAux1;
    switch1DiodeCurrent = rec.switch1DiodeCurrent;
    switch1Voltage = rec.switch1Voltage;
    switch1DrainToSourceCurrent = rec.switch1DrainToSourceCurrent;
    switch2Link = rec.switch2Link;
    senseXfmrAux2 = rec.senseXfmrAux2;
    senseXfmrCurrent = rec.senseXfmrCurrent;
    senseXfmrCurrent2 = rec.senseXfmrCurrent2;
    senseXfmrInput2 = rec.senseXfmrInput2;
    senseXfmrVoltage = rec.senseXfmrVoltage;
    senseXfmrSecondaryCurrent = rec.senseXfmrSecondaryCurrent;
    senseXfmrSecondaryVoltage = rec.senseXfmrSecondaryVoltage;
    // Copies the integer state together with the doubles. From this call on, its initial 0 is
    // replaced by whatever the record holds.
    switchState = rec.switchState;
}

// Copies the two winding values. Since the function is inline, the per-step cost is just the two
// stores.
inline void SecondaryWindingSnapshot::CopyFrom(const SecondaryWindingStateRec& rec) {
    windingCurrent = rec.windingCurrent;
    windingVoltage = rec.windingVoltage;
}

inline void SecondaryRectifierSnapshot::CopyFrom(const SecondaryRectifierStateRec& rec) {
    // The two integer flags are copied first, but no later line reads them, so moving them
    // elsewhere would change nothing.
    outputConducting = rec.outputConducting;
    turnOffStartAFlagB = rec.turnOffStartAFlagB;
    rectifier1AnodeToCathodeCurrent = rec.rectifier1AnodeToCathodeCurrent;
    rectifier1AnodeToCathodeVoltage = rec.rectifier1AnodeToCathodeVoltage;
    diodeCurrent = rec.diodeCurrent;
    rectifierVoltage = rec.rectifierVoltage;
    rectifierTermA = rec.rectifierTermA;
    secondDiodeCurrent = rec.secondDiodeCurrent;
}

// Six assignments covering every OutputChokeSnapshot member, with the integral and the lookup
// current taken as the record holds them.
inline void OutputChokeSnapshot::CopyFrom(const OutputChokeStateRec& rec) {
    chokeCurrent = rec.chokeCurrent;
    squareCurrentIntegral = rec.squareCurrentIntegral;
    lookupCurrent = rec.lookupCurrent;
    windingVoltage = rec.windingVoltage;
    skimCurrent = rec.skimCurrent;
    skimVoltage = rec.skimVoltage;
}

// Twenty-one assignments covering every OutputFilterSnapshot member. The similarly named copy
// fields are matched by name, not by position.
inline void OutputFilterSnapshot::CopyFrom(const OutputFilterStateRec& rec) {
    capacitorCurrent1 = rec.capacitorCurrent1;
    capacitorVoltage1 = rec.capacitorVoltage1;
    capacitorCurrent = rec.capacitorCurrent;
    capacitor2Current = rec.capacitor2Current;
    capacitor2Voltage = rec.capacitor2Voltage;
    outputCapacitorCurrent = rec.outputCapacitorCurrent;
    outputCapacitorVoltageCopy = rec.outputCapacitorVoltageCopy;
    outputCapacitor2Current = rec.outputCapacitor2Current;
    outputCapacitor2Voltage = rec.outputCapacitor2Voltage;
    dampingInductorCurrentCopy = rec.dampingInductorCurrentCopy;
    dampingInductorVoltage = rec.dampingInductorVoltage;
    secondInductorCurrent = rec.secondInductorCurrent;
    dampingInductorCurrent = rec.dampingInductorCurrent;
    secondInductorCurrentCopy2 = rec.secondInductorCurrentCopy2;
    secondInductorVoltage = rec.secondInductorVoltage;
    biasCurrent = rec.biasCurrent;
    biasNodeVoltage = rec.biasNodeVoltage;
    csValue1 = rec.csValue1;
    csValue15 = rec.csValue15;
    senseXfmrSecondaryCurrent = rec.senseXfmrSecondaryCurrent;
    csValue14 = rec.csValue14;
}

// Eight assignments covering every LoadNetworkSnapshot member.
inline void LoadNetworkSnapshot::CopyFrom(const LoadNetworkStateRec& rec) {
    load1CurrentCopy = rec.load1CurrentCopy;
    load1Voltage = rec.load1Voltage;
    firstBranchCurrent = rec.firstBranchCurrent;
    load2CurrentCopy = rec.load2CurrentCopy;
    load2Voltage = rec.load2Voltage;
    resistorCurrent = rec.resistorCurrent;
    resistorVoltage = rec.resistorVoltage;
    loadCurrent = rec.loadCurrent;
}

// Fourteen assignments covering every ControlSnapshot member. Like the others, it leaves nothing
// from an older step once it returns.
inline void ControlSnapshot::CopyFrom(const ControlStateRec& rec) {
    currentAmpStateA = rec.currentAmpStateA;
    currentAmpStateB = rec.currentAmpStateB;
    comparatorAux = rec.comparatorAux;
    pwmComparatorDifferential = rec.pwmComparatorDifferential;
    hystFiltered = rec.hystFiltered;
    clockDividerVoltage = rec.clockDividerVoltage;
    hystInput = rec.hystInput;
    currentLimitFeedback = rec.currentLimitFeedback;
    errorAmpStateA = rec.errorAmpStateA;
    optoLedCurrent = rec.optoLedCurrent;
    rampCapacitorVoltage = rec.rampCapacitorVoltage;
    errorAmpStateB = rec.errorAmpStateB;
    errorAmpStateC = rec.errorAmpStateC;
    // The last assignment of the last snapshot. A snapshot type added to AnalSnapshot.h needs its
    // own inline CopyFrom here with one line per member.
    errorAmpAux = rec.errorAmpAux;
}
