// The layers of docs/architecture.md, held against the sources: every library compiles with
// src/ (and a test with tests/) on its include path, so only this check stops a file reading a
// header of a library its target does not link. The layers are the build's own: the configure
// step writes every target's sources and the libraries it links (PQ_LINK_GRAPH), and a file
// may include what its target links, directly or through another library. The tree is read,
// not a list, so a file or folder added later is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The build's graph: each target's sources (paths from the tree's root) and the names it links.
struct LinkGraph {
    std::map<std::string, std::vector<std::string>> links;
    std::map<std::string, std::set<std::string>> sources;
    std::set<std::string> programs;  // executables: nothing links them

    void Add(const std::string& target, std::vector<std::string> linked, const std::vector<std::string>& files,
             bool program = false) {
        if (program) programs.insert(target);
        links[target] = std::move(linked);
        for (const std::string& f : files) sources[target].insert(f);
    }
    // The target and every library it links, through the libraries it links.
    std::set<std::string> Closure(const std::string& target) const {
        std::set<std::string> seen;
        std::vector<std::string> open = {target};
        while (!open.empty()) {
            const std::string t = open.back();
            open.pop_back();
            if (!seen.insert(t).second) continue;
            const auto it = links.find(t);
            if (it != links.end()) open.insert(open.end(), it->second.begin(), it->second.end());
        }
        return seen;
    }
    // The targets that compile the file; for a header, those that compile a source beside it.
    std::set<std::string> Owners(const std::string& file) const {
        const std::string ext = fs::path(file).extension().string();
        const bool source = ext == ".cpp";
        std::set<std::string> owners;
        for (const auto& [t, files] : sources)
            for (const std::string& f : files)
                if (source ? f == file : FolderOf(f) == FolderOf(file)) owners.insert(t);
        return owners;
    }
};

std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The configure step's file: "target|TYPE|link;link|/abs/source;/abs/source" a line.
LinkGraph ReadLinkGraph(const fs::path& file, const fs::path& root) {
    LinkGraph g;
    std::istringstream text(ReadAll(file));
    std::string line;
    while (std::getline(text, line)) {
        const size_t kind = line.find('|');
        if (kind == std::string::npos) continue;
        const size_t a = line.find('|', kind + 1), b = a == std::string::npos ? a : line.find('|', a + 1);
        if (b == std::string::npos) continue;
        std::vector<std::string> files;
        for (const std::string& s : Split(line.substr(b + 1), ';')) {
            const std::string rel = Generic(fs::path(s).lexically_relative(root));
            if (!rel.empty() && rel.compare(0, 2, "..") != 0) files.push_back(rel);
        }
        g.Add(line.substr(0, kind), Split(line.substr(a + 1, b - a - 1), ';'), files,
              line.substr(kind + 1, a - kind - 1) == "EXECUTABLE");
    }
    return g;
}

bool InEngine(const std::string& file) {
    for (const char* f : {"src/analysis/models/", "src/analysis/timedomain/", "src/analysis/frequency/"})
        if (file.compare(0, std::string(f).size(), f) == 0) return true;
    return false;
}

bool LinksQt(const std::set<std::string>& reach) {
    for (const std::string& t : reach)
        if (t.compare(0, 5, "Qt6::") == 0) return true;
    return false;
}

// The fault in one include, or empty. `reader` and `target` are paths from the tree's root
// ("src/circuit/Doc.h"); `reach` is every target the reader's targets link; an include that
// names no file of the tree (a system header) passes `target` empty and `name` its name.
std::string Fault(const LinkGraph& g, const std::string& reader, const std::set<std::string>& reach,
                  const std::string& target, const std::string& name) {
    if (target.empty()) {
        const bool qt = name.size() > 1 && name[0] == 'Q' && std::isalpha(static_cast<unsigned char>(name[1]));
        return qt && !LinksQt(reach) ? "includes Qt, which its target does not link" : "";
    }
    if (reader.compare(0, 4, "src/") == 0 && target.compare(0, 6, "tests/") == 0) return "the program includes a test's file";
    if (InEngine(reader) && target.compare(0, 12, "src/circuit/") == 0) return "the engine includes the document";
    std::set<std::string> owners = g.Owners(target);
    std::erase_if(owners, [&](const std::string& o) { return g.programs.count(o) > 0; });
    if (owners.empty()) return "";  // a test program's helper, checked where it stands
    for (const std::string& o : owners)
        if (reach.count(o)) return "";
    return "includes a header of " + *owners.begin() + ", which its target does not link";
}

// Where an include leads: beside the file (quoted only), then src/, then tests/, as the
// compiler looks; empty for a header outside the tree.
std::string Resolve(const fs::path& root, const fs::path& file, bool angled, const std::string& name) {
    if (!angled) {
        const fs::path beside = file.parent_path() / name;
        if (fs::exists(beside)) return Generic(fs::relative(beside, root));
    }
    for (const char* top : {"src", "tests"})
        if (fs::exists(root / top / name)) return std::string(top) + "/" + name;
    return "";
}

// A folder with a build of its own (its own CMakeLists.txt, configured apart: the fuzz targets).
bool BuiltApart(const fs::path& root, const std::string& file) {
    for (fs::path p = fs::path(FolderOf(file)); !p.empty() && p != "src" && p != "tests"; p = p.parent_path())
        if (fs::exists(root / p / "CMakeLists.txt")) return true;
    return false;
}

// Every fault under the tree at `root`, one line each. A file reaches what its targets link; a
// header-only test helper, compiled into whatever reads it, only what every reader reaches.
std::vector<std::string> TreeFaults(const fs::path& root, const LinkGraph& g, size_t& files) {
    static const std::regex include(R"(^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"])");
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> helperReach;  // ownerless test header -> reach
    std::set<std::string> helpersSeen;
    const auto check = [&](const fs::path& path, const std::string& rel, const std::set<std::string>& reach) {
        std::istringstream text(ReadAll(path));
        std::string line;
        for (int n = 1; std::getline(text, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string name = m[2];
            const std::string target = Resolve(root, path, m[1] == "<", name);
            if (!target.empty() && target.compare(0, 6, "tests/") == 0 && rel.compare(0, 4, "src/") != 0 &&
                g.Owners(target).empty()) {
                auto [it, added] = helperReach.emplace(target, reach);
                if (!added) {
                    std::set<std::string> both;
                    std::set_intersection(it->second.begin(), it->second.end(), reach.begin(), reach.end(),
                                          std::inserter(both, both.begin()));
                    it->second = both;
                }
                continue;
            }
            const std::string fault = Fault(g, rel, reach, target, name);
            if (!fault.empty()) faults.push_back(rel + ":" + std::to_string(n) + " " + fault + ": " + name);
        }
    };
    bool wholeBuild = false;
    for (const auto& [t, linked] : g.links) wholeBuild = wholeBuild || LinksQt({linked.begin(), linked.end()});
    files = 0;
    for (const char* top : {"src", "tests", "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
            const std::string rel = Generic(fs::relative(entry.path(), root));
            if (BuiltApart(root, rel)) continue;
            const std::set<std::string> owners = g.Owners(rel);
            if (owners.empty()) {
                // A build without the Qt binding leaves its folders and programs out.
                if (wholeBuild && (ext == ".cpp" || std::string(top) == "src"))
                    faults.push_back(rel + ": no target of the build compiles its folder");
                continue;
            }
            std::set<std::string> reach;
            for (const std::string& o : owners) {
                const std::set<std::string> c = g.Closure(o);
                reach.insert(c.begin(), c.end());
            }
            ++files;
            check(entry.path(), rel, reach);
        }
    }
    // The helpers, once their readers are known (a helper may read another: until none is new).
    for (bool more = true; more;) {
        more = false;
        const auto pending = helperReach;
        for (const auto& [helper, reach] : pending) {
            if (!helpersSeen.insert(helper).second) continue;
            more = true;
            ++files;
            check(root / helper, helper, reach);
        }
    }
    return faults;
}

// A small build: the records and the window model both on the core, the document on the
// records, the engine on the records beside it, the binding on Qt.
LinkGraph SmallGraph() {
    LinkGraph g;
    g.Add("pq_core", {"Threads::Threads"}, {"src/platform/core/Archive.cpp"});
    g.Add("pq_ui", {"pq_core"}, {"src/platform/ui/Window.cpp"});
    g.Add("pq_records", {"pq_core"}, {"src/records/Utils.cpp"});
    g.Add("pq_circuit", {"pq_records"}, {"src/circuit/Doc.cpp"});
    g.Add("pq_models", {"pq_records"}, {"src/analysis/models/AnalMPri.cpp"});
    g.Add("pq_app", {"pq_circuit", "pq_models", "pq_ui"}, {"src/app/MainFrm.cpp"});
    g.Add("pq_qt", {"pq_app", "Qt6::Widgets"}, {"src/qt/QtFrame.cpp"});
    return g;
}

TEST(Layers, AFileReadsOnlyWhatItsTargetLinks) {
    const LinkGraph g = SmallGraph();
    struct Case {
        const char* reader;
        const char* target;  // a path of the tree, or empty for a header outside it
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"src/app/MainFrm.cpp", "src/records/Utils.h", "records/Utils.h", true},     // through pq_circuit
        {"src/app/MainFrm.cpp", "src/platform/ui/Window.h", "platform/ui/Window.h", true},
        // Below the window model in a total order, yet not linking it.
        {"src/records/Utils.cpp", "src/platform/ui/Window.h", "platform/ui/Window.h", false},
        {"src/analysis/models/AnalMPri.cpp", "src/circuit/Doc.h", "circuit/Doc.h", false},
        {"src/circuit/Doc.cpp", "src/analysis/models/AnalMPri.h", "analysis/models/AnalMPri.h", false},
        {"src/records/Utils.cpp", "src/app/MainFrm.h", "app/MainFrm.h", false},
        {"src/app/MainFrm.cpp", "", "QWidget", false},
        {"src/app/MainFrm.cpp", "", "vector", true},
        {"src/qt/QtFrame.cpp", "", "QtWidgets/QWidget", true},
        {"src/qt/QtFrame.cpp", "src/app/MainFrm.h", "app/MainFrm.h", true},
        {"src/app/MainFrm.cpp", "src/qt/QtFrame.h", "qt/QtFrame.h", false},
        {"src/records/Utils.cpp", "tests/support/ReportCapture.h", "support/ReportCapture.h", false},
    };
    for (const Case& c : cases) {
        std::set<std::string> reach;
        for (const std::string& o : g.Owners(c.reader)) {
            const std::set<std::string> r = g.Closure(o);
            reach.insert(r.begin(), r.end());
        }
        ASSERT_FALSE(reach.empty()) << c.reader;
        EXPECT_EQ(Fault(g, c.reader, reach, c.target, c.name).empty(), c.allowed) << c.reader << " -> " << c.name;
    }
}

// Both include forms lead into the tree: an angled one is looked up from src/ and tests/ as
// the compiler's include path does, never beside the file.
TEST(Layers, BothIncludeFormsAreResolved) {
    const fs::path root = PQ_SOURCE_DIR;
    const fs::path engine = root / "src/analysis/timedomain/AnalTime.cpp";
    EXPECT_EQ(Resolve(root, engine, false, "circuit/Doc.h"), "src/circuit/Doc.h");
    EXPECT_EQ(Resolve(root, engine, true, "circuit/Doc.h"), "src/circuit/Doc.h");
    EXPECT_EQ(Resolve(root, engine, false, "AnalTime.h"), "src/analysis/timedomain/AnalTime.h");
    EXPECT_EQ(Resolve(root, engine, true, "AnalTime.h"), "");
    EXPECT_EQ(Resolve(root, engine, true, "vector"), "");
    EXPECT_EQ(Resolve(root, root / "tests/designs/Designs.cpp", true, "designs/Designs.h"), "tests/designs/Designs.h");
}

TEST(Layers, NoIncludeReachesBeyondItsTargetsLinks) {
    const fs::path root = PQ_SOURCE_DIR;
    const LinkGraph g = ReadLinkGraph(PQ_LINK_GRAPH, root);
    // The graph holds the libraries and the test programs the tree is built into.
    for (const char* t : {"pq_core", "pq_records", "pq_circuit", "pq_models", "pq_app", "layers_tests"})
        ASSERT_EQ(g.links.count(t), 1u) << t << " missing from " << PQ_LINK_GRAPH;
    size_t files = 0;
    const std::vector<std::string> faults = TreeFaults(root, g, files);
    EXPECT_GT(files, 500u);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
