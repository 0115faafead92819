/*
 * Passes finite numbers through, and notes any non-finite value the read replaced, by section and
 * field.
 */
#include "circuit/LoadCheck.h"

double KeepFinite(double read, double used, const char* section, const char* field) {
    if (std::isfinite(read)) return read;
    NoteReplacedValue(section, field, read, used);
    return used;
}

void NameNonFiniteRead(const double& value, const std::string& section, const std::string& field) {
    double read = 0.0;
    if (TakeNonFiniteRead(&value, read)) NoteReplacedValue(section, field, read, value);
}
