// Values read from a design file that the dialogs could never have entered
// (a divisor that is zero, negative or not a number, an enumeration outside
// its range) mark the file as damaged: the once-per-load warning 52080, the
// record's internal code, and the field takes its default, so that nothing
// downstream divides by it or indexes with it.
//
// A loader that knows the field names what it replaced instead (NoteReplacedValue): the
// section, the field, the value read and the value put in its place, all in one box once the
// file is open. A finite number outside its editor's form is kept rather than replaced, so
// that Problem Check and Start name it with the form's range.
#pragma once

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Types.h"
#include "records/Utils.h"

inline bool IsFinitePositive(double v) { return std::isfinite(v) && v > 0.0; }

inline bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The record's internal code in the log, for damage that was named (CheckRead).
inline void LogDamagedValue(UINT moduleId, int code) { ReportMessage1(moduleId, code, FALSE); }

inline void ReportDamagedValue(UINT moduleId, int code) {
    WarnFileCorrupted();
    ReportMessage1(moduleId, code, FALSE);
}

// A value just read, with whether the loader can take it: one it cannot is set to used, and
// named (NoteReplacedValue) with the number the file held, a NaN that the read already
// replaced with the field's default included. False when the value was replaced.
template <class T>
bool CheckRead(T& value, bool sound, T used, const std::string& section, const std::string& field) {
    double read = double(value);
    bool nonFinite = false;
    if constexpr (std::is_same_v<T, double>) nonFinite = TakeNonFiniteRead(&value, read);
    if (sound && !nonFinite) return true;
    if (!sound) value = used;
    NoteReplacedValue(section, field, read, double(value));
    return false;
}
// A number that a field list read: named when the read put the field's default in place of a
// NaN or an infinity.
void NameNonFiniteRead(const double& value, const std::string& section, const std::string& field);
// A number read as it was stored: a finite one is kept whatever its range; any other is noted
// as replaced by `used`.
double KeepFinite(double read, double used, const char* section, const char* field);
