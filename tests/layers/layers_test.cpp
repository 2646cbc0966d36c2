// The layers of the source tree: every #include of every source file of the
// program's folders is read, and a file may include headers of its own folder
// and of the folders the table below gives it, all of them lower layers,
// never of a folder above it. The README's source-layout table says the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest layer first: each folder and the folders (besides itself) whose
// headers it may include.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"contracts", {}},
    {"instrumentation", {}},
    {"drawing", {"contracts"}},
    {"window", {"contracts"}},
    // The engine library shares nothing with the program but the contracts
    // (and names its thread).
    {"kelvaro", {"contracts", "instrumentation"}},
    {"generators", {"contracts", "drawing", "window", "kelvaro"}},
    {"acquisition", {"contracts", "instrumentation", "drawing", "window", "kelvaro", "generators"}},
    // The spectrum reads the engine through the contracts and acquisition's
    // providers only.
    {"spectrum", {"contracts", "instrumentation", "drawing", "window", "generators", "acquisition"}},
    // The program's lifetime knows nothing of what it stops.
    {"lifecycle", {}},
    {"app", {"contracts", "instrumentation", "drawing", "window", "kelvaro", "generators", "acquisition", "spectrum", "lifecycle"}},
};
// tests/ and bench/ stand above all of these and may include any of them.

struct Scan {
    int files = 0;
    std::map<std::string, int> includesOfFolder;  // program includes read, per including folder
    std::vector<std::string> violations;          // "file:line: what"
};

bool IsSource(const fs::path& path) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
    return kExtensions.count(path.extension().string()) > 0;
}

// Reads every source file under root/<folder> for each folder of the table.
// An include counts when its path starts with a folder of the table
// ("spectrum/SpectrumPair.h", also in angle brackets); includes without a
// folder are the same folder's, and a path that climbs out ("../") is a
// violation of its own.
Scan ScanTree(const fs::path& root) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    Scan scan;
    for (const auto& [folder, allowed] : kMayInclude) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            ++scan.files;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            bool inComment = false;
            while (std::getline(in, line)) {
                ++number;
                // Skip /* ... */ blocks that span lines (an include inside
                // one is not compiled).
                if (inComment) {
                    if (line.find("*/") != std::string::npos) inComment = false;
                    continue;
                }
                if (line.find("/*") != std::string::npos && line.find("*/") == std::string::npos &&
                    line.find("#") == std::string::npos) {
                    inComment = true;
                    continue;
                }
                std::smatch match;
                if (!std::regex_search(line, match, kInclude)) continue;
                const std::string target = match[1].str();
                const std::string where =
                    fs::relative(entry.path(), root).generic_string() + ":" + std::to_string(number) + ": ";
                if (target.find("..") != std::string::npos) {
                    scan.violations.push_back(where + "includes \"" + target + "\" by a relative path");
                    continue;
                }
                const std::size_t slash = target.find('/');
                if (slash == std::string::npos) continue;
                const std::string included = target.substr(0, slash);
                if (kMayInclude.count(included) == 0) continue;  // a library's header (wx/, gtk/, ...)
                ++scan.includesOfFolder[folder];
                if (included != folder && allowed.count(included) == 0)
                    scan.violations.push_back(where + "includes " + target + ": " + folder + "/ may not include " +
                                              included + "/");
            }
        }
    }
    std::sort(scan.violations.begin(), scan.violations.end());
    return scan;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "  " + line + "\n";
    return out;
}

TEST(Layers, NoFolderIncludesAHeaderOfAFolderAboveIt) {
    const Scan scan = ScanTree(OSC_SOURCE_DIR);
    EXPECT_TRUE(scan.violations.empty()) << "includes against the layers:\n" << Joined(scan.violations);
    // The scan read the tree: every folder has files that include program
    // headers (at least their own).
    for (const auto& entry : kMayInclude)
        EXPECT_GT(scan.includesOfFolder.count(entry.first) ? scan.includesOfFolder.at(entry.first) : 0, 0)
            << entry.first << "/ read no includes";
}

// The check itself, on a small tree with known faults.
class PlantedTree : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("layers-test-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    fs::path root;
};

TEST_F(PlantedTree, FindsEveryUpwardIncludeAndNothingElse) {
    Write("contracts/A.h", "#pragma once\n");
    Write("kelvaro/Engine.cpp",
          "#include \"kelvaro/Engine.h\"\n#include \"contracts/A.h\"\n"
          "#include \"drawing/PixelSurface.h\"\n");  // line 3: up
    Write("generators/Gen.h",
          "#include <wx/dialog.h>\n#include \"SameFolder.h\"\n"
          "  #  include <spectrum/SpectrumPair.h>\n"  // line 3: up
          "// #include \"app/WorkingFrame.h\"\n"
          "/*\n#include \"app/WorkingFrame.h\"\n*/\n#include \"kelvaro/Kelvaro.h\"\n");
    Write("acquisition/Loop.cpp", "#include \"../app/WorkingFrame.h\"\n");  // line 1: relative
    Write("app/Main.cpp", "#include \"spectrum/SpectrumPair.h\"\n#include \"contracts/A.h\"\n");
    Write("app/notes.txt", "#include \"tests/anything.h\"\n");

    const Scan scan = ScanTree(root);
    const std::vector<std::string> expected = {
        "acquisition/Loop.cpp:1: includes \"../app/WorkingFrame.h\" by a relative path",
        "generators/Gen.h:3: includes spectrum/SpectrumPair.h: generators/ may not include spectrum/",
        "kelvaro/Engine.cpp:3: includes drawing/PixelSurface.h: kelvaro/ may not include drawing/",
    };
    EXPECT_EQ(scan.violations, expected);
    EXPECT_EQ(scan.files, 5);
}

}  // namespace
