#include "docs/MapCitations.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

namespace zorv::test {

namespace {

constexpr std::string_view ellipsis = "\u2026";

// Where a cited path may start: the repository's top folders and src/'s
// layers.
const std::vector<std::string>& pathRoots()
{
    static const std::vector<std::string> roots = [] {
        std::vector<std::string> all = RepositoryIndex::topFolders();
        for (const char* layer : {"app", "ui", "settings", "editor", "playback", "dsp", "audio", "platform"})
            all.emplace_back(layer);
        return all;
    }();
    return roots;
}

bool isPathChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '+' || c == '-' || c == '/';
}

bool startsWithRoot(std::string_view text)
{
    return std::any_of(pathRoots().begin(), pathRoots().end(), [&](const std::string& root) {
        return text.starts_with(root) && text.substr(root.size(), 1) == "/";
    });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

void addPathsOfLine(std::string_view line, int number, std::vector<Citation>& citations)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((i > 0 && isPathChar(line[i - 1])) || !startsWithRoot(line.substr(i)))
            continue;
        std::size_t end = i;
        while (end < line.size() && isPathChar(line[end]))
            ++end;
        std::string_view path = line.substr(i, end - i);
        while (path.ends_with('.') || path.ends_with('/'))
            path.remove_suffix(1);
        const std::size_t close = line.substr(end, 1) == "{" ? line.find('}', end) : std::string_view::npos;
        if (close == std::string_view::npos) {
            citations.push_back({number, Citation::Kind::path, std::string(path)});
        } else {
            std::string_view items = line.substr(end + 1, close - end - 1);
            while (!items.empty()) {
                const std::size_t comma = items.find(',');
                const std::string_view item = trimmed(items.substr(0, comma));
                if (!item.empty() && item.find(ellipsis) == std::string_view::npos)
                    citations.push_back({number, Citation::Kind::path, std::string(path) + "/" + std::string(item)});
                items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
            }
            end = close;
        }
        i = end;
    }
}

// What the text in one pair of backticks cites, if anything; suite is the
// suite of the test cited last, and becomes this one's.
std::optional<Citation> citationOf(std::string_view text, int line, std::string& suite)
{
    static const std::regex fileName(R"([A-Za-z0-9_.+-]+\.(h|cpp|cmake|sh))");
    static const std::regex test(R"(([A-Z]\w*[a-z]\w*(\.\w+)*)\.(\w+|\*))");
    static const std::regex sameSuite("\u2026(\\w+)");
    static const std::regex name(R"(([A-Za-z_]\w*(::[A-Za-z_]\w*)*)(\(\))?)");
    const std::string span(text);
    std::smatch match;
    if (startsWithRoot(text))
        return std::nullopt; // a path, found with the others
    if (std::regex_match(span, fileName))
        return Citation{line, Citation::Kind::fileName, span};
    if (std::regex_match(span, match, test)) {
        suite = match[1];
        return Citation{line, Citation::Kind::test, span};
    }
    if (std::regex_match(span, match, sameSuite) && !suite.empty())
        return Citation{line, Citation::Kind::test, suite + "." + match[1].str()};
    if (std::regex_match(span, match, name))
        return Citation{line, Citation::Kind::name, match[1]};
    return std::nullopt;
}

} // namespace

std::vector<Citation> citationsIn(std::string_view page)
{
    std::vector<Citation> citations;
    int line = 1;
    for (std::size_t start = 0; start <= page.size(); ++line) {
        const std::size_t end = std::min(page.find('\n', start), page.size());
        addPathsOfLine(page.substr(start, end - start), line, citations);
        start = end + 1;
    }

    // A span in backticks may go on over a line's end; it is cited on the
    // line where it starts.
    std::string suite;
    line = 1;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n')
            ++line;
        if (page[i] != '`')
            continue;
        const std::size_t close = page.find('`', i + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view span = page.substr(i + 1, close - i - 1);
        if (auto citation = citationOf(trimmed(span), line, suite))
            citations.push_back(*citation);
        line += static_cast<int>(std::count(span.begin(), span.end(), '\n'));
        i = close;
    }
    std::stable_sort(citations.begin(), citations.end(),
                     [](const Citation& a, const Citation& b) { return a.line < b.line; });
    return citations;
}

bool resolves(const Citation& citation, const RepositoryIndex& repository)
{
    switch (citation.kind) {
    case Citation::Kind::path:
        return repository.hasPath(citation.text);
    case Citation::Kind::fileName:
        return repository.hasFileNamed(citation.text);
    case Citation::Kind::test: {
        const std::size_t dot = citation.text.rfind('.');
        return repository.hasTest(std::string_view(citation.text).substr(0, dot),
                                  std::string_view(citation.text).substr(dot + 1));
    }
    case Citation::Kind::name:
        return repository.hasName(citation.text);
    }
    return false;
}

std::string whatIsMissing(const Citation& citation)
{
    switch (citation.kind) {
    case Citation::Kind::path:
        return "no file or folder " + citation.text + " (from the root or src/, as named or with .h or .cpp)";
    case Citation::Kind::fileName:
        return "no file named " + citation.text;
    case Citation::Kind::test:
        return "no test " + citation.text + " (TEST, TEST_F, TEST_P or TYPED_TEST in the code, or add_test in CMake)";
    case Citation::Kind::name:
        return "no name " + citation.text + " in the code";
    }
    return {};
}

} // namespace zorv::test
