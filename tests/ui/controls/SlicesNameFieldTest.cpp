/*
 * Checks the field that names the slices and the button that saves them, both working on one
 * model. Typing in the field writes slicesName at once through a binding. Changes made in the
 * model travel the other way through the main loop, so the tests wait for the widgets to follow.
 * The button is enabled only while the slicer is on, slices exist and the name is not blank; a
 * click passes the trimmed name to onSaveSlices.
 */
#include "ui/controls/AudioEditorSlicerActions.h"
#include "ui/controls/AudioEditorSlicesNameField.h"

#include "editor/AudioEditorModel.h"
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

struct Rig {
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    const AudioEditorLayout layout = AudioEditorLayout::documentWindow();

    Rig() { test::useBundledFont(); }
};

TEST(AudioEditorSlicesNameField, EditsWriteTheNameAndOutsideChangesShow)
{
    Rig rig;
    AudioEditorSlicesNameField field(ValueBinding<std::string>::to(rig.model->slicesName), AudioEditorTheme::standard(),
                                     rig.layout);
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Name"));
    // The field takes keys without being shown, and the name is in the model as soon as they are
    // typed.
    QTest::keyClicks(&field, QStringLiteral("kit"));
    EXPECT_EQ(rig.model->slicesName.get(), "kit");
    rig.model->slicesName.set("drums");
    EXPECT_TRUE(test::runMainLoopUntil([&] { return field.text() == QStringLiteral("drums"); }));
    EXPECT_EQ(field.sizeHint(), QSize(160, 24));
    // It prefers 160 points but may be squeezed down to 90.
    EXPECT_EQ(field.minimumSizeHint().width(), 90);
}

TEST(AudioEditorSlicesNameField, ReturnOnlyGivesUpTheFocus)
{
    Rig rig;
    AudioEditorSlicesNameField field(ValueBinding<std::string>::to(rig.model->slicesName), AudioEditorTheme::standard(),
                                     rig.layout);
    std::vector<bool> reported;
    field.setOnFocusChanged([&](bool focused) { reported.push_back(focused); });
    field.show();
    // A widget can hold the focus only in an active window, so this wait has to come before the
    // focus checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, test::mustHappenWithinMs));
    field.setFocused(true);
    ASSERT_TRUE(field.hasFocus());
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_FALSE(field.hasFocus());
    // One report for gaining the focus and one for losing it.
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.model->slicesName.get(), "");
}

TEST(SaveSlicesButton, EnabledWhileTheModelCanSaveAndAClickHandsOverTheTrimmedName)
{
    Rig rig;
    std::vector<std::string> saved;
    rig.model->onSaveSlices = [&](const std::vector<FrameRange>&, const std::string& name) { saved.push_back(name); };
    // Adds the shortcut for "saveSlices" only, so the tooltip check also proves which command name
    // the button asks about.
    const auto help = [](const QString& text, std::string_view command) {
        return command == "saveSlices" ? text + QStringLiteral(" (Alt+Ctrl+S)") : text;
    };
    std::unique_ptr<QAbstractButton> button(makeSaveSlicesButton(
        plainButtonFactory(AudioEditorTheme::standard(), rig.layout), AudioEditorSlicerActions::of(*rig.model), help));
    EXPECT_EQ(DeferredToolTip::textOf(button.get()),
              QStringLiteral("Save every slice as a file, in a “.slices” folder next to this file (Alt+Ctrl+S)"));
    EXPECT_FALSE(button->isEnabled());

    rig.model->slicerEnabled.set(true);
    rig.model->slices.set({FrameRange{0, 100}});
    rig.model->slicesName.set("  ");
    // Lets pending updates run first. Waiting for "disabled" would succeed at once, since the
    // button already is.
    QApplication::processEvents();
    EXPECT_FALSE(button->isEnabled()); // a blank name
    rig.model->slicesName.set("  take 1 ");
    ASSERT_TRUE(test::runMainLoopUntil([&] { return button->isEnabled(); }));
    button->click();
    // The outer spaces are gone and the one inside the name is kept.
    EXPECT_EQ(saved, std::vector<std::string>{"take 1"});
    // The name is still valid, so the missing slices alone must disable the button.
    rig.model->slices.set({});
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !button->isEnabled(); }));
}

} // namespace
} // namespace zorv::ui
