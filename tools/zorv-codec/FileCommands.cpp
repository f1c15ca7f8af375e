// The loop, Save As and FLAC subcommands of zorv-codec.
#include "FileCommands.h"

#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "audio/flac/FlacStream.h"
#include "platform/text/NumberFormat.h"

#include <charconv>
#include <stdexcept>

namespace zorv::tool {

namespace {

// Negative numbers are refused here, so "-5" becomes a usage error and does not reach the loop
// code.
int64_t frameArgument(std::string_view text)
{
    const auto value = platform::parseInt64(std::string(text));
    if (!value || *value < 0)
        throw FileCommandUsageError("not a frame number: " + std::string(text));
    return *value;
}

AudioSaveFormat saveFormat(std::string_view id)
{
    if (const auto format = AudioSaveFormat::withID(id))
        return *format;
    throw FileCommandUsageError("unknown format " + std::string(id)
        + " (wav16, wav24, wav32f, aiff16, aiff24, flac16 or flac24)");
}

// The bit depth the own encoder stores: the file's own, else 24.
int64_t flacBits(const AudioFileContents& contents)
{
    // The stored encoding takes precedence over the description text, but only for integer
    // samples. Any other encoding, or none, falls through to the text.
    if (contents.format.encoding && contents.format.encoding->kind == AudioSampleEncoding::Kind::int_)
        return contents.format.encoding->validBits;
    const std::string& text = contents.format.bitsDescription;
    int64_t bits = 0;
    // std::from_chars reads the leading digits and ignores what follows, so "16-bit" gives 16. The
    // test for "float" has to come with it, since "32-bit float" would otherwise give 32; that
    // text ends at 24, as does one that starts with no digit.
    if (text.find("float") == std::string::npos
        && std::from_chars(text.data(), text.data() + text.size(), bits).ec == std::errc() && bits > 0)
        return bits;
    return 24;
}

// For commands that have no use for the reader's name, which is dropped.
AudioFileContents read(std::string_view path)
{
    std::string reader;
    return readDocumentFile(std::filesystem::path(path), reader);
}

} // namespace

AudioFileContents readDocumentFile(const std::filesystem::path& file, std::string& reader)
{
    AudioFileContents contents = ContentsReader::read(file);
    // Only the platform reader makes contents of this container.
    reader = contents.format.container == AudioContainer::coreAudio ? "platform" : "native";
    return contents;
}

// Keep these names in step with the branches of runFileCommand: a name listed only here would end
// there in "wrong arguments".
bool isFileCommand(std::string_view command)
{
    return command == "addloop" || command == "removeloop" || command == "convert" || command == "encode-flac";
}

void runFileCommand(std::string_view command, const std::vector<std::string_view>& args)
{
    // OUT is the last word of each command. The empty case is split off because back() on an empty
    // vector is undefined, and each branch checks the count before it indexes `args`.
    const std::filesystem::path out = args.empty() ? std::filesystem::path() : std::filesystem::path(args.back());
    if (command == "addloop" && args.size() == 4) {
        const FrameRange range{frameArgument(args[0]), frameArgument(args[1])};
        // A loop already there is replaced, as when the user moves it.
        const auto added = AudioFileCodec::addingLoop(AudioFileCodec::removingLoop(read(args[2])), range);
        // The words were well formed, so this is a plain runtime_error. FileCommandUsageError
        // derives from the same class, so a caller that tells them apart must catch the usage
        // error first.
        if (!added)
            throw std::runtime_error("This file cannot hold that loop.");
        ContentsWriter::write(*added, out);
    } else if (command == "removeloop" && args.size() == 2) {
        ContentsWriter::write(AudioFileCodec::removingLoop(read(args[0])), out);
    } else if (command == "convert" && args.size() == 3) {
        // Looked up before IN is read, so an unknown format fails without opening a file.
        const AudioSaveFormat target = saveFormat(args[0]);
        ContentsWriter::write(AudioFileCodec::converted(read(args[1]), target), out);
    } else if (command == "encode-flac" && args.size() == 2) {
        const AudioFileContents contents = read(args[0]);
        // The encoder returns a finished stream, which is why it is written as bytes and not as
        // AudioFileContents. A 16-bit integer source is stored with 16 bits, a float one with 24.
        const ByteString stream = AudioFileCodec::verbatimFLAC(contents.buffer, flacBits(contents));
        ContentsWriter::writeBytes(stream, out);
    } else {
        throw FileCommandUsageError("wrong arguments");
    }
}

std::string fileCommandsUsage()
{
    return "       zorv-codec addloop START END IN OUT\n"
           "       zorv-codec removeloop IN OUT\n"
           "       zorv-codec convert wav16|wav24|wav32f|aiff16|aiff24|flac16|flac24 IN OUT\n"
           "       zorv-codec encode-flac IN OUT\n";
}

} // namespace zorv::tool
