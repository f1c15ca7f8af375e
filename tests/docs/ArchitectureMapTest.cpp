// The code map, docs/ARCHITECTURE.md, and the README lead to the code as it
// is: every file, folder, test and name they cite is in the repository
// (MapCitations.h says what counts as a citation).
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

// The expected lists below spell these words: missingIn puts one between the line and the text of
// each citation, as in "4: file Gone.cpp".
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
    // citationsIn gives the citations in page order, so the result can be compared whole. A
    // citation that fails twice on one line is listed twice, as the first case of the last test
    // expects.
    std::vector<std::string> missing;
    for (const Citation& citation : citationsIn(page))
        if (!resolves(citation, repository))
            missing.push_back(std::to_string(citation.line) + ": " + kindOf(citation) + " " + citation.text
                              + (citation.file.empty() ? "" : " in " + citation.file));
    return missing;
}

// Every citation of the page at `relative` (from the root) the repository
// lacks is a failure naming its line; `atLeast` citations are found there.
void expectEveryCitationInTheRepository(const std::string& relative, std::size_t atLeast)
{
    // The page and the index are both read below this root, so ZORV_SOURCE_DIR has to name the
    // folder with the main CMakeLists.txt.
    const fs::path root = ZORV_SOURCE_DIR;
    std::ifstream in(root / relative);
    // The fatal assertion leaves this function before a page that did not open could be read as an
    // empty one.
    ASSERT_TRUE(in) << root / relative;
    const std::string page(std::istreambuf_iterator<char>(in), {});
    const RepositoryIndex repository = RepositoryIndex::read(root);

    const std::vector<Citation> citations = citationsIn(page);
    // Without a lower bound the loop below would pass on a page in which citationsIn finds
    // nothing. A failure here is not fatal, so the citations that were found are still checked.
    EXPECT_GE(citations.size(), atLeast) << "the page's citations were not found";
    for (const Citation& citation : citations)
        if (!resolves(citation, repository))
            ADD_FAILURE() << relative << ":" << citation.line << ": " << whatIsMissing(citation);
}

TEST(ArchitectureMap, EveryCitedFileFolderTestAndNameIsInTheRepository)
{
    // The number is a floor, not the exact count: the page may gain citations freely, but fewer
    // than 100 fail the test even if all of them resolve.
    expectEveryCitationInTheRepository("docs/ARCHITECTURE.md", 100);
}

// The README cites tests (what skips them) and paths the same way.
TEST(ArchitectureMap, EveryCitationOfTheReadmeIsInTheRepository)
{
    expectEveryCitationInTheRepository("README.md", 20);
}

// Each line cites something the repository below holds and something it
// does not (a name only a comment holds is gone); line 8 cites nothing; the
// span in backticks on line 9 goes on over the line's end, so `Gone.Twice` is
// on line 10.
TEST(ArchitectureMap, CitationsAreFoundByTheConventionAndEachMissingOneByItsLine)
{
    // addFile takes the code from these literals and handles the path as text only, so nothing has
    // to exist on disk.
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

// What only looks like a citation of the repository below: each case is a
// small page of citations that must resolve, then ones that must not, each
// line of the second kind missing as given.
TEST(ArchitectureMap, ACitationResolvesOnlyAsTheCodeHoldsIt)
{
    RepositoryIndex repository;
    // `string` comes only after std::, `mode` is a parameter and `x` is in a string literal: all
    // three occur in the text, but LockFile declares none of them.
    repository.addFile("src/platform/files/LockFile.h", "#include <string>\n"
                                                        "namespace zorv::platform {\n"
                                                        "class LockFile {\n"
                                                        "public:\n"
                                                        "    enum class Mode { shared, exclusive };\n"
                                                        "    bool release(Mode mode = Mode::shared);\n"
                                                        "    std::string name() const { return std::string(\"x\"); }\n"
                                                        "private:\n"
                                                        "    int held_ = 0;\n"
                                                        "};\n"
                                                        "void lock(LockFile& file);\n"
                                                        "}\n");
    repository.addFile("tests/platform/files/LockFileTest.cpp", "TEST(LockFile, HoldsOnce) {}\n");
    repository.addFile("tests/platform/files/StampTest.cpp", "TEST(Stamp, ChangesWithTheFile) {}\n");
    // The call gives name the value Layers and kind the value Include, which makes
    // Layering.Layers.IncludeBuilds; the foreach makes Layering.Parts.One and Layering.Parts.Two.
    // probe, kind and ITEMS are in the same text but are no variable's value.
    repository.addFile("tests/layering/CMakeLists.txt", "# A probe per layer.\n"
                                                        "function(probe name kind)\n"
                                                        "  add_test(NAME Layering.${name}.${kind}Builds COMMAND true)\n"
                                                        "endfunction()\n"
                                                        "probe(Layers Include)\n"
                                                        "foreach(part IN ITEMS One Two)\n"
                                                        "  add_test(NAME Layering.Parts.${part} COMMAND true)\n"
                                                        "endforeach()\n");
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string> missing;
    };
    // In the first case the list after LockFileTest.cpp ends at the ";", so `Stamp.*` waits for a
    // file and gets StampTest.cpp from the path in parentheses, as does the test after it. In the
    // second `LockFile::Mode::release` fails on its last pair, since Mode declares only shared and
    // exclusive. In the third `zorv::LockFile` fails because the namespace zorv::platform declares
    // its names for platform.
    const Case cases[] = {
        {"a test beside a test file that does not hold it",
         "tests/platform/files/LockFileTest.cpp — `LockFile.HoldsOnce`; `Stamp.*`,\n"
         "`Stamp.ChangesWithTheFile` (tests/platform/files/StampTest.cpp); `LockFile.HoldsOnce`.\n"
         "tests/platform/files/StampTest.cpp (the stamp) — `LockFile.HoldsOnce`, `…HoldsOnce`; `LockFile.*`\n"
         "(`tests/platform/files/StampTest.cpp`). `Stamp.ChangesWithTheFile` (tests/platform/files/LockFileTest.cpp)\n",
         {"3: test LockFile.HoldsOnce in tests/platform/files/StampTest.cpp",
          "3: test LockFile.HoldsOnce in tests/platform/files/StampTest.cpp",
          "3: test LockFile.* in tests/platform/files/StampTest.cpp",
          "4: test Stamp.ChangesWithTheFile in tests/platform/files/LockFileTest.cpp"}},
        {"a member its class does not declare",
         "`LockFile::release`, `LockFile::name`, `LockFile::held_`, `LockFile::Mode::exclusive`\n"
         "`LockFile::string`, `LockFile::mode`, `LockFile::Mode::release`, `LockFile::x`\n",
         {"2: name LockFile::string", "2: name LockFile::mode", "2: name LockFile::Mode::release",
          "2: name LockFile::x"}},
        {"a name its namespace does not declare",
         "`platform::lock`, `platform::LockFile`, `zorv::platform::LockFile::release`\n"
         "`platform::release`, `zorv::LockFile`, `platform::shared`, `platform::string`\n",
         {"2: name platform::release", "2: name zorv::LockFile", "2: name platform::shared",
          "2: name platform::string"}},
        {"a CMake test name the variables in it are never given",
         "`Layering.Layers.IncludeBuilds`, `Layering.Layers.*`, `Layering.Parts.One`, `Layering.Parts.Two`\n"
         "`Layering.probe.IncludeBuilds`, `Layering.Layers.kindBuilds`, `Layering.COMMAND.*`, "
         "`Layering.Parts.ITEMS`, `Layering.Parts.part`\n",
         {"2: test Layering.probe.IncludeBuilds", "2: test Layering.Layers.kindBuilds", "2: test Layering.COMMAND.*",
          "2: test Layering.Parts.ITEMS", "2: test Layering.Parts.part"}},
    };
    for (const Case& c : cases) {
        // The trace adds the case's description to a failure, and EXPECT_EQ lets the cases after
        // it still run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(missingIn(c.page, repository), c.missing);
    }
}

} // namespace
} // namespace zorv::test
