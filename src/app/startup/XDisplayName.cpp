/*
 * Reduces the spellings of an X display name to one, so that names can be compared as plain text.
 * canonical splits at the last colon, reads protocol and host before it and the server and screen
 * numbers after it, then joins them in a fixed form. Text that does not parse comes back
 * unchanged.
 */
#include "app/startup/XDisplayName.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace zorv::XDisplayName {
namespace {

// A run of decimal digits, the whole text.
std::optional<unsigned long> number(std::string_view text)
{
    unsigned long value = 0;
    // from_chars takes no sign or leading space and reports overflow; it stops at the first other
    // character, so comparing end refuses "0a".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

} // namespace

std::string canonical(std::string_view display)
{
    const std::string given(display);
    // A path to the server's socket names it fully already.
    if (display.empty() || display.front() == '/')
        return given;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos || (colon > 0 && display[colon - 1] == ':'))
        return given; // no display number, or DECnet
    std::string_view host = display.substr(0, colon);
    std::string_view protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    const std::string_view numbers = display.substr(colon + 1);
    const std::size_t dot = numbers.find('.');
    const std::optional<unsigned long> server = number(numbers.substr(0, dot));
    // A missing screen means 0, but a dot with nothing after it fails to parse.
    const std::optional<unsigned long> screen =
        dot == std::string_view::npos ? std::optional<unsigned long>(0) : number(numbers.substr(dot + 1));
    if (!server || !screen)
        return given;
    // A "unix" protocol makes the name local whatever the host, which is then dropped.
    const bool local = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
    std::string connection;
    if (local)
        connection = "unix";
    else if (protocol.empty() || protocol == "tcp")
        connection = lowerCase(host);
    else
        connection = std::string(protocol) + "/" + lowerCase(host);
    // For example, "tcp/Box:1" becomes "box:1.0".
    return connection + ":" + std::to_string(*server) + "." + std::to_string(*screen);
}

} // namespace zorv::XDisplayName
