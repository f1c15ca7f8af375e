// Inside a layer, files are grouped into topic folders; a folder may use the
// folders beside it, but never in a loop. This reads the `#include "…"` lines
// of every file under the source folder it is given (includes name a file from
// that folder), draws the graph of the folders inside each folder (the layers,
// the application's libraries, each one's topic folders) and names every loop
// with one include that makes each of its steps.
//
// Usage: zorv_folder_loops <source folder>; exits 1 when there is a loop.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where an include leads: the folder that holds both files ("." for the
// source folder itself), and in it the folder each file is in ("." for a file
// directly inside).
struct Step {
    std::string layer;
    std::string from;
    std::string to;
};

std::vector<std::string> foldersOf(const fs::path& file)
{
    std::vector<std::string> folders;
    for (const auto& part : file.parent_path())
        folders.push_back(part.string());
    return folders;
}

Step stepOf(const fs::path& file, const fs::path& header)
{
    const auto from = foldersOf(file);
    const auto to = foldersOf(header);
    std::size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    Step step{".", shared < from.size() ? from[shared] : ".", shared < to.size() ? to[shared] : "."};
    for (std::size_t i = 0; i < shared; ++i)
        step.layer = i == 0 ? from[i] : step.layer + "/" + from[i];
    return step;
}

struct Include {
    std::string file;
    int line = 0;
    std::string header;
};

// layer -> folder -> folder it includes -> the first include that does so
using Graph = std::map<std::string, std::map<std::string, std::map<std::string, Include>>>;

Graph readGraph(const fs::path& sources)
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    Graph graph;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sources))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const auto relative = fs::relative(file, sources);
        std::ifstream in(file);
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::smatch match;
            if (!std::regex_search(text, match, includeLine))
                continue;
            const auto step = stepOf(relative, match[1].str());
            if (step.from == step.to)
                continue;
            graph[step.layer][step.from].try_emplace(
                step.to, Include{relative.string(), number, match[1].str()});
        }
    }
    return graph;
}

using Edges = std::map<std::string, std::map<std::string, Include>>;

// The shortest way from `start` back to itself, or nothing when it has none.
std::vector<std::string> loopThrough(const Edges& edges, const std::string& start)
{
    std::map<std::string, std::string> cameFrom;
    std::vector<std::string> frontier{start};
    while (!frontier.empty()) {
        std::vector<std::string> next;
        for (const auto& folder : frontier) {
            const auto out = edges.find(folder);
            if (out == edges.end())
                continue;
            for (const auto& [to, include] : out->second) {
                if (to == start) {
                    std::vector<std::string> loop{start};
                    for (auto at = folder; at != start; at = cameFrom[at])
                        loop.insert(loop.begin() + 1, at);
                    return loop;
                }
                if (cameFrom.try_emplace(to, folder).second)
                    next.push_back(to);
            }
        }
        frontier = std::move(next);
    }
    return {};
}

// The same loop, however it was entered: started at its least folder.
std::vector<std::string> startingAtLeast(std::vector<std::string> loop)
{
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
    return loop;
}

void printLoop(const std::string& layer, const Edges& edges, const std::vector<std::string>& loop)
{
    std::cout << "loop between the folders of " << layer << ":";
    for (const auto& folder : loop)
        std::cout << ' ' << folder << " ->";
    std::cout << ' ' << loop.front() << '\n';
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const auto& include = edges.at(loop[i]).at(loop[(i + 1) % loop.size()]);
        std::cout << "  " << include.file << ':' << include.line << " includes " << include.header << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !fs::is_directory(argv[1])) {
        std::cerr << "usage: zorv_folder_loops <source folder>\n";
        return 2;
    }
    int loops = 0;
    for (const auto& [layer, edges] : readGraph(argv[1])) {
        // The shortest loop through each folder, each loop named once.
        std::set<std::vector<std::string>> named;
        for (const auto& [folder, out] : edges) {
            const auto loop = loopThrough(edges, folder);
            if (loop.empty() || !named.insert(startingAtLeast(loop)).second)
                continue;
            ++loops;
            printLoop(layer == "." ? argv[1] : layer, edges, loop);
        }
    }
    if (loops == 0)
        std::cout << "the folders of every layer include each other in no loop\n";
    return loops == 0 ? 0 : 1;
}
