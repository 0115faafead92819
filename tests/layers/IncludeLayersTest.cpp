// The layers of docs/architecture.md, held against the sources: every library compiles with
// src/ on its include path, so only this check stops a file reading a header of a layer above
// its own. The tree is read, not a list, so a file or folder added later is checked too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders under src/, lowest layer first; a file belongs to the longest folder that holds it.
const std::map<std::string, int> kSourceLayers = {
    {"platform/core", 0},
    {"resources", 1},
    {"platform/ui", 2},
    {"records", 3},
    {"analysis/context", 4},
    {"circuit", 5},
    {"analysis/models", 6},
    {"analysis/timedomain", 7},
    {"analysis/frequency", 8},
    {"graphs", 9},
    {"setup", 10},
    {"schematics", 11},
    {"app", 12},
    {"qt", 13},
    {"main", 14},
    {"viewer", 14},
    {"resources/pack", 14},  // the resource pack's writer: a program the build runs
};
constexpr int kDocument = 5;
constexpr int kFirstEngine = 6;
constexpr int kLastEngine = 8;
constexpr int kQtBinding = 13;
constexpr int kPrograms = 14;
constexpr int kTests = 15;  // above everything the program is built from

// A test folder reaches as high as the libraries its test program links.
const std::map<std::string, int> kTestReach = {
    {"platform/core", 1},
    {"resources", 1},
    {"platform/ui", 2},
    {"records", 3},
    {"support", 4},
    {"analysis/context", 4},
    {"analysis/models", 6},
    {"analysis/timedomain", 7},
    {"circuit", 8},  // the fill is checked on the regression designs, which run the engine
    {"analysis/frequency", 8},
    {"fuzz", 8},
    {"designs", 9},
    {"graphs", 9},
    {"setup", 10},
    {"schematics", 11},
    {"app", 12},
    {"qt", kPrograms},
    {"layers", 0},
};

std::optional<int> LayerOf(const std::map<std::string, int>& layers, const std::string& relative) {
    std::optional<int> rank;
    size_t longest = 0;
    for (const auto& [folder, r] : layers) {
        if (relative.size() > folder.size() && relative.compare(0, folder.size(), folder) == 0 &&
            relative[folder.size()] == '/' && folder.size() > longest) {
            longest = folder.size();
            rank = r;
        }
    }
    return rank;
}

std::string Generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

// What a file may read. `reach` is its layer (or, for a test, its program's); `engine` bars the
// document, which writes the input records the engine reads.
struct Reader {
    int reach = 0;
    bool engine = false;
};

// The fault in one include, or empty. `target` is the included file's path from the tree's
// root ("src/circuit/Doc.h"), or for an angled include its name ("QWidget").
std::string Fault(const Reader& reader, bool angled, const std::string& target) {
    if (angled) {
        const bool qt = target.size() > 1 && target[0] == 'Q' && std::isalpha(static_cast<unsigned char>(target[1]));
        return qt && reader.reach < kQtBinding ? "includes Qt below the Qt binding" : "";
    }
    int rank = kTests;
    if (target.compare(0, 4, "src/") == 0) {
        const std::optional<int> layer = LayerOf(kSourceLayers, target.substr(4));
        if (!layer) return "";  // its own folder reports it
        rank = *layer;
    }
    if (reader.engine && rank == kDocument) return "the engine includes the document";
    if (rank > reader.reach) return "includes a layer above its own";
    return "";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Every fault under the tree at `root`, one line each.
std::vector<std::string> TreeFaults(const fs::path& root, size_t& files) {
    static const std::regex include(R"(^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"])");
    std::vector<std::string> faults;
    files = 0;
    for (const char* top : {"src", "tests", "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
            const std::string rel = Generic(fs::relative(entry.path(), root));
            Reader reader;
            if (std::string(top) == "bench") {
                reader.reach = kTests;  // the runners build on the regression designs
            } else {
                const std::string inTop = rel.substr(rel.find('/') + 1);
                const bool source = std::string(top) == "src";
                const std::optional<int> layer = LayerOf(source ? kSourceLayers : kTestReach, inTop);
                if (!layer) {
                    faults.push_back(rel + ": its folder has no place in the layers");
                    continue;
                }
                reader.reach = *layer;
                // The engine's tests may build a run through the document; the engine may not.
                reader.engine = source && *layer >= kFirstEngine && *layer <= kLastEngine;
            }
            ++files;
            std::istringstream text(ReadAll(entry.path()));
            std::string line;
            for (int n = 1; std::getline(text, line); ++n) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const bool angled = m[1] == "<";
                std::string target = m[2];
                if (!angled) {
                    // Beside the file first, then from src/, then from tests/ (the compiler's order).
                    const fs::path beside = entry.path().parent_path() / target;
                    if (fs::exists(beside)) target = Generic(fs::relative(beside, root));
                    else if (fs::exists(root / "src" / target)) target = "src/" + target;
                    else if (fs::exists(root / "tests" / target)) target = "tests/" + target;
                    else continue;  // generated, or not found: the compiler says so
                    // The test helpers are checked where they stand, not where they are read.
                    if (std::string(top) != "src" && target.compare(0, 6, "tests/") == 0) continue;
                }
                const std::string fault = Fault(reader, angled, target);
                if (!fault.empty()) faults.push_back(rel + ":" + std::to_string(n) + " " + fault + ": " + target);
            }
        }
    }
    return faults;
}

TEST(Layers, IncludeRule)
{
    struct Case {
        const char* reader;  // the including file, from src/
        bool angled;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"circuit/AnalFill.cpp", false, "src/analysis/context/AnalInputRec.h", true},
        {"analysis/timedomain/AnalTime.cpp", false, "src/analysis/models/AnalMPri.h", true},
        {"analysis/models/AnalMPri.cpp", false, "src/analysis/timedomain/AnalTime.h", false},
        {"analysis/timedomain/AnalTime.cpp", false, "src/circuit/AnalFill.h", false},
        {"analysis/frequency/AnalFSwp.cpp", false, "src/circuit/Doc.h", false},
        {"records/Utils.cpp", false, "src/graphs/GraphMgr.h", false},
        {"app/MainFrm.cpp", false, "src/qt/QtFrame.h", false},
        {"qt/QtFrame.cpp", false, "src/app/MainFrm.h", true},
        {"main/main.cpp", false, "src/qt/QtProgram.h", true},
        {"resources/pack/MakeResourcePack.cpp", false, "src/platform/ui/ResourcePack.h", true},
        {"resources/Menus.cpp", false, "src/platform/ui/ResourcePack.h", false},
        {"graphs/GraphMgr.cpp", false, "tests/support/ReportCapture.h", false},
        {"app/View.cpp", true, "QWidget", false},
        {"app/View.cpp", true, "vector", true},
        {"qt/QtFrame.cpp", true, "QtWidgets/QWidget", true},
    };
    for (const Case& c : cases) {
        const int layer = *LayerOf(kSourceLayers, c.reader);
        const Reader reader{layer, layer >= kFirstEngine && layer <= kLastEngine};
        EXPECT_EQ(Fault(reader, c.angled, c.target).empty(), c.allowed) << c.reader << " -> " << c.target;
    }
}

TEST(Layers, NoIncludeReachesUp)
{
    size_t files = 0;
    const std::vector<std::string> faults = TreeFaults(PQ_SOURCE_DIR, files);
    EXPECT_GT(files, 500u);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
