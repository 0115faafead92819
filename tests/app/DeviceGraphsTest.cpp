// A rectifier's graphed voltage and current are of one step: plotted side by side from a
// turn-on at rest, both graphs hold the same instants from the first, and over every step the
// rectifier conducts its voltage is its knee plus its resistance's drop at the current plotted
// at the same instant. (The clamp's and the reset winding's rectifiers once had no voltage at
// rest: their voltage graph began a sample later than their current's, and a user who read the
// two exported columns side by side saw each voltage beside the step before's current.)
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalTime.h"
#include "app/AnalEngineLink.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/EquObj.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"

namespace {

class TwoGraphs : public CGraphSampleSink {
public:
    BOOL GetVariableGraph(int quantity, int& graph) override {
        graph = quantity;
        return quantity <= 2;
    }
    double GetGraphStart(int) override { return 0.0; }
    double GetGraphStop(int) override { return 1e9; }
    BOOL PlotSample(int graph, double x, double y, double) override {
        samples[graph - 1].push_back({x, y});
        return TRUE;
    }
    std::vector<std::pair<double, double>> samples[2];
};

void PlotVariable(CEquation& eq, int id) {
    eq.GetTokens().DeleteAll();
    CObEquation token;
    token.m_nKind = CObEquation::KIND_VARIABLE;
    token.m_nVarId = id;
    eq.GetTokens().AddCopy(token);
}

struct Rectifier {
    const char* design;
    int voltageId, currentId;  // waveform variables
    double PrimaryInputRec::*knee;
    double PrimaryInputRec::*resistance;
};

TEST(DeviceGraphs, ARectifiersVoltageAndCurrentArePlottedForTheSameStep) {
    const Rectifier cases[] = {
        {"passive_clamp", 104, 103, &PrimaryInputRec::sectionQuantityParamH, &PrimaryInputRec::runCheckParamA},
        {"reset_winding", 111, 110, &PrimaryInputRec::sectionQuantityParamJ, &PrimaryInputRec::runCheckParamC},
    };
    for (const Rectifier& r : cases) {
        SCOPED_TRACE(r.design);
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign(r.design, &problem);
        ASSERT_TRUE(doc) << problem;
        InstallAnalysisEngine(*doc);
        doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
        PlotVariable(*doc->GetAnalysisConfig()->GetEquation(1), r.voltageId);
        PlotVariable(*doc->GetAnalysisConfig()->GetEquation(2), r.currentId);
        TwoGraphs graphs;
        double knee = 0.0, resistance = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, 20.0, nullptr, &graphs, [&](const AnalysisContext& c) {
            knee = c.pPrimaryInput->*r.knee;
            resistance = c.pPrimaryInput->*r.resistance;
        });
        SetTimeSampleEvaluatorFactory(nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const auto& v = graphs.samples[0];
        const auto& i = graphs.samples[1];
        ASSERT_GT(v.size(), 100u);
        ASSERT_EQ(v.size(), i.size());
        EXPECT_EQ(v.front().first, 0.0);
        EXPECT_EQ(v.front().second, 0.0);  // at rest
        int conducting = 0;
        for (size_t k = 0; k < v.size(); ++k) {
            ASSERT_EQ(v[k].first, i[k].first) << "sample " << k;
            if (i[k].second == 0.0) continue;
            ++conducting;
            EXPECT_NEAR(v[k].second, knee + resistance * i[k].second, 1e-9 * (1.0 + std::fabs(v[k].second)))
                << "at " << v[k].first << " us, " << i[k].second << " A";
        }
        EXPECT_GT(conducting, 20);
    }
}

}  // namespace
