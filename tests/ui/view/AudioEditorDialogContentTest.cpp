/*
 * Checks the fixed wording of the editor's dialogs: the decibel field's tooltip built from a
 * range, and the title and row labels chosen by dialog kind.
 */
#include "ui/view/AudioEditorDialogContent.h"

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

TEST(AudioEditorDialogContent, DbFieldToolTipShowsSignedBoundsAndZeroPlain)
{
    // The suffix is the same for every range, so only the bounds in front vary.
    const QString hint = QString::fromUtf8(" dB \u00B7 \u2191 \u2193 \u00B11, Shift \u00B110");
    EXPECT_EQ(dbFieldToolTip(*dbRangeOf(AudioEditorModel::Dialog::gain)), "-24 to +24" + hint);
    EXPECT_EQ(dbFieldToolTip(*dbRangeOf(AudioEditorModel::Dialog::normalize)), "-24 to 0" + hint);
    // Bounds round to hundredths; one that rounds to zero reads "0", never "-0".
    EXPECT_EQ(dbFieldToolTip({-0.004, 1.257}), "0 to +1.26" + hint);
}

TEST(AudioEditorDialogContent, TitlesAndRows)
{
    using D = AudioEditorModel::Dialog;
    // With no dialog open, title and rows are empty rather than an error.
    EXPECT_EQ(dialogTitle(std::nullopt), "");
    EXPECT_TRUE(dialogRowLabels(std::nullopt).isEmpty());
    EXPECT_EQ(dialogTitle(D::mono), "Convert to Mono");
    EXPECT_EQ(dialogRowLabels(D::normalize), QStringList{"MAX LEVEL"});
    EXPECT_EQ(dialogRowLabels(D::timeStretch), (QStringList{"MODE", "TIME", "PITCH", "CYCLE"}));
    // Mono has no decibel range, so check the optional before dereferencing it for an arbitrary
    // dialog.
    EXPECT_FALSE(dbRangeOf(D::mono).has_value());
}

} // namespace
} // namespace zorv::ui
