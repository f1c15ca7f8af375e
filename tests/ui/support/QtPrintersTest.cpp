// Qt's geometry types in failure messages: their values, not their bytes.
#include <gtest/gtest.h>

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace zorv {
namespace {

TEST(QtPrinters, GeometryPrintsAsItsValues)
{
    EXPECT_EQ(::testing::PrintToString(QRect(1, 2, 3, 4)), "QRect(1, 2 3x4)");
    EXPECT_EQ(::testing::PrintToString(QRect(-10, 0, 0, -1)), "QRect(-10, 0 0x-1)");
    EXPECT_EQ(::testing::PrintToString(QSize(1920, 1200)), "QSize(1920x1200)");
    EXPECT_EQ(::testing::PrintToString(QPoint(-3, 7)), "QPoint(-3, 7)");
    // Floating point: as few digits as tell the number apart.
    EXPECT_EQ(::testing::PrintToString(QRectF(0.5, 2, 0.1, 1e-9)), "QRectF(0.5, 2 0.1x1e-09)");
    EXPECT_EQ(::testing::PrintToString(QSizeF(800, 499.99999999999994)), "QSizeF(800x499.99999999999994)");
    EXPECT_EQ(::testing::PrintToString(QPointF(-0.25, 1.0 / 3)), "QPointF(-0.25, 0.3333333333333333)");
}

} // namespace
} // namespace zorv
