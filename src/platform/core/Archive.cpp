#include "platform/core/Archive.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x3FFFFFFE;

struct RegistryEntry {
    uint16_t schema;
    ClassRegistry::Factory factory;
};

std::map<std::string, RegistryEntry>& Registry() {
    static std::map<std::string, RegistryEntry> registry;
    return registry;
}

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

void ClassRegistry::Register(const std::string& name, uint16_t schema, Factory factory) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[name] = RegistryEntry{schema, std::move(factory)};
}

std::unique_ptr<Object> ClassRegistry::Create(const std::string& name) {
    Factory f;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(name);
        if (it == Registry().end()) return nullptr;
        f = it->second.factory;
    }
    return f();
}

bool ClassRegistry::IsRegistered(const std::string& name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().count(name) != 0;
}

uint16_t ClassRegistry::Schema(const std::string& name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(name);
    return it == Registry().end() ? 0 : it->second.schema;
}

Archive::Archive() : mode_(Store) {}

Archive::Archive(std::vector<uint8_t> bytes) : mode_(Load), buf_(std::move(bytes)) {
    loadedMap_.push_back(std::string());  // index 0 is the null reference
}

void Archive::Need(size_t n) const {
    if (mode_ != Load) throw ArchiveError("archive is not loading");
    if (n > buf_.size() - pos_) throw ArchiveError("unexpected end of archive");
}

void Archive::WriteBytes(const void* data, size_t n) {
    if (mode_ != Store) throw ArchiveError("archive is not storing");
    const auto* p = static_cast<const uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
}

void Archive::WriteU8(uint8_t v) { WriteBytes(&v, 1); }

void Archive::WriteU16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBytes(b, 2);
}

void Archive::WriteU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBytes(b, 4);
}

void Archive::WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }

void Archive::WriteF64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    WriteU32(uint32_t(bits));
    WriteU32(uint32_t(bits >> 32));
}

void Archive::WriteString(std::string_view s) {
    const size_t n = s.size();
    if (n < 255) {
        WriteU8(uint8_t(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(uint16_t(n));
    } else {
        if (n > 0xFFFFFFFFu) throw ArchiveError("string too long");
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(uint32_t(n));
    }
    WriteBytes(s.data(), n);
}

uint8_t Archive::ReadU8() {
    Need(1);
    return buf_[pos_++];
}

uint16_t Archive::ReadU16() {
    Need(2);
    uint16_t v = uint16_t(buf_[pos_] | (buf_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t Archive::ReadU32() {
    Need(4);
    uint32_t v = uint32_t(buf_[pos_]) | (uint32_t(buf_[pos_ + 1]) << 8) |
                 (uint32_t(buf_[pos_ + 2]) << 16) | (uint32_t(buf_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

int32_t Archive::ReadI32() { return static_cast<int32_t>(ReadU32()); }

double Archive::ReadF64() {
    uint64_t lo = ReadU32();
    uint64_t hi = ReadU32();
    uint64_t bits = lo | (hi << 32);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

namespace {
std::atomic<void (*)(const double*, double)> g_nonFiniteHook{nullptr};
}  // namespace

void Archive::SetNonFiniteHook(void (*hook)(const double*, double)) { g_nonFiniteHook = hook; }

double Archive::ReadFiniteF64(double fallback, const double* field) {
    const double v = ReadF64();
    if (std::isfinite(v)) return v;
    ++nonFinite_;
    if (void (*hook)(const double*, double) = g_nonFiniteHook.load()) hook(field, v);
    return fallback;
}

std::string Archive::ReadString() {
    size_t n = ReadU8();
    if (n == 0xFF) {
        n = ReadU16();
        if (n == 0xFFFE) throw ArchiveError("wide strings are not supported");
        if (n == 0xFFFF) n = ReadU32();
    }
    Need(n);
    std::string s(reinterpret_cast<const char*>(buf_.data() + pos_), n);
    pos_ += n;
    return s;
}

void Archive::WriteCount(size_t n) {
    if (n < 0xFFFF) {
        WriteU16(uint16_t(n));
    } else {
        if (n > 0xFFFFFFFFu) throw ArchiveError("array too long");
        WriteU16(0xFFFF);
        WriteU32(uint32_t(n));
    }
}

size_t Archive::ReadCount(size_t minBytesPerElement) {
    size_t n = ReadU16();
    if (n == 0xFFFF) n = ReadU32();
    if (minBytesPerElement == 0) minBytesPerElement = 1;
    if (n > Remaining() / minBytesPerElement) throw ArchiveError("element count exceeds the archive");
    return n;
}

void Archive::WriteTag(uint32_t index, bool isClass) {
    if (index < kBigObjectTag) {
        WriteU16(uint16_t(isClass ? (kClassTag | index) : index));
    } else {
        WriteU16(kBigObjectTag);
        WriteU32(isClass ? (kBigClassTag | index) : index);
    }
}

void Archive::WriteObject(const Object* obj) {
    if (!obj) {
        WriteU16(kNullTag);
        return;
    }
    const std::string name = obj->GetClassName();
    auto it = storedClasses_.find(name);
    if (it != storedClasses_.end()) {
        WriteTag(it->second, true);
    } else {
        if (name.size() > 0xFFFF) throw ArchiveError("class name too long");
        WriteU16(kNewClassTag);
        WriteU16(ClassRegistry::Schema(name) ? ClassRegistry::Schema(name) : 1);
        WriteU16(uint16_t(name.size()));
        WriteBytes(name.data(), name.size());
        storedClasses_[name] = mapCount_++;
    }
    // Every object takes the next index; the arrays never store one object twice.
    mapCount_++;
    const_cast<Object*>(obj)->Serialize(*this);
}

std::unique_ptr<Object> Archive::ReadObject(const char* expectedClass) {
    uint32_t tag = ReadU16();
    bool isClass = false;
    uint32_t index = 0;
    std::string className;
    if (tag == kBigObjectTag) {
        uint32_t big = ReadU32();
        isClass = (big & kBigClassTag) != 0;
        index = big & ~kBigClassTag;
    } else if (tag == kNewClassTag) {
        uint16_t schema = ReadU16();
        uint16_t len = ReadU16();
        Need(len);
        className.assign(reinterpret_cast<const char*>(buf_.data() + pos_), len);
        pos_ += len;
        if (!ClassRegistry::IsRegistered(className)) throw ArchiveError("unknown class " + className);
        if (schema != ClassRegistry::Schema(className)) throw ArchiveError("class schema mismatch");
        if (mapCount_ >= kMaxMapCount) throw ArchiveError("object map overflow");
        loadedMap_.push_back(className);
        mapCount_++;
    } else if (tag & kClassTag) {
        isClass = true;
        index = tag & ~uint32_t(kClassTag);
    } else {
        index = tag;
    }

    if (className.empty()) {
        if (!isClass) {
            if (index == 0) return nullptr;
            // A reference to an object already read: owning arrays never share elements.
            throw ArchiveError("shared object reference");
        }
        if (index == 0 || index >= loadedMap_.size() || loadedMap_[index].empty())
            throw ArchiveError("bad class index");
        className = loadedMap_[index];
    }
    if (expectedClass && className != expectedClass) throw ArchiveError("unexpected class " + className);
    std::unique_ptr<Object> obj = ClassRegistry::Create(className);
    if (!obj) throw ArchiveError("cannot create " + className);
    if (mapCount_ >= kMaxMapCount) throw ArchiveError("object map overflow");
    loadedMap_.push_back(std::string());
    mapCount_++;
    obj->Serialize(*this);
    return obj;
}

namespace {

// What a path names when it is not a regular file, for the refusal.
const char* KindOfNonRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "it is not a regular file";
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes) {
    // Only a regular file is read. A pipe would wait for a writer (for good, if none ever
    // closes it), a device may never end, and opening either may have effects of its own: they
    // are refused before opening, and the open itself never waits, for a pipe put in the
    // file's place in between.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw ArchiveError(std::string("cannot open file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw ArchiveError(std::string("cannot open file: ") + KindOfNonRegular(st.st_mode));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw ArchiveError(std::string("cannot open file: ") + std::strerror(errno));
    auto fail = [fd](const std::string& what) {
        ::close(fd);
        return ArchiveError(what);
    };
    if (::fstat(fd, &st) != 0) throw fail(std::string("cannot read file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw fail(std::string("cannot open file: ") + KindOfNonRegular(st.st_mode));
    if (st.st_size > 0 && uint64_t(st.st_size) > maxBytes) throw fail("file too large");
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(st.st_size > 0 ? st.st_size : 0));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw fail(std::string("cannot read file: ") + std::strerror(errno));
        if (got == 0) break;
        if (bytes.size() + size_t(got) > maxBytes) throw fail("file too large");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

namespace {

// The file a save lands in: a symbolic link is followed to the file it names (relative links
// from the link's own folder), so that saving through it changes that file and keeps the link.
// A chain longer than the system's own limit is left as it is; the rename then replaces it.
std::string SaveTarget(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size()) return target;
        link.resize(size_t(n));
        if (link[0] != '/') {
            const size_t slash = target.rfind('/');
            if (slash != std::string::npos) link = target.substr(0, slash + 1) + link;
        }
        target = link;
    }
    return path;
}

constexpr size_t kTemporarySuffixLength = 8;  // random letters and digits
constexpr size_t kTemporaryCheckLength = 8;   // hex digits
constexpr const char kTemporaryMark[] = "pq-save";
constexpr const char kTemporaryEnd[] = ".tmp";

// The temporary of a save is "." + stem + ".pq-save." + 8 random letters or digits + 8 hex
// digits + ".tmp" beside the target. The stem is the target's own name, or, where that would
// not fit a name (a long design name), its head and a hash of the whole name: the name is then
// still the same for every save of that target and, but for a hash collision, of no other.
// The hex digits are a check of the rest: with the mark they tell a leftover of this program
// from a user's own file of a like name, which the clean-up must never take.
// 8 hex digits of the FNV-1a hash of text, after prefix.
std::string HashHex(const std::string& text, const char* prefix = "") {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%08x", prefix, unsigned(hash));
    return hex;
}

std::string TemporaryStem(const std::string& base) {
    const size_t fixed = 1 + 1 + (sizeof kTemporaryMark - 1) + 1 + kTemporarySuffixLength + kTemporaryCheckLength +
                         (sizeof kTemporaryEnd - 1);
    if (base.size() + fixed <= NAME_MAX) return base;
    const std::string tail = HashHex(base, "~");
    return base.substr(0, NAME_MAX - fixed - tail.size()) + tail;
}

std::string TemporaryHead(const std::string& stem) { return "." + stem + "." + kTemporaryMark + "."; }

std::string TemporaryCheck(const std::string& stem, const std::string& random) {
    return HashHex(std::string(kTemporaryMark) + "/" + stem + "/" + random);
}

bool IsTemporaryName(const std::string& name, const std::string& stem) {
    const std::string head = TemporaryHead(stem);
    const size_t endLength = sizeof kTemporaryEnd - 1;
    if (name.size() != head.size() + kTemporarySuffixLength + kTemporaryCheckLength + endLength) return false;
    if (name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(name.size() - endLength, endLength, kTemporaryEnd) != 0) return false;
    const std::string random = name.substr(head.size(), kTemporarySuffixLength);
    for (char c : random)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return name.compare(head.size() + kTemporarySuffixLength, kTemporaryCheckLength, TemporaryCheck(stem, random)) == 0;
}

// Removes the temporaries an earlier save of this target left when it was killed: only names
// this program gives its own temporaries of this target (mark and check), only regular files of
// this user, and only those no save holds (a save locks its temporary until it is renamed) and
// that have not been written to for a while (the lock ends just before the rename). Leftovers of
// the unmarked names earlier versions used stay: a user's file can carry such a name.
void RemoveStaleTemporaries(const std::string& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name, stem)) continue;
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        struct stat named;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > 10 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// A new file of a unique name in the folder of `target`, created exclusively and never through
// a link planted at its name, and locked while the save holds it; -1 with errno when none could
// be made. Stale temporaries of earlier saves of the same target go first.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string* name) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string stem = TemporaryStem(slash == std::string::npos ? target : target.substr(slash + 1));
    RemoveStaleTemporaries(folder, stem);
    static std::mutex seedLock;
    static std::mt19937_64 rng = [] {
        std::random_device rd;
        return std::mt19937_64((uint64_t(rd()) << 32) ^ rd() ^ uint64_t(::getpid()));
    }();
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(kTemporarySuffixLength, 'x');
        {
            std::lock_guard<std::mutex> lock(seedLock);
            for (char& c : suffix) c = kChars[rng() % (sizeof kChars - 1)];
        }
        *name = folder + TemporaryHead(stem) + suffix + TemporaryCheck(stem, suffix) + kTemporaryEnd;
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // A folder whose file system has no locks still saves; its stale temporaries stay.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool MayReplaceFile(const std::string& path, std::string* reason) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // The owner's write bit, not access(): root may write anything, yet a file its owner made
    // read-only is kept from root's saves too. Another user's file goes by what the system
    // lets this user do with it (groups, access lists); a read-only file system is no matter
    // of the file's and is told by the save itself.
    const uid_t me = ::geteuid();
    const bool ownerReadOnly = (st.st_mode & S_IWUSR) == 0;
    const bool notOurs = me != 0 && me != st.st_uid &&
                         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
    if (!ownerReadOnly && !notOurs) return true;
    if (reason) *reason = std::string("cannot replace file: the file is read-only (") + std::strerror(EACCES) + ")";
    return false;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string* errorText) {
    const std::string target = SaveTarget(path);
    std::string tmp;
    // Only a regular file is replaced: a character device in the way stays and takes the
    // write as it is; a folder, a pipe or a socket is refused, as opening a pipe for writing
    // would wait for a reader that may never come.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            if (errorText) *errorText = std::string("cannot replace file: ") + std::strerror(errno);
            return false;
        }
        if (!S_ISCHR(existing.st_mode)) {
            if (errorText) *errorText = "cannot write to a pipe, socket or block device: not a regular file";
            return false;
        }
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errorText) *errorText = std::string("cannot open file: ") + std::strerror(errno);
            return false;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                const int e = errno;
                ::close(fd);
                if (errorText) *errorText = std::string("cannot write file: ") + std::strerror(e);
                return false;
            }
            done += size_t(w);
        }
        if (::close(fd) != 0) {
            if (errorText) *errorText = std::string("cannot close file: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The rename would replace a read-only file as readily as any other, as it asks only the
    // folder. Looked at before anything is written and again just before the rename, so that a
    // file made read-only (or put there read-only) while the save was writing is kept too; a
    // change in the instant between the last look and the rename is as one just after the save.
    if (!MayReplaceFile(target, errorText)) return false;
    auto fail = [&](const char* what) {
        if (errorText) *errorText = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    auto discard = [&](int fd, const char* what) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return fail(what);
    };
    // The replacement keeps the permissions (and, where allowed, the group) of the file it
    // replaces, from its creation on: a private design is never readable by others, not even
    // while its replacement is being written. A new file takes the usual ones under the umask.
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = CreateTemporaryBeside(target, replacing ? mode_t(old.st_mode & 0777) : mode_t(0666), &tmp);
    if (fd < 0) {
        // A file that may be written in a folder that may not: the user can only Save As elsewhere.
        if ((errno == EACCES || errno == EROFS || errno == EPERM) && replacing) {
            const int e = errno;
            if (errorText) *errorText = std::string("cannot create file beside it: the folder is read-only (") + std::strerror(e) + ")";
            return false;
        }
        return fail("cannot create file");
    }
    if (replacing) {
        if (::fchmod(fd, old.st_mode & 07777) != 0) return discard(fd, "cannot set permissions");
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0) { /* another group is not ours to give */ }
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return discard(fd, "cannot write file");
        }
        done += size_t(w);
    }
    if (::fsync(fd) != 0) return discard(fd, "cannot flush file");
    if (::close(fd) != 0) return discard(-1, "cannot close file");
    if (!MayReplaceFile(target, errorText)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) return discard(-1, "cannot replace file");
    return true;
}

}  // namespace fw
