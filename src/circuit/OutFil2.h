// The second-stage output filter of one output: an optional LC post-filter
// with optional damping.
#pragma once

#include <tuple>

#include "circuit/Section.h"
#include "records/DbParts.h"

// This module number goes with the message codes in ReportMessage1 and in Serialize.
constexpr UINT kModuleOutFil2 = 56063;
// The same text becomes m_strTag in InitDefaults and marks the record in the archive.
constexpr const char* k2StgOutputFilterTag = "<2_STG_OUTPUT_FILTER_DATA>";

class C2StgOutputFilter : public COutputSection {
public:
    C2StgOutputFilter();
    // The defaulted copy constructor copies the members directly, while operator= copies through
    // the base and RecordsOf.
    C2StgOutputFilter(const C2StgOutputFilter&) = default;
    static const char* StaticClassName() { return "C2StgOutputFilter"; }
    const char* GetClassName() const override { return StaticClassName(); }

    void InitDefaults(BOOL withBase) override;
    void SetDefaults() override;
    BOOL WriteSummary(fw::File& file) override;
    void CheckChosen(BOOL report) override;
    void Serialize(fw::Archive& ar) override;
    void ForEachPartNumber(const NumberVisitor& visit) override;

    C2StgOutputFilter& operator=(const C2StgOutputFilter& other);
    BOOL operator!=(const C2StgOutputFilter& other) const;

    // These getters return mutable references, so callers change the parts in place.
    CCapacitor& GetCapacitorOut2() { return m_CapacitorOut2; }
    CInductor& GetInductorOut2() { return m_InductorOut2; }
    CResistor& GetResistorDamp2() { return m_ResistorDamp2; }
    CCapacitor& GetCapacitorDamp2() { return m_CapacitorDamp2; }
    CResistor& GetResistorDamp3() { return m_ResistorDamp3; }
    CInductor& GetInductorOut3() { return m_InductorOut3; }

private:
    // Archive, copy and comparison order after the output number.
    template <class Self>
    static auto RecordsOf(Self& s) {
        // std::tie holds references, so one template serves both const and non-const objects, and
        // reordering it changes the archive layout.
        return std::tie(s.m_CapacitorDamp2, s.m_CapacitorOut2, s.m_InductorOut2, s.m_InductorOut3,
                        s.m_ResistorDamp2, s.m_ResistorDamp3);
    }

    CCapacitor m_CapacitorDamp2;
    CCapacitor m_CapacitorOut2;
    CInductor m_InductorOut2;
    CInductor m_InductorOut3;
    CResistor m_ResistorDamp2;
    CResistor m_ResistorDamp3;
};
