// A FLAC file made by the `flac` program, opened, edited and saved over
// itself as a document saves it, keeps its bits per sample, every sample and
// its tags. The saved file is judged by the flac tools alone: metaflac reads
// its STREAMINFO and tags, `flac -d` decodes it (checking its MD5 signature).
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "audio/flac/FlacTestStreams.h"
#include "audio/flac/FlacToolListing.h"
#include "audio/flac/Id3TestTags.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::haveTool;
using test::runTool;
using test::ToolRun;

struct Depth {
    unsigned bits, channels, rate, frames;
};

void PrintTo(const Depth& d, std::ostream* out)
{
    *out << d.bits << " bits, " << d.channels << " channels";
}

void putLE(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i)));
}

int64_t getLE(const std::string& in, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(in[at + size_t(i)]);
    return int64_t(v);
}

// A WAVE_FORMAT_EXTENSIBLE file, the form in which `flac` takes and gives
// depths that are no whole number of bytes: each sample in the fewest whole
// bytes, its bits at the top, one byte unsigned.
std::string extensibleWav(const Depth& d, const std::vector<FLAC__int32>& samples)
{
    const int bytes = int(d.bits + 7) / 8;
    const int shift = 8 * bytes - int(d.bits);
    std::string data;
    for (const FLAC__int32 s : samples)
        putLE(data, uint64_t(int64_t(s) * (int64_t(1) << shift) + (bytes == 1 ? 128 : 0)), bytes);
    std::string fmt;
    putLE(fmt, 0xFFFE, 2);
    putLE(fmt, d.channels, 2);
    putLE(fmt, d.rate, 4);
    putLE(fmt, uint64_t(d.rate) * d.channels * uint64_t(bytes), 4);
    putLE(fmt, d.channels * unsigned(bytes), 2);
    putLE(fmt, 8 * unsigned(bytes), 2);
    putLE(fmt, 22, 2);
    putLE(fmt, d.bits, 2);
    putLE(fmt, 0, 4); // no channel mask
    fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16); // PCM
    std::string body = "WAVEfmt ";
    putLE(body, fmt.size(), 4);
    body += fmt + "data";
    putLE(body, data.size(), 4);
    body += data;
    std::string file = "RIFF";
    putLE(file, body.size(), 4);
    return file + body;
}

// The samples of a WAV file `flac -d` wrote at the given depth, found by
// walking its chunks; the bits below the depth must be zero.
std::vector<int64_t> wavSamples(const std::string& wav, unsigned bits)
{
    std::vector<int64_t> out;
    const int bytes = int(bits + 7) / 8;
    const int shift = 8 * bytes - int(bits);
    for (size_t at = 12; at + 8 <= wav.size();) {
        const size_t size = size_t(getLE(wav, at + 4, 4));
        if (wav.compare(at, 4, "fmt ") == 0) {
            EXPECT_EQ(getLE(wav, at + 8 + 14, 2), 8 * bytes) << "container bits of the decoded WAV";
        }
        if (wav.compare(at, 4, "data") == 0) {
            size_t belowTheDepth = 0;
            for (size_t i = at + 8; i + size_t(bytes) <= std::min(wav.size(), at + 8 + size); i += size_t(bytes)) {
                int64_t v = getLE(wav, i, bytes);
                v = bytes == 1 ? v - 128 : v - (v >> (8 * bytes - 1) << (8 * bytes)); // two's complement
                belowTheDepth += v % (int64_t(1) << shift) != 0;
                out.push_back(v >> shift);
            }
            EXPECT_EQ(belowTheDepth, 0u) << "samples with bits set below the depth";
            return out;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "the decoded WAV has no data chunk";
    return out;
}

// The tags and the picture as metaflac lists them, without the block numbers
// and last-block flags, which change when other blocks are dropped.
std::string tagsAndPicture(const fs::path& file)
{
    const std::string tags = runTool({"metaflac", "--export-tags-to=-", file}).out;
    const std::string picture = runTool({"metaflac", "--list", "--block-type=PICTURE", file}).out;
    return tags + std::regex_replace(picture, std::regex("(METADATA block #|  is last: )[^\n]*\n"), "");
}

class FlacSaveDepth : public testing::TestWithParam<Depth> {
protected:
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
    QTemporaryDir dir_;
};

// Frames 1000 ... 1999 get a gain of -6 dB; every other sample is left as
// it was read. An edited sample is stored as the edited value rounded to the
// nearest step of the file's depth, halves away from zero.
TEST_P(FlacSaveDepth, EditedSaveKeepsItsDepthEverySampleAndItsTags)
{
    if (!haveTool("flac") || !haveTool("metaflac"))
        GTEST_SKIP() << "the flac tools are not installed";
    const Depth d = GetParam();
    const std::vector<FLAC__int32> source = test::fullPrecisionSamples(d.bits, d.channels, d.frames);
    test::writeFile(path("in.wav"), extensibleWav(d, source));
    const fs::path take = path("take.flac");
    // --lax: 4, 28 and 32 bits lie outside FLAC's streamable subset.
    const ToolRun made = runTool({"flac", "-s", "-f", "--lax", "-T", "TITLE=Depth", "-T", "ARTIST=Zorv Test",
        "--picture=3|-->|cover|1x1x24|https://example.invalid/cover.png", "-o", take, path("in.wav")});
    ASSERT_EQ(made.status, 0) << "flac could not encode the fixture";
    ASSERT_EQ(runTool({"metaflac", "--show-bps", take}).out, std::to_string(d.bits) + "\n");
    const std::string tagsBefore = tagsAndPicture(take);
    ASSERT_NE(tagsBefore.find("TITLE=Depth\nARTIST=Zorv Test\n"), std::string::npos) << tagsBefore;
    ASSERT_NE(tagsBefore.find("description: cover"), std::string::npos) << tagsBefore;

    AudioFileContents contents = ContentsReader::read(take);
    const int64_t firstEdited = 1000 * d.channels, endEdited = 2000 * d.channels;
    const float gain = float(std::pow(10.0, -6.0 / 20));
    SampleVector& samples = contents.buffer.mutableSamples();
    for (int64_t i = firstEdited; i < endEdited; ++i)
        samples[size_t(i)] *= gain;
    const std::vector<float> edited(samples.begin(), samples.end());
    ContentsWriter::write(contents, take);

    EXPECT_EQ(
        runTool({"metaflac", "--show-bps", "--show-channels", "--show-sample-rate", "--show-total-samples", take}).out,
        std::to_string(d.bits) + "\n" + std::to_string(d.channels) + "\n" + std::to_string(d.rate) + "\n"
            + std::to_string(d.frames) + "\n");
    EXPECT_EQ(tagsAndPicture(take), tagsBefore);
    ASSERT_EQ(runTool({"flac", "-s", "-d", "-f", "-o", path("out.wav"), take}).status, 0)
        << "flac could not decode the saved file, or its MD5 signature does not match";
    const std::vector<int64_t> saved = wavSamples(test::readFile(path("out.wav")), d.bits);
    ASSERT_EQ(saved.size(), source.size());
    const double steps = std::ldexp(1.0, int(d.bits) - 1);
    size_t differing = 0, changedByTheEdit = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const bool isEdited = int64_t(i) >= firstEdited && int64_t(i) < endEdited;
        const int64_t expected = isEdited
            ? std::clamp<int64_t>(std::llround(double(edited[i]) * steps), int64_t(-steps), int64_t(steps) - 1)
            : source[i];
        changedByTheEdit += isEdited && expected != source[i];
        if (saved[i] != expected && differing++ < 5)
            ADD_FAILURE() << "sample " << i << (isEdited ? " (edited)" : "") << ": " << saved[i] << ", expected "
                          << expected;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(changedByTheEdit, 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, FlacSaveDepth,
    testing::Values(Depth{4, 1, 8000, 3001}, Depth{12, 2, 22050, 5001}, Depth{16, 2, 44100, 5001},
        Depth{20, 2, 96000, 5001}, Depth{24, 1, 48000, 5001}, Depth{28, 2, 44100, 3001}, Depth{32, 2, 44100, 5001}),
    [](const testing::TestParamInfo<Depth>& info) { return "bits" + std::to_string(info.param.bits); });

// How a tagger leaves a FLAC file: an ID3v2 tag in front of its stream, ID3v2
// and ID3v1 tags after its audio, or two pictures of 9 MB, which take its
// metadata past 16 MiB in all.
enum class Wrapping { id3InFront, id3AtTheEnd, picturesPast16MiB };

struct Tagged {
    Wrapping wrapping;
    unsigned bits;
};

const char* nameOf(Wrapping w)
{
    return w == Wrapping::id3InFront ? "Id3InFront" : w == Wrapping::id3AtTheEnd ? "Id3AtTheEnd" : "PicturesPast16MiB";
}

void PrintTo(const Tagged& t, std::ostream* out)
{
    *out << nameOf(t.wrapping) << ", " << t.bits << " bits";
}

std::string asText(const ByteString& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class FlacSaveTagged : public testing::TestWithParam<Tagged> {
protected:
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
    QTemporaryDir dir_;
};

// Frames 1000 ... 1999 are negated (exact at every depth, full scale's
// negative clamped); the file saved over itself keeps the tags around its
// stream byte for byte, every block metaflac lists but those a save writes
// afresh, and every sample as `flac` decodes it (with the tags at the end
// taken off, which flac takes for damage, in the original too).
TEST_P(FlacSaveTagged, SaveKeepsTheTagsAroundItsStreamEveryBlockAndEverySample)
{
    if (!haveTool("flac") || !haveTool("metaflac"))
        GTEST_SKIP() << "the flac tools are not installed";
    const Tagged t = GetParam();
    const Depth d{t.bits, 2, 48000, 5001};
    const std::vector<FLAC__int32> source = test::fullPrecisionSamples(d.bits, d.channels, d.frames);
    test::writeFile(path("in.wav"), extensibleWav(d, source));
    test::writeFile(path("tracks.cue"), "FILE \"in.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n");
    const fs::path take = path("take.flac");
    ASSERT_EQ(runTool({"flac", "-s", "-f", "-T", "TITLE=Tagged", "-T", "ARTIST=Zorv Test",
                  "--picture=3|-->|cover|1x1x24|https://example.invalid/c.png", "-o", take.string(), path("in.wav").string()})
                  .status,
        0);
    std::vector<std::string> imports{"metaflac", "--import-cuesheet-from=" + path("tracks.cue").string()};
    if (t.wrapping == Wrapping::picturesPast16MiB) {
        std::string picture(9'000'000, '\0');
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 2654435761u >> 24);
        test::writeFile(path("picture.png"), picture);
        imports.push_back("--import-picture-from=4|image/png|back|1x1x24|" + path("picture.png").string());
        imports.push_back("--import-picture-from=5|image/png|leaflet|1x1x24|" + path("picture.png").string());
    }
    imports.push_back(take.string());
    ASSERT_EQ(runTool(imports).status, 0);
    const std::string front = t.wrapping == Wrapping::id3InFront ? asText(test::id3v2Tag(200)) : "";
    const std::string back
        = t.wrapping == Wrapping::id3AtTheEnd ? asText(test::id3v2Tag(80, true)) + asText(test::id3v1Tag("Tagged")) : "";
    const fs::path tagged = path("tagged.flac");
    test::writeFile(tagged, front + test::readFile(take) + back);
    const std::string listed = test::carriedBlocksListing(tagged);
    ASSERT_NE(listed.find("TITLE=Tagged"), std::string::npos) << listed;
    ASSERT_NE(listed.find("CUESHEET"), std::string::npos) << listed;

    AudioFileContents contents = ContentsReader::read(tagged);
    const int64_t firstEdited = 1000 * d.channels, endEdited = 2000 * d.channels;
    SampleVector& samples = contents.buffer.mutableSamples();
    for (int64_t i = firstEdited; i < endEdited; ++i)
        samples[size_t(i)] = -samples[size_t(i)];
    ContentsWriter::write(contents, tagged);

    const std::string saved = test::readFile(tagged);
    EXPECT_TRUE(saved.starts_with(front)) << "the ID3v2 tag in front is not kept";
    EXPECT_TRUE(saved.ends_with(back)) << "the ID3 tags at the end are not kept";
    EXPECT_EQ(test::carriedBlocksListing(tagged), listed);
    test::writeFile(path("plain.flac"), saved.substr(0, saved.size() - back.size()));
    ASSERT_EQ(runTool({"flac", "-s", "-d", "-f", "-o", path("out.wav").string(), path("plain.flac").string()}).status, 0)
        << "flac could not decode the saved file, or its MD5 signature does not match";
    const std::vector<int64_t> decoded = wavSamples(test::readFile(path("out.wav")), d.bits);
    ASSERT_EQ(decoded.size(), source.size());
    const int64_t top = (int64_t(1) << (d.bits - 1)) - 1;
    size_t differing = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const bool edited = int64_t(i) >= firstEdited && int64_t(i) < endEdited;
        const int64_t expected = edited ? std::min<int64_t>(-int64_t(source[i]), top) : source[i];
        if (decoded[i] != expected && differing++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << decoded[i] << ", expected " << expected;
    }
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Wrappings, FlacSaveTagged,
    testing::Values(Tagged{Wrapping::id3InFront, 16}, Tagged{Wrapping::id3InFront, 20}, Tagged{Wrapping::id3InFront, 24},
        Tagged{Wrapping::id3AtTheEnd, 16}, Tagged{Wrapping::id3AtTheEnd, 20}, Tagged{Wrapping::id3AtTheEnd, 24},
        // 24 bits take the same way as 16 through libsndfile; each of these
        // runs long under the sanitizers.
        Tagged{Wrapping::picturesPast16MiB, 16}, Tagged{Wrapping::picturesPast16MiB, 20}),
    [](const testing::TestParamInfo<Tagged>& info) {
        return std::string(nameOf(info.param.wrapping)) + "_bits" + std::to_string(info.param.bits);
    });

} // namespace
} // namespace zorv
