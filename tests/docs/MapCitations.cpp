/*
 * Turns a page's text into a list of citations and looks each one up in a RepositoryIndex.
 * citationsIn goes over the page twice, line by line for paths and then span by span for what
 * stands in backticks, and sorts both finds by their offset. giveTestsTheirFiles needs that order,
 * as it walks the page once and carries a file from a path to the tests beside it. resolves and
 * whatIsMissing then work on one citation at a time, without the page.
 */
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
    // The "/" after the root is required: "src/x" starts a path, but "srcs/x" or the bare word
    // "app" does not.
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

// A citation and where on the page it starts.
struct Found {
    std::size_t offset;
    Citation citation;
};

void addPathsOfLine(std::string_view line, std::size_t start, int number, std::vector<Found>& citations)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A root counts only where a run of path characters begins, so "src/platform/x" is one
        // path and does not give a second one from "platform/x".
        if ((i > 0 && isPathChar(line[i - 1])) || !startsWithRoot(line.substr(i)))
            continue;
        std::size_t end = i;
        while (end < line.size() && isPathChar(line[end]))
            ++end;
        std::string_view path = line.substr(i, end - i);
        // The full stop of a sentence and a folder's last "/" are cut off: "scripts/." becomes
        // "scripts".
        while (path.ends_with('.') || path.ends_with('/'))
            path.remove_suffix(1);
        // For "platform/{files,sound}" the run stops at the "{" and path is cut to "platform", to
        // which each item is then joined with a "/". Without a "}" on the same line, the text
        // before the "{" is cited alone.
        const std::size_t close = line.substr(end, 1) == "{" ? line.find('}', end) : std::string_view::npos;
        if (close == std::string_view::npos) {
            citations.push_back({start + i, {number, Citation::Kind::path, std::string(path), {}}});
        } else {
            std::string_view items = line.substr(end + 1, close - end - 1);
            while (!items.empty()) {
                const std::size_t comma = items.find(',');
                const std::string_view item = trimmed(items.substr(0, comma));
                if (!item.empty() && item.find(ellipsis) == std::string_view::npos)
                    citations.push_back(
                        {start + i, {number, Citation::Kind::path, std::string(path) + "/" + std::string(item), {}}});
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
    // This has to come before the test pattern, which "LockFile.cpp" would match as well, as the
    // test cpp of a suite LockFile.
    if (std::regex_match(span, fileName))
        return Citation{line, Citation::Kind::fileName, span, {}};
    if (std::regex_match(span, match, test)) {
        // suite outlives this call and only a full test name sets it, so "…Name" works across
        // lines and after other kinds of citation. Before the first test it cites nothing.
        suite = match[1];
        return Citation{line, Citation::Kind::test, span, {}};
    }
    if (std::regex_match(span, match, sameSuite) && !suite.empty())
        return Citation{line, Citation::Kind::test, suite + "." + match[1].str(), {}};
    if (std::regex_match(span, match, name))
        return Citation{line, Citation::Kind::name, match[1], {}};
    return std::nullopt;
}

bool isTestFile(std::string_view path)
{
    // The "." is looked for from the last "/" on, so a folder such as tests/docs is no test file.
    return path.starts_with("tests/") && path.find('.', path.rfind('/')) != std::string_view::npos;
}

// Where the page's words end what a test file's path says of the tests
// around it: a ";", a sentence's end or a paragraph's, outside backticks.
bool endsTheList(std::string_view page, const std::vector<bool>& quoted, std::size_t at)
{
    if (quoted[at])
        return false;
    const std::string_view after = page.substr(at + 1, 1);
    // A "." counts only before white space or at the page's end, so the one in "LockFileTest.cpp"
    // does not end a list.
    return page[at] == ';' || (page[at] == '.' && (after.empty() || std::isspace(static_cast<unsigned char>(after[0]))))
        || page.substr(at, 2) == "\n\n";
}

// Whether the text from at on, past white space, backticks and one "(…)",
// begins with "—".
bool dashFollows(std::string_view page, std::size_t at)
{
    const auto skipSpace = [&] {
        while (at < page.size() && (std::isspace(static_cast<unsigned char>(page[at])) || page[at] == '`'))
            ++at;
    };
    skipSpace();
    if (page.substr(at, 1) == "(") {
        at = page.find(')', at);
        if (at == std::string_view::npos)
            return false;
        ++at;
        skipSpace();
    }
    return page.substr(at).starts_with("\u2014");
}

// Whether an "(" comes right before at, past white space and backticks.
bool parenthesisBefore(std::string_view page, std::size_t at)
{
    while (at > 0 && (std::isspace(static_cast<unsigned char>(page[at - 1])) || page[at - 1] == '`'))
        --at;
    return at > 0 && page[at - 1] == '(';
}

// Gives each test cited beside a test file's path that file (MapCitations.h
// says where the page does so); found is in the order of the page.
void giveTestsTheirFiles(std::string_view page, const std::vector<bool>& quoted, std::vector<Found>& found)
{
    std::string listedIn;       // the file of a "path — tests" list under way
    // These point into found, which must not grow or be reordered while they are in use.
    std::vector<Citation*> open; // tests since the last end, with no file yet
    std::size_t at = 0;
    for (Found& each : found) {
        // at is kept from one citation to the next, so the text between two citations is searched
        // once. An end found there drops both the list's file and the tests still waiting for one.
        for (; at < each.offset; ++at)
            if (endsTheList(page, quoted, at)) {
                listedIn.clear();
                open.clear();
            }
        Citation& citation = each.citation;
        if (citation.kind == Citation::Kind::test) {
            // A test inside a "path —" list has its file at once and does not wait, so a later
            // path in parentheses leaves it alone.
            citation.file = listedIn;
            if (listedIn.empty())
                open.push_back(&citation);
        } else if (citation.kind == Citation::Kind::path && isTestFile(citation.text)) {
            if (parenthesisBefore(page, each.offset)) {
                for (Citation* test : open)
                    test->file = citation.text;
                open.clear();
            }
            if (dashFollows(page, each.offset + citation.text.size())) {
                // From here to the next end, tests take this file. Those cited earlier in the
                // sentence and still waiting stay without one, so they may resolve from any file.
                listedIn = citation.text;
                open.clear();
            }
        }
    }
}

} // namespace

std::vector<Citation> citationsIn(std::string_view page)
{
    std::vector<Found> found;
    int line = 1;
    for (std::size_t start = 0; start <= page.size(); ++line) {
        const std::size_t end = std::min(page.find('\n', start), page.size());
        addPathsOfLine(page.substr(start, end - start), start, line, found);
        start = end + 1;
    }

    // A span in backticks may go on over a line's end; it is cited on the
    // line where it starts.
    std::vector<bool> quoted(page.size(), false);
    std::string suite;
    line = 1;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n')
            ++line;
        if (page[i] != '`')
            continue;
        const std::size_t close = page.find('`', i + 1);
        // A backtick with no partner ends the search for spans; the paths found in the first pass
        // are kept.
        if (close == std::string_view::npos)
            break;
        std::fill(quoted.begin() + std::ptrdiff_t(i), quoted.begin() + std::ptrdiff_t(close) + 1, true);
        const std::string_view span = page.substr(i + 1, close - i - 1);
        if (auto citation = citationOf(trimmed(span), line, suite))
            found.push_back({i, *citation});
        // The jump to the closing backtick passes over the line ends inside the span. They are
        // counted here, or the citations after it would get too small a line number.
        line += static_cast<int>(std::count(span.begin(), span.end(), '\n'));
        i = close;
    }
    // The sort is stable because the items of one "{a,b}" share an offset and must stay in the
    // order written.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.offset < b.offset; });
    giveTestsTheirFiles(page, quoted, found);

    std::vector<Citation> citations;
    for (Found& each : found)
        citations.push_back(std::move(each.citation));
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
        // The last dot splits suite from name: "Layering.Layers.*" asks for any test of
        // Layering.Layers. citationOf puts a dot into the text of each test it makes, so one is
        // found.
        const std::size_t dot = citation.text.rfind('.');
        return repository.hasTest(std::string_view(citation.text).substr(0, dot),
                                  std::string_view(citation.text).substr(dot + 1), citation.file);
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
        return "no test " + citation.text + (citation.file.empty() ? "" : " in " + citation.file)
            + " (TEST, TEST_F, TEST_P or TYPED_TEST in the code, or add_test in CMake)";
    case Citation::Kind::name:
        return "no name " + citation.text + " in the code";
    }
    return {};
}

} // namespace zorv::test
