// The judge every device test leans on (DevicesAtStepEnd, the step's end as --devices and the
// edge scan read it) sees a device the step left on the wrong side of its turn: one open past
// its knee, one conducting backwards. Planted on an output's rectifiers of a context at its
// presets: a judge that can never find a fault passes every run it is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalDevices.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "platform/core/ReportSink.h"

namespace {

struct Planted {
    const char* what;
    int32_t position;  // 0 forward, 1 freewheel
    bool conducting;
    double voltageFromKnee;  // V, an open one's
    double current;          // A, a conducting one's
    double pastKnee, backward;
    int32_t kneeDevice, backDevice;
};

TEST(DeviceJudge, AStepEndPastAKneeOrBackwardsIsFoundAndNamed) {
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("passive_clamp", &problem);
    ASSERT_TRUE(doc) << problem;
    fw::RecordingSink quiet;
    fw::ScopedReportSink scoped(&quiet);
    ASSERT_TRUE(doc->PrepareAnalysis());
    {
        AnalysisRun run(doc->GetThreadParams());
        AnalysisContext& c = *run.Context();
        SecondaryRectifierStateRec& rs = c.secondaryRectifier[0];
        OutputStepStore& o = c.engine.output[0];
        const SecondaryRectifierInputRec& ri = *c.pSecondaryRectifierInput[0];
        ASSERT_FALSE(SyncPosition(ri, 0) || SyncPosition(ri, 1));
        const double knee[2] = {PositionDiode(ri, 0).forwardVoltage, PositionDiode(ri, 1).forwardVoltage};
        const Planted cases[] = {
            {"forward open past its knee", 0, false, 0.3, 0.0, 0.3, 0.0, kDeviceForward, -1},
            {"forward open short of its knee", 0, false, -0.3, 0.0, 0.0, 0.0, -1, -1},
            {"forward at its knee", 0, false, 0.0, 0.0, 0.0, 0.0, -1, -1},
            {"freewheel open past its knee", 1, false, 0.02, 0.0, 0.02, 0.0, kDeviceFreewheel, -1},
            {"freewheel conducting backwards", 1, true, 0.0, -0.2, 0.0, 0.2, -1, kDeviceFreewheel},
            {"forward conducting backwards", 0, true, 0.0, -1e-3, 0.0, 1e-3, -1, kDeviceForward},
            {"forward conducting forwards", 0, true, 0.0, 0.2, 0.0, 0.0, -1, -1},
        };
        for (const Planted& p : cases) {
            SCOPED_TRACE(p.what);
            // Both rectifiers conducting forwards, the other devices as the presets leave them:
            // nothing to find.
            rs.rectifier1On = rs.diodeConducting = rs.outputConducting = 1;
            o.forwardCurrent = o.freewheelCurrent = 1.0;
            o.forwardVoltage = knee[0];
            o.freewheelVoltage = knee[1];
            const DeviceFault none = DevicesAtStepEnd(c);
            ASSERT_EQ(none.kneeDevice, -1) << DeviceName(none.kneeDevice);
            ASSERT_EQ(none.backDevice, -1) << DeviceName(none.backDevice);

            (p.position == 0 ? rs.rectifier1On : rs.diodeConducting) = p.conducting ? 1 : 0;
            (p.position == 0 ? o.forwardVoltage : o.freewheelVoltage) = knee[p.position] + p.voltageFromKnee;
            (p.position == 0 ? o.forwardCurrent : o.freewheelCurrent) = p.conducting ? p.current : 0.0;
            const DeviceFault f = DevicesAtStepEnd(c);
            EXPECT_EQ(f.kneeDevice, p.kneeDevice) << DeviceName(f.kneeDevice);
            EXPECT_NEAR(f.pastKnee, p.pastKnee, 1e-12);
            EXPECT_EQ(f.backDevice, p.backDevice) << DeviceName(f.backDevice);
            EXPECT_NEAR(f.backward, p.backward, 1e-12);
        }
        EXPECT_EQ(std::string(DeviceName(kDeviceFreewheel)), "output 1 freewheel rectifier");
    }
    doc->EndAnalysis();
}

}  // namespace
