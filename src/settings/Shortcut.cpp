#include "settings/Shortcut.h"

#include "settings/KeyPress.h"
#include "settings/SpecialKey.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

namespace zorv {

namespace {

// Shift taken away: a second candidate is matched without it.
constexpr std::uint64_t maskWithoutShift = Shortcut::modifierMask & ~Shortcut::shift;

// The text lower-cased when it is exactly one character (one grapheme
// cluster) that can name a key: none for control characters and for the
// private-use range from U+F700 on, where function keys live.
std::optional<std::string> keyCharacter(const std::string& text)
{
    const QString lower = QString::fromStdString(text).toLower();
    if (lower.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    if (graphemes.toNextBoundary() != lower.size())
        return std::nullopt;
    const char32_t first = lower.toUcs4().front();
    if (first < 0x20 || first >= 0xF700)
        return std::nullopt;
    return lower.toStdString();
}

std::optional<std::string> keyName(const KeyPress& press)
{
    if (const auto special = SpecialKey::forQtKey(press.qtKey))
        return std::string(special->name);
    return keyCharacter(press.characters);
}

} // namespace

std::optional<Shortcut> Shortcut::named(const KeyPress& press)
{
    auto name = keyName(press);
    if (!name)
        return std::nullopt;
    return Shortcut{std::move(*name), press.modifierFlags & modifierMask};
}

std::vector<Shortcut> Shortcut::candidates(const KeyPress& press)
{
    const auto first = named(press);
    if (!first)
        return {};
    std::vector<Shortcut> list{*first};

    if (first->modifiers & shift) {
        const auto shifted = keyCharacter(press.charactersWithShift);
        if (shifted && *shifted != first->key)
            list.push_back({*shifted, press.modifierFlags & maskWithoutShift});
    }

    // A layout whose "+" needs Shift also reaches a command bound to "=".
    const std::size_t before = list.size();
    for (std::size_t i = 0; i < before; ++i)
        if (list[i].key == "+")
            list.push_back({"=", list[i].modifiers});

    // Either delete key also reaches the command bound to the other.
    if (first->key == "forwardDelete")
        list.push_back({"delete", first->modifiers});
    else if (first->key == "delete")
        list.push_back({"forwardDelete", first->modifiers});
    return list;
}

std::string Shortcut::displayString() const
{
    // Qt's order, so a tooltip reads like the menu item beside it.
    QString text;
    if (modifiers & meta)
        text += QStringLiteral("Meta+");
    if (modifiers & ctrl)
        text += QStringLiteral("Ctrl+");
    if (modifiers & alt)
        text += QStringLiteral("Alt+");
    if (modifiers & shift)
        text += QStringLiteral("Shift+");
    if (const auto special = SpecialKey::named(key))
        text += QString::fromUtf8(special->displayText.data(), qsizetype(special->displayText.size()));
    else
        text += QString::fromStdString(key).toUpper();
    return text.toStdString();
}

QKeySequence Shortcut::keySequence() const
{
    int qtKey = 0;
    if (const auto special = SpecialKey::named(key)) {
        qtKey = special->qtKey;
    } else {
        // Qt names a character key by its upper-case code point (Key_A, Key_Eacute).
        const QList<uint> codePoints = QString::fromStdString(key).toUcs4();
        if (codePoints.size() != 1)
            return {};
        qtKey = int(QChar::toUpper(char32_t(codePoints.front())));
    }
    return QKeySequence(QKeyCombination(qtModifiers(modifiers), Qt::Key(qtKey)));
}

std::uint64_t Shortcut::modifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= shift;
    if (modifiers & Qt::MetaModifier)
        flags |= meta;
    if (modifiers & Qt::AltModifier)
        flags |= alt;
    if (modifiers & Qt::ControlModifier)
        flags |= ctrl;
    if (modifiers & Qt::KeypadModifier)
        flags |= numericPad;
    return flags;
}

Qt::KeyboardModifiers Shortcut::qtModifiers(std::uint64_t modifiers)
{
    Qt::KeyboardModifiers qt;
    if (modifiers & shift)
        qt |= Qt::ShiftModifier;
    if (modifiers & meta)
        qt |= Qt::MetaModifier;
    if (modifiers & alt)
        qt |= Qt::AltModifier;
    if (modifiers & ctrl)
        qt |= Qt::ControlModifier;
    return qt;
}

} // namespace zorv
