#include "settings/KeyboardLayout.h"

#include "platform/Log.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>

namespace zorv {

struct KeyboardLayout::Impl {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_mod_mask_t shiftMask = 0;

    ~Impl()
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

namespace {

const char* orNull(const std::string& field)
{
    return field.empty() ? nullptr : field.c_str();
}

// The level of a key (in one layout) whose only keysym is `keysym`.
std::optional<xkb_level_index_t> levelOf(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
                                         xkb_keysym_t keysym)
{
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) == 1 && syms[0] == keysym)
            return level;
    }
    return std::nullopt;
}

// The smallest modifier set with Shift in it that selects this level; none
// when Shift plays no part in reaching it.
std::optional<xkb_mod_mask_t> shiftedMaskFor(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
                                             xkb_level_index_t level, xkb_mod_mask_t shiftMask)
{
    std::array<xkb_mod_mask_t, 32> masks{};
    const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, keycode, layout, level, masks.data(), masks.size());
    std::optional<xkb_mod_mask_t> best;
    for (std::size_t i = 0; i < std::min(count, masks.size()); ++i)
        if ((masks[i] & shiftMask) && (!best || std::popcount(masks[i]) < std::popcount(*best)))
            best = masks[i];
    return best;
}

std::string unquoted(std::string value)
{
    while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout> KeyboardLayout::compile(const Names& names)
{
    auto impl = std::make_unique<Impl>();
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!impl->context)
        return nullptr;
    // A layout that does not compile is reported once by the caller, not by
    // xkbcommon's own chatter on standard error.
    xkb_context_set_log_level(impl->context, XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names rules{orNull(names.rules), orNull(names.model), orNull(names.layout), orNull(names.variant),
                               orNull(names.options)};
    impl->keymap = xkb_keymap_new_from_names(impl->context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!impl->keymap)
        return nullptr;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(impl->keymap, XKB_MOD_NAME_SHIFT);
    if (shift == XKB_MOD_INVALID)
        return nullptr;
    impl->shiftMask = xkb_mod_mask_t(1) << shift;
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl)));
}

const KeyboardLayout* KeyboardLayout::system()
{
    static const std::unique_ptr<KeyboardLayout> layout = [] {
        Names names;
        const char* fromEnvironment = std::getenv("XKB_DEFAULT_LAYOUT");
        if (!fromEnvironment || !*fromEnvironment)
            names = readKeyboardFile("/etc/default/keyboard").value_or(Names{});
        auto compiled = compile(names);
        if (!compiled)
            platform::log("Keyboard layout \"" + names.layout + "\" could not be compiled; shifted shortcut keys are matched as typed");
        return compiled;
    }();
    return layout.get();
}

std::optional<KeyboardLayout::Names> KeyboardLayout::readKeyboardFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    Names names;
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        std::string value = unquoted(line.substr(equals + 1));
        if (name == "XKBMODEL")
            names.model = std::move(value);
        else if (name == "XKBLAYOUT")
            names.layout = std::move(value);
        else if (name == "XKBVARIANT")
            names.variant = std::move(value);
        else if (name == "XKBOPTIONS")
            names.options = std::move(value);
    }
    if (names.layout.empty())
        return std::nullopt;
    return names;
}

std::string KeyboardLayout::keysymText(std::uint32_t keysym)
{
    std::array<char, 8> buffer{};
    const int written = xkb_keysym_to_utf8(keysym, buffer.data(), buffer.size());
    if (written <= 1) // 0: not a character; 1: only the terminating zero
        return {};
    return std::string(buffer.data(), std::size_t(written - 1));
}

std::optional<std::string> KeyboardLayout::charactersWithoutShift(std::uint32_t keycode, std::uint32_t keysym) const
{
    xkb_keymap* keymap = impl_->keymap;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        const auto level = levelOf(keymap, keycode, layout, keysym);
        if (!level)
            continue;
        const auto shifted = shiftedMaskFor(keymap, keycode, layout, *level, impl_->shiftMask);
        if (!shifted)
            return keysymText(keysym);
        xkb_state* state = xkb_state_new(keymap);
        if (!state)
            return std::nullopt;
        xkb_state_update_mask(state, *shifted & ~impl_->shiftMask, 0, 0, 0, 0, layout);
        const xkb_keysym_t unshifted = xkb_state_key_get_one_sym(state, keycode);
        xkb_state_unref(state);
        return keysymText(unshifted);
    }
    return std::nullopt;
}

} // namespace zorv
