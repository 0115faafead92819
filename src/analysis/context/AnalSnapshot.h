// Snapshots: the previous step's values of a state record's state variables, each copy
// named after the field it copies. StorePreviousStateVariables calls CopyFrom at the start of
// every step; until the first copy every double reads NOT_SET.
#pragma once

#include <cstdint>

#include "analysis/context/AnalConst.h"
#include "analysis/context/AnalRec.h"

// Holds the line phase record's values from one step back. CopyFrom overwrites all fifteen
// members, so after any copy nothing from an earlier step survives in the snapshot.
struct LinePhaseSnapshot {
    // Only the declaration lives here. The body is an inline definition in AnalSnapshotCopy.h, and
    // an inline function must be defined in every translation unit that calls it.
    void CopyFrom(const LinePhaseStateRec& rec);

    // After the first copy, a member can still equal NOT_SET, but only when the record itself held
    // NOT_SET at that moment.
    double firstStageCapacitorCurrent = NOT_SET;
    double sourceVoltage = NOT_SET;
    double filterCapCurrent = NOT_SET;
    double filterCapVoltage = NOT_SET;
    double firstInductorCurrent = NOT_SET;
    double firstInductorCurrentCopy = NOT_SET;
    double firstInductorVoltage = NOT_SET;
    double dampingInductorCurrent = NOT_SET;
    double dampingInductorCurrentCopy = NOT_SET;
    double dampingInductorVoltage = NOT_SET;
    double secondInductorCurrent = NOT_SET;
    double dampingBranchCurrent = NOT_SET;
    double secondInductorCurrentCopy = NOT_SET;
    double secondInductorVoltage = NOT_SET;
    double lineCurrentHeld = NOT_SET;
};

// Holds one current per line rectifier diode, eight in all. CopyFrom takes every one, whichever
// diodes the present rectifier case actually uses.
struct LineRectifierSnapshot {
    void CopyFrom(const LineRectifierStateRec& rec);

    double diode1Current = NOT_SET;
    double diode2Current = NOT_SET;
    double diode3Current = NOT_SET;
    double diode4Current = NOT_SET;
    double diode5Current = NOT_SET;
    double diode6Current = NOT_SET;
    double diode7Current = NOT_SET;
    double diode8Current = NOT_SET;
};

// Each member is copied from the record field of the same name, and none is derived from another.
// The interleaving of currents and voltages therefore carries no meaning and can be reordered
// freely.
struct InputCapacitorSnapshot {
    void CopyFrom(const InputCapacitorStateRec& rec);

    double lowerBulkCapacitorCurrent = NOT_SET;
    double capSlot1Voltage = NOT_SET;
    double lowerBulkDampingCapacitorCurrent = NOT_SET;
    double capSlot2Voltage = NOT_SET;
    double upperBulkCapacitorCurrent = NOT_SET;
    double capSlot3Voltage = NOT_SET;
    double upperBulkDampingCapacitorCurrent = NOT_SET;
    double capSlot4Voltage = NOT_SET;
    double inputVoltage = NOT_SET;
};

// Holds twenty-six doubles and one integer, all rewritten by each CopyFrom.
struct PrimarySnapshot {
    void CopyFrom(const PrimaryStateRec& rec);

    double clampCapacitorCurrent = NOT_SET;
    double clampCapacitorVoltageState = NOT_SET;
    double clampResistorCurrent = NOT_SET;
    double magnetizingCurrent = NOT_SET;
    double primaryWindingCurrent = NOT_SET;
    double primaryWindingVoltage = NOT_SET;
    double clampRectifierAnodeToCathodeCurrent = NOT_SET;
    double diode1Current = NOT_SET;
    double resetCapacitorCurrent = NOT_SET;
    double capacitorVoltageCopy = NOT_SET;
    double resetWindingCurrent = NOT_SET;
    double resetRectifierAnodeToCathodeCurrent = NOT_SET;
    double resetWindingVoltage = NOT_SET;
    double clampSwitchDiodeCurrent = NOT_SET;
    double clampSwitchAux1 = NOT_SET;
    double switch1DiodeCurrent = NOT_SET;
    double switch1Voltage = NOT_SET;
    double switch1DrainToSourceCurrent = NOT_SET;
    double switch2Link = NOT_SET;
    double senseXfmrAux2 = NOT_SET;
    double senseXfmrCurrent = NOT_SET;
    double senseXfmrCurrent2 = NOT_SET;
    double senseXfmrInput2 = NOT_SET;
    double senseXfmrVoltage = NOT_SET;
    double senseXfmrSecondaryCurrent = NOT_SET;
    double senseXfmrSecondaryVoltage = NOT_SET;
    // Unlike the doubles, this starts at 0 rather than NOT_SET. Before the first copy it cannot be
    // told apart from a real state of 0, so a test for "no copy yet" should look at a double
    // member instead.
    int32_t switchState = 0;
};

// Holds the winding's current and voltage from one step back.
struct SecondaryWindingSnapshot {
    void CopyFrom(const SecondaryWindingStateRec& rec);

    double windingCurrent = NOT_SET;
    double windingVoltage = NOT_SET;
};

struct SecondaryRectifierSnapshot {
    void CopyFrom(const SecondaryRectifierStateRec& rec);

    // This and the flag below start at 0, not NOT_SET, so a zero here may mean either a copied
    // zero or that no copy has happened yet.
    int32_t outputConducting = 0;
    int32_t turnOffStartAFlagB = 0;
    double rectifier1AnodeToCathodeCurrent = NOT_SET;
    double rectifier1AnodeToCathodeVoltage = NOT_SET;
    double diodeCurrent = NOT_SET;
    double rectifierVoltage = NOT_SET;
    double rectifierTermA = NOT_SET;
    double secondDiodeCurrent = NOT_SET;
};

// Holds six members, all taken by CopyFrom. The integral is kept as the record held it, not
// accumulated here.
struct OutputChokeSnapshot {
    void CopyFrom(const OutputChokeStateRec& rec);

    double chokeCurrent = NOT_SET;
    double squareCurrentIntegral = NOT_SET;
    double lookupCurrent = NOT_SET;
    double windingVoltage = NOT_SET;
    double skimCurrent = NOT_SET;
    double skimVoltage = NOT_SET;
};

// Holds twenty-one members. Names that look alike, such as dampingInductorCurrent and
// dampingInductorCurrentCopy, are separate fields, each copied from its own record field.
struct OutputFilterSnapshot {
    void CopyFrom(const OutputFilterStateRec& rec);

    double capacitorCurrent1 = NOT_SET;
    double capacitorVoltage1 = NOT_SET;
    double capacitorCurrent = NOT_SET;
    double capacitor2Current = NOT_SET;
    double capacitor2Voltage = NOT_SET;
    double outputCapacitorCurrent = NOT_SET;
    double outputCapacitorVoltageCopy = NOT_SET;
    double outputCapacitor2Current = NOT_SET;
    double outputCapacitor2Voltage = NOT_SET;
    double dampingInductorCurrentCopy = NOT_SET;
    double dampingInductorVoltage = NOT_SET;
    double secondInductorCurrent = NOT_SET;
    double dampingInductorCurrent = NOT_SET;
    double secondInductorCurrentCopy2 = NOT_SET;
    double secondInductorVoltage = NOT_SET;
    double biasCurrent = NOT_SET;
    double biasNodeVoltage = NOT_SET;
    double csValue1 = NOT_SET;
    double csValue15 = NOT_SET;
    double senseXfmrSecondaryCurrent = NOT_SET;
    double csValue14 = NOT_SET;
};

// Holds eight load-network values from one step back, overwritten together by CopyFrom.
struct LoadNetworkSnapshot {
    void CopyFrom(const LoadNetworkStateRec& rec);

    double load1CurrentCopy = NOT_SET;
    double load1Voltage = NOT_SET;
    double firstBranchCurrent = NOT_SET;
    double load2CurrentCopy = NOT_SET;
    double load2Voltage = NOT_SET;
    double resistorCurrent = NOT_SET;
    double resistorVoltage = NOT_SET;
    double loadCurrent = NOT_SET;
};

// Holds fourteen control values from one step back. A snapshot built but never copied reads
// NOT_SET in every member.
struct ControlSnapshot {
    void CopyFrom(const ControlStateRec& rec);

    double currentAmpStateA = NOT_SET;
    double currentAmpStateB = NOT_SET;
    double comparatorAux = NOT_SET;
    double pwmComparatorDifferential = NOT_SET;
    double hystFiltered = NOT_SET;
    double clockDividerVoltage = NOT_SET;
    double hystInput = NOT_SET;
    double currentLimitFeedback = NOT_SET;
    double errorAmpStateA = NOT_SET;
    double optoLedCurrent = NOT_SET;
    double rampCapacitorVoltage = NOT_SET;
    double errorAmpStateB = NOT_SET;
    double errorAmpStateC = NOT_SET;
    double errorAmpAux = NOT_SET;
};
