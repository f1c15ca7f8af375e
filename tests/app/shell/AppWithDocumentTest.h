#pragma once

// A test fixture running the application's delegate with one document open.

#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/Preferences.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>

namespace zorv::test {

class AppWithDocumentTest : public ::testing::Test {
protected:
    // Starts the delegate with `options` (no sound server, every alert a
    // failure, ending the process only as options.terminate does, which
    // does nothing unless given) on `file`, and waits for its window.
    void launch(AppDelegate::Options options, const std::filesystem::path& file)
    {
        platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
        options.startAudioDevices = false;
        options.alert = [](const QString& text, const QString& detail) {
            ADD_FAILURE() << text.toStdString() << ": " << detail.toStdString();
        };
        if (!options.terminate)
            options.terminate = [] {};
        delegate_ = std::make_unique<AppDelegate>(std::move(options));
        delegate_->finishLaunching({file});
        ASSERT_TRUE(test::runMainLoopUntil([&] { return window() != nullptr; }));
    }
    void TearDown() override
    {
        delegate_.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DocumentWindowController* window() const
    {
        const auto& documents = delegate_->documents().documents();
        return documents.empty() ? nullptr : dynamic_cast<DocumentWindowController*>(documents.front()->window());
    }
    AudioDocument& document() const { return window()->document(); }

    std::unique_ptr<AppDelegate> delegate_;
    test::TestFolder files_;
};

} // namespace zorv::test
