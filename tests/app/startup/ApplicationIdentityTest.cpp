/*
 * Checks the identity the application sets at startup: its desktop entry name, window icon and
 * version text, and the icon in the about panel. The helper scans pixels, so an icon that exists
 * but is blank still fails. Name, icon and version are application-wide state, which is why the
 * version test puts the old value back.
 */
#include "app/startup/ApplicationIdentity.h"

#include "app/shell/AboutDialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace zorv {
namespace {

// Whether some pixel of the image is drawn (not fully transparent).
bool anythingDrawn(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    // Also reached for an image without pixels, so a null pixmap counts as nothing drawn.
    return false;
}

TEST(ApplicationIdentity, NamesTheInstalledEntryAndGivesEveryWindowTheIcon)
{
    ApplicationIdentity::apply();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("example.zorv.AudioEditor"));

    const QWidget window;
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QPixmap pixmap = icon.pixmap(size, size);
        // QIcon may return a smaller pixmap than asked for, so the size is checked too.
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_TRUE(anythingDrawn(pixmap.toImage()));
    }
}

TEST(ApplicationIdentity, TheVersionIsTheBuildsWithD)
{
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    EXPECT_EQ(ApplicationIdentity::versionText(), QStringLiteral("1.4.2d"));
    QCoreApplication::setApplicationVersion(before);
}

TEST(ApplicationIdentity, TheAboutPanelShowsTheIcon)
{
    AboutDialog about;
    const auto* label = about.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(anythingDrawn(label->pixmap().toImage()));
}

} // namespace
} // namespace zorv
