// Every number a part record holds, named as messages name it: the label of its row in the
// form of the part's editor, or a plain name where no editor shows the number (a transformer's
// coupling, which is computed; a point of a table). A design's loader names by it each number
// of a part that it had to replace.
#pragma once

#include <functional>
#include <string>

#include "records/DbParts.h"
#include "records/Parts.h"
#include "records/PartsSrc.h"

using NumberVisitor = std::function<void(double& number, const std::string& name)>;

void ForEachNumber(CCapacitor& part, const NumberVisitor& visit);
void ForEachNumber(CDiode& part, const NumberVisitor& visit);
void ForEachNumber(CResistor& part, const NumberVisitor& visit);
void ForEachNumber(CInductor& part, const NumberVisitor& visit);
void ForEachNumber(CTransistorFE& part, const NumberVisitor& visit);
void ForEachNumber(CTransformer& part, const NumberVisitor& visit);
void ForEachNumber(CPwrTransformer& part, const NumberVisitor& visit);
void ForEachNumber(CTransistorBP& part, const NumberVisitor& visit);
void ForEachNumber(CAmplifier& part, const NumberVisitor& visit);
void ForEachNumber(CSawtoothClock& part, const NumberVisitor& visit);
void ForEachNumber(CComparator& part, const NumberVisitor& visit);
void ForEachNumber(CResetSwitch& part, const NumberVisitor& visit);
void ForEachNumber(COperationalAmplifier& part, const NumberVisitor& visit);
void ForEachNumber(CUnderVoltLockOut& part, const NumberVisitor& visit);
void ForEachNumber(COptoIsoDriverSource& part, const NumberVisitor& visit);
void ForEachNumber(COptoIsoBiasVoltage& part, const NumberVisitor& visit);
void ForEachNumber(CTransistorPhoto& part, const NumberVisitor& visit);
void ForEachNumber(CCrntVoltSource& part, const NumberVisitor& visit);
inline void ForEachNumber(CCrntSensSource&, const NumberVisitor&) {}  // a choice, no number
void ForEachNumber(CCoreSatChar& characteristic, const NumberVisitor& visit);
// The points of a transient table: "<table> point 2 time", "<table> point 2 magnitude".
void ForEachNumber(CObArrayTimeMagnitude& table, const std::string& tableName, const NumberVisitor& visit);

// The numbers of a part, each named "<part> <number>" ("Capacitor In ESR").
template <class Part>
void ForEachNumber(Part& part, const std::string& partName, const NumberVisitor& visit) {
    ForEachNumber(part, [&](double& number, const std::string& name) { visit(number, partName + " " + name); });
}
