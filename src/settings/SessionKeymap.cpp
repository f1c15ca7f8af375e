#include "settings/SessionKeymap.h"

#include "settings/KeyboardLayout.h"
#include "settings/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace zorv {

namespace {

#if QT_CONFIG(xcb)

// The X server's keymap over Qt's own connection. Qt asks the server for
// keymap change events on that connection; they pass through this filter on
// their way to Qt and mark the keymap for reading again.
class X11Keymap final : public QAbstractNativeEventFilter {
public:
    const KeyboardLayout* current()
    {
        xcb_connection_t* connection = qtX11Connection();
        if (!connection)
            return nullptr;
        if (connection != connection_) {
            connection_ = connection;
            xkbFirstEvent_ = xkbFirstEvent(connection);
            QCoreApplication::instance()->installNativeEventFilter(this);
            stale_ = true;
        }
        if (stale_) {
            layout_ = KeyboardLayout::fromX11(connection);
            stale_ = false;
        }
        return layout_.get();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (xkbFirstEvent_ == 0 || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Every XKB event has the extension's one event code and its own kind
        // in the byte after it.
        constexpr std::uint8_t newKeyboardNotify = 0, mapNotify = 1;
        const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(event)[1];
        if ((event->response_type & 0x7f) == xkbFirstEvent_ && (kind == newKeyboardNotify || kind == mapNotify))
            stale_ = true;
        return false;
    }

private:
    static std::uint8_t xkbFirstEvent(xcb_connection_t* connection)
    {
        static constexpr char name[] = "XKEYBOARD";
        const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, sizeof name - 1, name);
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const std::uint8_t first = reply && reply->present ? reply->first_event : 0;
        std::free(reply);
        return first;
    }

    xcb_connection_t* connection_ = nullptr;
    std::uint8_t xkbFirstEvent_ = 0;
    bool stale_ = true;
    std::unique_ptr<KeyboardLayout> layout_;
};

const KeyboardLayout* sessionKeymap()
{
    static X11Keymap keymap;
    return keymap.current();
}

#else

const KeyboardLayout* sessionKeymap()
{
    return nullptr;
}

#endif

SessionKeymap::Source& installedSource()
{
    static SessionKeymap::Source source;
    return source;
}

} // namespace

const KeyboardLayout* SessionKeymap::current()
{
    const Source& source = installedSource();
    return source ? source() : sessionKeymap();
}

SessionKeymap::Source SessionKeymap::setSource(Source source)
{
    return std::exchange(installedSource(), std::move(source));
}

} // namespace zorv
