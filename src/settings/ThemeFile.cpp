/*
 * Turns theme files into ThemeEntry values and entries back into file text. load() fetches the
 * contents, from Qt's resources or from disk, and passes them to read(), which parses the JSON,
 * picks out the theme object, leaves the colours to AudioEditorTheme and builds the entry. A
 * failure at any of these steps comes back as an empty optional without a reason. For export,
 * exportText() makes the contents and exportFileName() the name. The functions share no state.
 */
#include "settings/ThemeFile.h"

#include "platform/text/NumberFormat.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cinttypes>
#include <cmath>
#include <fstream>

namespace zorv::ThemeFile {

namespace {

QString qstring(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> readResource(const QString& path)
{
    QFile file(path);
    // The size is checked before opening, so an oversized resource is never read.
    if (file.size() > static_cast<qint64>(maxFileBytes) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path)
{
    // Only regular files (links followed): opening a pipe or a device that
    // happens to be called "x.json" could block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes passes, while a
    // larger one fills all 1048577 and is refused below.
    std::string contents(maxFileBytes + 1, '\0');
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is the normal case
    // here, so bad() is what tells a real read error.
    if (in.bad())
        return std::nullopt;
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxFileBytes)
        return std::nullopt;
    contents.resize(got);
    return contents;
}

// The colour object: "audio_editor" whatever its type (anything but an
// object reads no colour), else the theme object itself in the flat form.
std::optional<QJsonValue> colourObject(const QJsonObject& theme)
{
    if (const auto member = theme.constFind(QLatin1StringView("audio_editor")); member != theme.constEnd())
        return member.value();
    if (theme.contains(QLatin1StringView("wave_bg")))
        return QJsonValue(theme);
    return std::nullopt;
}

// The file name goes in with its extension, so "Theme.00.Dark.json" gives
// "bundled.Theme.00.Dark.json", the form of ThemeStore::darkID. The prefix keeps a user file of
// the same name apart.
std::string idFor(std::string_view fileName, const ThemeEntry::Source& source)
{
    switch (source.kind) {
    case ThemeEntry::Source::Kind::user:
        return "user." + std::string(fileName);
    case ThemeEntry::Source::Kind::bundled:
        return "bundled." + std::string(fileName);
    case ThemeEntry::Source::Kind::automatic:
        break;
    }
    return "auto";
}

// A text as a JSON string literal, quotes and escapes included.
std::string jsonString(const std::string& text)
{
    // QJsonDocument holds an array or an object, not a bare string, hence the array of one.
    // Compact output puts no whitespace around it, so the brackets are exactly the first and last
    // bytes.
    const QByteArray array = QJsonDocument(QJsonArray{qstring(text)}).toJson(QJsonDocument::Compact);
    // ["..."] without its brackets.
    return std::string(array.constData() + 1, static_cast<std::size_t>(array.size() - 2));
}

} // namespace

std::optional<ThemeEntry> read(std::string_view contents, std::string_view fileName, ThemeEntry::Source source)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(contents.data(), static_cast<qsizetype>(contents.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    const QJsonObject top = document.object();
    const QJsonValue themeMember = top.value(QLatin1StringView("theme"));
    const QJsonObject theme = themeMember.isObject() ? themeMember.toObject() : top;

    const auto colours = colourObject(theme);
    if (!colours)
        return std::nullopt;
    AudioEditorTheme::ParsedColors parsed = AudioEditorTheme::parse(*colours, {});
    // JSON in which no colour is recognised is not a theme.
    if (parsed.recognized == 0)
        return std::nullopt;

    const QJsonValue nameMember = theme.value(QLatin1StringView("name"));
    // A file name on Linux need not be UTF-8.
    std::string name = nameMember.isString()
        ? nameMember.toString().toStdString()
        : platform::replacingInvalidUtf8(std::filesystem::path(fileName).stem().native());
    // Without a "name", "Theme.00.Dark.json" has the stem "Theme.00.Dark" and is shown as "Dark";
    // a user file called the same keeps the full stem.
    if (source.kind == ThemeEntry::Source::Kind::bundled)
        name = bundledName(name);

    const QJsonValue radius = theme.value(QLatin1StringView("topbar_button_radius"));
    ThemeEntry entry;
    // idFor() reads source, so it has to run before source is moved into the entry.
    entry.id = idFor(fileName, source);
    entry.name = std::move(name);
    entry.theme.colors = parsed.colors;
    entry.theme.buttonRadius = radius.isDouble() ? radius.toDouble() : 2.0;
    entry.source = std::move(source);
    return entry;
}

std::optional<ThemeEntry> load(const std::filesystem::path& location, ThemeEntry::Source source)
{
    const std::string& path = location.native();
    // std::filesystem cannot see Qt resources, so the prefix alone decides which reader is used.
    const auto contents = path.starts_with(":/") ? readResource(QString::fromStdString(path)) : readRegularFile(location);
    if (!contents)
        return std::nullopt;
    return read(*contents, location.filename().native(), std::move(source));
}

std::string bundledName(std::string_view name)
{
    QString rest = qstring(name);
    if (!rest.startsWith(QLatin1StringView("Theme.")))
        return std::string(name);
    rest.remove(0, 6);
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0)
        return rest.toStdString();
    // "Theme.00.Dark" has become "00.Dark": both characters before the dot are numeric, so "Dark"
    // remains. In "Dark.Blue" the "D" stops the loop and the whole rest is the name.
    for (qsizetype i = 0; i < dot; ++i) {
        if (!rest.at(i).isNumber())
            return rest.toStdString();
    }
    return rest.mid(dot + 1).toStdString();
}

std::string radiusText(double radius)
{
    // Truncation is defined only for a value an int64 can hold; 2^63 itself
    // is already too large.
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::trunc(radius);
    // Written as a negation so that NaN, for which both comparisons are false, also takes the
    // default.
    if (!(whole >= -limit && whole < limit))
        return "2";
    return platform::formatC("%" PRId64, static_cast<std::int64_t>(whole));
}

std::string exportText(const ThemeEntry& entry)
{
    std::string text = "{\n  \"theme\": {\n";
    text += "    \"name\": " + jsonString(entry.name + " copy") + ",\n";
    text += "    \"topbar_button_radius\": " + radiusText(entry.theme.buttonRadius) + ",\n";
    std::vector<std::string> colours = AudioEditorTheme::exportLines(entry.theme.colors, "    ");
    // Needs exportLines() to return at least one line and to end the last one with a comma.
    colours.back().pop_back(); // the colour object is the theme object's last member
    for (const std::string& line : colours)
        text += line + "\n";
    text += "  }\n}\n";
    return text;
}

std::string exportFileName(std::string_view name, int n)
{
    std::string component(name);
    for (char& c : component) {
        // A "/" would split the name into folders, and a NUL would cut it short in system calls.
        if (c == '/' || c == '\0')
            c = '-';
    }
    if (n <= 1)
        return component + " copy.json";
    return component + " copy " + std::to_string(n) + ".json";
}

} // namespace zorv::ThemeFile
