/*
 * Follows a Save As from the list of formats, through the format preselected for a file, to the
 * file written. The panel tests pass runSaveAsPanel a DialogRunner that takes the user's place: it
 * reads what the panel offers, picks a format in the accessory's popup, reads the name and filter
 * again and returns Accepted or Rejected. The remembered format lives in a defaults file in a
 * temporary folder, so no test or table row sees what another one stored.
 */
#include "SaveTestFiles.h"

#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SaveAsPanel.h"
#include "app/saving/SavePanelFields.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Fixtures.h"

#include <QComboBox>
#include <QFileDialog>
#include <QWidget>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Kind = AudioSampleEncoding::Kind;

// Sets just the container and the sample encoding, by which the rows for natively read files
// differ. `bytes` is the size of a stored sample and `bits` its depth: 3 and 24 with bigEndian
// true make the 24-bit AIFF row.
AudioFileFormat nativeFormat(AudioContainer container, int64_t bytes, int64_t bits, bool bigEndian,
    Kind kind = Kind::int_)
{
    AudioFileFormat format;
    format.container = container;
    format.encoding = AudioSampleEncoding{kind, bytes, bits, bigEndian, false};
    return format;
}

// Leaves the encoding unset, so the depth can be told only from the text: "flac" with "16-bit" has
// to lead to flac16, while "mp3" with an empty text matches no format of the chooser.
AudioFileFormat platformFormat(const char* extension, const char* bits)
{
    AudioFileFormat format;
    format.container = AudioContainer::coreAudio;
    format.fileExtension = extension;
    format.bitsDescription = bits;
    return format;
}

TEST(SaveAsFormat, TheSevenFormatsAsTheChooserListsThem)
{
    // Id, title and extension are joined into one text per format, so a single comparison also
    // checks the count and the order. The order matters to the panel tests below, which pick by
    // position: 0 is wav16 and 3 is aiff16.
    std::vector<std::string> seen;
    for (const AudioSaveFormat& format : SaveAsFormat::all())
        seen.push_back(format.id() + "|" + SaveAsFormat::title(format) + "|" + std::string(SaveAsFormat::fileExtension(format)));
    EXPECT_EQ(seen, (std::vector<std::string>{"wav16|WAV 16-bit|wav", "wav24|WAV 24-bit|wav", "wav32f|WAV 32-bit float|wav",
                        "aiff16|AIFF 16-bit|aif", "aiff24|AIFF 24-bit|aif", "flac16|FLAC 16-bit|flac",
                        "flac24|FLAC 24-bit|flac"}));
    EXPECT_EQ(SaveAsFormat::writableTypes(),
        (std::vector<std::string_view>{"com.microsoft.waveform-audio", "public.aiff-audio", "org.xiph.flac"}));
}

TEST(SaveAsFormat, PreselectsTheFilesOwnFormatThenTheRememberedOneThenWav24)
{
    struct Case {
        const char* name;
        std::optional<AudioFileFormat> file;
        std::optional<std::string> stored;
        const char* expected;
    };
    // Where both are given, the stored format is one the file itself would not lead to, so the
    // result tells which of the two won. The AIFC row has the depth and byte order of aiff16 and
    // differs by its container alone, so it falls to the stored flac24. The stored "aiff" lacks
    // the depth that ids such as "aiff16" carry, so it counts as nothing stored and wav24 is left.
    const Case cases[] = {
        {"16-bit WAV over a remembered format", nativeFormat(AudioContainer::wav, 2, 16, false), "flac16", "wav16"},
        {"24-bit big-endian AIFF", nativeFormat(AudioContainer::aiff, 3, 24, true), std::nullopt, "aiff24"},
        {"float WAV", nativeFormat(AudioContainer::wav, 4, 32, false, Kind::float_), std::nullopt, "wav32f"},
        {"an AIFC file never matches AIFF", nativeFormat(AudioContainer::aifc, 2, 16, true), "flac24", "flac24"},
        {"16-bit FLAC", platformFormat("flac", "16-bit"), "wav16", "flac16"},
        {"MP3 with a remembered format", platformFormat("mp3", ""), "aiff16", "aiff16"},
        {"MP3 with a stored text that is no format", platformFormat("mp3", ""), "aiff", "wav24"},
        {"MP3 with nothing stored", platformFormat("mp3", ""), std::nullopt, "wav24"},
        {"no file format", std::nullopt, std::nullopt, "wav24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        platform::UserDefaults defaults(folder / "defaults.json");
        if (c.stored)
            defaults.set(SaveAsFormat::defaultsKey, *c.stored);
        EXPECT_EQ(SaveAsFormat::preselected(c.file, defaults).id(), c.expected);
    }
}

TEST(SaveAsPanel, ChoosingAiff16SavesSongWavAsSongAifWithMarkersAndLoop)
{
    TempFolder folder;
    platform::UserDefaults defaults(folder / "defaults.json");
    const fs::path file = folder / "Song.wav";
    writeFile(file, cueSmplListWav());
    AudioFileContents read = readContents(file);
    const auto positions = AudioFileCodec::editorPositions(read);
    // The source takes the samples before `read` gives them up; the other way round it would hold
    // none. From here on `read` stands for the file without its audio.
    const SaveSource source{read.buffer, positions.markers, positions.loop};
    read.buffer = AudioEditorBuffer();

    QWidget window;
    QString offeredName, offeredFilter, chosenName, chosenFilter, preselected;
    const DialogRunner choose = [&](QDialog& dialog) {
        auto& panel = static_cast<QFileDialog&>(dialog);
        auto* accessory = panel.findChild<SaveAsAccessory*>();
        // Rejecting leaves `choice` empty, so a panel without the accessory fails at the assertion
        // below instead of crashing on a null pointer.
        if (!accessory)
            return int(QDialog::Rejected);
        preselected = accessory->popup()->currentText();
        offeredName = SavePanelFields::name(panel);
        offeredFilter = panel.nameFilters().join(u';');
        // QComboBox emits activated only when a user picks an entry, not for setCurrentIndex, so
        // the signal is sent by hand to make this count as a pick. Position 3 is AIFF 16-bit,
        // which has to turn "Song.wav" into "Song.aif" while the panel is still open.
        accessory->popup()->setCurrentIndex(3);
        emit accessory->popup()->activated(3);
        chosenName = SavePanelFields::name(panel);
        chosenFilter = panel.nameFilters().join(u';');
        return int(QDialog::Accepted);
    };
    const auto choice = runSaveAsPanel({&window, read.format, true, file, "Song", &defaults, choose, {}});

    EXPECT_EQ(preselected, "WAV 24-bit");
    EXPECT_EQ(offeredName, "Song.wav");
    EXPECT_EQ(offeredFilter, "WAV audio (*.wav *.wave)");
    EXPECT_EQ(chosenName, "Song.aif");
    EXPECT_EQ(chosenFilter, "AIFF audio (*.aif *.aiff)");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->file, folder / "Song.aif");
    EXPECT_EQ(choice->format.id(), "aiff16");
    // An accepted panel remembers its format for the next file that has none of its own to offer.
    EXPECT_EQ(defaults.string(SaveAsFormat::defaultsKey), "aiff16");

    const AudioFileContents written = DocumentSaver::save(read, source, choice->file, choice->format).contents;
    EXPECT_EQ(written.format.typeName, "AIFF"); // what the status line shows
    // An AIFF file starts with "FORM", four bytes of size and then the form type, so bytes 8 to 11
    // tell AIFF from AIFC. The length is asserted first because the iterators below reach up to
    // byte 12.
    const ByteString bytes = readBytes(choice->file);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AIFF");
    const AudioFileContents reread = readContents(choice->file);
    EXPECT_EQ(reread.format.encoding->validBits, 16);
    const auto saved = AudioFileCodec::editorPositions(reread);
    EXPECT_EQ(saved.loop, positions.loop);
    // Multisets leave the order of the markers open but still count two markers at the same frame
    // as two.
    EXPECT_EQ(std::multiset<int64_t>(saved.markers.begin(), saved.markers.end()),
        std::multiset<int64_t>(positions.markers.begin(), positions.markers.end()));
}

TEST(SaveAsPanel, AFormatThatCannotBeWrittenIsNamedAndACancelChangesNothing)
{
    TempFolder folder;
    platform::UserDefaults defaults(folder / "defaults.json");
    // Differs from the WAV 16-bit entry picked before the cancel, so a panel that stored its
    // format at the pick, and not on being accepted, would leave "wav16" here.
    defaults.set(SaveAsFormat::defaultsKey, "flac24");
    QWidget window;
    QString message, preselected;
    int shown = 0;
    const DialogRunner cancel = [&](QDialog& dialog) {
        ++shown;
        auto& panel = static_cast<QFileDialog&>(dialog);
        message = SavePanelFields::message(panel);
        preselected = panel.findChild<SaveAsAccessory*>()->popup()->currentText();
        panel.findChild<SaveAsAccessory*>()->popup()->setCurrentIndex(0);
        emit panel.findChild<SaveAsAccessory*>()->popup()->activated(0);
        return int(QDialog::Rejected);
    };
    const AudioFileFormat mp3{AudioContainer::coreAudio, std::nullopt, 44100, "MP3", "", "mp3"};
    EXPECT_FALSE(runSaveAsPanel({&window, mp3, false, folder / "Live.mp3", "Live", &defaults, cancel, {}}));
    EXPECT_EQ(message, "MP3 files can't be written: choose a format.");
    EXPECT_EQ(preselected, "FLAC 24-bit");
    EXPECT_EQ(defaults.string(SaveAsFormat::defaultsKey), "flac24") << "a cancelled panel stored its format";

    // Without a window there is no panel.
    EXPECT_FALSE(runSaveAsPanel({nullptr, mp3, false, folder / "Live.mp3", "Live", &defaults, cancel, {}}));
    // Still the one panel of the first call: the call without a window has to return empty without
    // reaching the runner.
    EXPECT_EQ(shown, 1);
}

TEST(SavePanelFields, TheNameTakesTheChosenExtension)
{
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    };
    // Only the last extension is replaced, so "My.Song.wav" keeps its inner dot, and the leading
    // dot of ".hidden" starts a name, not an extension, so "wav" is added after it.
    for (const Case c : {Case{"Song.wav", "aif", "Song.aif"}, Case{"Song", "flac", "Song.flac"},
             Case{"My.Song.wav", "wav", "My.Song.wav"}, Case{".hidden", "wav", ".hidden.wav"}}) {
        EXPECT_EQ(SavePanelFields::withExtension(c.name, c.extension), c.expected) << c.name;
    }
}

} // namespace
} // namespace zorv
