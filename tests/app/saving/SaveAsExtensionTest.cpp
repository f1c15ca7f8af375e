// A Save As writes a file ending in the chosen format's extension, whatever
// name was typed.
#include "SaveTestFiles.h"

#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SaveAsPanel.h"
#include "app/saving/SavePanelFields.h"
#include "platform/defaults/UserDefaults.h"

#include <QComboBox>
#include <QFileDialog>
#include <QWidget>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

const AudioSaveFormat wav16{AudioSaveFormat::Container::wav, 16, false};
const AudioSaveFormat aiff24{AudioSaveFormat::Container::aiff, 24, false};
const AudioSaveFormat flac16{AudioSaveFormat::Container::flac, 16, false};

TEST(SaveAsFormat, ATypedNameEndsInTheChosenFormatsExtension)
{
    struct Case {
        const char* typed;
        AudioSaveFormat format;
        const char* expected;
    };
    const Case cases[] = {
        {"take.wav", flac16, "take.flac"},        // another audio extension is replaced
        {"take.WAV", aiff24, "take.aif"},
        {"take.mp3", wav16, "take.wav"},
        {"take", flac16, "take.flac"},            // none: added
        {"take.", flac16, "take.flac"},
        {"take.v2", flac16, "take.v2.flac"},      // not an audio extension: kept, one added
        {"Take 3.5", wav16, "Take 3.5.wav"},
        {".hidden", wav16, ".hidden.wav"},
        {"take.flac", flac16, "take.flac"},       // the format's own: kept as typed
        {"take.FLAC", flac16, "take.FLAC"},
        {"take.aiff", aiff24, "take.aiff"},
        {"take.wave", wav16, "take.wave"},
        {"/music/v1.2/take.wav", flac16, "/music/v1.2/take.flac"},
        {"/music/v1.2/take", flac16, "/music/v1.2/take.flac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAsFormat::nameWithExtension(c.typed, c.format), c.expected) << c.typed;
}

// Chooses FLAC 16-bit in the panel, then types `typed` over the name.
void chooseFlacAndType(QFileDialog& panel, const QString& typed)
{
    auto* accessory = panel.findChild<SaveAsAccessory*>();
    ASSERT_TRUE(accessory);
    accessory->popup()->setCurrentIndex(5);
    emit accessory->popup()->activated(5);
    SavePanelFields::setName(panel, typed);
}

TEST(SaveAsPanel, FlacChosenAndTakeWavTypedSavesTakeFlac)
{
    TempFolder folder;
    platform::UserDefaults defaults(folder / "defaults.json");
    const fs::path file = folder / "take.wav";
    writeFile(file, cueSmplListWav());
    const AudioFileContents read = readContents(file);
    QWidget window;

    // Answered through the panel's own button: the name field shows the
    // file to be written before the panel checks whether it exists.
    QString nameOnAccept;
    const DialogRunner acceptInPanel = [&](QDialog& dialog) {
        auto& panel = static_cast<QFileDialog&>(dialog);
        chooseFlacAndType(panel, QStringLiteral("take.wav"));
        QMetaObject::invokeMethod(&panel, "accept", Qt::DirectConnection); // the Save button's slot
        nameOnAccept = SavePanelFields::name(panel);
        return panel.result();
    };
    auto choice = runSaveAsPanel({&window, read.format, true, file, "take", &defaults, acceptInPanel, {}});
    EXPECT_EQ(nameOnAccept, QStringLiteral("take.flac"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->file, folder / "take.flac");
    EXPECT_EQ(choice->format.id(), "flac16");

    // However the panel is answered, the file ends in the format's extension.
    const DialogRunner answered = [&](QDialog& dialog) {
        chooseFlacAndType(static_cast<QFileDialog&>(dialog), QStringLiteral("take.wav"));
        return int(QDialog::Accepted);
    };
    choice = runSaveAsPanel({&window, read.format, true, file, "take", &defaults, answered, {}});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->file, folder / "take.flac");
}

} // namespace
} // namespace zorv
