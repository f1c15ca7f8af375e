#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // add_test(NAME …) in a CMake file. name "*" asks for any test of suite.
    bool hasTest(std::string_view suite, std::string_view name) const;
    // A name of the code: a word ("onMain"); or a qualified one ("A::b"),
    // written so somewhere or b being a word of a file that declares A (a
    // member declared in its class, a function in its namespace).
    bool hasName(std::string_view name) const;

private:
    // A CMake test name, its ${…} parts matched by any word of its file.
    struct CTestName {
        std::string suite; // before its last "."
        std::string name;
        int file;
    };

    void indexCode(std::string_view code, int file, bool searchWords, bool isCpp);
    void indexCTests(std::string_view code, int file);
    bool isWordOf(std::string_view word, int file) const;
    bool matchesCTest(std::string_view pattern, std::string_view text, int file) const;

    std::set<std::string, std::less<>> paths_;
    std::set<std::string, std::less<>> fileNames_;
    std::set<std::string, std::less<>> tests_;  // "Suite.Name"
    std::set<std::string, std::less<>> suites_;
    std::vector<CTestName> ctests_;
    // Looked up by string_view without making a string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Files = std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>>; // ascending

    Files filesOfWord_;
    Files declaringFiles_;
    std::unordered_set<std::string, Hash, std::equal_to<>> qualifiedNames_; // "A::b", "A::B::c", …
    int files_ = 0;
};

} // namespace zorv::test
