// zorv-codec: inspect, round-trip and edit audio files with the editor's codec.
//
//   zorv-codec info FILE          one JSON object describing what the reader read
//   zorv-codec roundtrip IN OUT   read IN and write it back, unedited, to OUT
//   zorv-codec apply OP [ARG] IN OUT   edit the whole of IN and write it to OUT
//   zorv-codec stretch TIME SEMITONES CENTS MODE IN OUT   change length and pitch of IN
//   zorv-codec spectrogram IN OUT.png   the spectrogram of IN as a PNG image
//   zorv-codec paint MASK-JSON IN OUT   paint a spectral gain mask on IN, write to OUT
//   zorv-codec findloop [--zero-crossings] IN   the loop finder's proposals as JSON
//   zorv-codec slice MODE PARAMS... IN   the slicer's slices as JSON
//   zorv-codec addloop START END IN OUT | removeloop IN OUT   store or drop the file's loop
//   zorv-codec convert ID IN OUT   Save As conversion (wav16 ... flac24)
//   zorv-codec encode-flac IN OUT   the own verbatim FLAC encoder
//
// On failure each prints {"error": MESSAGE} (the message a user would see) and
// exit with status 1; wrong arguments exit with status 2.

#include "ApplyCommand.h"
#include "CodecCommands.h"
#include "FileCommands.h"
#include "FindLoopCommand.h"
#include "Json.h"
#include "SliceCommand.h"
#include "SpectralCommands.h"
#include "StretchCommand.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

namespace {

int fail(const std::exception& error)
{
    std::printf("{\"error\":%s}\n", zorv::tool::jsonText(error.what()).c_str());
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: zorv-codec info FILE\n       zorv-codec roundtrip IN OUT\n%s",
                 (zorv::tool::stretchUsage() + zorv::tool::applyUsage() + zorv::tool::spectralUsage() +
                  zorv::tool::findLoopUsage() + zorv::tool::sliceUsage() + zorv::tool::fileCommandsUsage()).c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "info" && argc == 3) {
            std::printf("%s\n", zorv::tool::infoJson(argv[2]).c_str());
            return 0;
        }
        if (command == "roundtrip" && argc == 4) {
            zorv::tool::roundTrip(argv[2], argv[3]);
            return 0;
        }
        if (command == "spectrogram" && argc == 4) {
            zorv::tool::writeSpectrogram(argv[2], argv[3]);
            return 0;
        }
        if (command == "paint" && argc == 5) {
            zorv::tool::paintSpectrum(argv[2], argv[3], argv[4]);
            return 0;
        }
        if (command == "stretch")
            return zorv::tool::runStretch(std::vector<std::string_view>(argv + 2, argv + argc));
        if (command == "findloop")
            return zorv::tool::runFindLoop(std::vector<std::string_view>(argv + 2, argv + argc));
        if (command == "slice")
            return zorv::tool::runSlice(std::vector<std::string_view>(argv + 2, argv + argc));
        if (zorv::tool::isFileCommand(command)) {
            zorv::tool::runFileCommand(command, std::vector<std::string_view>(argv + 2, argv + argc));
            return 0;
        }
        if (command == "apply") {
            zorv::tool::runApply(std::vector<std::string_view>(argv + 2, argv + argc));
            return 0;
        }
    } catch (const zorv::tool::ApplyUsageError& error) {
        std::fprintf(stderr, "zorv-codec apply: %s\n", error.what());
        return usage();
    } catch (const zorv::tool::FileCommandUsageError& error) {
        std::fprintf(stderr, "zorv-codec %s: %s\n", argv[1], error.what());
        return usage();
    } catch (const std::exception& error) {
        return fail(error);
    }
    return usage();
}
