// A fixture that runs the first-config records: change rec_, then Start() builds the run and
// readies its step engine; ctx_ is its context and sink_ keeps the boxes it reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/timedomain/AnalABCP.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "support/FirstConfigRecords.h"

namespace test_support {

class FirstConfigRun : public ::testing::Test {
protected:
    void SetUp() override { ResetFirstMessageFlag(); }

    // Ends the run before (one run at a time) and starts one of rec_. A caller that goes on
    // after a failed start wraps it in ASSERT_NO_FATAL_FAILURE.
    void Start() {
        run_.reset();
        rec_.Attach(block_);
        block_.runStatus = 1;
        run_ = std::make_unique<AnalysisRun>(block_);
        ASSERT_EQ(run_->GetStatus(), AnalysisRun::Status::kLive);
        ctx_ = run_->Context();
        ASSERT_EQ(InitializeAnalysis(), 1);
        ASSERT_EQ(PrepareStepEngine(), 1);
    }

    // The switch on with output 1's forward rectifier carrying, and asked to turn off.
    void RequestTurnOffWithForwardOn() {
        PrimaryStateRec& p = ctx_->primary;
        p.switchState = 2;
        p.switch1Conducting = 1;
        p.switch1OffRequest = 1;
        ctx_->secondaryRectifier[0].rectifier1On = 1;
    }

    fw::RecordingSink sink_;
    fw::ScopedReportSink scoped_{&sink_};
    FirstConfigRecords rec_;
    AnalysisThreadParams block_;
    std::unique_ptr<AnalysisRun> run_;
    AnalysisContext* ctx_ = nullptr;
};

}  // namespace test_support
