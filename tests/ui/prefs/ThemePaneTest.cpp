// The Theme pane: the store's themes in order with their subtitles, the
// selection bound to the store, the three buttons, and the swatch.

#include "ui/prefs/PrefsTestSupport.h"
#include "ui/support/ViewTestSupport.h"

#include "ui/prefs/ThemeEntryText.h"
#include "ui/prefs/ThemePane.h"
#include "ui/prefs/ThemeSwatch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace zorv {
namespace {

using Key = AudioEditorThemeColor;
using Source = ThemeEntry::Source;

std::string nestedTheme(std::string_view name)
{
    return R"({"theme": {"name": ")" + std::string(name) + R"(", "audio_editor": {"wave_bg": "#123456"}}})";
}

TEST(ThemeSubtitle, SaysWhereTheThemeComesFrom)
{
    // A user theme is described by its file name alone, so the long path gives "Night.json". The
    // last case makes sure that letters outside ASCII survive the conversion from UTF-8.
    const struct {
        Source source;
        const char* expected;
    } cases[] = {
        {Source::automatic(), "Dark or Light, following the system"},
        {Source::bundled(), "Factory theme"},
        {Source::user("/home/u/.local/share/Zorv Vired/Zorv Audio Editor/Themes/Night.json"), "Night.json"},
        {Source::user("/t/Ünïcode theme.json"), "Ünïcode theme.json"},
    };
    for (const auto& c : cases) {
        ThemeEntry entry;
        entry.source = c.source;
        EXPECT_EQ(ui::themeSubtitle(entry), QString::fromUtf8(c.expected));
    }
}

class ThemePaneTest : public ::testing::Test {
protected:
    // Clicks need a shown and laid-out list, because row positions are taken from it.
    void SetUp() override
    {
        pane.resize(520, 440);
        pane.show();
        test::settle();
    }

    // What the list shows, from top to bottom. Together with storeIDs() it checks content and
    // order in one comparison.
    std::vector<std::string> rowIDs() const
    {
        std::vector<std::string> ids;
        for (int row = 0; row < pane.list().count(); ++row)
            ids.push_back(pane.idAt(row));
        return ids;
    }
    std::vector<std::string> storeIDs() const
    {
        std::vector<std::string> ids;
        for (const ThemeEntry& entry : sandbox.themes->entries())
            ids.push_back(entry.id);
        return ids;
    }
    // Finds a label by its object name inside the row's widget. A missing widget or label gives an
    // empty string, so the comparison fails with a message instead of crashing.
    QString rowText(int row, const char* name) const
    {
        QWidget* widget = pane.list().itemWidget(pane.list().item(row));
        const auto* label = widget ? widget->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // The rectangle is in the viewport's coordinates, so the click is sent to the viewport and
        // not to the list itself.
        const QRect rect = pane.list().visualItemRect(pane.list().item(row));
        QTest::mouseClick(pane.list().viewport(), Qt::LeftButton, modifiers, rect.center());
        test::settle();
    }
    // Creates the folder first, as the sandbox does not. Writing alone changes nothing in the
    // store or the pane.
    void writeUserTheme(std::string_view file, std::string_view name) const
    {
        std::filesystem::create_directories(sandbox.themesFolder());
        std::ofstream(sandbox.themesFolder() / file, std::ios::binary) << nestedTheme(name);
    }

    test::PrefsSandbox sandbox;
    ui::ThemePane pane{*sandbox.themes, sandbox.workspace()};
};

TEST_F(ThemePaneTest, ListsTheStoresThemesInOrderWithTheSelectedOneSelected)
{
    // Stops the test if rows are missing, since row 1 and entry 1 are read below.
    ASSERT_GE(pane.list().count(), 3); // the automatic entry and two bundled themes
    EXPECT_EQ(rowIDs(), storeIDs());
    EXPECT_EQ(rowText(0, "subtitle"), "Dark or Light, following the system");
    EXPECT_EQ(rowText(1, "subtitle"), "Factory theme");
    EXPECT_EQ(rowText(1, "name"), QString::fromStdString(sandbox.themes->entries()[1].name));
    EXPECT_EQ(pane.list().currentRow(), 0);
    EXPECT_EQ(sandbox.themes->selectedID(), ThemeStore::automaticID);
}

TEST_F(ThemePaneTest, ChoosingARowSelectsItsThemeAndDeselectingIsIgnored)
{
    clickRow(2);
    EXPECT_EQ(sandbox.themes->selectedID(), pane.idAt(2));
    // Read back from the settings, so the choice is known to be saved and not just held in memory.
    EXPECT_EQ(sandbox.settings.reread()->string("theme"), std::optional(pane.idAt(2)));

    // In Qt a Ctrl click on a selected row can deselect it. One theme must stay chosen, so both
    // the store and the highlight have to keep row 2.
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(sandbox.themes->selectedID(), pane.idAt(2));
    ASSERT_EQ(pane.list().selectedItems().size(), 1);
    EXPECT_EQ(pane.list().row(pane.list().selectedItems().front()), 2);
}

TEST_F(ThemePaneTest, FollowsAChoiceMadeElsewhere)
{
    // Changes the store behind the pane's back; the list's current row must follow after the
    // queued refresh.
    sandbox.themes->setSelectedID(std::string(ThemeStore::lightID));
    test::settle();
    EXPECT_EQ(pane.idAt(pane.list().currentRow()), ThemeStore::lightID);
}

TEST_F(ThemePaneTest, ReloadShowsNewThemeFiles)
{
    writeUserTheme("Night.json", "Night");
    QTest::mouseClick(&pane.reloadButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(rowIDs(), storeIDs());
    // The new user theme comes after the automatic and bundled ones, so it is looked for in the
    // last row.
    const int last = pane.list().count() - 1;
    EXPECT_EQ(rowText(last, "name"), "Night");
    EXPECT_EQ(rowText(last, "subtitle"), "Night.json");
}

TEST_F(ThemePaneTest, ShowThemesFolderCreatesItAndOpensIt)
{
    // Makes sure the folder is missing, so that its presence afterwards is the button's doing.
    std::filesystem::remove_all(sandbox.themesFolder());
    QTest::mouseClick(&pane.showFolderButton(), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.themesFolder()));
    EXPECT_EQ(sandbox.openedFolders, std::vector{sandbox.themesFolder()});
}

TEST_F(ThemePaneTest, ShowThemesFolderDoesNothingWithoutADataFolder)
{
    ui::ThemeWorkspace workspace = sandbox.workspace();
    // An empty optional means there is no data folder; the request must then end before the
    // desktop is asked.
    workspace.themesFolder = [] { return std::optional<std::filesystem::path>(); };
    workspace.showThemesFolder();
    EXPECT_TRUE(sandbox.openedFolders.empty());
}

TEST_F(ThemePaneTest, AFolderThatCannotBeCreatedIsStillOpened)
{
    const std::filesystem::path blocked = sandbox.themesFolder().parent_path() / "file";
    std::filesystem::create_directories(blocked.parent_path());
    // A regular file in the place of a parent folder makes creating "Themes" below it fail on any
    // platform.
    std::ofstream(blocked) << "not a folder";
    ui::ThemeWorkspace workspace = sandbox.workspace();
    workspace.themesFolder = [&] { return std::optional(blocked / "Themes"); };
    workspace.showThemesFolder();
    // The failure to create the folder is not reported here; the same path is still passed on to
    // the desktop.
    EXPECT_EQ(sandbox.openedFolders, std::vector{blocked / "Themes"});
}

TEST_F(ThemePaneTest, SaveAsThemeFileWritesTheCurrentThemeAndShowsIt)
{
    QTest::mouseClick(&pane.saveButton(), Qt::LeftButton);
    test::settle();
    // Guards the calls to front(), which are undefined on an empty vector.
    ASSERT_EQ(sandbox.revealedFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(sandbox.revealedFiles.front()));
    EXPECT_EQ(sandbox.revealedFiles.front().parent_path(), sandbox.themesFolder());
    // The store selects its export; the list shows it selected.
    EXPECT_EQ(rowIDs(), storeIDs());
    EXPECT_EQ(pane.idAt(pane.list().currentRow()), sandbox.themes->selectedID());
    EXPECT_EQ(rowText(pane.list().currentRow(), "subtitle"),
              QString::fromStdString(sandbox.revealedFiles.front().filename().string()));
}

// Where the desktop cannot show the saved file, an information alert over the
// pane's window names the file and its folder; where it can, none comes.
TEST_F(ThemePaneTest, ASavedFileTheDesktopCannotShowIsNamedInAnAlert)
{
    // The order matters: the pass without an alert comes first, when no message box can be left
    // over from the other one.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "not shown" : "shown");
        sandbox.revealFails = fails;
        // Each pass saves once, so clearing the list lets both expect exactly one file.
        sandbox.revealedFiles.clear();
        QTest::mouseClick(&pane.saveButton(), Qt::LeftButton);
        test::settle();
        ASSERT_EQ(sandbox.revealedFiles.size(), 1u);
        const std::filesystem::path file = sandbox.revealedFiles.front();
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        // Searched for below the pane's window, which also shows that the alert belongs to it.
        auto* alert = pane.window()->findChild<QMessageBox*>();
        if (!fails) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->icon(), QMessageBox::Information);
        EXPECT_TRUE(alert->text().contains(QString::fromStdString(file.filename().string()))) << alert->text().toStdString();
        EXPECT_TRUE(alert->informativeText().contains(QString::fromStdString(file.parent_path().string())))
            << alert->informativeText().toStdString();
        EXPECT_EQ(alert->buttons().size(), 1);
        // Dismisses the alert as a user would, so it is not still open when the fixture is taken
        // down.
        alert->button(QMessageBox::Ok)->click();
        test::settle();
    }
}

// The desktop's answer may come after the pane is gone: nothing is shown then.
TEST_F(ThemePaneTest, AnAnswerAfterThePaneIsGoneShowsNothing)
{
    sandbox.revealFails = true;
    // Allocated by hand because it must be deleted between the click and the desktop's answer.
    auto* gone = new ui::ThemePane(*sandbox.themes, sandbox.workspace());
    QTest::mouseClick(&gone->saveButton(), Qt::LeftButton);
    delete gone;
    // Only now does the queued refusal run, with the pane already deleted. The callback has to
    // notice that instead of using the pane.
    test::settle();
    ASSERT_EQ(sandbox.revealedFiles.size(), 1u);
    // With the pane's window gone there is no parent to search, so all top-level widgets of the
    // application are looked through.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
}

TEST_F(ThemePaneTest, AnExportThatWritesNothingShowsNothing)
{
    // A file where the themes folder should be: nothing can be written.
    std::filesystem::remove_all(sandbox.themesFolder());
    // The folder's path is taken by a regular file, so the export fails. The desktop must not be
    // asked to show a file that was never written.
    std::ofstream(sandbox.themesFolder()) << "in the way";
    QTest::mouseClick(&pane.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sandbox.revealedFiles.empty());
}

// --- The swatch ------------------------------------------------------------

TEST(ThemeSwatch, StrokesDieAwayToTheRight)
{
    EXPECT_DOUBLE_EQ(ui::ThemeSwatch::strokeAmplitude(0), 0.0);
    // Finds the column with the tallest stroke; the strict comparison keeps the leftmost one on a
    // tie.
    int tallest = 0;
    for (int x = 0; x < 56; ++x)
        if (ui::ThemeSwatch::strokeAmplitude(x) > ui::ThemeSwatch::strokeAmplitude(tallest))
            tallest = x;
    EXPECT_EQ(tallest, 2);
    EXPECT_NEAR(ui::ThemeSwatch::strokeAmplitude(2), 6.7, 0.05);
    // The last of the 56 columns: the stroke has fallen from about 6.7 at its peak to about 1.1,
    // but not to nothing.
    EXPECT_NEAR(ui::ThemeSwatch::strokeAmplitude(55), 1.1, 0.05);
}

class ThemeSwatchPaint : public ::testing::TestWithParam<double> {
protected:
    static QImage paint(const AudioEditorTheme& theme, double ratio)
    {
        return test::paintedImage(ui::ThemeSwatch::size, ratio, [&](QPainter& painter, QSizeF) {
            // The border is pure green, a colour none of the themes set up here use, so it can be
            // told apart from the parts it surrounds.
            ui::ThemeSwatch::paint(painter, theme, QColor(0, 255, 0));
        });
    }
    // The colour at a point of the swatch.
    static QColor at(const QImage& image, double x, double y, double ratio)
    {
        // Turns swatch coordinates into image pixels by cutting off the fraction: x = 25.5 is
        // pixel 25 at ratio 1 and pixel 51 at ratio 2.
        return test::pixel(image, static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    }
};

TEST_P(ThemeSwatchPaint, PaintsEachPartInTheThemesColours)
{
    const double ratio = GetParam();
    AudioEditorTheme theme;
    // Colours are packed as red, green, blue, alpha, one byte each: here 0x11, 0x22, 0x33 with
    // alpha 0x80.
    theme.colors.set(Key::topbarBg, 0x11223380);  // half transparent: drawn opaque
    theme.colors.set(Key::waveBg, 0x44556600);    // fully transparent: drawn opaque
    theme.colors.set(Key::waveSelection, 0xAA000080);
    theme.colors.set(Key::waveCursor, 0x0000FFFF);
    theme.colors.set(Key::rulerBg, 0x88888880);   // keeps its alpha
    const QImage image = paint(theme, ratio);

    EXPECT_EQ(at(image, 20, 3, ratio), QColor(0x11, 0x22, 0x33));
    // Wave area, left of the selection, below the strokes.
    EXPECT_EQ(at(image, 1.5, 7 + 16.5, ratio).rgb(), QColor(0x44, 0x55, 0x66).rgb());
    const QColor selection = at(image, 25.5, 7 + 0.5, ratio);
    EXPECT_EQ(selection.alpha(), 255);
    // The selection keeps its alpha and is blended over the opaque wave background: about half of
    // 170 plus half of 68 gives 119. The margin of 2 allows for rounding, as 0x80 is slightly more
    // than half.
    EXPECT_NEAR(selection.red(), (0xAA + 0x44) / 2, 2);
    EXPECT_EQ(at(image, 34.5, 7 + 1, ratio), QColor(0, 0, 255));
    EXPECT_NEAR(at(image, 20, 27, ratio).alpha(), 0x80, 2);
}

TEST_P(ThemeSwatchPaint, AThemeWithoutColoursDrawsTheBuiltInDefaults)
{
    const double ratio = GetParam();
    const QImage image = paint(AudioEditorTheme{}, ratio);
    // Setting the low byte to 0xFF makes the default opaque, as the swatch draws this part
    // whatever alpha the colour has.
    const QColor topbar = AudioEditorTheme::color(Key(Key::topbarBg).builtInDefault() | 0xFF);
    EXPECT_EQ(at(image, 20, 3, ratio).rgb(), topbar.rgb());
    const QColor wave = AudioEditorTheme::color(Key(Key::waveBg).builtInDefault() | 0xFF);
    EXPECT_EQ(at(image, 1.5, 7 + 16.5, ratio).rgb(), wave.rgb());
}

TEST_P(ThemeSwatchPaint, IsRoundedAndOutlinedInside)
{
    const double ratio = GetParam();
    const QImage image = paint(AudioEditorTheme{}, ratio);
    EXPECT_LT(test::pixel(image, 0, 0).alpha(), 64); // the rounded corner is clipped away
    // The border is one unit thick at both ratios: y = 0.5 is row 0 or 1 and must be green, y =
    // 1.5 is row 1 or 3 and must not be.
    EXPECT_EQ(at(image, 28, 0.5, ratio), QColor(0, 255, 0)); // border along the top edge
    EXPECT_NE(at(image, 28, 1.5, ratio), QColor(0, 255, 0));
}

// Runs each swatch painting test once at normal and once at double resolution.
INSTANTIATE_TEST_SUITE_P(Ratios, ThemeSwatchPaint, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace zorv
