// Every piecewise device at every step's end (DeviceExcess): none ends a step more than 0.1 V
// past its knee while the step held it open, nor carries current backwards while it held it
// conducting, wherever it sits. Each cell showed one kind of device doing it:
//
// active_clamp with 150 nH of leakage on secondary 1: the clamp switch's body diode 28 V past its
// knee at 91 us, and at 731 us switch 1's 2.74 kV, the step that ended the clamp diode's current
// ending with the drain far below the return: output 1's freewheel rectifier showed -2.78 kV and
// "Reverse Break Down Volt Problem with output rectifier, D.2, output 1".
//
// current_limit with 1 % of its output power as core loss on output 1's choke (84.5 mW): the
// first 1 ns step after every turn-off ended with the freewheel rectifier open 5.5 V past its knee.
//
// sync_rect switched at 6.1 MHz: each turn-on's first step put the bulk on the winding while
// the forward position's channel was not yet driven, its body diode open 3-46 V past its knee
// (the switch edge was left to its own rule even where it swung nothing beside the bulk).
//
// capacitor_sense's turn-on: open steps ended with the sense rectifier 9 V past its knee (451 us).
//
// feed_forward switched at 1 MHz: its dry choke's trickle through the forward rectifier, within
// tolerance, ended by the step's own rule; the next 0.1 ns step forced it through the open
// resistance, 14 V past the knee, a step no rule judged.
//
// line_dropout's turn-on: its first step started from rest, the bridge open against the 48 V
// line, and ended with two line diodes 23.2 V past their knee; no step had solved them, so the
// rule had no margin to judge.
//
// ac_doubler switched at 1 kHz: its line rises from 0 V, and the first 10 us step left line diode
// 1 0.05 V short of its knee; read once, it had no rate, and the second step ended 0.71 V past it.
#include <gtest/gtest.h>

#include <string>

#include "designs/EdgeScan.h"

namespace {

TEST(DeviceKnees, NoStepEndsWithADevicePastItsKneeOrCarryingBackwards) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        int32_t kind;
        double cycles;  // past the first failing step
        const char* ownBox = nullptr;  // a box of the circuit's own at this cell, not the nominal's
    };
    const Case cases[] = {
        {"active_clamp", "leakage", 150e-9, 0, 80},
        {"current_limit", "loss:choke", 0.08451, 1, 5},
        {"sync_rect", "frequency", 6.1e6, 0, 100},
        {"capacitor_sense", "nominal", 0.0, 0, 50},
        // (At 1 MHz the core walks in the turn-on's first milliseconds: the circuit's own box.)
        {"feed_forward", "frequency", 1e6, 0, 580, "core is walking"},
        {"line_dropout", "nominal", 0.0, 0, 2},
        {"ac_doubler", "frequency", 1e3, 0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        const EdgeCell cell{c.design, c.variant, c.value, c.kind, c.cycles};
        EdgeCell nominal = cell;
        nominal.variant = "nominal";
        const EdgeFigures base = RunEdgeCell(nominal);
        const EdgeFigures r = RunEdgeCell(cell);
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_TRUE(r.held);
        const DeviceExcess& d = r.devices;
        EXPECT_LE(d.pastKnee, DeviceExcess::kKneeTolerance) << d.kneeWhere << " at " << d.kneeTime << " s";
        EXPECT_EQ(d.stepsPastKnee, 0);
        // A current's end is landed on from its rate, linear, the current not quite: what is left
        // backwards is a few per cent of what the device carried into the step.
        EXPECT_LE(d.backwardShare, 0.1) << d.backWhere << " " << d.backward << " A at " << d.backTime << " s";
        for (const std::string& box : NewBoxes(r, base))
            EXPECT_TRUE(c.ownBox && box.find(c.ownBox) != std::string::npos) << box;
    }
}

}  // namespace
