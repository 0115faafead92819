#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <random>

#include "platform/core/Archive.h"
#include "platform/core/Fields.h"
#include "platform/core/ObArray.h"
#include "support/SocketFile.h"

namespace {

// A point class with the same shape as the design's time/magnitude point.
class TestPoint : public fw::Object {
public:
    static const char* StaticClassName() { return "CTestPoint"; }
    const char* GetClassName() const override { return StaticClassName(); }
    void Serialize(fw::Archive& ar) override {
        if (ar.IsStoring()) fw::StoreFields(ar, std::tie(tag, time, magnitude));
        else fw::LoadFields(ar, std::tie(tag, time, magnitude));
    }
    std::string tag = "<P>";
    double time = 0;
    double magnitude = 0;
};

class OtherPoint : public TestPoint {
public:
    static const char* StaticClassName() { return "COtherPoint"; }
    const char* GetClassName() const override { return StaticClassName(); }
};

fw::RegisterClass<TestPoint> g_reg1("CTestPoint");
fw::RegisterClass<OtherPoint> g_reg2("COtherPoint");

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(uint8_t(b));
    return out;
}

void AppendString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

TEST(Archive, ScalarsAreLittleEndian) {
    fw::Archive ar;
    ar.WriteU16(0x1234);
    ar.WriteI32(-2);
    ar.WriteF64(1.0);
    EXPECT_EQ(ar.Bytes(), Bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    fw::Archive in(ar.Bytes());
    EXPECT_EQ(in.ReadU16(), 0x1234);
    EXPECT_EQ(in.ReadI32(), -2);
    EXPECT_EQ(in.ReadF64(), 1.0);
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, StringLengthForms) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    const Case cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string s(c.length, 'x');
        fw::Archive ar;
        ar.WriteString(s);
        ASSERT_EQ(ar.Bytes().size(), c.prefix.size() + c.length);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), ar.Bytes().begin()));
        fw::Archive in(ar.Bytes());
        EXPECT_EQ(in.ReadString(), s);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Archive, StringLongerThanTheBytesLeftIsDamage) {
    fw::Archive in(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}));
    EXPECT_THROW(in.ReadString(), fw::ArchiveError);
}

TEST(Archive, TwoPointsInAFreshArchive) {
    fw::ObArray<TestPoint> table;
    for (int i = 1; i <= 2; ++i) {
        auto p = std::make_unique<TestPoint>();
        p->time = i;
        p->magnitude = 10 * i;
        table.Add(std::move(p));
    }
    fw::Archive ar;
    table.Serialize(ar);

    fw::Archive point;
    point.WriteString("<P>");
    point.WriteF64(1);
    point.WriteF64(10);
    std::vector<uint8_t> expected = Bytes({0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00});
    AppendString(expected, "CTestPoint");
    expected.insert(expected.end(), point.Bytes().begin(), point.Bytes().end());
    expected.push_back(0x01);  // class index 1 | 0x8000
    expected.push_back(0x80);
    fw::Archive point2;
    point2.WriteString("<P>");
    point2.WriteF64(2);
    point2.WriteF64(20);
    expected.insert(expected.end(), point2.Bytes().begin(), point2.Bytes().end());
    EXPECT_EQ(ar.Bytes(), expected);

    fw::ObArray<TestPoint> loaded;
    fw::Archive in(ar.Bytes());
    loaded.Serialize(in);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetAt(1)->magnitude, 20);
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, ClassIndexCarriesAcrossArraysOfOneArchive) {
    fw::ObArray<TestPoint> a, b;
    a.Add(std::make_unique<TestPoint>());
    b.Add(std::make_unique<TestPoint>());
    fw::Archive ar;
    a.Serialize(ar);
    b.Serialize(ar);
    fw::Archive in(ar.Bytes());
    fw::ObArray<TestPoint> a2, b2;
    a2.Serialize(in);
    b2.Serialize(in);
    EXPECT_EQ(b2.GetCount(), 1);
    // The second array refers back to class index 1.
    const auto& bytes = ar.Bytes();
    EXPECT_EQ(bytes[bytes.size() - 2 - 4 - 16], 0x01);
}

TEST(Archive, MalformedArraysAreDamage) {
    auto header = [](const std::string& name) {
        std::vector<uint8_t> v = Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00});
        v.push_back(uint8_t(name.size()));
        v.push_back(0);
        AppendString(v, name);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"null element", Bytes({0x01, 0x00, 0x00, 0x00})},
        {"count beyond bytes", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"unknown class", header("CNoSuchClass")},
        {"other class", header("COtherPoint")},
        {"class index never defined", Bytes({0x01, 0x00, 0x05, 0x80})},
        {"object back-reference", Bytes({0x01, 0x00, 0x01, 0x00})},
        {"class name beyond bytes", Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0x7F, 'C'})},
        {"element cut short", header("CTestPoint")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::ObArray<TestPoint> t;
        fw::Archive in(c.bytes);
        EXPECT_THROW(t.Serialize(in), fw::ArchiveError);
    }
}

TEST(Archive, RandomDamageNeverCrashes) {
    fw::ObArray<TestPoint> table;
    for (int i = 0; i < 5; ++i) table.Add(std::make_unique<TestPoint>());
    fw::Archive ar;
    ar.WriteString(std::string(300, 'n'));
    table.Serialize(ar);
    const std::vector<uint8_t> good = ar.Bytes();
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = good;
        if (round % 3 == 0) {
            bad.resize(rng() % bad.size());
        } else {
            int flips = 1 + int(rng() % 4);
            for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
        }
        fw::Archive in(bad);
        fw::ObArray<TestPoint> t;
        try {
            (void)in.ReadString();
            t.Serialize(in);
        } catch (const fw::ArchiveError&) {
        }
        EXPECT_LE(t.GetCount(), 5 + 0xFFFF);
    }
}

TEST(Fields, CompareTreatsUnorderedDoublesAsEqual) {
    double nan = std::nan("");
    double a1 = 1, a2 = 1;
    std::string s1 = "x", s2 = "x";
    EXPECT_FALSE(fw::FieldsDiffer(std::tie(a1, s1), std::tie(a2, s2)));
    a2 = nan;
    EXPECT_FALSE(fw::FieldsDiffer(std::tie(a1, s1), std::tie(a2, s2)));
    s2 = "y";
    EXPECT_TRUE(fw::FieldsDiffer(std::tie(a1, s1), std::tie(a2, s2)));
    fw::CopyFields(std::tie(a1, s1), std::tie(a2, s2));
    EXPECT_EQ(s1, "y");
}

TEST(Files, AtomicWriteLeavesOldFileOnFailure) {
    std::string dir = ::testing::TempDir();
    std::string path = dir + "/atomic_test.bin";
    ASSERT_TRUE(fw::WriteFileAtomic(path, Bytes({1, 2, 3})));
    EXPECT_EQ(fw::ReadFileBytes(path), Bytes({1, 2, 3}));
    std::string err;
    EXPECT_FALSE(fw::WriteFileAtomic(dir + "/no/such/dir/x.bin", Bytes({4}), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_THROW(fw::ReadFileBytes(dir + "/no_such_file.bin"), fw::ArchiveError);
    EXPECT_THROW(fw::ReadFileBytes(path, 2), fw::ArchiveError);
}

namespace {

// A fresh folder of its own per test, removed afterwards.
class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = ::testing::TempDir() + "/atomic_XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir_;
};

}  // namespace

// A link planted where a temporary file might go is never written through, nothing is left
// beside the target, and a failed replace (a folder in the way) leaves no temporary file.
TEST_F(SaveFolder, TemporaryFileIsNeverALinkAndNeverLeftBehind) {
    const std::string victim = dir_ + "/unrelated.txt";
    ASSERT_TRUE(fw::WriteFileAtomic(victim, Bytes({9})));
    ASSERT_EQ(::symlink(victim.c_str(), (dir_ + "/design.SEF.tmp~").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (dir_ + "/.design.SEF.tmp").c_str()), 0);
    ASSERT_TRUE(fw::WriteFileAtomic(dir_ + "/design.SEF", Bytes({1, 2})));
    EXPECT_EQ(fw::ReadFileBytes(victim), Bytes({9}));
    EXPECT_EQ(fw::ReadFileBytes(dir_ + "/design.SEF"), Bytes({1, 2}));
    EXPECT_EQ(Names(), (std::vector<std::string>{".design.SEF.tmp", "design.SEF", "design.SEF.tmp~", "unrelated.txt"}));

    ASSERT_EQ(::mkdir((dir_ + "/folder.SEF").c_str(), 0755), 0);
    std::string err;
    EXPECT_FALSE(fw::WriteFileAtomic(dir_ + "/folder.SEF", Bytes({3}), &err));
    EXPECT_NE(err.find("cannot replace file"), std::string::npos) << err;
    EXPECT_EQ(Names().size(), 5u);
}

// Saving through a link (absolute, relative, a chain) changes the file it names and keeps the
// link; the file keeps its permissions; a new file takes the usual ones.
TEST_F(SaveFolder, SaveThroughLinkKeepsLinkAndPermissions) {
    ASSERT_EQ(::mkdir((dir_ + "/real").c_str(), 0755), 0);
    const std::string real = dir_ + "/real/design.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(real, Bytes({1})));
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/design.SEF", (dir_ + "/relative.SEF").c_str()), 0);
    ASSERT_EQ(::symlink((dir_ + "/relative.SEF").c_str(), (dir_ + "/chain.SEF").c_str()), 0);
    for (const char* link : {"/relative.SEF", "/chain.SEF"}) {
        SCOPED_TRACE(link);
        const uint8_t mark = static_cast<uint8_t>(link[1]);
        ASSERT_TRUE(fw::WriteFileAtomic(dir_ + link, Bytes({mark})));
        struct stat st;
        ASSERT_EQ(::lstat((dir_ + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(fw::ReadFileBytes(real), Bytes({mark}));
    }
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(fw::WriteFileAtomic(dir_ + "/new.SEF", Bytes({2})));
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat((dir_ + "/new.SEF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Root looks at a folder as an ordinary user in the tests below: every folder on the way to
// it (a test's own scratch folder is private) must let that user pass.
void LetOthersReach(const std::string& dir) {
    for (std::filesystem::path p = std::filesystem::path(dir).parent_path(); p.has_relative_path(); p = p.parent_path()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && (~st.st_mode & (S_IXGRP | S_IXOTH))) ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXGRP | S_IXOTH);
    }
}

// A pipe at the target would hold the save in open() until some reader came: it is refused at
// once with a reason, and nothing is left beside it.
TEST_F(SaveFolder, PipeAtTheTargetIsRefusedWithoutWaiting) {
    const std::string fifo = dir_ + "/design.SEF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string err;
    // A save that waited for a reader would wait for ever: ctest's timeout ends the test then.
    EXPECT_FALSE(fw::WriteFileAtomic(fifo, Bytes({1, 2}), &err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_EQ(Names(), std::vector<std::string>{"design.SEF"});
    // A character device still takes the bytes as they are.
    EXPECT_TRUE(fw::WriteFileAtomic("/dev/null", Bytes({1})));
}

// Another user watching the folder opens every new file as it appears: the replacement of a
// private design must be private from its creation, not only once it is finished. The watcher
// looks as an ordinary user (its own thread's file-system identity), so the permissions the
// file has at the instant it is opened decide.
TEST_F(SaveFolder, ReplacementOfAPrivateFileIsNeverReadableByOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to look at the folder as another user";
    const std::string target = dir_ + "/private.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({1})));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    LetOthersReach(dir_);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    std::thread watcher([&] {
        ::syscall(SYS_setfsuid, 65534);
        ::syscall(SYS_setfsgid, 65534);
        alignas(inotify_event) char buf[4096];
        while (!done) {
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                const int fd = ev->len ? ::open((dir_ + "/" + ev->name).c_str(), O_RDONLY | O_CLOEXEC) : -1;
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
                at += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
    });
    const mode_t mask = ::umask(0);  // the widest the usual permissions can be
    for (int i = 0; i < 300 && opened == 0; ++i) ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({uint8_t(i)})));
    ::umask(mask);
    done = true;
    watcher.join();
    ::close(watch);
    EXPECT_EQ(opened.load(), 0) << "another user opened a replacement of a private design";
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file that may be written in a folder that may not cannot be replaced: the reason says the
// folder is read-only, so that the user knows to save elsewhere, and the file stays as it was.
TEST_F(SaveFolder, WritableFileInAReadOnlyFolderSaysTheFolderIsReadOnly) {
    const std::string target = dir_ + "/design.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({7})));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    std::string err;
    bool saved;
    if (::geteuid() == 0) {
        // Root writes into any folder: look at it as an ordinary user, for whom the folder (root's,
        // 0755) is read-only and the file (0666) is writable.
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        LetOthersReach(dir_);
        ASSERT_EQ(::seteuid(65534), 0);
        saved = fw::WriteFileAtomic(target, Bytes({8}), &err);
        ASSERT_EQ(::seteuid(0), 0);
    } else {
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
        saved = fw::WriteFileAtomic(target, Bytes({8}), &err);
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("the folder is read-only"), std::string::npos) << err;
    EXPECT_EQ(fw::ReadFileBytes(target), Bytes({7}));
}

// A file its owner has made read-only is not replaced, though the folder would let the rename
// through: the save is refused with the reason, the file keeps its bytes and its mode, nothing
// is left beside it. The owner's write bit decides, so root (who may write anything) is kept
// from it too; a link to such a file keeps it as well. A new file or a writable one is saved.
TEST_F(SaveFolder, AReadOnlyFileIsKeptWithTheReason) {
    const std::string readOnly = "cannot replace file: the file is read-only (Permission denied)";
    const struct {
        mode_t mode;  // 0: no file there yet
        bool saved;
    } cases[] = {{0444, false}, {0400, false}, {0466, false}, {0644, true}, {0200, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string target = dir_ + "/design.SEF";
        std::filesystem::remove(target);
        if (c.mode) {
            ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({7})));
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        std::string err;
        EXPECT_EQ(fw::WriteFileAtomic(target, Bytes({8}), &err), c.saved) << err;
        EXPECT_EQ(err, c.saved ? "" : readOnly);
        EXPECT_EQ(Names(), std::vector<std::string>{"design.SEF"});
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        if (c.mode) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
        ::chmod(target.c_str(), 0600);
        EXPECT_EQ(fw::ReadFileBytes(target), Bytes({uint8_t(c.saved ? 8 : 7)}));
    }
    const std::string real = dir_ + "/design.SEF";
    ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
    ASSERT_EQ(::symlink("design.SEF", (dir_ + "/link.SEF").c_str()), 0);
    std::string err;
    EXPECT_FALSE(fw::WriteFileAtomic(dir_ + "/link.SEF", Bytes({9}), &err));
    EXPECT_EQ(err, readOnly);
    ::chmod(real.c_str(), 0600);
    EXPECT_EQ(fw::ReadFileBytes(real), Bytes({8}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"design.SEF", "link.SEF"}));
}

// Another user's file in a folder everyone may write goes by what this user may do with it:
// one this user may not write is kept (the rename alone would replace it), one it may is saved.
// Root may write the first, but not one its owner made read-only.
TEST_F(SaveFolder, AnotherUsersFileGoesByWhatThisUserMayDo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    LetOthersReach(dir_);
    const std::string target = dir_ + "/design.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({1})));
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::string err;
    ASSERT_EQ(::seteuid(65534), 0);
    const bool savedOthers = fw::WriteFileAtomic(target, Bytes({2}), &err);
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_FALSE(savedOthers);
    EXPECT_EQ(err, "cannot replace file: the file is read-only (Permission denied)");
    EXPECT_EQ(fw::ReadFileBytes(target), Bytes({1}));

    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::seteuid(65534), 0);
    const bool savedShared = fw::WriteFileAtomic(target, Bytes({3}), &err);
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_TRUE(savedShared) << err;
    EXPECT_EQ(fw::ReadFileBytes(target), Bytes({3}));

    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    EXPECT_TRUE(fw::WriteFileAtomic(target, Bytes({4}), &err)) << err;
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(fw::WriteFileAtomic(target, Bytes({5}), &err));
    EXPECT_EQ(fw::ReadFileBytes(target), Bytes({4}));
}

// A file made read-only while the save writes its replacement is kept too: the save looks again
// just before the rename. A watcher makes the target read-only as soon as the temporary appears,
// long before a large replacement is written.
TEST_F(SaveFolder, AFileMadeReadOnlyWhileTheSaveWritesIsKept) {
    const std::string target = dir_ + "/design.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({1})));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    const std::vector<uint8_t> large(8u << 20, 2);
    bool kept = false;
    size_t held = 1;  // what the file holds before each attempt
    for (int attempt = 0; attempt < 20 && !kept; ++attempt) {
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        std::thread watcher([&] {
            alignas(inotify_event) char buf[4096];
            if (::read(watch, buf, sizeof buf) > 0) ::chmod(target.c_str(), 0444);
        });
        std::string err;
        const bool saved = fw::WriteFileAtomic(target, large, &err);
        watcher.join();
        kept = !saved;
        if (kept) {
            EXPECT_EQ(err, "cannot replace file: the file is read-only (Permission denied)");
        }
        if (saved) held = large.size();
        EXPECT_EQ(fw::ReadFileBytes(target).size(), held);
        EXPECT_EQ(Names(), std::vector<std::string>{"design.SEF"});
    }
    ::close(watch);
    EXPECT_TRUE(kept) << "every save replaced the file made read-only while it wrote";
}

// Only a regular file is read. A pipe without a writer would hold the read until one came and
// went (for good, if none ever closes it); a folder, a socket and a device are refused with
// what they are, at once.
TEST_F(SaveFolder, ReadingAnythingButARegularFileIsRefusedAtOnce) {
    const std::string fifo = dir_ + "/pipe.SEF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir_ + "/socket.SEF";
    const int sock = BindSocketAt(socketPath);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::listen(sock, 1), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "cannot open file: it is a pipe"},
        {socketPath, "cannot open file: it is a socket"},
        {dir_, "cannot open file: it is a folder"},
        {"/dev/zero", "cannot open file: it is a device"},  // would never end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A read that waited would wait for ever: ctest's timeout ends the test then.
        const auto read = [&] {
            try {
                fw::ReadFileBytes(c.path);
                return std::string("read");
            } catch (const fw::ArchiveError& e) {
                return std::string(e.what());
            }
        };
        EXPECT_EQ(read(), c.reason);
    }
    ::close(sock);
}

// The temporary name of a save fits a file name whatever the target's length up to the longest
// name there is, so that a design of a long name can be saved over; nothing is left beside it.
TEST_F(SaveFolder, ALongNameCanBeSavedOver) {
    for (size_t length : {size_t(240), size_t(241), size_t(242), size_t(250), size_t(NAME_MAX)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".SEF";
        const std::string target = dir_ + "/" + name;
        std::string err;
        ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({1}), &err)) << err;
        ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({2}), &err)) << err;
        EXPECT_EQ(fw::ReadFileBytes(target), Bytes({2}));
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        std::filesystem::remove(target);
    }
    std::string err;
    EXPECT_FALSE(fw::WriteFileAtomic(dir_ + "/" + std::string(NAME_MAX + 1, 'n'), Bytes({1}), &err));
    EXPECT_NE(err.find("File name too long"), std::string::npos) << err;
    EXPECT_TRUE(Names().empty());
}

namespace {

// A save of `target` killed while it writes (its process reaches its file size limit in the
// midst, as a crash or a kill would stop it): the name of the temporary it left beside it.
std::string KilledSave(const std::string& folder, const std::string& target) {
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(folder)) before.push_back(e.path().filename().string());
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit noCore = {0, 0};
        const struct rlimit fourBytes = {4, 4};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &fourBytes);
        fw::WriteFileAtomic(target, std::vector<uint8_t>(4096, 7));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed";
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(before.begin(), before.end(), name) == before.end()) return name;
    }
    ADD_FAILURE() << "the killed save left nothing";
    return {};
}

}  // namespace

// A save killed in its midst leaves its temporary beside the design: the next save of that
// design removes it, and only what this program can have written. A user's own file of a like
// name stays whatever its age (the unmarked pattern of earlier versions, a name with the mark
// whose check does not hold), as do another design's leftover and a temporary a save still
// holds (locked) or has only just written.
TEST_F(SaveFolder, TheNextSaveRemovesOnlyTheProgramsOwnLeftovers) {
    const std::string target = dir_ + "/f.SEF";
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({1})));
    const std::string killed = KilledSave(dir_, target);
    const std::string another = KilledSave(dir_, target);
    const std::string recent = KilledSave(dir_, target);
    const std::string held = KilledSave(dir_, target);
    const std::string otherDesign = KilledSave(dir_, dir_ + "/g.SEF");
    ASSERT_FALSE(killed.empty() || another.empty() || recent.empty() || held.empty() || otherDesign.empty());
    EXPECT_EQ(killed.rfind(".f.SEF.pq-save.", 0), 0u) << killed;
    // A leftover's name with one letter of its random part changed: the check no longer holds.
    std::string forged = killed;
    const size_t letter = std::string(".f.SEF.pq-save.").size();
    forged[letter] = forged[letter] == 'a' ? 'b' : 'a';
    auto plant = [&](const std::string& name) { std::ofstream(dir_ + "/" + name) << "the user's own"; };
    const std::vector<std::string> users = {".f.SEF.mynotes1.tmp", ".f.SEF.a1B2c3D4.tmp",
                                            ".f.SEF.pq-save.a1B2c3D400000000.tmp", forged};
    for (const std::string& name : users) plant(name);
    auto age = [&](const std::string& name) {
        const struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "/" + name).c_str(), times, 0), 0) << name;
    };
    for (const std::string& name : {killed, another, held, otherDesign}) age(name);
    for (const std::string& name : users) age(name);
    const int lock = ::open((dir_ + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ASSERT_TRUE(fw::WriteFileAtomic(target, Bytes({2})));
    ::close(lock);
    std::vector<std::string> expected = {"f.SEF", recent, held, otherDesign};
    expected.insert(expected.end(), users.begin(), users.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(fw::ReadFileBytes(target), Bytes({2}));
}
