/*
 * Asks RealtimeKit over the system bus to raise a thread's scheduling. Each request first reads
 * the service's own limit as a property, falls back to a default when that cannot be read, holds
 * the wanted value to the limit and then sends the call. Calls block until a reply or the
 * time-out, and failures come back as false or nullopt without the bus's error text.
 */
#include "platform/sound/RealtimeKit.h"

#include "platform/sound/RealtimeCpuTime.h"

#include <dbus/dbus.h>

#include <algorithm>

namespace zorv::platform {

namespace {

constexpr const char* service = "org.freedesktop.RealtimeKit1";
constexpr const char* objectPath = "/org/freedesktop/RealtimeKit1";

// What the service assumes when it does not say (its own defaults).
constexpr int64_t defaultMaxRealtimePriority = 20;
constexpr int64_t defaultMinNiceLevel = -15;

// Sends a call and waits for its reply; null when there was none or it was an error.
DBusMessage* callAndWait(DBusConnection* bus, DBusMessage* call)
{
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, RealtimeKit::callTimeoutMs, &error);
    // Takes over the caller's reference, so callers release only a message they never sent. A
    // reply that is returned is theirs to release.
    dbus_message_unref(call);
    dbus_error_free(&error);
    return reply;
}

} // namespace

RealtimeKit::RealtimeKit()
{
    // Clients may be created on several threads, so libdbus needs its locking set up before it is
    // used.
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this object alone, so the destructor may close it, and has
    // to before dropping the last reference.
    bus_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    dbus_error_free(&error);
    // A bus that goes away must not end the process, as it would by default.
    if (bus_)
        dbus_connection_set_exit_on_disconnect(bus_, false);
}

RealtimeKit::~RealtimeKit()
{
    if (bus_) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

std::optional<int64_t> RealtimeKit::property(const char* name)
{
    if (!bus_)
        return std::nullopt;
    DBusMessage* call = dbus_message_new_method_call(service, objectPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return std::nullopt;
    // libdbus takes the address of a string pointer, so the constant needs a variable.
    const char* interface = service;
    if (!dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return std::nullopt;
    }
    DBusMessage* reply = callAndWait(bus_, call);
    if (!reply)
        return std::nullopt;
    std::optional<int64_t> value;
    DBusMessageIter outer;
    DBusMessageIter inner;
    // Get wraps its result in a variant. Both integer widths are accepted; another type leaves the
    // value empty, and the caller uses its default.
    if (dbus_message_iter_init(reply, &outer) && dbus_message_iter_get_arg_type(&outer) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&outer, &inner);
        if (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_INT32) {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(&inner, &number);
            value = number;
        } else if (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_INT64) {
            dbus_int64_t number = 0;
            dbus_message_iter_get_basic(&inner, &number);
            value = number;
        }
    }
    dbus_message_unref(reply);
    return value;
}

bool RealtimeKit::makeThreadRealtime(pid_t thread, int priority)
{
    if (!bus_)
        return false;
    const auto usec = property("RTTimeUSecMax").value_or(static_cast<int64_t>(realtimeCpuTimeUsec));
    if (!limitRealtimeCpuTime(static_cast<rlim_t>(usec)))
        return false;
    const auto highest = property("MaxRealtimePriority").value_or(defaultMaxRealtimePriority);
    // A priority of 4 stays 4 under a maximum of 20 and becomes 2 under a maximum of 2. The inner
    // max keeps the upper bound at 1 or more, as clamp needs ordered bounds.
    const auto level = static_cast<dbus_uint32_t>(std::clamp<int64_t>(priority, 1, std::max<int64_t>(1, highest)));
    return callForThread("MakeThreadRealtime", thread, DBUS_TYPE_UINT32, &level);
}

bool RealtimeKit::makeThreadHighPriority(pid_t thread, int niceLevel)
{
    if (!bus_)
        return false;
    const auto lowest = property("MinNiceLevel").value_or(defaultMinNiceLevel);
    // A level of -11 stays as it is with a minimum of -15 and becomes -5 with a minimum of -5. The
    // result is never above 0.
    const auto level = static_cast<dbus_int32_t>(std::clamp<int64_t>(niceLevel, std::min<int64_t>(lowest, 0), 0));
    return callForThread("MakeThreadHighPriority", thread, DBUS_TYPE_INT32, &level);
}

bool RealtimeKit::callForThread(const char* method, pid_t thread, int valueType, const void* value)
{
    DBusMessage* call = dbus_message_new_method_call(service, objectPath, service, method);
    if (!call)
        return false;
    // The arguments are variadic and read by their type codes, so the id must be exactly 64 bits
    // wide and value must point to what valueType names.
    const auto id = static_cast<dbus_uint64_t>(thread);
    if (!dbus_message_append_args(call, DBUS_TYPE_UINT64, &id, valueType, value, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return false;
    }
    DBusMessage* reply = callAndWait(bus_, call);
    if (reply)
        dbus_message_unref(reply);
    return reply != nullptr;
}

} // namespace zorv::platform
