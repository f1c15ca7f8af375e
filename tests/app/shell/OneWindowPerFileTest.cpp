// A name opens the file the system opens for it, whichever way it comes in
// (the command line, a later start, a drop, Open Recent), and one file has
// one window: any other name of an open file brings that window forward. A
// name that is not UTF-8 opens by its bytes and shows replacement characters.
#include "app/document/NamesOfOneFile.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/RecentDocuments.h"
#include "platform/defaults/UserDefaults.h"
#include "support/AlertAnswers.h"
#include "support/InFolder.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::NamesOfOneFile;

using Alert = test::AskedAlert;

class OneWindowPerFile : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    void start()
    {
        platform::UserDefaults::standard().remove(DocumentWindowController::frameName);
        platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
        alerts.clear();
        AppDelegate::Options options;
        options.startAudioDevices = false;
        options.alert = [this](const QString& text, const QString& detail) { alerts.push_back({text, detail, {}}); };
        options.terminate = [] {};
        delegate = std::make_unique<AppDelegate>(std::move(options));
    }
    void stop()
    {
        delegate.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<DocumentWindowController*> documentWindows() const { return test::documentWindows(*delegate); }
    bool settledWith(std::size_t windows) const
    {
        return delegate->pendingOpens() == 0 && documentWindows().size() == windows;
    }
    static bool activate(QWidget& window)
    {
        window.activateWindow();
        return test::runMainLoopUntil([&] { return QApplication::activeWindow() == &window; });
    }

    std::unique_ptr<AppDelegate> delegate;
    std::vector<Alert> alerts;
};

// The Open Recent item of a window's menu bar titled `title`, as the menu
// shows it when it opens.
QAction* recentItem(QMenuBar& bar, const QString& title)
{
    if (QMenu* recent = test::openRecentMenu(bar))
        for (QAction* entry : recent->actions())
            if (entry->text() == title)
                return entry;
    return nullptr;
}

TEST_F(OneWindowPerFile, EachWayInOpensTheFileTheSystemNames)
{
    enum class Way { commandLine, laterStart, drop, openRecent };
    for (const Way way : {Way::commandLine, Way::laterStart, Way::drop, Way::openRecent}) {
        SCOPED_TRACE(int(way));
        stop();
        start();
        NamesOfOneFile names;
        switch (way) {
        case Way::commandLine: {
            const test::InFolder inFolder(names.top());
            delegate->finishLaunching({"sub/../x.wav"});
            break;
        }
        case Way::laterStart:
            delegate->openFiles({names.throughLinkedFolder()});
            break;
        case Way::drop:
            delegate->checkEmptyWindow();
            test::dropOnDropWindow({QUrl::fromLocalFile(QString::fromStdString(names.throughLinkedFolder().string()))});
            break;
        case Way::openRecent: {
            // As stored by an earlier run; opened from the menu of another window.
            delegate->openFiles({names.decoy});
            ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(1); }));
            platform::DefaultsValue::Array stored{platform::DefaultsValue(names.throughLinkedFolder().string())};
            platform::UserDefaults::standard().set(RecentDocuments::defaultsKey, std::move(stored));
            QAction* item = recentItem(*documentWindows().front()->menuBar(), QStringLiteral("x.wav"));
            ASSERT_NE(item, nullptr);
            item->trigger();
            ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(2); }));
            break;
        }
        }
        ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate->pendingOpens() == 0 && !documentWindows().empty(); }));
        const auto document = delegate->documents().documents().back();
        ASSERT_TRUE(document->fileURL());
        EXPECT_EQ(test::realPath(*document->fileURL()), test::realPath(names.file));
        EXPECT_EQ(document->model().frameCount(), NamesOfOneFile::fileFrames);
        EXPECT_EQ(documentWindows().back()->windowTitle(), QStringLiteral("x.wav[*]"));
        EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(OneWindowPerFile, AnyNameOfAnOpenFileBringsItsOneWindowForward)
{
    NamesOfOneFile names;
    delegate->openFiles({names.file});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(1); }));
    DocumentWindowController* window = documentWindows().front();
    delegate->openFiles({names.decoy});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(2); }));
    DocumentWindowController* other = documentWindows().back();

    for (const fs::path& name : {names.symbolicLink(), names.hardLink(), names.throughLinkedFolder(), names.file}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(activate(*other));
        delegate->openFiles({name});
        EXPECT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == window; }));
        EXPECT_TRUE(settledWith(2));
    }
    // Several names of it at once, as a later start hands them over.
    ASSERT_TRUE(activate(*other));
    delegate->openFiles({names.hardLink(), names.symbolicLink()});
    EXPECT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == window; }));
    EXPECT_TRUE(settledWith(2));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OneWindowPerFile, NamesOfOneFileOpenedTogetherMakeOneWindow)
{
    NamesOfOneFile names;
    delegate->openFiles({names.symbolicLink(), names.file, names.hardLink(), names.throughLinkedFolder()});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate->pendingOpens() == 0; }));
    ASSERT_EQ(documentWindows().size(), 1u);
    EXPECT_EQ(documentWindows().front()->windowTitle(), QStringLiteral("lx.wav[*]")) << "the first name given";
}

TEST_F(OneWindowPerFile, ANameThatIsNotUtf8OpensByItsBytesAndShowsReplacementCharacters)
{
    NamesOfOneFile names;
    const fs::path file = names.folder.writeWav("caf\xe9.wav", test::rampBuffer(NamesOfOneFile::fileFrames, 1, 44100));
    const QString shown = QStringLiteral("caf\uFFFD.wav");
    delegate->openFiles({file});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(1); }));
    DocumentWindowController* window = documentWindows().front();
    EXPECT_EQ(window->windowTitle(), shown + QStringLiteral("[*]"));
    EXPECT_EQ(window->document().fileURL(), file);
    EXPECT_TRUE(alerts.empty());
    // The recent list keeps the bytes and shows the name as the title does.
    EXPECT_EQ(delegate->recentDocuments().files(), (std::vector<fs::path>{file}));
    ASSERT_TRUE(platform::UserDefaults::standard().flush());
    platform::UserDefaults onDisk(platform::UserDefaults::standardPath());
    EXPECT_EQ(RecentDocuments(onDisk).files(), (std::vector<fs::path>{file})) << "as the settings file keeps it";

    // Opened again from the menu of another window once it is closed.
    delegate->openFiles({names.decoy});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(2); }));
    window->close();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(1); }));
    QAction* item = recentItem(*documentWindows().front()->menuBar(), shown);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settledWith(2); }));
    EXPECT_EQ(delegate->documents().documents().back()->fileURL(), file);
    EXPECT_TRUE(alerts.empty());

    // A drop names it in a URL of its own bytes; being open, its window comes forward.
    const QUrl url = QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(file.string()).toPercentEncoding("/"));
    QMimeData data;
    data.setUrls({url});
    EXPECT_EQ(DocumentHostingView::audioFiles(&data, false), (std::vector<fs::path>{file}));

    // A missing one is named in its alert as the title names it.
    delegate->openFiles({names.folder.path("gon\xe9.wav")});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate->pendingOpens() == 0; }));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, QStringLiteral("The document “gon\uFFFD.wav” could not be opened."));
    fs::remove(file); // the temporary folder cannot name it
}

} // namespace
} // namespace zorv
