#include "circuit/LoadCheck.h"


double KeepFinite(double read, double used, const char* section, const char* field) {
    if (std::isfinite(read)) return read;
    NoteReplacedValue(section, field, read, used);
    return used;
}
