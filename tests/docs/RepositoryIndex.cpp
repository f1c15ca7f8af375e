/*
 * Builds an index of the repository in memory and answers whether a path, file name, test or name
 * is in it. read walks the top folders and hands each file to addFile, which records its path and
 * gives it the id the other tables refer to. indexCode then takes words, declared members and
 * tests from the code, and indexCTests the add_test names from CMake files. Variables in those
 * names are filled in only when hasTest asks, since the call that gives their values may be in a
 * file indexed later.
 */
#include "docs/RepositoryIndex.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// text is a view of the code given to tokensOf, so that code must outlive the tokens.
struct Token {
    std::string_view text;
    bool quoted; // in a string literal: a word, but no code
};

// Words ("onMain"), qualified names ("platform::onMain") and single
// characters of anything else; white space, numbers and, in C++, comments
// are left out. A string literal ends at its line's end at the latest, so a
// lone quote takes no more than the rest of its line.
std::vector<Token> tokensOf(std::string_view code, bool isCpp)
{
    std::vector<Token> tokens;
    bool quoted = false;
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (isCpp && !quoted && code.substr(i, 2) == "//") {
            i = std::min(code.find('\n', i), code.size());
        } else if (isCpp && !quoted && code.substr(i, 2) == "/*") {
            i = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
        } else if (c == '"' || c == '\n') {
            // The quote marks make no token of their own: extern "C" { is read as extern, a quoted
            // C and "{", which scopeNamed relies on.
            quoted = c == '"' && !quoted;
            ++i;
        } else if (c == '\\' && quoted) {
            i += 2;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Letters in a number, as in 0xFF or 10u, go with it and do not become words.
            while (i < code.size() && isWordChar(code[i]))
                ++i;
        } else if (isWordStart(c)) {
            std::size_t end = i;
            for (;;) {
                while (end < code.size() && isWordChar(code[end]))
                    ++end;
                if (code.substr(end, 2) != "::" || end + 2 >= code.size() || !isWordStart(code[end + 2]))
                    break;
                end += 2;
            }
            tokens.push_back({code.substr(i, end - i), quoted});
            i = end;
        } else {
            tokens.push_back({code.substr(i, 1), quoted});
            ++i;
        }
    }
    return tokens;
}

std::vector<std::string_view> partsOf(std::string_view qualified)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = qualified.find("::", start);
        parts.push_back(qualified.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 2;
    }
}

bool isIn(std::string_view token, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), token) != words.end();
}

// Files are indexed one after another, so a repeat for the same file can only be the last id, and
// comparing with back() is enough.
void addOnce(std::map<std::string, std::vector<int>, std::less<>>& filesOf, const std::string& key, int file)
{
    std::vector<int>& files = filesOf[key];
    if (files.empty() || files.back() != file)
        files.push_back(file);
}

// The names a C++ file declares inside a class, struct, enum or namespace,
// each as "Scope::name", found by following its braces: a name at the top of
// such braces (outside parentheses and initialisers) followed by "(", ";",
// "=", "{", "[", ",", "}" or ":" is declared there. The braces of an
// anonymous namespace or extern "C" belong to the scope around them; those
// of a function body or an initialiser declare nothing.
class DeclaredMembers {
public:
    explicit DeclaredMembers(const std::vector<Token>& tokens)
        : tokens_(tokens)
    {
    }

    // Walks the tokens with a stack of open braces. A keyword such as class sets pending to the
    // name of the scope its "{" will open, the "{" pushes that scope, and a name declared directly
    // in it goes to add with the scope's name. For "class LockFile { bool release(); }" inside
    // platform, add gets (platform, LockFile) and then (LockFile, release).
    template <class Add>
    void each(const Add& add)
    {
        std::vector<Scope> scopes{Scope{}};
        std::optional<std::string_view> pending; // the name of the scope whose "{" comes next
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const std::string_view token = at(i);
            // This refers into scopes, so it must not be used again after the push or the pop
            // below; the "}" branch asks for back() anew.
            Scope& scope = scopes.back();
            if (token == "{") {
                // With nothing pending, the braces are taken for a function body or an initialiser
                // and get an unnamed scope. An empty name copies the scope around it, so what an
                // anonymous namespace inside platform declares counts as platform's.
                scopes.push_back(!pending          ? Scope{}
                                     : pending->empty() ? Scope{scope.name, scope.named}
                                                        : Scope{*pending, true});
                pending.reset();
            } else if (token == "}") {
                if (scopes.size() > 1)
                    scopes.pop_back();
                // After one of these tokens the expression may go on, as in "= [] { … }();", so
                // the flag waits for the ";". Any other token starts something new, as after
                // "template <class T = int> void f() {}", where the "=" set the flag and no ";"
                // clears it.
                if (!isIn(at(i + 1), {";", ",", ")", "(", ".", "-"}))
                    scopes.back().inInitializer = false;
            } else if (token == "(" || token == ")") {
                scope.parentheses = std::max(0, scope.parentheses + (token == "(" ? 1 : -1));
            } else if (token == "operator") {
                // Skips to the "(" of the parameters, so that the "=" signs of operator== do not
                // start an initialiser. For operator() the first pair of parentheses is passed
                // over too.
                while (i + 1 < tokens_.size() && at(i + 1) != "(")
                    ++i;
                if (at(i + 2) == ")")
                    i += 2;
            } else if (isIn(token, {"class", "struct", "union", "enum", "namespace", "extern"})) {
                pending = scopeNamed(i, pending);
            } else if (scope.parentheses == 0 && (token == ";" || token == ",")) {
                // A "," ends an initialiser as well, so b in "int a = 1, b;" is declared. pending
                // survives the ",", because a list of base classes may hold one before the "{".
                scope.inInitializer = false;
                if (token == ";")
                    pending.reset();
            } else if (scope.named && scope.parentheses == 0 && !scope.inInitializer && isWordStart(token[0])
                       && token.find(':') == std::string_view::npos
                       && isIn(at(i + 1), {"(", ";", "=", "{", "[", ",", "}", ":"})) {
                // Qualified tokens do not get here: LockFile::release in a definition outside the
                // class, or std::string before a member, declares nothing in this scope. The "}"
                // among the tokens that may follow takes in an enum's last name.
                add(scope.name, token);
            }
            // The name before the "=" has had its own turn by now. A default argument is inside
            // parentheses and does not set the flag.
            if (token == "=" && scopes.back().parentheses == 0)
                scopes.back().inInitializer = true;
        }
    }

private:
    struct Scope {
        std::string_view name; // what its members are cited after
        bool named = false;    // false: a function body, an initialiser, the file's top
        int parentheses = 0;
        bool inInitializer = false;
    };

    // The result is empty past the end and for a quoted token, so callers can look ahead without a
    // range check and a word in a literal is not read as a keyword.
    std::string_view at(std::size_t i) const
    {
        return i < tokens_.size() && !tokens_[i].quoted ? tokens_[i].text : std::string_view();
    }

    // After the keyword at i: the scope its "{" opens ("" for one that belongs
    // to the scope around it), or none where this keyword opens no scope
    // (a forward declaration, a template parameter, "struct stat* s").
    std::optional<std::string_view> scopeNamed(std::size_t i, std::optional<std::string_view> pending) const
    {
        const std::string_view keyword = at(i);
        if (keyword == "extern") {
            const bool opensABlock = i + 2 < tokens_.size() && tokens_[i + 1].quoted && at(i + 2) == "{";
            return opensABlock ? std::optional(std::string_view()) : pending;
        }
        if (keyword == "namespace" && at(i + 1) == "{")
            return std::string_view();
        std::size_t named = i + 1;
        if (keyword == "enum" && isIn(at(named), {"class", "struct"}))
            ++named;
        if (isIn(keyword, {"class", "struct"}) && i > 0 && at(i - 1) == "enum")
            return pending;
        const std::string_view name = at(named);
        const std::string_view after = at(named + 1) == "final" ? at(named + 2) : at(named + 1);
        // "class X;" and "template <class T>" have a ";" or ">" after the name and open nothing. A
        // struct without a name has "{" in the name's place, so its members go to an unnamed
        // scope.
        if (name.empty() || !isWordStart(name[0]) || !isIn(after, {"{", ":"}))
            return std::nullopt;
        // Only the last part is kept, so the namespace zorv::platform declares platform::lock;
        // hasName puts longer names together from such pairs.
        return partsOf(name).back();
    }

    const std::vector<Token>& tokens_;
};

// Decides which files read loads the text of; the others are indexed by path alone. Under scripts/
// the extension does not matter, as a script like scripts/test has none.
bool isCode(const std::string& path)
{
    if (path.starts_with("scripts/"))
        return true;
    const bool inCode = path == "CMakeLists.txt" || path.starts_with("src/") || path.starts_with("tests/")
        || path.starts_with("tools/") || path.starts_with("bench/") || path.starts_with("cmake/");
    const fs::path name(path);
    return inCode
        && (name.filename() == "CMakeLists.txt"
            || isIn(name.extension().string(), {".h", ".hpp", ".c", ".cpp", ".cmake", ".sh", ".py"}));
}

std::string textOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text(fs::file_size(file), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        throw std::runtime_error("cannot read " + file.string());
    return text;
}

} // namespace

// MapCitations.cpp takes its path roots from here too, so a folder added to the list is both
// indexed and recognised at the start of a citation.
const std::vector<std::string>& RepositoryIndex::topFolders()
{
    static const std::vector<std::string> folders{"src", "tests", "bench", "scripts", "tools",
                                                  "docs", "cmake", "resources", ".ci"};
    return folders;
}

RepositoryIndex RepositoryIndex::read(const fs::path& root)
{
    RepositoryIndex index;
    index.addFile("CMakeLists.txt", textOf(root / "CMakeLists.txt"));
    for (const std::string& top : topFolders()) {
        if (!fs::is_directory(root / top))
            continue;
        index.paths_.insert(top);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top, fs::directory_options::skip_permission_denied)) {
            const std::string path = entry.path().lexically_relative(root).generic_string();
            // Code in tests/docs/ names things made up for its samples, such as Gone, and indexing
            // those words would let citations of them resolve. Its paths and its tests are still
            // recorded.
            if (entry.is_directory())
                index.paths_.insert(path);
            else if (isCode(path) && entry.is_regular_file())
                index.addFile(path, textOf(entry.path()), !path.starts_with("tests/docs/"));
            else
                index.addFile(path);
        }
    }
    return index;
}

void RepositoryIndex::addFile(const std::string& path, std::string_view code, bool searchWords)
{
    const fs::path file(path);
    // Adds the file and each folder above it, so that a cited folder resolves too. path must be
    // relative to the root: its parents then end in an empty path, which stops the loop.
    for (fs::path folder = file; !folder.empty(); folder = folder.parent_path())
        paths_.insert(folder.generic_string());
    fileNames_.insert(file.filename().string());
    const int id = int(filePaths_.size());
    filePaths_.push_back(path);
    const std::string extension = file.extension().string();
    indexCode(code, id, searchWords, isIn(extension, {".h", ".hpp", ".c", ".cpp"}));
    if (file.filename() == "CMakeLists.txt" || file.extension() == ".cmake")
        indexCTests(code, id);
}

void RepositoryIndex::indexCode(std::string_view code, int file, bool searchWords, bool isCpp)
{
    const std::vector<Token> tokens = tokensOf(code, isCpp);
    const auto at = [&](std::size_t i) {
        return i < tokens.size() && !tokens[i].quoted ? tokens[i].text : std::string_view();
    };
    const auto addQualified = [&](std::string_view name) {
        if (!qualifiedNames_.contains(name))
            qualifiedNames_.emplace(name);
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i].text;
        if (!isWordStart(token[0]))
            continue;
        const std::vector<std::string_view> parts = partsOf(token);
        if (searchWords)
            for (std::string_view part : parts)
                if (!words_.contains(part))
                    words_.emplace(part);
        // Stores each run of two or more neighbouring parts: "a::b::c" gives a::b, a::b::c and
        // b::c.
        for (std::size_t first = 0; searchWords && first + 1 < parts.size(); ++first)
            for (std::size_t last = first + 1; last < parts.size(); ++last) {
                const std::size_t begin = parts[first].data() - token.data();
                const std::size_t end = parts[last].data() + parts[last].size() - token.data();
                addQualified(token.substr(begin, end - begin));
            }
        // Tests are taken whether or not searchWords is set. A macro name inside a string literal
        // is passed over, so sample code in a test's literals adds no tests.
        if (!tokens[i].quoted && isIn(token, {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"})
            && at(i + 1) == "(" && at(i + 3) == "," && !at(i + 2).empty() && isWordStart(at(i + 2)[0])
            && !at(i + 4).empty() && isWordStart(at(i + 4)[0])) {
            addOnce(tests_, std::string(at(i + 2)) + "." + std::string(at(i + 4)), file);
            addOnce(suites_, std::string(at(i + 2)), file);
        }
    }
    if (searchWords && isCpp)
        DeclaredMembers(tokens).each([&](std::string_view scope, std::string_view member) {
            addQualified(std::string(scope) + "::" + std::string(member));
        });
}

// add_test(NAME <name> …), and the function or macro it is in.
void RepositoryIndex::indexCTests(std::string_view code, int file)
{
    // The commands are kept even for a file without add_test, since valuesOf looks through each
    // file for calls. function points into this vector, which must not change during the loop.
    std::vector<CMakeCommand>& commands = cmakeCommands_[file] = cmakeCommandsOf(code);
    const CMakeCommand* function = nullptr;
    for (const CMakeCommand& command : commands) {
        if (isIn(command.name, {"function", "macro"}) && !command.arguments.empty())
            function = &command;
        else if (isIn(command.name, {"endfunction", "endmacro"}))
            function = nullptr;
        if (command.name != "add_test" || command.arguments.size() < 2 || command.arguments[0] != "NAME")
            continue;
        const std::string& name = command.arguments[1];
        // "Layering.${name}.${kind}Builds" splits into "Layering.${name}" and "${kind}Builds". A
        // name without a dot cannot be cited as Suite.Name and is left out.
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        CTestName test{name.substr(0, dot), name.substr(dot + 1), file, {}, {}};
        if (function) {
            test.function = function->arguments[0];
            // cmakeCommandsOf puts command names in lower case but not arguments. This name is an
            // argument of function() and is compared with command names in valuesOf.
            for (char& c : test.function)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            test.parameters.assign(function->arguments.begin() + 1, function->arguments.end());
        }
        ctests_.push_back(std::move(test));
    }
}

// What ${variable} may stand for where test is added: the argument its
// function is called with in its place, in any CMake file, and what set()
// or foreach() give it in the test's file. Values that are themselves made
// of variables are left out.
std::vector<std::string> RepositoryIndex::valuesOf(std::string_view variable, const CTestName& test) const
{
    std::vector<std::string> values;
    const auto add = [&](const std::string& value) {
        for (std::size_t start = 0; start <= value.size();) {
            const std::size_t end = std::min(value.find(';', start), value.size());
            const std::string item = value.substr(start, end - start);
            if (!item.empty() && item.find("${") == std::string::npos)
                values.push_back(item);
            start = end + 1;
        }
    };
    const auto parameter = std::find(test.parameters.begin(), test.parameters.end(), variable);
    if (parameter != test.parameters.end()) {
        // With the parameters name and kind, kind has index 1, where the call probe(Layers
        // Include) has Include. A call with too few arguments gives no value.
        const std::size_t index = std::size_t(parameter - test.parameters.begin());
        for (const auto& [file, commands] : cmakeCommands_)
            for (const CMakeCommand& command : commands)
                if (command.name == test.function && index < command.arguments.size())
                    add(command.arguments[index]);
    }
    for (const CMakeCommand& command : cmakeCommands_.at(test.file)) {
        if (command.arguments.empty() || command.arguments[0] != variable)
            continue;
        const std::vector<std::string>& given = command.arguments;
        // The words after the variable tell the forms apart: "foreach(part One Two)" gives its
        // values from given[1] on, "foreach(part IN ITEMS One Two)" from given[3] on, and RANGE or
        // IN LISTS none. In a set(), CACHE or PARENT_SCOPE ends the values.
        if (command.name == "set")
            for (std::size_t i = 1; i < given.size() && !isIn(given[i], {"CACHE", "PARENT_SCOPE"}); ++i)
                add(given[i]);
        else if (command.name == "foreach" && !isIn(given.size() > 1 ? given[1] : "", {"RANGE", "IN"}))
            std::for_each(given.begin() + 1, given.end(), add);
        else if (command.name == "foreach" && given.size() > 2 && given[1] == "IN" && given[2] == "ITEMS")
            std::for_each(given.begin() + 3, given.end(), add);
    }
    return values;
}

// Whether text is pattern with each ${…} in it standing for one of its values.
bool RepositoryIndex::matchesCTest(std::string_view pattern, std::string_view text, const CTestName& test) const
{
    if (pattern.starts_with("${")) {
        const std::size_t close = pattern.find('}');
        if (close == std::string_view::npos)
            return false;
        // Each value is tried, since one may be the start of another: with In and Include,
        // "IncludeBuilds" fits "${kind}Builds" only by the second. A variable without a known
        // value matches nothing.
        for (const std::string& value : valuesOf(pattern.substr(2, close - 2), test))
            if (text.starts_with(value) && matchesCTest(pattern.substr(close + 1), text.substr(value.size()), test))
                return true;
        return false;
    }
    if (pattern.empty() || text.empty())
        return pattern.empty() && text.empty();
    return pattern[0] == text[0] && matchesCTest(pattern.substr(1), text.substr(1), test);
}

bool RepositoryIndex::holds(const std::vector<int>& files, std::string_view path) const
{
    return path.empty() ? !files.empty() : std::any_of(files.begin(), files.end(), [&](int file) {
        return filePaths_[std::size_t(file)] == path;
    });
}

bool RepositoryIndex::hasPath(std::string_view path) const
{
    // "platform/files/LockFile" is found on the fifth try, as src/platform/files/LockFile.h.
    for (std::string_view base : {"", "src/"})
        for (std::string_view extension : {"", ".h", ".cpp"}) {
            std::string named(base);
            named.append(path).append(extension);
            if (paths_.contains(named))
                return true;
        }
    return false;
}

bool RepositoryIndex::hasFileNamed(std::string_view name) const
{
    return fileNames_.contains(name);
}

bool RepositoryIndex::hasTest(std::string_view suite, std::string_view name, std::string_view in) const
{
    // For "*" the suite alone decides, in both tables. A C++ test that is found, but not in the
    // file asked for, does not end the search: one from CMake may still fit.
    const bool any = name == "*";
    const auto& index = any ? suites_ : tests_;
    const auto found = index.find(any ? std::string(suite) : std::string(suite) + "." + std::string(name));
    if (found != index.end() && holds(found->second, in))
        return true;
    return std::any_of(ctests_.begin(), ctests_.end(), [&](const CTestName& test) {
        return holds({test.file}, in) && matchesCTest(test.suite, suite, test)
            && (any || matchesCTest(test.name, name, test));
    });
}

bool RepositoryIndex::hasName(std::string_view name) const
{
    const std::vector<std::string_view> parts = partsOf(name);
    // An unqualified name only has to occur as a word in the indexed text, and a string literal
    // counts too.
    if (parts.size() == 1)
        return words_.contains(name);
    if (qualifiedNames_.contains(name))
        return true;
    // Each neighbouring pair has to be known, since DeclaredMembers gives only pairs:
    // "platform::LockFile::release" holds by platform::LockFile and LockFile::release.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        if (!qualifiedNames_.contains(std::string(parts[i]) + "::" + std::string(parts[i + 1])))
            return false;
    return true;
}

} // namespace zorv::test
