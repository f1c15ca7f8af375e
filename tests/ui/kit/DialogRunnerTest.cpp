#include "ui/kit/DialogRunner.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <memory>

namespace zorv {
namespace {

// A dialog answered and kept (a panel shown again later) has ended: what
// waits for it runs then, from the event loop, not inside the answer.
TEST(DialogRunner, WhatWaitsForADialogRunsOnceItIsAnsweredThoughItStays)
{
    QMainWindow window;
    auto dialog = std::make_unique<QDialog>(&window);
    int ran = 0;
    whenDialogEnds(*dialog, [&] { ++ran; });
    showAsSheet(*dialog);
    ASSERT_TRUE(dialog->isVisible()) << "the sheet is not up";

    dialog->accept();
    EXPECT_EQ(ran, 0) << "ran inside the answer";
    EXPECT_TRUE(test::runMainLoopUntil([&] { return ran == 1; })) << "the answer went unnoticed";
    dialog.reset();
    test::settleEvents();
    EXPECT_EQ(ran, 1) << "ran again as the dialog went";
}

// Two sheets over two windows; the one with the keyboard ends: the one left
// on screen takes the keyboard, not the window the ended one was over.
TEST(DialogRunner, TheSheetLeftOnScreenTakesTheKeyboard)
{
    QMainWindow first;
    QMainWindow second;
    first.show();
    second.show();
    QDialog left(&first);
    QDialog ended(&second);
    showAsSheet(left);
    showAsSheet(ended);
    EXPECT_EQ(left.windowModality(), Qt::WindowModal);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == &ended; }));

    ended.reject();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == &left; }))
        << "the keyboard is with " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nothing");
}

} // namespace
} // namespace zorv
