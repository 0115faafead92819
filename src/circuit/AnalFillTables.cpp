// The fill's point tables: core saturation characteristics and transient tables.
#include "circuit/AnalFillSupport.h"

#include <cmath>

#include "platform/core/Format.h"

using namespace fill_support;

namespace {

// The characteristic into a point table of any kind; false when its points do not rise
// strictly from 0 A with positive inductances, or do not fit.
template <class Table>
bool BuildSaturationTable(Table& table, const CCoreSatChar& characteristic, double zeroCurrentInductance) {
    // The table is emptied first, so on success it holds only this characteristic; a false return
    // leaves the points inserted before the one that stopped it, and the caller raises the
    // refusal.
    table.Clear();
    const int n = characteristic.m_arPoints.GetCount();
    const CObCurrentInductance* first = n > 0 ? characteristic.m_arPoints.GetPointAt(0) : nullptr;
    // With no points, or a first point above 0 A, the curve gets a 0 A entry from the part's
    // inductance: points at 2 A and 5 A with 10e-6 H give entries at 0, 2 and 5 A. A first point
    // at exactly 0 A uses no part inductance.
    if (!first || first->m_dCurrent > 0.0) {
        if (!(zeroCurrentInductance > 0.0) || !std::isfinite(zeroCurrentInductance)) return false;
        table.Insert(0.0, zeroCurrentInductance);
    }
    // Starting below 0 lets a first point at 0 A pass the strictly rising test.
    double previous = -1.0;
    for (int i = 0; i < n; ++i) {
        const CObCurrentInductance* p = characteristic.m_arPoints.GetPointAt(i);
        if (!p) return false;
        const double current = p->m_dCurrent;
        const double inductance = p->m_dInductance;
        if (!std::isfinite(current) || current < 0.0 || current <= previous) return false;
        if (!std::isfinite(inductance) || !(inductance > 0.0)) return false;
        // Also holds each point against what the table already stores, including the 0 A entry
        // inserted above.
        if (table.count > 0 && table.points[table.count - 1].time >= current) return false;
        // Insert's false return, where the points do not fit, refuses the whole characteristic.
        if (!table.Insert(current, inductance)) return false;
        previous = current;
    }
    return true;
}

// A characteristic that takes its first point from the part's inductance, which is not above 0:
// that inductance is refused by its part's form (whose least value is above 0), not again here.
bool TakesRefusedInductance(const CCoreSatChar& characteristic, double zeroCurrentInductance) {
    // True exactly where BuildSaturationTable would need the part's inductance and stop on it at
    // its first test, so the caller empties the table without a second refusal.
    const CObCurrentInductance* first =
        characteristic.m_arPoints.GetCount() > 0 ? characteristic.m_arPoints.GetPointAt(0) : nullptr;
    return (!first || first->m_dCurrent > 0.0) && !(zeroCurrentInductance > 0.0 && std::isfinite(zeroCurrentInductance));
}

}  // namespace

// Maps the address of each point's current and inductance to a name with a 1-based point number,
// so later checks can name the value; empty slots get no name.
void CAnalysisFill::NameSaturationPoints(const CCoreSatChar& characteristic, const std::string& part) {
    for (int i = 0; i < characteristic.m_arPoints.GetCount(); ++i) {
        const CObCurrentInductance* p = characteristic.m_arPoints.GetPointAt(i);
        if (!p) continue;
        const std::string of = fw::Format(" of point %d of the core saturation characteristic of ", i + 1) + part;
        m_valueNames[&p->m_dCurrent] = forms::kSaturationCurrent.what + of;
        m_valueNames[&p->m_dInductance] = forms::kSaturationInductance.what + of;
    }
}

void CAnalysisFill::FillSaturationTable(int index, const CCoreSatChar& characteristic, double zeroCurrentInductance,
                                        const std::string& part) {
    // Names come first so the checks can name the points they refuse. Then one path runs: an empty
    // table where the part's inductance is refused, one table refusal, or per-point range checks.
    NameSaturationPoints(characteristic, part);
    if (TakesRefusedInductance(characteristic, zeroCurrentInductance))
        m_doc.GetTable(index)->Clear();
    else if (!BuildSaturationTable(*m_doc.GetTable(index), characteristic, zeroCurrentInductance))
        Fail(kSaturationTableMessage, part);
    else
        CheckSaturationPoints(characteristic, part);
}

void CAnalysisFill::FillLineSaturationTable(int index, const CCoreSatChar& characteristic,
                                            double zeroCurrentInductance, const std::string& part) {
    // The same as FillSaturationTable, but into the document's GetTable3 set of tables.
    NameSaturationPoints(characteristic, part);
    if (TakesRefusedInductance(characteristic, zeroCurrentInductance))
        m_doc.GetTable3(index)->Clear();
    else if (!BuildSaturationTable(*m_doc.GetTable3(index), characteristic, zeroCurrentInductance))
        Fail(kSaturationTableMessage, part);
    else
        CheckSaturationPoints(characteristic, part);
}

void CAnalysisFill::CheckSaturationPoints(const CCoreSatChar& characteristic, const std::string& part) {
    for (int i = 0; i < characteristic.m_arPoints.GetCount(); ++i) {
        // Only runs after a build that walked every point, so p is not null here.
        const CObCurrentInductance* p = characteristic.m_arPoints.GetPointAt(i);
        const std::string of = fw::Format(" of point %d of the core saturation characteristic of ", i + 1) + part;
        CheckLimits(p->m_dCurrent, forms::kSaturationCurrent, of);
        CheckLimits(p->m_dInductance, forms::kSaturationInductance, of);
    }
}

void CAnalysisFill::FillTransientTable(int blockIndex, const CObArrayTimeMagnitude& transient,
                                       const std::string& source, const char* unit) {
    // Named as the checks below name them, also where a point stops the table first.
    for (int i = 0; i < transient.GetCount(); ++i) {
        if (const CObTimeMagnitude* p = transient.GetPointAt(i)) {
            const std::string of = fw::Format(" of point %d of the transient table of ", i + 1) + source;
            m_valueNames[&p->m_dTime] = forms::kTransientTime.what + of;
            m_valueNames[&p->m_dMagnitude] = "magnitude" + of;
        }
    }
    TimeMagnitudeTable101& table = *m_doc.GetTable101(blockIndex);
    table.Clear();
    // Starting below 0 lets the first point sit at time 0; later times must rise strictly, so two
    // points both at 1e-3 s refuse the table.
    double previous = -1.0;
    for (int i = 0; i < transient.GetCount(); ++i) {
        const CObTimeMagnitude* p = transient.GetPointAt(i);
        const bool ok = p && std::isfinite(p->m_dTime) && p->m_dTime >= 0.0 && p->m_dTime > previous &&
                        std::isfinite(p->m_dMagnitude) && table.Insert(p->m_dTime, p->m_dMagnitude);
        if (!ok) {
            // Emptied so the run never gets a partial table; the one refusal names the source, and
            // the range checks below are skipped.
            table.Clear();
            Fail(kTransientTableMessage, source);
            return;
        }
        previous = p->m_dTime;
    }
    // Within what the editor of one point takes.
    for (int i = 0; i < transient.GetCount(); ++i) {
        // Reached only when every point built, so p is not null; magnitudes are held to plus or
        // minus kSourceLimit in the caller's unit.
        const CObTimeMagnitude* p = transient.GetPointAt(i);
        const std::string of = fw::Format(" of point %d of the transient table of ", i + 1) + source;
        CheckLimits(p->m_dTime, forms::kTransientTime, of);
        CheckValue(p->m_dMagnitude, -forms::kSourceLimit, forms::kSourceLimit, "magnitude" + of, unit);
    }
}
