// Every piecewise device of a run as a step left it, judged from outside the step code: its
// anode-to-cathode voltage and current as the models wrote them, against its knee and its
// resistance as the design gives them.
//
// A diode clamps its voltage at its knee plus its resistance's drop, so a step that ends with
// one past that has ended on the wrong side of its knee (it was open through the step); and it
// carries no current backwards beyond what its open resistance gives at its reverse voltage, so
// a step that ends with more has run past its current's end. Both hold whatever state the
// step's rules gave the device: the measure reads no step rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AnalysisContext;

enum class DeviceKind : int32_t {
    kForwardRectifier,     // an output's rectifier 1 (its diode, or a transistor's not driven)
    kFreewheelRectifier,   // an output's rectifier 2, likewise
    kCapacitorSense,       // an output's capacitor current sense rectifier (1)
    kCapacitorSense2,      // its rectifier 2, anti-parallel to it
    kSenseRectifier,       // the primary's current sense rectifier
    kClampRectifier,       // the passive clamp's rectifier
    kResetRectifier,       // the reset winding's rectifier
    kResetBreakdown,       // its breakdown while the switch is on: reverse voltage and current
    kPrimaryRectifier,     // the two-switch forward's rectifiers 1 and 2
    kLineDiode,            // the line rectifier's diodes 1-8
    kSwitchBodyDiode,      // switch 1's body diode, its channel off
    kClampBodyDiode,       // the active clamp switch's body diode, its channel off
};

struct DeviceEnd {
    DeviceKind kind;
    int32_t index = 0;  // output (1-4), line diode (1-8), primary rectifier (1-2); else 0
    double voltage = 0.0;  // anode to cathode (V)
    double current = 0.0;  // anode to cathode (A); not finite: the model gives it none
    double knee = 0.0;     // forward voltage (V)
    // The drop allowed over the knee at this step (V): its resistance times its current (an
    // output rectifier's: the larger of its and its choke's current, which it hands over).
    double drop = 0.0;
    double openResistance = 0.0;  // ohm
    bool judgeKnee = true;        // false: a driven channel beside it sets the voltage
    bool judgeBackward = true;    // false: a driven channel carries either way
};

std::string DeviceName(const DeviceEnd& d);
// A device the model never lets conduct, whose voltage past its knee is the model's, not a
// step's (listed apart): none now (the capacitor sense's rectifier 2 was one).
inline bool Unmodelled(const DeviceEnd&) { return false; }

// Each piecewise device the run's design has, as the last step left it.
void ForEachDeviceEnd(const AnalysisContext& c, const std::function<void(const DeviceEnd&)>& visit);

// How far past its knee plus its drop the device ended the step (V; <= 0: not past).
double PastKnee(const DeviceEnd& d);
// How much current it carries backwards past its open resistance's at its voltage (A; <= 0: none).
double Backward(const DeviceEnd& d);

// The worst of each device over a run: observe every step, read the list at the end.
struct DeviceWorst {
    DeviceEnd device;
    double knee = 0.0, kneeTime = 0.0, kneeStep = 0.0;  // most past the knee (V), when (s), step (s)
    int32_t kneeState = 0;      // the primary's switch state then
    int32_t kneeSteps = 0;      // steps that ended past the knee by more than the tolerance
    double backward = 0.0, backwardTime = 0.0;  // most backwards (A), when (s)
    double peak = 0.0;          // the most current it carried either way (A)
    int32_t backwardSteps = 0;  // steps that ended backwards past the tolerance
};
struct DeviceEndWatch {
    // Past the knee by more than this is a step that did not hold (V).
    static constexpr double kKneeTolerance = 0.1;
    // Backwards by more than this share of the most the device carried, and this many amperes.
    static constexpr double kBackwardShare = 0.01;
    static constexpr double kBackwardFloor = 1e-9;
    // Steps before this time are not looked at (s).
    double from = 0.0;
    std::vector<DeviceWorst> worst;
    void Observe(const AnalysisContext& c);
    // The device that went furthest past its knee, and the one furthest backwards against what
    // it carried (null: none past the tolerance).
    // (`unmodelled`: the devices whose model gives them no current instead.)
    const DeviceWorst* WorstKnee(bool unmodelled = false) const;
    const DeviceWorst* WorstBackward() const;
    double BackwardShare(const DeviceWorst& w) const { return w.peak > 0.0 ? w.backward / w.peak : 0.0; }
    bool Backwards(const DeviceWorst& w) const {
        return w.backward > kBackwardFloor && w.backward > kBackwardShare * w.peak;
    }
};
