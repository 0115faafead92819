// The recent-file list of the File menu: at most a fixed number of paths,
// the latest first, kept in a small text file of the configuration folder.
#pragma once

#include <string>
#include <vector>

namespace fw {

class RecentFileList {
public:
    explicit RecentFileList(size_t capacity = 4) : capacity_(capacity) {}

    // Reads the list (a missing or unreadable file, or anything but a regular file, gives an
    // empty list at once; lines beyond the capacity and empty lines are ignored).
    void Load(const std::string& file);
    // Writes the list atomically; false when the file could not be written (a pipe, a
    // socket or a folder in its place is refused at once).
    bool Save(const std::string& file) const;

    // Puts the file first, removing an earlier entry of the same file. The list keeps the
    // canonical path (absolute, links resolved), so that an entry opens from any folder and a
    // file reached two ways is one entry.
    void Add(const std::string& path);
    static std::string Canonical(const std::string& path);
    void Remove(size_t index);
    size_t Size() const { return paths_.size(); }
    const std::string& operator[](size_t i) const { return paths_[i]; }
    // "&1 path" for the menu (an '&' of the path doubled).
    std::string MenuText(size_t index) const;

private:
    size_t capacity_;
    std::vector<std::string> paths_;
};

}  // namespace fw
