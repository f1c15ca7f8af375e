// The main of every test program: folders of the program's own for
// everything it writes (ProgramFolders.h), so no test reads or writes a
// person's real home, settings, Trash or /tmp, and a QApplication on the
// offscreen platform (main-thread dispatch and widgets need one).
#include "support/ChildCalls.h"
#include "support/ProgramFolders.h"
#include "support/TestScreens.h"

#include "platform/threads/Dispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include <clocale>
#include <cstdlib>
#include <iostream>

namespace {

// Numbers each test's calls that run code in a child (ChildCalls.h).
class ChildCallsListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { zorv::test::ChildCalls::testStarts(); }
};

} // namespace

int main(int argc, char** argv)
{
    // Made first and removed last: the application may write there as it ends.
    const zorv::test::ProgramFolders folders;
    if (folders.error()) {
        std::cerr << "no folders of the test program's own: " << *folders.error() << '\n';
        return 2;
    }
    // The offscreen platform with the test screens (TestScreens.h).
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == QStringLiteral("offscreen")) {
        const QString screens = QFile::decodeName((folders.root() / "screens.json").c_str());
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly) || file.write(zorv::test::offscreenScreensJson()) < 0)
            return 2;
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ChildCallsListener);
    const int status = RUN_ALL_TESTS();
    // A test may leave background work running that posts to the main
    // thread: it ends before the application object does.
    zorv::platform::waitForBackgroundWork();
    return status;
}
