// The code map, docs/ARCHITECTURE.md, leads to the code as it is: every file,
// folder, test and name it cites is in the repository (MapCitations.h says
// what counts as a citation).
#include "docs/MapCitations.h"
#include "docs/RepositoryIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

std::string kindOf(const Citation& citation)
{
    switch (citation.kind) {
    case Citation::Kind::path:
        return "path";
    case Citation::Kind::fileName:
        return "file";
    case Citation::Kind::test:
        return "test";
    case Citation::Kind::name:
        return "name";
    }
    return {};
}

// "line: kind text" for each citation of page the repository lacks.
std::vector<std::string> missingIn(const std::string& page, const RepositoryIndex& repository)
{
    std::vector<std::string> missing;
    for (const Citation& citation : citationsIn(page))
        if (!resolves(citation, repository))
            missing.push_back(std::to_string(citation.line) + ": " + kindOf(citation) + " " + citation.text);
    return missing;
}

TEST(ArchitectureMap, EveryCitedFileFolderTestAndNameIsInTheRepository)
{
    const fs::path root = ZORV_SOURCE_DIR;
    std::ifstream in(root / "docs/ARCHITECTURE.md");
    ASSERT_TRUE(in) << root / "docs/ARCHITECTURE.md";
    const std::string page(std::istreambuf_iterator<char>(in), {});
    const RepositoryIndex repository = RepositoryIndex::read(root);

    const std::vector<Citation> citations = citationsIn(page);
    EXPECT_GT(citations.size(), 100u) << "the page's citations were not found";
    for (const Citation& citation : citations)
        if (!resolves(citation, repository))
            ADD_FAILURE() << "docs/ARCHITECTURE.md:" << citation.line << ": " << whatIsMissing(citation);
}

// Each line cites something the repository below holds and something it
// does not (a name only a comment holds is gone); line 8 cites nothing; the
// span in backticks on line 9 goes on over the line's end, so `Gone.Twice` is
// on line 10.
TEST(ArchitectureMap, CitationsAreFoundByTheConventionAndEachMissingOneByItsLine)
{
    RepositoryIndex repository;
    repository.addFile("src/platform/files/LockFile.h", "namespace zorv::platform {\n"
                                                        "// Was LockFile::acquire().\n"
                                                        "class LockFile {\n"
                                                        "    bool release();\n"
                                                        "};\n"
                                                        "void lock(LockFile& file);\n"
                                                        "}\n");
    repository.addFile("tests/platform/files/LockFileTest.cpp", "TEST(LockFile, HoldsOnce) {}\n"
                                                                "TEST_F(LockFileProcesses, HoldsAcrossProcesses) {}\n");
    repository.addFile("tests/layering/CMakeLists.txt", "function(probe name)\n"
                                                        "  add_test(NAME Layering.${name}.Builds COMMAND true)\n"
                                                        "endfunction()\n"
                                                        "probe(Layers)\n");
    repository.addFile("scripts/test", "ctest \"$@\"\n");

    const std::string page =
        "`platform/files/LockFile` (src/platform/files/LockFile.h) and `platform/files/Gone`;\n"
        "tests/platform/files/LockFileTest.cpp, tests/platform/files/GoneTest.cpp.\n"
        "`platform/{files,sound,\u2026}`, `scripts/test -R Lock`, scripts/.\n"
        "`LockFile.h`, `Gone.cpp`\n"
        "`LockFile.HoldsOnce`, `\u2026HoldsTwice`, `LockFileProcesses.HoldsAcrossProcesses`, `\u2026HoldsOnce`\n"
        "`Layering.Layers.*` (`\u2026Builds`), `Layering.Other.*`, `LockFile.*`, `Gone.*`\n"
        "`LockFile::release`, `platform::lock`, `release()`, `LockFile::acquire`, `acquire()`\n"
        "`sub/../x.wav`, `NAME.lock`, `open(\u2026, 0666)`, `fs.protected_symlinks`, `\"$change times\"`\n"
        "a span over the line's end: `LockFile.HoldsOnce\n"
        "and more`, then `Gone.Twice`\n";
    const std::vector<std::string> expected{
        "1: path platform/files/Gone",
        "2: path tests/platform/files/GoneTest.cpp",
        "3: path platform/sound",
        "4: file Gone.cpp",
        "5: test LockFile.HoldsTwice",
        "5: test LockFileProcesses.HoldsOnce",
        "6: test Layering.Other.*",
        "6: test Gone.*",
        "7: name LockFile::acquire",
        "7: name acquire",
        "10: test Gone.Twice",
    };
    EXPECT_EQ(missingIn(page, repository), expected);
}

} // namespace
} // namespace zorv::test
