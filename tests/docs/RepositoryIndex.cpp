#include "docs/RepositoryIndex.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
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
            quoted = c == '"' && !quoted;
            ++i;
        } else if (c == '\\' && quoted) {
            i += 2;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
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

template <class Files>
void addOnce(Files& filesOf, std::string_view word, int file)
{
    auto found = filesOf.find(word);
    if (found == filesOf.end())
        found = filesOf.emplace(std::string(word), std::vector<int>()).first;
    if (found->second.empty() || found->second.back() != file)
        found->second.push_back(file);
}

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
    for (fs::path folder = file; !folder.empty(); folder = folder.parent_path())
        paths_.insert(folder.generic_string());
    fileNames_.insert(file.filename().string());
    const int id = files_++;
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
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i].text;
        if (!isWordStart(token[0]))
            continue;
        if (searchWords && token.find(':') == std::string_view::npos)
            addOnce(filesOfWord_, token, file);
        const std::vector<std::string_view> parts =
            searchWords && token.find(':') != std::string_view::npos ? partsOf(token) : std::vector<std::string_view>();
        for (std::string_view part : parts)
            addOnce(filesOfWord_, part, file);
        for (std::size_t first = 0; first + 1 < parts.size(); ++first)
            for (std::size_t last = first + 1; last < parts.size(); ++last) {
                const std::size_t begin = parts[first].data() - token.data();
                const std::size_t end = parts[last].data() + parts[last].size() - token.data();
                if (!qualifiedNames_.contains(token.substr(begin, end - begin)))
                    qualifiedNames_.emplace(token.substr(begin, end - begin));
            }
        if (tokens[i].quoted)
            continue;

        if (isIn(token, {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}) && at(i + 1) == "("
            && at(i + 3) == "," && !at(i + 2).empty() && isWordStart(at(i + 2)[0]) && !at(i + 4).empty()
            && isWordStart(at(i + 4)[0])) {
            tests_.insert(std::string(at(i + 2)) + "." + std::string(at(i + 4)));
            suites_.insert(std::string(at(i + 2)));
        }
        if (searchWords && isIn(token, {"class", "struct", "union", "enum", "namespace"})) {
            std::size_t named = i + 1;
            if (isIn(at(named), {"class", "struct"}))
                ++named;
            if (!at(named).empty() && isWordStart(at(named)[0]) && at(named + 1) != ";")
                for (std::string_view part : partsOf(at(named)))
                    addOnce(declaringFiles_, part, file);
        }
    }
}

// add_test(NAME <name> …), its name up to white space or ")".
void RepositoryIndex::indexCTests(std::string_view code, int file)
{
    for (std::size_t at = code.find("add_test"); at != std::string_view::npos; at = code.find("add_test", at + 1)) {
        std::size_t i = at + 8;
        const auto skipSpace = [&] {
            while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
                ++i;
        };
        skipSpace();
        if (code.substr(i, 1) != "(")
            continue;
        ++i;
        skipSpace();
        if (code.substr(i, 4) != "NAME")
            continue;
        i += 4;
        skipSpace();
        const std::size_t begin = i;
        while (i < code.size() && !std::isspace(static_cast<unsigned char>(code[i])) && code[i] != ')')
            ++i;
        const std::string_view name = code.substr(begin, i - begin);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos)
            ctests_.push_back({std::string(name.substr(0, dot)), std::string(name.substr(dot + 1)), file});
    }
}

bool RepositoryIndex::isWordOf(std::string_view word, int file) const
{
    const auto found = filesOfWord_.find(word);
    return found != filesOfWord_.end() && std::binary_search(found->second.begin(), found->second.end(), file);
}

// Whether text is pattern with each ${…} in it standing for a word of file.
bool RepositoryIndex::matchesCTest(std::string_view pattern, std::string_view text, int file) const
{
    if (pattern.starts_with("${")) {
        const std::size_t close = pattern.find('}');
        if (close == std::string_view::npos)
            return false;
        for (std::size_t length = 1; length <= text.size() && isWordChar(text[length - 1]); ++length)
            if (isWordOf(text.substr(0, length), file) && matchesCTest(pattern.substr(close + 1), text.substr(length), file))
                return true;
        return false;
    }
    if (pattern.empty() || text.empty())
        return pattern.empty() && text.empty();
    return pattern[0] == text[0] && matchesCTest(pattern.substr(1), text.substr(1), file);
}

bool RepositoryIndex::hasPath(std::string_view path) const
{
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

bool RepositoryIndex::hasTest(std::string_view suite, std::string_view name) const
{
    const bool any = name == "*";
    if (any ? suites_.contains(suite) : tests_.contains(std::string(suite) + "." + std::string(name)))
        return true;
    return std::any_of(ctests_.begin(), ctests_.end(), [&](const CTestName& test) {
        return matchesCTest(test.suite, suite, test.file) && (any || matchesCTest(test.name, name, test.file));
    });
}

bool RepositoryIndex::hasName(std::string_view name) const
{
    const std::vector<std::string_view> parts = partsOf(name);
    if (parts.size() == 1)
        return filesOfWord_.contains(name);
    if (qualifiedNames_.contains(name))
        return true;
    const auto declaring = declaringFiles_.find(parts[parts.size() - 2]);
    if (declaring == declaringFiles_.end())
        return false;
    return std::any_of(declaring->second.begin(), declaring->second.end(),
                       [&](int file) { return isWordOf(parts.back(), file); });
}

} // namespace zorv::test
