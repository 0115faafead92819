#include "circuit/LoadCheck.h"

#include <mutex>

#include "platform/core/Format.h"

namespace {

std::mutex g_replacedMutex;
std::vector<std::string> g_replaced;
// A file damaged throughout names its first values; the rest are counted.
constexpr size_t kMaxNamed = 20;
size_t g_unnamed = 0;

}  // namespace

void NoteReplacedValue(const std::string& section, const std::string& field, double read, double used) {
    std::lock_guard<std::mutex> lock(g_replacedMutex);
    if (g_replaced.size() == kMaxNamed) {
        ++g_unnamed;
        return;
    }
    g_replaced.push_back(section + " " + field + ": read " + fw::Format("%.15g", read) + ", used " +
                         fw::Format("%.15g", used));
}

std::vector<std::string> TakeReplacedValues() {
    std::lock_guard<std::mutex> lock(g_replacedMutex);
    std::vector<std::string> lines;
    lines.swap(g_replaced);
    if (g_unnamed) lines.push_back(fw::Format("and %d more", int(g_unnamed)));
    g_unnamed = 0;
    return lines;
}

double KeepFinite(double read, double used, const char* section, const char* field) {
    if (std::isfinite(read)) return read;
    NoteReplacedValue(section, field, read, used);
    return used;
}
