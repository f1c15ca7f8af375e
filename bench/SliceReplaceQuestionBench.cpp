// Save Slices into a folder holding 3,000 earlier slices, with three documents
// open, up to the question whether to replace them (answered Cancel): every
// check made before that question — the folder, each earlier file's owner,
// the Trash that would take them, which of them an open document holds,
// whether any is write-protected — against a plain stat of each earlier file.
// The checks must cost about a stat per file, not a thread or a look at each
// open document per file. The files are in the page cache (a tmpfs or a disk
// read once).
#include "app/document/AudioDocument.h"
#include "app/saving/SliceExporter.h"
#include "audio/codec/AudioFileCodec.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include <QDialog>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zorv;
namespace fs = std::filesystem;

constexpr int kEarlierSlices = 3000;

// A folder of the program's own, its home and data home too (the Trash the
// checks look at is there), holding the three documents' files and the
// earlier slices of the first. Removed when the program ends.
class SliceFolder {
public:
    SliceFolder()
        : path_(fs::temp_directory_path() / ("zorv-slice-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(path_ / "Drums.slices");
        ::setenv("HOME", path_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
        const ByteString wav = AudioFileCodec::encodeWAV(bench::noiseBuffer(4800, 2, 48000),
            AudioSampleEncoding{AudioSampleEncoding::Kind::int_, 2, 16, false, false});
        for (const char* name : {"Drums.wav", "Bass.wav", "Keys.wav"})
            write(path_ / name, std::string(wav.begin(), wav.end()));
        for (int i = 1; i <= kEarlierSlices; ++i) {
            earlier_.push_back(path_ / "Drums.slices" / (SliceExporter::sliceFileStem("Kick", i - 1, kEarlierSlices) + ".wav"));
            write(earlier_.back(), "earlier slice " + std::to_string(i));
        }
    }
    ~SliceFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    const std::vector<fs::path>& earlier() const { return earlier_; }

private:
    static void write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path path_;
    std::vector<fs::path> earlier_;
};

const SliceFolder& sliceFolder()
{
    static const SliceFolder folder;
    return folder;
}

void questionZorv(benchmark::State& state)
{
    const SliceFolder& folder = sliceFolder();
    platform::UserDefaults defaults(folder.path() / "defaults.json");
    QWidget window;
    SliceExporter::Export request;
    request.window = &window;
    request.file = folder.path() / "Drums.wav";
    request.fileStem = "Drums";
    request.contents = AudioDocument::readContents(*request.file);
    request.slices = {{0, 1200}, {1200, 2400}, {2400, 3600}, {3600, 4800}};
    request.name = "Kick";
    request.audio = [&] { return SliceExporter::SliceAudio{request.contents->buffer, 0, 0}; };
    request.confirmEq = [] { return true; };
    request.openElsewhere = {folder.path() / "Bass.wav", folder.path() / "Keys.wav"};
    request.defaults = &defaults;
    size_t asked = 0;
    request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>& files) {
        asked = files.size();
        return false;
    };
    request.run = [&](QDialog&) {
        state.SkipWithError("the export showed an alert before its question");
        return int(QDialog::Rejected);
    };
    for (auto _ : state) {
        asked = 0;
        SliceExporter::run(request);
        if (asked != size_t(kEarlierSlices))
            state.SkipWithError("the export did not ask about every earlier slice");
    }
}

void questionPeer(benchmark::State& state)
{
    const SliceFolder& folder = sliceFolder();
    for (auto _ : state) {
        size_t found = 0;
        for (const fs::path& file : folder.earlier()) {
            struct stat info {};
            found += ::stat(file.c_str(), &info) == 0;
        }
        if (found != size_t(kEarlierSlices))
            state.SkipWithError("an earlier slice was not there");
    }
}

} // namespace

BENCHMARK(questionZorv)->Name("SliceReplaceQuestion/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(questionPeer)->Name("SliceReplaceQuestion/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("SliceReplaceQuestion", 10.0);
