/*
 * Holds the display settings of one XY graph and archives them as a tagged header followed by the
 * FieldsOf tuple. On load, each colour, grid and tick value is checked against its range, and each
 * axis pair is checked with IsRange. A failing value takes the value of a default-constructed
 * CGraphCfg. One damage message is logged if anything was replaced.
 */
#include "circuit/GraphCfg.h"

#include <cmath>

#include "circuit/LoadCheck.h"
#include "platform/core/Fields.h"
#include "records/Record.h"

namespace {
fw::RegisterClass<CGraphCfg> g_register("CGraphCfg");

// The graph divides by the span of each axis.
bool IsRange(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && lo < hi; }
}  // namespace

void CGraphCfg::InitDefaults() {
    m_strTag = kGraphCfgTag;
    m_strTitle.clear();
    m_nTraceColor = COLOR_CYAN;
    m_nAxisColor = COLOR_RED;
    m_strXAxisLabel = "Micro Seconds";
    m_dXMin = 0.0;
    m_dXMax = 1.0;
    m_nXMinorTicks = 0;
    m_strYAxisLabel.clear();
    m_dYMin = 0.0;
    m_dYMax = 1.0;
    m_nYMinorTicks = 0;
    m_nGridType = GRID_NONE;
    m_nGridColor = GRID_LIGHT_GRAY;
}

// Without a graph name, replaced values are named under the plain section "graph settings".
void CGraphCfg::Serialize(fw::Archive& ar) { Serialize(ar, ""); }

void CGraphCfg::Serialize(fw::Archive& ar, const std::string& graph) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    if (ReadRecordHeader(ar, m_strTag, kGraphCfgTag, kModuleGraphCfg, 2700, [this] { InitDefaults(); }) < 0) return;
    fw::LoadFields(ar, FieldsOf(*this));

    // The defaults come from a freshly constructed object, so they match InitDefaults.
    const CGraphCfg defaults;
    bool damaged = false;
    const std::string section = graph.empty() ? "graph settings" : "graph settings of " + graph;
    auto fixInt = [&](int32_t& v, int32_t lo, int32_t hi, int32_t def, const char* field) {
        // damaged accumulates over every check, so every field is checked and repaired before the
        // single log at the end.
        damaged |= !CheckRead(v, InRange(v, lo, hi), def, section, field);
    };
    fixInt(m_nTraceColor, COLOR_BLUE, COLOR_MAGENTA, defaults.m_nTraceColor, "trace color");
    fixInt(m_nAxisColor, COLOR_BLUE, COLOR_MAGENTA, defaults.m_nAxisColor, "axis color");
    fixInt(m_nXMinorTicks, 0, kMaxMinorTicks, defaults.m_nXMinorTicks, "X minor ticks");
    fixInt(m_nYMinorTicks, 0, kMaxMinorTicks, defaults.m_nYMinorTicks, "Y minor ticks");
    fixInt(m_nGridType, GRID_NONE, GRID_BOTH, defaults.m_nGridType, "grid type");
    fixInt(m_nGridColor, GRID_OFF_WHITE, GRID_MEDIUM_GRAY, defaults.m_nGridColor, "grid color");
    // A limit pair goes back whole: each limit that changes is named.
    auto fixRange = [&](double& lo, double& hi, double defLo, double defHi, const char* loField, const char* hiField) {
        // Both limits share one verdict. With an X minimum of 5 and a maximum of 2, or with either
        // limit NaN or infinite, both become 0.0 and 1.0. Equal limits also fail because the test
        // is strict.
        const bool sound = IsRange(lo, hi);
        damaged |= !CheckRead(lo, sound, sound ? lo : defLo, section, loField);
        damaged |= !CheckRead(hi, sound, sound ? hi : defHi, section, hiField);
    };
    fixRange(m_dXMin, m_dXMax, defaults.m_dXMin, defaults.m_dXMax, "X minimum", "X maximum");
    fixRange(m_dYMin, m_dYMax, defaults.m_dYMin, defaults.m_dYMax, "Y minimum", "Y maximum");
    // Several replaced fields still produce one log entry.
    if (damaged) LogDamagedValue(kModuleGraphCfg, 2702);
}

CGraphCfg& CGraphCfg::operator=(const CGraphCfg& other) {
    // The tag is copied too, since FieldsOf leaves it out.
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CGraphCfg::operator!=(const CGraphCfg& other) const {
    return (m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other))) ? TRUE : FALSE;
}
