// Files our writer makes are accepted by libsndfile (sndfile-info) and SoX
// (soxi) with the format and frame count we wrote. Skipped when the tools are
// not installed (scripts/setup installs them).

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"

#include "audio/codec/CodecTestFiles.h"
#include "support/Fixtures.h"
#include "support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>

namespace zorv {
namespace {

using Kind = AudioSampleEncoding::Kind;
using test::haveTool;

// Its standard output (SoX warns on standard error that a 16-byte float
// "fmt " chunk lacks the extension size field, and reads it anyway).
std::string printedBy(const std::vector<std::string>& arguments)
{
    return test::runTool(arguments).out;
}

// Returns the first value after the label and a colon, or "" when there is none. The value is one
// run of non-space characters, so "Sample Rate : 32000" gives "32000". The label becomes part of
// the regex, so regex metacharacters in it would not match literally.
std::string field(const std::string& text, const std::string& label)
{
    std::smatch m;
    const std::regex re(label + R"(\s*:\s*(\S+))");
    return std::regex_search(text, m, re) ? m[1].str() : "";
}

// The name serves twice: as the file name in the temporary folder and as the label on failures.
struct Written {
    std::string name;
    ByteString bytes;
};

// libsndfile's subtype code and SoX's encoding name of what we wrote.
std::pair<int, std::string> expectedCoding(const AudioSampleEncoding& e)
{
    // Float has to be tested before the width: a 4-byte float would otherwise reach the last
    // return and be expected as PCM_32.
    if (e.kind == Kind::float_)
        return {e.bytes == 8 ? 7 : 6, "Floating Point PCM"};
    if (e.bytes == 1)
        return {e.unsigned8 ? 5 : 1, e.unsigned8 ? "Unsigned Integer PCM" : "Signed Integer PCM"};
    return {int(e.bytes), "Signed Integer PCM"}; // PCM_16 = 2, PCM_24 = 3, PCM_32 = 4
}

// Two groups: fixtures read and written again in their own container, which takes the header
// through the reader and back, and WAV files encoded from a bare buffer. The fixtures must be ones
// readNative accepts, since its result is dereferenced at once.
std::vector<Written> filesWeWrite()
{
    std::vector<Written> files;
    for (const char* fixture : {"libsndfile-loop-cue-16bit-stereo.wav", "sox-16bit-6ch.wav", "sox-16bit-stereo.aiff",
             "sox-24bit-mono-96k.aif", "sox-float32-stereo.aifc", "sox-float32-stereo.wav",
             "sox-noise-24bit-stereo.wav", "sox-u8-mono.wav"}) {
        const MappedFile file(test::fixturePath(fixture));
        AudioFileContents c = *AudioFileCodec::readNative(file.bytes());
        // An edit that drops a channel, so the patched headers are checked too.
        if (c.buffer.channels == 2) {
            SampleVector mono(static_cast<size_t>(c.buffer.frameCount()));
            for (int64_t f = 0; f < c.buffer.frameCount(); ++f)
                mono[size_t(f)] = c.buffer.sample(f, 1);
            // Only the buffer is replaced. The format and the rest of the contents still come from
            // the stereo file, so the writer has to bring the channel count in line.
            c.buffer = AudioEditorBuffer(std::move(mono), 1, c.buffer.sampleRate);
        }
        // Whatever is not WAV goes to the AIFF writer, AIFC included.
        const bool wav = c.format.container == AudioContainer::wav;
        files.push_back({std::string("edited-") + fixture, wav ? AudioFileCodec::writeWAVData(c) : AudioFileCodec::writeAIFFData(c)});
    }
    SampleVector samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * 0.01));
    const AudioEditorBuffer buffer(std::move(samples), 2, 32000);
    const AudioSampleEncoding encodings[] = {{Kind::int_, 1, 8, false, true}, {Kind::int_, 2, 16, false, false},
        {Kind::int_, 3, 24, false, false}, {Kind::int_, 4, 32, false, false}, {Kind::float_, 4, 32, false, false},
        {Kind::float_, 8, 64, false, false}};
    for (const AudioSampleEncoding& e : encodings)
        files.push_back({"bare-" + e.description() + ".wav", AudioFileCodec::encodeWAV(buffer, e)});
    return files;
}

// The expected values come from reading our own bytes back, so this compares our reader with the
// tools on the same file.
TEST(ExternalTools, OurFilesReadTheSameInLibsndfileAndSox)
{
    const bool sndfileInfo = haveTool("sndfile-info");
    const bool soxi = haveTool("soxi");
    // One tool is enough to run; the checks of the other are then left out.
    if (!sndfileInfo && !soxi)
        GTEST_SKIP() << "neither sndfile-info nor soxi is installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Written& w : filesWeWrite()) {
        const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / w.name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a tool opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
        const AudioFileContents ours = *AudioFileCodec::readNative(w.bytes);
        const auto [subtype, soxEncoding] = expectedCoding(*ours.format.encoding);
        const bool wav = ours.format.container == AudioContainer::wav;
        const std::string frames = std::to_string(ours.buffer.frameCount());
        const std::string channels = std::to_string(ours.buffer.channels);
        const std::string rate = std::to_string(ours.buffer.sampleRate);
        if (sndfileInfo) {
            // The summary after the header dump (which has fields of the same names).
            const std::string dump = printedBy({"sndfile-info", path});
            // Without a separator rfind gives npos; min turns that into the dump's size, so substr
            // yields an empty text instead of throwing.
            const std::string info = dump.substr(std::min(dump.size(), dump.rfind("-----")));
            EXPECT_EQ(field(info, "Frames"), frames) << w.name << "\n" << dump;
            EXPECT_EQ(field(info, "Channels"), channels) << w.name;
            EXPECT_EQ(field(info, "Sample Rate"), rate) << w.name;
            // The low 16 bits are the subtype, the rest the container: 0x00010002 splits into 2
            // (PCM_16) and 0x01 (WAV).
            const int format = int(std::stoul(field(info, "Format"), nullptr, 16));
            EXPECT_EQ(format & 0xFFFF, subtype) << w.name;
            const int major = format >> 16;
            // 0x13 is libsndfile's code for WAV with an extensible header; AIFF and AIFC share
            // 0x02.
            EXPECT_TRUE(wav ? (major == 0x01 || major == 0x13) : major == 0x02) << w.name << " " << std::hex << format;
        }
        if (soxi) {
            EXPECT_EQ(printedBy({"soxi", "-s", path}), frames + "\n") << w.name;
            EXPECT_EQ(printedBy({"soxi", "-c", path}), channels + "\n") << w.name;
            EXPECT_EQ(printedBy({"soxi", "-r", path}), rate + "\n") << w.name;
            EXPECT_EQ(printedBy({"soxi", "-e", path}), soxEncoding + "\n") << w.name;
            const std::string type = printedBy({"soxi", "-t", path});
            // Unlike libsndfile's major code, soxi's type tells AIFC from AIFF.
            EXPECT_EQ(type, wav ? "wav\n" : ours.format.container == AudioContainer::aifc ? "aifc\n" : "aiff\n") << w.name;
        }
    }
}

} // namespace
} // namespace zorv
