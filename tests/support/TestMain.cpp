// The main of every test program: a QApplication on the offscreen platform
// (main-thread dispatch and widgets need one) and the user settings pointed at
// a temporary folder, so no test reads or writes a person's real settings.
#include "support/TestScreens.h"

#include "platform/threads/Dispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The offscreen platform with the test screens (TestScreens.h).
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == QStringLiteral("offscreen")) {
        const QString screens = configHome.filePath(QStringLiteral("screens.json"));
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly) || file.write(zorv::test::offscreenScreensJson()) < 0)
            return 2;
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A test may leave background work running that posts to the main
    // thread: it ends before the application object does.
    zorv::platform::waitForBackgroundWork();
    return status;
}
