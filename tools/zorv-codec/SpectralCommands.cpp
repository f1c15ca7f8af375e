/*
 * Draws a file's spectrum as a PNG image, or paints a gain mask on the spectrum and renders it
 * back into the audio. Both commands read the file and build a State from its buffer. The first
 * turns the analysis into pixels; the second edits the State's mask in place and uses the range of
 * changed columns to decide whether and where to render.
 */
#include "SpectralCommands.h"

#include "ContentsFiles.h"
#include "audio/file/ContentsWriter.h"
#include "SpectralMaskJson.h"
#include "dsp/spectral/AudioEditorSpectral.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorv::tool {

namespace {

using namespace AudioEditorSpectral;

// Column c is pixel column c; band b is pixel row 255 - b (low bands at the
// bottom).
QImage spectrogramImage(const Analysis& analysis)
{
    QImage image(static_cast<int>(analysis.columns()), bandCount, QImage::Format_RGBA8888);
    // QImage reports a failed allocation as a null image instead of throwing, and scanLine must
    // not be used on one.
    if (image.isNull())
        throw std::runtime_error("the spectrogram image is too large to make");
    for (int band = 0; band < bandCount; ++band) {
        uchar* row = image.scanLine(bandCount - 1 - band);
        for (int64_t c = 0; c < analysis.columns(); ++c) {
            const PaletteColor colour = palette()[analysis.level(c, band)];
            // Format_RGBA8888 keeps red, green, blue and alpha as bytes in this order on every
            // platform, so column 3 starts at byte 12 of its row.
            uchar* pixel = row + 4 * c;
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 255;
        }
    }
    return image;
}

QString qPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The text of MASK-JSON: the argument itself when it is JSON, else the file
// it names.
std::string maskText(std::string_view argument)
{
    // Leading white space is skipped before looking for "{". The first test matters because an
    // argument that is empty or blank gives npos, which must not be used as an index.
    if (argument.find_first_not_of(" \t\r\n") != std::string_view::npos
        && argument[argument.find_first_not_of(" \t\r\n")] == '{')
        return std::string(argument);
    std::ifstream file{std::filesystem::path(argument)};
    if (!file)
        throw std::invalid_argument("mask: no JSON object and no readable file \"" + std::string(argument) + "\"");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

void writeSpectrogram(const std::filesystem::path& in, const std::filesystem::path& out)
{
    AudioFileContents contents = readContentsFile(in);
    const State state(std::move(contents.buffer), 0);
    const QImage image = spectrogramImage(*analyze(state));

    // QSaveFile writes beside OUT and renames only a complete image over it.
    QSaveFile file(qPath(out));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + out.string() + ": " + file.errorString().toStdString());
    QImageWriter writer(&file, "png");
    // commit() runs only after a successful write. Without it QSaveFile drops its temporary file,
    // which leaves an existing OUT as it was.
    if (!writer.write(image) || !file.commit())
        throw std::runtime_error("cannot write " + out.string() + ": " + writer.errorString().toStdString());
}

void paintSpectrum(std::string_view maskJson, const std::filesystem::path& in, const std::filesystem::path& out)
{
    // Fetched before IN is read, so a missing mask file shows up first. Parsing has to wait, since
    // the mask's column count comes from IN.
    const std::string text = maskText(maskJson);
    AudioFileContents contents = readContentsFile(in);
    // Not moved from, unlike in writeSpectrogram: render and the writer still need
    // contents.buffer.
    const State state(contents.buffer, 0);
    const std::optional<ColumnRange> changed = paintMaskJson(text, *state.mask);
    // A mask that touches no column skips rendering, and the samples go to the writer as they were
    // read.
    if (changed)
        contents.buffer = render(state, *state.mask, *changed, contents.buffer);
    ContentsWriter::write(contents, out);
}

std::string spectralUsage()
{
    return "       zorv-codec spectrogram IN OUT.png\n"
           "       zorv-codec paint MASK-JSON IN OUT\n"
           + maskJsonUsage();
}

} // namespace zorv::tool
