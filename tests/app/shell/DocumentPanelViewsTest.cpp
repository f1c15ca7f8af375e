// The document's panels with the application's own contents: the loop panel
// over the editor model and the equaliser view over the equaliser model,
// shown by the document's commands and restyled with the theme.

#include "app/shell/AppWithDocumentTest.h"

#include "app/shell/EditorViewFactory.h"
#include "app/shell/PanelViewFactory.h"
#include "app/shell/EqWindow.h"
#include "app/shell/LoopWindow.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/ThemeStore.h"
#include "ui/buttons/EditorButton.h"
#include "ui/eq/EqView.h"
#include "ui/loop/AudioEditorLoopPanel.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv {
namespace {

// The application is launched with its own factories for the editor, loop panel and equaliser, and
// each test opens a panel by performing a document command. The panel's content is then cast to
// the concrete view to check that it is wired to the document's model and the theme store.
// Selection changes reach the button's title through the main loop, while showing, hiding and
// restyling are checked straight after the call.
constexpr int64_t rate = 44100;

class DocumentPanelViewsTest : public test::AppWithDocumentTest {
protected:
    void SetUp() override
    {
        // The factories get the same shared store that the tests switch later; with another store,
        // a theme change here would not reach the panels.
        ThemeStore& themes = ThemeStore::shared();
        platform::NotificationCenter& notifications = platform::NotificationCenter::shared();
        AppDelegate::Options options;
        options.editorFactory = editorViewFactory(themes, notifications);
        options.loopPanelFactory = loopPanelViewFactory(themes, notifications);
        options.eqPanelFactory = eqPanelViewFactory(themes, notifications);
        launch(std::move(options), files_.writeWav("tone.wav", test::rampBuffer(2 * rate, 2, rate)));
    }
};

TEST_F(DocumentPanelViewsTest, LoopEditingShowsTheLoopPanelOverTheDocumentsModel)
{
    document().perform(EditorCommand::editLoop);
    ASSERT_NE(window()->loopWindow(), nullptr);
    EXPECT_TRUE(window()->loopWindow()->isVisible());
    // The cast gives null when the content is some other widget, so it is checked before the panel
    // is used.
    auto* panel = dynamic_cast<ui::AudioEditorLoopPanel*>(&window()->loopWindow()->content());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->theme(), ThemeStore::shared().currentTheme());

    // The panel's find button searches the document's own audio.
    ASSERT_NE(panel->controls().find, nullptr);
    EXPECT_TRUE(panel->controls().find->isEnabled());

    // The same command toggles: performed a second time, it ends loop editing and hides the panel.
    document().perform(EditorCommand::editLoop);
    EXPECT_FALSE(window()->loopWindow()->isVisible());
}

TEST_F(DocumentPanelViewsTest, TheEqualiserViewsApplyButtonFollowsTheSelection)
{
    document().perform(EditorCommand::eq);
    ASSERT_NE(window()->eqWindow(), nullptr);
    auto* view = dynamic_cast<EqView*>(&window()->eqWindow()->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->applyButton()->text(), QStringLiteral("Apply"));

    // The title starts as Apply, so waiting for the longer one proves that the change arrived;
    // clearing the selection then tests the way back.
    document().model().selection.set(FrameRange{100, 20000});
    EXPECT_TRUE(test::runMainLoopUntil([&] { return view->applyButton()->text() == "Apply to Selection"; }));
    document().model().selection.set(std::nullopt);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return view->applyButton()->text() == "Apply"; }));
}

TEST_F(DocumentPanelViewsTest, AThemeChangeRestylesThePanelsContents)
{
    document().perform(EditorCommand::editLoop);
    auto* panel = dynamic_cast<ui::AudioEditorLoopPanel*>(&window()->loopWindow()->content());
    ASSERT_NE(panel, nullptr);

    ThemeStore& themes = ThemeStore::shared();
    const std::string chosen = themes.selectedID();
    // The theme that is not in use now, so that selecting it has something to restyle.
    const std::string other(themes.current() && themes.current()->id == ThemeStore::lightID ? ThemeStore::darkID
                                                                                            : ThemeStore::lightID);
    ASSERT_TRUE(themes.file(other));
    themes.setSelectedID(other);
    // No main loop runs in between: the open panel has to take the theme during setSelectedID.
    EXPECT_EQ(panel->theme(), themes.file(other)->theme);
    // Puts the shared store back as it was, and checks that the panel follows a second change too.
    themes.setSelectedID(chosen);
    EXPECT_EQ(panel->theme(), themes.currentTheme());
}

} // namespace
} // namespace zorv
