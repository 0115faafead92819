// The per-device measure the edge scan judges a step's end by (tests/designs/DeviceEnds.h): it
// must see every piecewise device a design has, and read each one's voltage, current, knee and
// resistance as one device, or a step's fault there passes unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/DeviceEnds.h"
#include "designs/EdgeScan.h"

namespace {

// A short turn-on of the design, each step's devices handed to `visit`.
void RunDevices(const char* design, double cycles, const std::function<void(const DeviceEnd&)>& visit) {
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell({design, "nominal", 0.0, 0, cycles}, &problem);
    ASSERT_TRUE(doc) << problem;
    const HeadlessRun run = RunDesignHeadless(*doc, cycles, nullptr, nullptr,
                                              [&](const AnalysisContext& c) { ForEachDeviceEnd(c, visit); });
    ASSERT_EQ(run.ran, 1) << run.problem;
}

// Each design's devices by name, and that each one conducts forward in the run: a device whose
// current the measure reads from a record its model leaves unwritten would carry none.
TEST(DeviceEnds, EveryPiecewiseDeviceOfADesignIsSeenAndConducts) {
    struct Case {
        const char* design;
        std::vector<std::string> devices;  // must be seen (others may be too)
        double cycles;
    };
    const Case cases[] = {
        {"first_config", {"output 1 forward rectifier", "output 1 freewheel rectifier", "primary rectifier 1",
                          "primary rectifier 2"}, 20},
        {"ac_bridge", {"line diode 1", "line diode 2", "line diode 3", "line diode 4"}, 400},
        {"capacitor_sense", {"output 1 capacitor sense rectifier"}, 20},
        {"hysteretic_caps", {"output 1 capacitor sense rectifier 2"}, 20},
        {"sense_droop", {"primary sense rectifier"}, 20},
        {"passive_clamp", {"clamp rectifier"}, 20},
        {"reset_winding", {"reset rectifier"}, 20},
        {"active_clamp", {"clamp switch body diode", "switch 1 body diode"}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        std::set<std::string> seen, conducted;
        std::vector<double> peak;
        RunDevices(c.design, c.cycles, [&](const DeviceEnd& d) {
            const std::string name = DeviceName(d);
            seen.insert(name);
            if (std::isfinite(d.current) && d.current > 1e-3) conducted.insert(name);
        });
        for (const std::string& d : c.devices) {
            EXPECT_TRUE(seen.count(d)) << d << " not seen";
            EXPECT_TRUE(conducted.count(d)) << d << " never carried a milliampere forward";
        }
    }
}

// A device that conducts forward sits at its knee plus its resistance's drop: the measure reads
// its voltage and its knee from the same device. (A knee or a resistance taken from another
// part, or a voltage of the other polarity, puts a conducting device far past or under it.)
TEST(DeviceEnds, AConductingDeviceSitsAtItsKnee) {
    for (const char* design : {"first_config", "capacitor_sense", "sense_droop", "passive_clamp", "reset_winding",
                               "ac_bridge"}) {
        SCOPED_TRACE(design);
        double most = 0.0, least = 0.0;
        std::string where;
        RunDevices(design, 20, [&](const DeviceEnd& d) {
            // (Well inside conduction: a milliampere, past any open resistance's leak.)
            if (!d.judgeKnee || !std::isfinite(d.current) || d.current < 1e-3) return;
            const double e = PastKnee(d);
            if (e > most) most = e, where = DeviceName(d);
            least = std::min(least, d.voltage - d.knee);
        });
        EXPECT_LE(most, 0.1) << where;
        // Its voltage reaches the knee: not a reversed one.
        EXPECT_GE(least, -0.1 - 1e-12);
    }
}

}  // namespace
