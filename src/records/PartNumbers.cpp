/*
 * Walks every double a part record holds and hands each one by reference to a visitor, with the
 * name that messages use for it, so the visitor can read or replace it in place. Most parts go
 * through VisitForms, which reads the rows of the part's editor forms; each row holds a member
 * pointer and a label. The transformers and the source also visit numbers that have no form row.
 * The core saturation and transient tables are walked point by point.
 */
#include "records/PartNumbers.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "records/PartForms.h"

namespace forms = part_forms;

namespace {

// The rows of the part's forms, each number once: editors that share a record show some of
// its numbers each.
template <class Part>
void VisitForms(Part& part, std::initializer_list<const forms::Form<Part>*> partForms, const NumberVisitor& visit) {
    // Holds field addresses rather than labels. When two rows bind the same field, the field is
    // visited once, under the label of the first form listed. The lookup is linear in the rows
    // seen so far.
    std::vector<const double*> seen;
    for (const forms::Form<Part>* form : partForms) {
        for (const forms::Row<Part>& row : *form) {
            // Binds the row's member pointer to this record. A value written through number by
            // visit therefore lands in the part itself.
            double& number = part.*(row.field);
            if (std::find(seen.begin(), seen.end(), &number) != seen.end()) continue;
            seen.push_back(&number);
            visit(number, row.what);
        }
    }
}

}  // namespace

void ForEachNumber(CCapacitor& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kCapacitor}, visit); }
void ForEachNumber(CDiode& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kDiodeRectifier}, visit); }
void ForEachNumber(CResistor& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kResistor}, visit); }

void ForEachNumber(CInductor& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kInductor}, visit);
    // The saturation points follow the form's rows and are named by their one-based position in
    // the table.
    ForEachNumber(part.m_CoreSatChar, visit);
}

void ForEachNumber(CTransistorFE& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kTransistorFE}, visit);
}

void ForEachNumber(CTransformer& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kSenseTransformer}, visit);
    // The coupling has no form row because ComputeCoupling derives it, so it is visited under a
    // plain name after the form's rows.
    visit(part.m_dCoupling, "coupling coefficient");
    ForEachNumber(part.m_CoreSatChar, visit);
}

void ForEachNumber(CPwrTransformer& part, const NumberVisitor& visit) {
    using P = CPwrTransformer;
    // Runs over all six windings, from kPrimary through kReset. For example, w = 1 gives the name
    // WindingName(1), then a space, then the turns label.
    for (int w = P::kPrimary; w < P::kWindings; ++w) {
        const size_t i = size_t(w);
        const std::string winding = forms::WindingName(w) + " ";
        visit(part.m_dTurns[i], winding + forms::kWindingTurns.what);
        visit(part.m_dDcResistance[i], winding + forms::kWindingDcResistance.what);
        visit(part.m_dAcResistance[i], winding + forms::kWindingAcResistance.what);
        visit(part.m_dOpenInductance[i], winding + forms::kWindingOpenInductance.what);
        visit(part.m_dCapacitance[i], winding + forms::kWindingCapacitance.what);
    }
    // Only pairs with earlier < later are visited: with six windings that is 5+4+3+2+1 = 15, which
    // is kPairs. So ShortedInductance and Coupling never throw here. Each name starts with the
    // later winding and mentions the earlier one.
    for (int earlier = P::kPrimary; earlier < P::kWindings; ++earlier) {
        for (int later = earlier + 1; later < P::kWindings; ++later) {
            const std::string pair = forms::WindingName(later) + " ";
            visit(part.ShortedInductance(earlier, later),
                  pair + forms::kWindingShortedInductance.what + " with the " + forms::WindingName(earlier) + " shorted");
            visit(part.Coupling(earlier, later), pair + "coupling to the " + forms::WindingName(earlier));
        }
    }
    visit(part.m_dCorePowerLoss, forms::kTransformerCoreLoss.what);
    ForEachNumber(part.m_CoreSatChar, visit);
}

void ForEachNumber(CTransistorBP& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kTransistorBP}, visit); }
void ForEachNumber(CAmplifier& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kAmplifier}, visit); }
void ForEachNumber(CSawtoothClock& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kSawtoothClock}, visit);
}
void ForEachNumber(CComparator& part, const NumberVisitor& visit) {
    // The comparator spans two forms. Any soft-start row whose field the logic form already
    // reached is skipped.
    VisitForms(part, {&forms::kComparatorLogic, &forms::kComparatorSoftStart}, visit);
}
void ForEachNumber(CResetSwitch& part, const NumberVisitor& visit) { VisitForms(part, {&forms::kResetSwitch}, visit); }
void ForEachNumber(COperationalAmplifier& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kOperationalAmplifier}, visit);
}
void ForEachNumber(CUnderVoltLockOut& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kUnderVoltLockOut}, visit);
}
void ForEachNumber(COptoIsoDriverSource& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kDriverSource}, visit);
}
void ForEachNumber(COptoIsoBiasVoltage& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kBiasVoltage}, visit);
}
void ForEachNumber(CTransistorPhoto& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kPhotoTransistor}, visit);
}

void ForEachNumber(CCrntVoltSource& part, const NumberVisitor& visit) {
    VisitForms(part, {&forms::kSource}, visit);
    // The transient table's points get the prefix "transient", as in "transient point 1 …".
    ForEachNumber(part.m_Transient, "transient", visit);
}

void ForEachNumber(CCoreSatChar& characteristic, const NumberVisitor& visit) {
    // A null point is skipped, but i still counts it, so names stay tied to table positions. For
    // example, if point 2 is null, the names jump from point 1 to point 3.
    for (int i = 0; i < characteristic.m_arPoints.GetCount(); ++i) {
        CObCurrentInductance* point = characteristic.m_arPoints.GetPointAt(i);
        if (!point) continue;
        const std::string name = "core saturation point " + std::to_string(i + 1) + " ";
        visit(point->m_dCurrent, name + forms::kSaturationCurrent.what);
        visit(point->m_dInductance, name + forms::kSaturationInductance.what);
    }
}

// Same numbering as the saturation table: one-based, with null points skipped but still counted.
void ForEachNumber(CObArrayTimeMagnitude& table, const std::string& tableName, const NumberVisitor& visit) {
    for (int i = 0; i < table.GetCount(); ++i) {
        CObTimeMagnitude* point = table.GetPointAt(i);
        if (!point) continue;
        const std::string name = tableName + " point " + std::to_string(i + 1) + " ";
        visit(point->m_dTime, name + forms::kTransientTime.what);
        visit(point->m_dMagnitude, name + "magnitude");
    }
}
