#include "platform/ui/RecentFiles.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/core/Archive.h"

namespace fw {

std::string RecentFileList::Canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : canonical.string();
}

void RecentFileList::Load(const std::string& file) {
    paths_.clear();
    // Read as a design is: only a regular file, never waited on (a pipe in its place would hold
    // the start before any window shows), and only as much as a list of paths can take.
    constexpr size_t kLongestList = 1u << 20;
    std::string text;
    try {
        const std::vector<uint8_t> bytes = ReadFileBytes(file, kLongestList);
        text.assign(bytes.begin(), bytes.end());
    } catch (const ArchiveError&) {
        return;
    }
    std::istringstream in(text);
    std::string line;
    while (paths_.size() < capacity_ && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A relative entry of an older list is kept as it was: the folder it was relative to is unknown.
        if (!line.empty() && line[0] == '/') line = Canonical(line);
        if (line.empty() || std::find(paths_.begin(), paths_.end(), line) != paths_.end()) continue;
        paths_.push_back(line);
    }
}

bool RecentFileList::Save(const std::string& file) const {
    // Written as a design is: a temporary of the program's own beside it, renamed over it; a
    // pipe or a folder in its place is refused at once rather than waited on.
    std::string text;
    for (const auto& p : paths_) text += p + '\n';
    return WriteFileAtomic(file, std::vector<uint8_t>(text.begin(), text.end()));
}

void RecentFileList::Add(const std::string& typed) {
    if (typed.empty() || typed.find('\n') != std::string::npos) return;
    const std::string path = Canonical(typed);
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > capacity_) paths_.resize(capacity_);
}

void RecentFileList::Remove(size_t index) {
    if (index < paths_.size()) paths_.erase(paths_.begin() + static_cast<long>(index));
}

std::string RecentFileList::MenuText(size_t index) const {
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (char c : paths_.at(index)) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

}  // namespace fw
