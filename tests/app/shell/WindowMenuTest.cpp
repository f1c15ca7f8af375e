// The Window menu's list of windows: in the order they were opened, each
// document named after its file, with the folder where names repeat.

#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/DocumentWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeStore.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {

class WindowMenuTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        windows_.clear();
        test::closeAllWindows();
    }

    DocumentWindowController& openWindow(const std::string& file)
    {
        auto document = AudioDocument::create(player_);
        std::filesystem::create_directories(files_.path(file).parent_path());
        document->read(files_.writeWav(file, test::rampBuffer(441, 1, 44100)));
        auto window = std::make_unique<DocumentWindowController>(
            *document, DocumentWindowController::Services{shell_, platform::UserDefaults::standard(),
                                                          ThemeStore::shared(), platform::NotificationCenter::shared(),
                                                          {}, {}, {}, {}, {}});
        window->show();
        documents_.push_back(document);
        windows_.push_back(std::move(window));
        return *windows_.back();
    }

    // The items of the window list, as the menu of `window` shows them.
    static std::vector<QAction*> windowList(DocumentWindowController& window)
    {
        for (QAction* top : window.menuBar()->actions()) {
            if (top->text() != QStringLiteral("Window"))
                continue;
            emit top->menu()->aboutToShow();
            std::vector<QAction*> items;
            const QList<QAction*> all = top->menu()->actions();
            const auto last = std::find_if(all.rbegin(), all.rend(), [](QAction* a) { return a->isSeparator(); });
            for (auto item = last.base(); item != all.end(); ++item)
                items.push_back(*item);
            return items;
        }
        return {};
    }

    test::TestFolder files_;
    test::RecordingPlayer player_;
    test::RecordingShell shell_;
    std::vector<std::shared_ptr<AudioDocument>> documents_;
    std::vector<std::unique_ptr<DocumentWindowController>> windows_;
};

// Seven takes of one name from seven folders and one file of its own name,
// opened in an order that is neither by name nor by folder.
TEST_F(WindowMenuTest, WindowsAreListedInTheOrderOpenedAndRepeatedNamesShowTheirFolders)
{
    const std::vector<std::pair<std::string, QString>> opened{
        {"session/e/take.wav", "take.wav — e"}, {"session/b/take.wav", "take.wav — b"},
        {"session/g/take.wav", "take.wav — g"}, {"hum.wav", "hum.wav"},
        {"session/a/take.wav", "take.wav — a"}, {"session/f/take.wav", "take.wav — f"},
        {"session/c/take.wav", "take.wav — c"}, {"session/d/take.wav", "take.wav — d"},
    };
    for (const auto& [file, title] : opened)
        openWindow(file);
    for (std::size_t own : {std::size_t{0}, std::size_t{3}, opened.size() - 1}) {
        SCOPED_TRACE(own);
        const std::vector<QAction*> items = windowList(*windows_[own]);
        ASSERT_EQ(items.size(), opened.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->text().toStdString(), opened[i].second.toStdString()) << i;
            EXPECT_EQ(items[i]->isChecked(), i == own) << i;
        }
    }
    // An item brings its own window forward.
    windowList(*windows_[0])[4]->trigger();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return windows_[4]->isActiveWindow(); }));
}

} // namespace
} // namespace zorv
