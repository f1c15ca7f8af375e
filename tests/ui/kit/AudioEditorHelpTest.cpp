/*
 * Checks that help texts carry the current shortcut of a command, first as a plain string and then
 * as a widget's tooltip. The tooltip holds a function instead of a text, so a shortcut changed in
 * the store shows up the next time the text is asked for.
 */
#include "ui/kit/AudioEditorHelp.h"

#include "settings/ShortcutStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

// The order of the members matters: the defaults file lies in dir, and the store is built from
// defaults and notifications.
class Help : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
    platform::NotificationCenter notifications;
    ShortcutStore store{defaults, notifications};
};

TEST_F(Help, AppendsTheCurrentShortcut)
{
    // Taken from the command itself, so the test holds whatever the default shortcut is.
    const auto undo = EditorCommand(EditorCommand::undo).defaultShortcut();
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(shortcutHelp("Undo", "undo", store), "Undo (" + QString::fromStdString(undo->displayString()) + ")");
    // No shortcut, no command, an unknown identifier: the text alone.
    EXPECT_EQ(shortcutHelp("Reset vertical zoom", "verticalZoomReset", store), "Reset vertical zoom");
    EXPECT_EQ(shortcutHelp("Cycle", "", store), "Cycle");
    // Identifiers are case-sensitive: "Undo" does not find "undo".
    EXPECT_EQ(shortcutHelp("Odd", "Undo", store), "Odd");
}

TEST_F(Help, DeferredToolTipFollowsShortcutChangesWithoutRebuilding)
{
    QWidget widget;
    const AudioEditorHelp help = shortcutHelpOver(store);
    DeferredToolTip::install(&widget, [help] { return help("Undo", "undo"); });
    const QString before = DeferredToolTip::textOf(&widget);

    store.store(Shortcut{"u", Shortcut::ctrl | Shortcut::shift}, EditorCommand::undo);
    EXPECT_NE(DeferredToolTip::textOf(&widget), before);
    EXPECT_EQ(DeferredToolTip::textOf(&widget), "Undo (Ctrl+Shift+U)");

    // Storing nullopt removes the shortcut, and the brackets go with it.
    store.store(std::nullopt, EditorCommand::undo);
    EXPECT_EQ(DeferredToolTip::textOf(&widget), "Undo");

    // Installing again replaces the source.
    DeferredToolTip::install(&widget, [] { return QStringLiteral("other"); });
    EXPECT_EQ(DeferredToolTip::textOf(&widget), "other");
}

} // namespace
} // namespace zorv::ui
