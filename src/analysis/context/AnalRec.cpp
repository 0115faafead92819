#include "analysis/context/AnalRec.h"

namespace {

// Time-step limits of the limiter (s).
constexpr double kEventShrinkAbove = 2e-8;  // event proposals above it shrink by 0.7, else by 0.8
constexpr double kMinOrdinaryStep = 1e-9;   // ordinary proposals never go below it
constexpr double kEventFloor = 1e-10;
// While a secondary rectifier still conducts across a switch-state change the events come
// much closer together, so the floor drops.
constexpr double kOverlapEventFloor = 1e-12;

void Limit(StepStateRec& step, const AnalysisSettingsRec* settings, double candidate, int32_t applyFactors,
           int32_t eventProposal) {
    if (!(candidate > 0.0)) return;  // zero, negative or not a number
    if (eventProposal) {
        // Step a little short of the predicted event, so that it falls inside the next step
        // rather than just past it.
        if (applyFactors) {
            if (candidate > kEventShrinkAbove) candidate *= 0.7;
            else if (candidate > kMinOrdinaryStep) candidate *= 0.8;
        }
        const double floor = step.commutationOverlap ? kOverlapEventFloor : kEventFloor;
        if (candidate < floor) candidate = floor;
        if (step.nextTimeStep > candidate) step.nextTimeStep = candidate;
        return;
    }
    if (!(step.nextTimeStep > kMinOrdinaryStep)) return;
    double work = candidate;
    if (applyFactors && settings) {
        if (candidate > settings->largeStepAttenuationLimit)
            work = settings->largeStepAttenuationFactor * candidate;
        else if (candidate > settings->smallStepAttenuationLimit)
            work = settings->smallStepAttenuationFactor * candidate;
    }
    if (work < kMinOrdinaryStep) {
        step.nextTimeStep = kMinOrdinaryStep;
        return;
    }
    if (step.nextTimeStep > work) step.nextTimeStep = work;
}

}  // namespace

void LimitTimeStep(StepStateRec& step, const AnalysisSettingsRec& settings, double candidate,
                   int32_t applyFactors, int32_t eventProposal) {
    Limit(step, &settings, candidate, applyFactors, eventProposal);
}

// Unbound (a record outside a context) the user's attenuation cannot apply: the proposal
// is taken as it is.
void StepStateRec::LimitTimeStep(double candidate, int32_t applyFactors, int32_t eventProposal) {
    Limit(*this, settings, candidate, applyFactors, eventProposal);
}
