/*
 * Runs the loop finder over one file and prints its proposals as JSON on standard output, keeping
 * complaints about the words on standard error.
 */
#include "FindLoopCommand.h"

#include "ContentsFiles.h"
#include "Json.h"
#include "dsp/loop/AudioEditorLoopFinder.h"

#include <cstdio>

namespace zorv::tool {

std::string findLoopUsage()
{
    return "       zorv-codec findloop [--zero-crossings] IN\n";
}

int runFindLoop(std::span<const std::string_view> words)
{
    // The flag counts only as the first of exactly two words, so "IN --zero-crossings" is refused.
    const bool zeroCrossings = words.size() == 2 && words[0] == "--zero-crossings";
    if (words.size() != 1 && !zeroCrossings) {
        std::fprintf(stderr, "zorv-codec findloop: IN (after --zero-crossings, if given) was expected\n%s",
                     findLoopUsage().c_str());
        return 2;
    }
    const AudioFileContents contents = readContentsFile(words.back());
    const auto proposals = AudioEditorLoopFinder::analyze(contents.buffer, zeroCrossings);
    std::string json = "[";
    for (const AudioEditorLoopFinder::Proposal& p : proposals) {
        // The string starts as "[", so a length above 1 means an element is already there and
        // needs a comma. Without proposals the output is "[]".
        if (json.size() > 1)
            json += ",";
        json += "{\"start\":" + std::to_string(p.loop.lower) + ",\"end\":" + std::to_string(p.loop.upper) +
                ",\"match\":" + jsonNumber(p.match) + "}";
    }
    std::printf("%s]\n", json.c_str());
    return 0;
}

} // namespace zorv::tool
