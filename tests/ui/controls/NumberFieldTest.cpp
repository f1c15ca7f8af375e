#include "ui/controls/AudioEditorNumberField.h"

#include "editor/AudioEditorModel.h"
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

// The gain dialog's value field: the model's dialog text under its dB rule.
struct GainField {
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    int writes = 0;
    std::unique_ptr<AudioEditorNumberField> field;

    explicit GainField(bool selectOnFocus = false, std::string start = "")
    {
        model->dialogText.set(std::move(start));
        ValueBinding<std::string> text{[this] { return model->dialogText.get(); },
                                       [this](std::string t) { ++writes, model->dialogText.set(std::move(t)); }};
        field = std::make_unique<AudioEditorNumberField>(
            text, [](const std::string& t) { return AudioEditorModel::isValidDbText(t, -24, 24); }, QFont(),
            Qt::white, selectOnFocus);
    }
};

TEST(AudioEditorNumberField, RefusesTheKeyThatWouldBreakTheGainText)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"1.234", "1.23"}, // the third decimal is refused
        {"100", "10"},     // three integer digits are refused
        {"-24.5", "-24."}, // beyond the range once it ends in a digit
        {"+2,5", "+2,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        GainField rig;
        QTest::keyClicks(rig.field.get(), QString::fromLatin1(c.typed));
        EXPECT_EQ(rig.field->text(), QString::fromLatin1(c.shown));
        // Every accepted key was written through at once; refused ones were not.
        EXPECT_EQ(rig.model->dialogText.get(), c.shown);
        EXPECT_EQ(rig.writes, static_cast<int>(std::string(c.shown).size()));
    }
}

TEST(AudioEditorNumberField, AnOutsideChangeIsShownAndSelectedWhileEditing)
{
    GainField rig(false, "3");
    rig.field->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.field.get(), test::mustHappenWithinMs));
    ASSERT_TRUE(rig.field->hasFocus());
    rig.model->dialogText.set("+4"); // a step key, say
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.field->text() == "+4"; }));
    EXPECT_EQ(rig.field->selectedText(), QStringLiteral("+4"));
    // A value that fails the rule is still shown: the rule guards typing only.
    rig.model->dialogText.set("99");
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.field->text() == "99"; }));
}

TEST(AudioEditorNumberField, TakesTheFocusWhenShownAndSelectsOrGoesToTheEnd)
{
    for (bool select : {true, false}) {
        SCOPED_TRACE(select);
        GainField rig(select, "2");
        rig.field->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rig.field.get(), test::mustHappenWithinMs));
        EXPECT_TRUE(rig.field->hasFocus());
        EXPECT_EQ(rig.field->hasSelectedText(), select);
        QTest::keyClicks(rig.field.get(), QStringLiteral("1"));
        EXPECT_EQ(rig.field->text(), select ? QStringLiteral("1") : QStringLiteral("21"));
    }
}

} // namespace
} // namespace zorv::ui
