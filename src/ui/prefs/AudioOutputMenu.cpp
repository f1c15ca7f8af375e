/*
 * Works out the picker's rows and the selected index as a plain value, with no widget involved.
 * `of` reads the three inputs from the device list and `make` derives everything from them, so
 * equal inputs give equal menus that can be compared.
 */
#include "ui/prefs/AudioOutputMenu.h"

#include "playback/AudioDevices.h"

namespace zorv::ui {
namespace {

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The name of the system's default output, or an em dash when the list does
// not hold it.
QString defaultOutputName(const std::vector<AudioOutputDevice>& outputs, uint32_t defaultOutputID)
{
    for (const AudioOutputDevice& device : outputs)
        if (device.id == defaultOutputID)
            return qText(device.name);
    return QStringLiteral("\u2014");
}

} // namespace

AudioOutputMenu AudioOutputMenu::make(const std::vector<AudioOutputDevice>& outputs, uint32_t defaultOutputID,
                                      const std::optional<std::string>& selectedUID)
{
    using Kind = Entry::Kind;
    AudioOutputMenu menu;
    menu.entries.push_back({Kind::systemOutput,
                            QStringLiteral("System Output (") + defaultOutputName(outputs, defaultOutputID)
                                + QLatin1Char(')'),
                            std::nullopt});

    std::optional<std::size_t> chosen;
    // Runs only when a uid was chosen and stops at the first match, so of two devices with the
    // same uid the earlier one counts as chosen.
    for (std::size_t i = 0; i < outputs.size() && selectedUID && !chosen; ++i)
        if (outputs[i].uid == *selectedUID)
            chosen = i;
    menu.chosenMissing = selectedUID && !chosen;
    if (menu.chosenMissing) {
        menu.entries.push_back(
            {Kind::notConnected, QStringLiteral("Not connected (") + qText(*selectedUID) + QLatin1Char(')'), selectedUID});
        // The entry just added sits straight after the system output; without a choice `selected`
        // stays 0.
        menu.selected = 1;
    }

    menu.entries.push_back({Kind::divider, {}, std::nullopt});
    const std::size_t firstDevice = menu.entries.size();
    for (const AudioOutputDevice& device : outputs)
        menu.entries.push_back({Kind::device, qText(device.name), device.uid});
    // A chosen device that is present means no "Not connected" entry, so firstDevice is 2 and the
    // second device (chosen = 1) gets index 3.
    if (chosen)
        menu.selected = firstDevice + *chosen;
    return menu;
}

AudioOutputMenu AudioOutputMenu::of(const AudioDevices& devices)
{
    return make(devices.outputs.get(), devices.defaultOutputID.get(), devices.selectedUID.get());
}

} // namespace zorv::ui
