#pragma once

#include "docs/CMakeCommands.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zorv::test {

// What a page about the code may cite, as the repository holds it: its files
// and folders, the tests it registers, and the words of its code, found by a
// plain search of the text (no compiler asked).
class RepositoryIndex {
public:
    // The repository's top folders: what read() walks.
    static const std::vector<std::string>& topFolders();

    // The repository at root: every file under topFolders(), and the code of
    // src/, tests/, tools/, bench/, scripts/ and cmake/ (C++ sources, CMake
    // and shell files). tests/docs/ holds the checker and its examples of
    // citations: its tests count, its words do not.
    static RepositoryIndex read(const std::filesystem::path& root);

    // A file at path (relative to the root, "/" between folders) and its
    // folders; code is its text when it is code. The words of a C++ comment
    // are left out (a name the code lost may live on in one), and a TEST or a
    // declaration in a string literal is none, though its words count.
    void addFile(const std::string& path, std::string_view code = {}, bool searchWords = true);

    // A file or folder, relative to the root or to src/, as named or with
    // ".h" or ".cpp" added (a type's pair of files is cited without either).
    bool hasPath(std::string_view path) const;
    // A file of that name in any folder.
    bool hasFileNamed(std::string_view name) const;
    // A test Suite.Name: TEST, TEST_F, TEST_P or TYPED_TEST in the code, or
    // add_test(NAME …) in a CMake file, in the file at path `in` where one
    // is given. name "*" asks for any test of suite.
    bool hasTest(std::string_view suite, std::string_view name, std::string_view in = {}) const;
    // A name of the code: a word ("onMain"); or a qualified one ("A::B::c"),
    // written so somewhere or each name in it declared in the one before:
    // a member in the braces of its class, struct or enum, or a name at the
    // top of its namespace's (a function, a type, a variable).
    bool hasName(std::string_view name) const;

private:
    // A CMake test name; a ${…} in it stands for the values that variable
    // is given (valuesOf).
    struct CTestName {
        std::string suite; // before its last "."
        std::string name;
        int file;
        std::string function;             // the function or macro that adds it, lower case, or none
        std::vector<std::string> parameters; // that function's
    };

    void indexCode(std::string_view code, int file, bool searchWords, bool isCpp);
    void indexCTests(std::string_view code, int file);
    bool holds(const std::vector<int>& files, std::string_view path) const; // one of files is at path, or path is ""
    std::vector<std::string> valuesOf(std::string_view variable, const CTestName& test) const;
    bool matchesCTest(std::string_view pattern, std::string_view text, const CTestName& test) const;

    std::set<std::string, std::less<>> paths_;
    std::set<std::string, std::less<>> fileNames_;
    std::vector<std::string> filePaths_; // by file number
    std::map<std::string, std::vector<int>, std::less<>> tests_;  // "Suite.Name": the files holding it
    std::map<std::string, std::vector<int>, std::less<>> suites_;
    std::vector<CTestName> ctests_;
    std::map<int, std::vector<CMakeCommand>> cmakeCommands_; // by file number
    // Looked up by string_view without making a string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;
    Names words_;
    Names qualifiedNames_; // "A::b", "A::B::c", … as written, and "A::b" for each b declared in A
};

} // namespace zorv::test
