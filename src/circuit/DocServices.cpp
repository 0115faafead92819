/*
 * Keeps the current document in one atomic pointer that the free helpers read, and lets a
 * section's check ask through it whether Start already refuses a value. It also scales a diode's
 * forward voltage to the operating temperature and offers small sign tests on winding polarities.
 */
#include "circuit/DocServices.h"

#include <atomic>
#include <cmath>

#include "circuit/Require.h"
#include "records/DbParts.h"

namespace {
std::atomic<CDocServices*> g_currentDoc{nullptr};
}  // namespace

CDocServices* GetCurrentDoc() { return g_currentDoc.load(); }
void SetCurrentDoc(CDocServices* doc) { g_currentDoc.store(doc); }

bool KnockOnOfRefused(std::initializer_list<std::string> sections) {
    CDocServices* doc = GetCurrentDoc();
    // With no document registered nothing stands aside, so the check reports its fault.
    return doc && doc->AnyRefusedIn(sections);
}

double CDocServices::ScaleToOperatingTemp(const CDiode& diode) {
    const CRequirements* req = GetRequirements();
    // Without requirements the temperature is 25, so exp(0) = 1 leaves the forward voltage
    // unchanged.
    double temp = req ? req->GetOperatingTemp() : 25.0;
    return diode.m_dForwardVoltage * std::exp((temp - 25.0) * diode.m_dForwardVoltageTempCoef);
}

void RecordSign(int32_t value, int32_t* positive, int32_t* nonPositive) {
    if (value >= 1) {
        if (positive) *positive = 1;
    } else if (nonPositive) {
        *nonPositive = 1;
    }
}

int32_t SignsNotOpposite(int32_t a, int32_t b) {
    // Zero is neither side here, so (0, -1) gives 1.
    if ((a >= 1 && b < 0) || (a < 0 && b >= 1)) return 0;
    return 1;
}

int32_t BothSetAndBothOne(int32_t a, int32_t b, int32_t c, int32_t d) {
    return (a != 0 && b != 0 && c == 1 && d == 1) ? 1 : 0;
}
