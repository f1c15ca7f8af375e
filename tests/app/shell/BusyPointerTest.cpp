// The busy pointer shows while long work runs and goes with the pointer's
// owner, though the work's end has not been told yet.
#include "app/shell/BusyPointer.h"

#include "platform/threads/LongWork.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <optional>

namespace zorv {
namespace {

TEST(BusyPointer, GoesWithItsOwnerBeforeTheWorksEndIsTold)
{
    std::optional<BusyPointer> pointer(std::in_place);
    platform::runLongWork([] {});
    // Busy until the caller has installed the work's result.
    const QCursor* busy = QGuiApplication::overrideCursor();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->shape(), Qt::WaitCursor);
    pointer.reset();
    test::settleEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace zorv
