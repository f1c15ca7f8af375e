// The General pane: each control writes its preference at once, and the
// controls follow the model when it changes elsewhere.

#include "ui/prefs/PrefsTestSupport.h"

#include "ui/prefs/GeneralPane.h"
#include "ui/support/ViewTestSupport.h"

#include "settings/Preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace zorv {
namespace {

class GeneralPaneTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> stored() const { return sandbox.settings.reread(); }

    // A click on the button's indicator (its right part may lie beyond its label).
    static void click(QAbstractButton& button)
    {
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
    }

    test::PrefsSandbox sandbox;
    ui::GeneralPane pane{sandbox.general};
};

TEST_F(GeneralPaneTest, StartsFromTheStoredPreferences)
{
    sandbox.settings.defaults().set(Preferences::timeUnitKey, std::string("samples"));
    sandbox.settings.defaults().set(Preferences::followPlayheadKey, true);
    sandbox.settings.defaults().set(Preferences::emptyWindowAtLaunchKey, false);
    PreferencesModel model(sandbox.settings.defaults());
    ui::GeneralPane fresh(model);
    EXPECT_TRUE(fresh.samplesButton().isChecked());
    EXPECT_FALSE(fresh.secondsButton().isChecked());
    EXPECT_TRUE(fresh.followPlayheadToggle().isChecked());
    EXPECT_FALSE(fresh.emptyWindowToggle().isChecked());
}

TEST_F(GeneralPaneTest, EveryControlWritesItsPreferenceAtOnce)
{
    pane.show();
    click(pane.samplesButton());
    EXPECT_EQ(stored()->string(Preferences::timeUnitKey), std::optional<std::string>("samples"));
    click(pane.secondsButton());
    EXPECT_EQ(stored()->string(Preferences::timeUnitKey), std::optional<std::string>("seconds"));

    const bool follow = pane.followPlayheadToggle().isChecked();
    click(pane.followPlayheadToggle());
    EXPECT_EQ(sandbox.general.followPlayhead.peek(), !follow);
    EXPECT_EQ(Preferences::followPlayhead(*stored()), !follow);

    const bool empty = pane.emptyWindowToggle().isChecked();
    click(pane.emptyWindowToggle());
    EXPECT_EQ(Preferences::emptyWindowAtLaunch(*stored()), !empty);
}

TEST_F(GeneralPaneTest, ControlsFollowChangesMadeElsewhere)
{
    // The follow-playhead command flips the same model property.
    sandbox.general.followPlayhead.set(true);
    sandbox.general.timeUnitSamples.set(true);
    test::settle();
    EXPECT_TRUE(pane.followPlayheadToggle().isChecked());
    EXPECT_TRUE(pane.samplesButton().isChecked());
    sandbox.general.followPlayhead.set(false);
    test::settle();
    EXPECT_FALSE(pane.followPlayheadToggle().isChecked());
}

TEST_F(GeneralPaneTest, ShowsItsTexts)
{
    QStringList labels;
    for (const QLabel* label : pane.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Time display:"));
    EXPECT_TRUE(labels.contains("For newly opened files. A click on a window's time ruler switches it."));
    EXPECT_EQ(pane.followPlayheadToggle().text(), "Scroll the view with the playhead");
    EXPECT_EQ(pane.emptyWindowToggle().text(),
              "Show an empty window to drop a file on when the app starts with no file");
    EXPECT_EQ(pane.secondsButton().text(), "Seconds");
    EXPECT_EQ(pane.samplesButton().text(), "Samples");
}

// The pane lives in a window of fixed size (560 x 330): at the desktop's
// usual font sizes the long toggle wraps inside it, showing every line, and
// a click on its text still toggles it.
TEST(GeneralPaneFit, TheLongToggleWrapsInsideTheFixedWindow)
{
    ASSERT_TRUE(test::useBundledFont());
    const QFont original = QApplication::font();
    // 10, 11 and 12 points at 96 dpi, and a little larger; from 15 pixels on
    // the text is wider than the window.
    struct Size {
        int pixels;
        bool wraps;
    };
    for (const auto [pixels, wraps] : {Size{13, false}, Size{15, true}, Size{16, true}, Size{18, true}}) {
        QFont font = original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        test::PrefsSandbox sandbox;
        QWidget window;
        window.setFixedSize(560, 330);
        auto* pane = new ui::GeneralPane(sandbox.general, &window);
        pane->setGeometry(window.rect());
        window.show();
        QCoreApplication::processEvents();

        QCheckBox& toggle = pane->emptyWindowToggle();
        const QRect box(toggle.mapTo(&window, QPoint(0, 0)), toggle.size());
        EXPECT_LE(box.right(), 560 - 20) << pixels << " px";
        EXPECT_GE(toggle.height(), toggle.heightForWidth(toggle.width())) << pixels << " px: every line shown";
        EXPECT_EQ(toggle.height() > pane->followPlayheadToggle().height(), wraps) << pixels << " px";
        EXPECT_LE(box.bottom(), 330) << pixels << " px";

        const bool before = toggle.isChecked();
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 40, toggle.height() - 4));
        EXPECT_EQ(toggle.isChecked(), !before) << pixels << " px: a click on the second line";
    }
    QApplication::setFont(original);
}

} // namespace
} // namespace zorv
