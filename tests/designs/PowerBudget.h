// Where a design's input power goes over the last periods of a run: the bulk's power, the
// load's and the dissipating parts', each the mean of its value over a step's two ends
// (trapezoidal over each step), from the first step that ends inside the window.
#pragma once

namespace designs {

class PowerBudget {
public:
    explicit PowerBudget(double window) : window_(window) {}

    // Takes one step's powers; true where the step counted (inside the window, not its first).
    bool Add(double time, double endTime, double h, double pin, double pout, double pparts) {
        const bool inside = time > endTime - window_;
        if (!inside || first_) {
            first_ = !inside;
            in_.previous = pin, out_.previous = pout, parts_.previous = pparts;
            return false;
        }
        span_ += h;
        in_.Add(pin, h);
        out_.Add(pout, h);
        parts_.Add(pparts, h);
        return true;
    }
    double Span() const { return span_; }
    double In() const { return in_.area / span_; }
    double Out() const { return out_.area / span_; }
    double Parts() const { return parts_.area / span_; }

private:
    struct Power {
        double previous = 0.0, area = 0.0;
        void Add(double now, double h) {
            area += 0.5 * (previous + now) * h;
            previous = now;
        }
    };
    double window_;
    Power in_, out_, parts_;
    double span_ = 0.0;
    bool first_ = true;
};

}  // namespace designs
