/*
 * Holds the list of themes and the selected id, and answers which theme is in force. create() and
 * createShared() construct a store and then call start(), which reads the bundled and user files,
 * checks the stored id and begins watching the palette. The getters work their answers out anew
 * from three observables, the files, the system's darkness and the selected id, so there is no
 * cached theme to keep in step. Changes arrive through setSelectedID(), reload() and
 * systemAppearanceChanged(), which update an observable before posting the notification.
 */
#include "settings/ThemeStore.h"

#include "settings/FileNameOrder.h"
#include "settings/PaletteAppearanceWatcher.h"
#include "settings/ThemeFile.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/AtomicFile.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>

#include <algorithm>

// The bundled themes are compiled into this static library; nothing refers to
// their resource data, so the linker keeps it only when it is registered by
// name. Q_INIT_RESOURCE must be used outside any namespace.
static void registerThemeResources()
{
    // A function-local static, so the registration runs on the first call and later reloads skip
    // it.
    static const bool registered = [] {
        Q_INIT_RESOURCE(Themes);
        return true;
    }();
    (void)registered;
}

namespace zorv {

namespace {

// Lives for the whole run; set before the store starts, so an observer of its
// first notifications finds it instead of building a second one.
ThemeStore* sharedStore = nullptr;

bool hasJsonExtension(const std::filesystem::path& path)
{
    // Lowers ASCII letters only, whatever the locale: "Dark.JSON" matches. A file called just
    // ".json" does not, since std::filesystem sees a leading dot as part of the stem.
    std::string extension = path.extension().native();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return extension == ".json";
}

} // namespace

ThemeStore::ThemeStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
    Locations locations, bool systemIsDark)
    : defaults_(defaults)
    , notifications_(notifications)
    , locations_(std::move(locations))
    , systemIsDark_(systemIsDark)
    , selectedID_(defaults.string(defaultsKey).value_or(std::string(automaticID)))
{
    // Set after the first value, which is taken from the defaults as it stands.
    selectedID_.setEffect(platform::everyAssignment([this] {
        // Saving and posting hang on the assignment itself, so setSelectedID() has nothing more to
        // do. The defaults are written first, so an observer of the notification finds the new id
        // there.
        defaults_.set(defaultsKey, platform::DefaultsValue(selectedID_.peek()));
        postDidChange();
    }));
}

// Defined here because the header only declares PaletteAppearanceWatcher, and unique_ptr needs the
// complete type to delete it.
ThemeStore::~ThemeStore() = default;

std::unique_ptr<ThemeStore> ThemeStore::create(platform::UserDefaults& defaults,
    platform::NotificationCenter& notifications, Locations locations, bool systemIsDark)
{
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<ThemeStore> store(new ThemeStore(defaults, notifications, std::move(locations), systemIsDark));
    store->start();
    return store;
}

void ThemeStore::start()
{
    // The files must be loaded before the stored id can be checked. This already posts didChange,
    // so an observer may still see an id whose theme is gone; file() then answers with a fallback.
    reload();
    const std::vector<Entry> all = entries();
    const std::string& selected = selectedID_.peek();
    if (std::none_of(all.begin(), all.end(), [&](const Entry& entry) { return entry.id == selected; })) {
        setSelectedID(std::string(automaticID));
        // Must follow the assignment, whose effect has just written "auto" under this key. A
        // stored "user.Old.json" without its file thus ends as "auto" in memory and no key in the
        // defaults.
        defaults_.remove(defaultsKey);
    }
    appearanceObservation_ = std::make_unique<PaletteAppearanceWatcher>([this](bool isDark) {
        systemAppearanceChanged(isDark);
    });
}

ThemeStore& ThemeStore::createShared()
{
    if (sharedStore)
        return *sharedStore;
    // Without a QGuiApplication there is no palette to ask, and the system counts as light.
    const bool dark = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && isDark(QGuiApplication::palette());
    sharedStore = new ThemeStore(platform::UserDefaults::standard(), platform::NotificationCenter::shared(),
        Locations{standardUserFolder()}, dark);
    sharedStore->start();
    return *sharedStore;
}

ThemeStore& ThemeStore::shared()
{
    return sharedStore ? *sharedStore : createShared();
}

std::optional<std::filesystem::path> ThemeStore::standardUserFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    // The generic data location has no application part, so userFolderName supplies it.
    // encodeName() gives the bytes Qt itself uses for file names.
    return std::filesystem::path(QFile::encodeName(data).toStdString()) / userFolderName;
}

bool ThemeStore::isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// The id is not checked against files(): an unknown one is stored as it is, and file() resolves it
// to a fallback.
void ThemeStore::setSelectedID(std::string id)
{
    selectedID_.set(std::move(id));
}

std::vector<ThemeStore::Entry> ThemeStore::entries() const
{
    // The automatic entry carries the theme it stands for at the moment, under its own id and
    // name. Through file(), a missing light theme falls back to the dark one here too.
    const std::optional<Entry> themed = file(systemIsDark() ? darkID : lightID);
    std::vector<Entry> all;
    all.reserve(files().size() + 1);
    all.push_back(Entry{std::string(automaticID), "Automatic", themed ? themed->theme : AudioEditorTheme::standard(),
        Entry::Source::automatic()});
    all.insert(all.end(), files().begin(), files().end());
    return all;
}

std::optional<ThemeStore::Entry> ThemeStore::current() const
{
    const std::string& selected = selectedID();
    // Because this gives the file's own entry, an export under "auto" is named after that theme
    // and not "Automatic copy".
    if (selected == automaticID)
        return file(systemIsDark() ? darkID : lightID);
    return file(selected);
}

AudioEditorTheme ThemeStore::currentTheme() const
{
    const std::optional<Entry> entry = current();
    return entry ? entry->theme : AudioEditorTheme::standard();
}

ThemeStore::Appearance ThemeStore::appearance() const
{
    // Judged by the theme and not by systemIsDark(), so a light theme on a dark desktop gives
    // light.
    const double luminance = AudioEditorTheme::luminance(currentTheme().rgba(AudioEditorThemeColor::topbarBg));
    return luminance < 0.5 ? Appearance::dark : Appearance::light;
}

QColor ThemeStore::topbarBackground() const
{
    // Alpha is the low byte: 0x20304080 becomes 0x203040FF.
    return AudioEditorTheme::color(currentTheme().rgba(AudioEditorThemeColor::topbarBg) | 0xFFu);
}

std::optional<ThemeStore::Entry> ThemeStore::file(std::string_view id) const
{
    const std::vector<Entry>& all = files();
    const auto withID = [&all](std::string_view wanted) {
        return std::find_if(all.begin(), all.end(), [wanted](const Entry& entry) { return entry.id == wanted; });
    };
    if (auto found = withID(id); found != all.end())
        return *found;
    if (auto dark = withID(darkID); dark != all.end())
        return *dark;
    // Bundled themes come first in the list, so this is a user's theme only when no bundled one
    // could be read.
    if (!all.empty())
        return all.front();
    return std::nullopt;
}

// The new list is complete before it replaces the old one, so observers never see half of it. The
// selected id is left alone even when its file has gone; if the file returns by a later reload,
// the choice holds again.
void ThemeStore::reload()
{
    std::vector<Entry> all = readBundled();
    std::vector<Entry> user = readUserFolder();
    all.insert(all.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
    files_.set(std::move(all));
    postDidChange();
}

std::vector<ThemeStore::Entry> ThemeStore::readBundled() const
{
    registerThemeResources();
    const QDir folder(locations_.resourceFolder);
    std::vector<std::string> names;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (name.startsWith(QLatin1StringView("Theme.")) && name.endsWith(QLatin1StringView(".json")))
            names.push_back(name.toStdString());
    }
    // UTF-8 byte order is code-point order.
    std::stable_sort(names.begin(), names.end());

    std::vector<Entry> entries;
    // For ":/themes" the paths become ":/themes/Theme.00.Dark.json" and so on; the leading ":/" is
    // what makes ThemeFile::load() read them as resources.
    const std::string prefix = QFile::encodeName(folder.path()).toStdString();
    for (const std::string& name : names) {
        if (auto entry = load(std::filesystem::path(prefix) / name, Entry::Source::bundled()))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<ThemeStore::Entry> ThemeStore::readUserFolder() const
{
    if (!locations_.userFolder)
        return {};
    const std::filesystem::path& folder = *locations_.userFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error); // a folder that cannot be made lists as empty

    std::vector<std::filesystem::path> paths;
    // The error_code forms report failures instead of throwing. The constructor sets error afresh,
    // so a failure from create_directories() does not by itself end the loop. An error midway
    // stops the listing but keeps the paths found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (hasJsonExtension(it->path()))
            paths.push_back(it->path());
    }
    // Directory iteration has no defined order, so the list is sorted to come out in name order.
    std::stable_sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
        return fileNameLess(a.filename().native(), b.filename().native());
    });

    std::vector<Entry> entries;
    for (const std::filesystem::path& path : paths) {
        // A folder called "x.json" gets this far and is dropped here, as are files that are no
        // theme.
        if (auto entry = load(path, Entry::Source::user(path)))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<std::filesystem::path> ThemeStore::exportCurrent()
{
    const std::optional<Entry> entry = current();
    if (!entry)
        return std::nullopt;
    const std::optional<std::filesystem::path> written = writeExport(*entry);
    if (!written)
        return std::nullopt;
    reload();
    // The new entry is found by its location, which readUserFolder() builds from the same folder
    // path as writeExport(). entries() returns a copy, so candidate stays valid even if an
    // observer of the selection reloads the list.
    for (const Entry& candidate : entries()) {
        if (candidate.source == Entry::Source::user(*written)) {
            setSelectedID(candidate.id);
            break;
        }
    }
    return written;
}

std::optional<std::filesystem::path> ThemeStore::writeExport(const Entry& entry) const
{
    if (!locations_.userFolder)
        return std::nullopt;
    const std::filesystem::path& folder = *locations_.userFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        platform::log("Theme not exported: cannot create " + folder.string() + ": " + error.message());
        return std::nullopt;
    }
    const std::string text = ThemeFile::exportText(entry);
    // The first free name. Anything at a name, a dangling link included,
    // makes it taken, so an export never writes through a link.
    constexpr int lastTry = 100000;
    // For "Dark" this tries "Dark copy.json", then "Dark copy 2.json", "Dark copy 3.json" and so
    // on; the bound makes the search end.
    for (int n = 1; n <= lastTry; ++n) {
        const std::filesystem::path candidate = folder / ThemeFile::exportFileName(entry.name, n);
        const auto status = std::filesystem::symlink_status(candidate, error);
        // The type is tested before error, because a missing file, the case wanted here, may be
        // reported with error set as well. Any other type with an error means the name could not
        // be examined, and the export stops.
        if (status.type() != std::filesystem::file_type::not_found) {
            if (error) {
                platform::log("Theme not exported: " + candidate.string() + ": " + error.message());
                return std::nullopt;
            }
            continue;
        }
        std::string reason;
        if (!platform::writeFileAtomically(candidate, text, reason)) {
            platform::log("Theme not exported: " + reason);
            return std::nullopt;
        }
        return candidate;
    }
    return std::nullopt;
}

void ThemeStore::systemAppearanceChanged(bool isDark)
{
    // A palette can change without crossing between light and dark; such changes end here.
    if (isDark == systemIsDark_.peek())
        return;
    // Stored whatever is selected, so the automatic entry and a later switch to "auto" follow the
    // current appearance.
    systemIsDark_.set(isDark);
    if (selectedID_.peek() == automaticID)
        postDidChange();
}

std::optional<ThemeStore::Entry> ThemeStore::load(const std::filesystem::path& location, Entry::Source source)
{
    return ThemeFile::load(location, std::move(source));
}

// Observers get the store itself as the object and read the new state from it, so callers change
// that state before calling this.
void ThemeStore::postDidChange()
{
    notifications_.post(didChange, this);
}

} // namespace zorv
