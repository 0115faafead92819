// A sweep's points on an AC line, with the line frequency the run had at each, and the notice
// the run gives of its largest move of the line.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "designs/Designs.h"

class SweepLinePoints : public SweepPoints {
public:
    using SweepPoints::SweepPoints;
    std::map<double, double> line;  // frequency -> the run's line frequency
    BOOL PlotSample(int g, double x, double y, double w) override {
        line[x] = GetAnalysisContext()->pLineSourceInput->lineFrequency;
        return SweepPoints::PlotSample(g, x, y, w);
    }
    // The largest move off `design` over the plotted points, in per cent.
    double LargestMovePercent(double design) const {
        double largest = 0.0;
        for (const auto& [f, l] : line) largest = std::max(largest, std::fabs(l / design - 1.0));
        return 100.0 * largest;
    }
};

// The notices of the sweep's line moves among the run's messages.
inline std::vector<std::string> LineMoveNotices(const std::vector<std::string>& messages) {
    std::vector<std::string> notices;
    for (const std::string& m : messages)
        if (m.find("The sweep runs the AC line up to") != std::string::npos) notices.push_back(m);
    return notices;
}

// What the notice says of a move of `percent` off `line` Hz.
inline std::string LineMoveText(double percent, double line) {
    char text[96];
    std::snprintf(text, sizeof text, "up to %.3g %% off its %.6g Hz", percent, line);
    return text;
}
