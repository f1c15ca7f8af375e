#pragma once

// The models behind the preference panes, each on settings of its own, and a
// desktop that records what the Theme pane asks of it.

#include "playback/FakeAudioOutputSystem.h"
#include "settings/SettingsTestSupport.h"

#include "playback/AudioDevices.h"
#include "settings/PreferencesModel.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "settings/ThemeStore.h"
#include "ui/prefs/PreferencesModels.h"
#include "ui/prefs/ThemeWorkspace.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <vector>

namespace zorv::test {

// Lets the queued refreshes of the panes run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline platform::AudioSink sink(uint32_t index, std::string name, std::string description)
{
    return {index, std::move(name), std::move(description), 48000};
}

class PrefsSandbox {
public:
    PrefsSandbox()
    {
        sound.sinkList = std::vector<platform::AudioSink>{sink(3, "alsa.speakers", "Built-in Speakers"),
                                                          sink(7, "usb.dac", "USB DAC")};
        sound.defaultSink = 3;
        devices = std::make_unique<AudioDevices>(sound, settings.defaults());
        themes = ThemeStore::create(settings.defaults(), settings.notifications(), {themesFolder()}, true);
    }

    // Not created until something creates it.
    std::filesystem::path themesFolder() const
    {
        return std::filesystem::path(data_.path().toStdString()) / "Zorv Vired" / "Zorv Audio Editor" / "Themes";
    }

    ui::ThemeWorkspace workspace()
    {
        return {[this] { return std::optional(themesFolder()); },
                [this](const std::filesystem::path& folder) { openedFolders.push_back(folder); },
                [this](const std::filesystem::path& file, ui::ThemeWorkspace::NotShown notShown) {
                    revealedFiles.push_back(file);
                    // As a desktop's answer, it comes later.
                    if (revealFails)
                        QTimer::singleShot(0, QCoreApplication::instance(), std::move(notShown));
                }};
    }

    ui::PreferencesModels models()
    {
        return {general, *devices, shortcuts, recorder, *themes, workspace()};
    }

    SettingsSandbox settings;
    FakeAudioOutputSystem sound;
    ShortcutStore shortcuts{settings.defaults(), settings.notifications()};
    ShortcutRecorder recorder{shortcuts};
    PreferencesModel general{settings.defaults()};
    std::unique_ptr<AudioDevices> devices;
    std::unique_ptr<ThemeStore> themes;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<std::filesystem::path> revealedFiles;
    // No file manager answers: every file shown is reported not shown.
    bool revealFails = false;

private:
    QTemporaryDir data_;
};

} // namespace zorv::test
