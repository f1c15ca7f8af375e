/*
 * Wraps an xkbcommon keymap and uses it to work out what a key would have typed without Shift.
 * Both factories take a context from newImpl(), load a keymap their own way and finish in
 * withKeymap(), which refuses a missing keymap and records the Shift bit. A lookup goes backwards
 * from the keysym to its level and to the modifiers that select it, then replays the key with
 * Shift removed. Each lookup makes its own xkb_state, so the shared keymap is just read.
 */
#include "settings/KeyboardLayout.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bit>

namespace zorv {

// Owns one reference to the context and one to the keymap. The keymap stays null until a factory
// loads it, and shiftMask is 0 until withKeymap() sets it.
struct KeyboardLayout::Impl {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_mod_mask_t shiftMask = 0;

    ~Impl()
    {
        // Both unref calls accept null, so a half-built Impl can be dropped at any stage.
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

namespace {

// xkbcommon reads a null rule name as "use the default". The pointer borrows the string's buffer,
// so the string must outlive its use.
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
        // Levels with no keysym or several are passed over, and the lowest matching level wins. On
        // a US "=" key, "+" is found at level 1.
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
    // The strict comparison keeps the earlier of two equally small sets.
    for (std::size_t i = 0; i < std::min(count, masks.size()); ++i)
        if ((masks[i] & shiftMask) && (!best || std::popcount(masks[i]) < std::popcount(*best)))
            best = masks[i];
    return best;
}

} // namespace

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout::Impl> KeyboardLayout::newImpl()
{
    auto impl = std::make_unique<KeyboardLayout::Impl>();
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!impl->context)
        return nullptr;
    // A keymap that does not compile is the caller's to report, not
    // xkbcommon's chatter on standard error.
    xkb_context_set_log_level(impl->context, XKB_LOG_LEVEL_CRITICAL);
    return impl;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::withKeymap(std::unique_ptr<Impl> impl)
{
    // On an early return, impl's destructor releases whatever was loaded.
    if (!impl->keymap)
        return nullptr;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(impl->keymap, XKB_MOD_NAME_SHIFT);
    if (shift == XKB_MOD_INVALID)
        return nullptr;
    // Turns the modifier's index into its bit: index 0 gives mask 1.
    impl->shiftMask = xkb_mod_mask_t(1) << shift;
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl)));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::compile(const Names& names)
{
    auto impl = newImpl();
    if (!impl)
        return nullptr;
    const xkb_rule_names rules{orNull(names.rules), orNull(names.model), orNull(names.layout), orNull(names.variant),
                               orNull(names.options)};
    impl->keymap = xkb_keymap_new_from_names(impl->context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return withKeymap(std::move(impl));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromX11(xcb_connection_t* connection)
{
    // The XKB extension must be set up on the connection before the device and keymap calls that
    // follow.
    if (!connection
        || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    auto impl = newImpl();
    if (!impl)
        return nullptr;
    // A null result is left for withKeymap() to turn into "none".
    impl->keymap = xkb_x11_keymap_new_from_device(impl->context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return withKeymap(std::move(impl));
}

std::string KeyboardLayout::keysymText(std::uint32_t keysym)
{
    std::array<char, 8> buffer{};
    const int written = xkb_keysym_to_utf8(keysym, buffer.data(), buffer.size());
    // A negative result, for a buffer too small, ends here too.
    if (written <= 1) // 0: not a character; 1: only the terminating zero
        return {};
    // The count includes the terminating zero: "é" reports 3 and gives 2 bytes.
    return std::string(buffer.data(), std::size_t(written - 1));
}

std::optional<std::string> KeyboardLayout::charactersWithoutShift(std::uint32_t keycode, std::uint32_t keysym,
                                                                  std::uint32_t group) const
{
    xkb_keymap* keymap = impl_->keymap;
    const std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap), &xkb_state_unref);
    if (!state)
        return std::nullopt;
    // The group as the server keeps it; the key's own layout follows from it
    // (a key with fewer layouts wraps or clamps the group as the keymap says).
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return std::nullopt;
    const auto level = levelOf(keymap, keycode, layout, keysym);
    if (!level)
        return std::nullopt;
    const auto shifted = shiftedMaskFor(keymap, keycode, layout, *level, impl_->shiftMask);
    // Shift did not help select this level, so the typed character is already the answer.
    if (!shifted)
        return keysymText(keysym);
    // This call replaces the whole state, so the group is passed again. For "+" on a US layout the
    // mask is Shift alone, which leaves 0 and gives "="; with AltGr in the mask, its bit remains.
    xkb_state_update_mask(state.get(), *shifted & ~impl_->shiftMask, 0, 0, 0, 0, group);
    return keysymText(xkb_state_key_get_one_sym(state.get(), keycode));
}

} // namespace zorv
