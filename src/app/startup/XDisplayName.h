#pragma once

#include <string>
#include <string_view>

namespace zorv::XDisplayName {

// One spelling for each X server and screen, as X reads a display name
// ([protocol/][host]:display[.screen]): ":0", ":0.0", "unix:0" and
// "unix/:0" all reach the server's local socket and its screen 0, and become
// "unix:0.0". A host name means a TCP connection, which may reach another
// server than the local socket of the same number (an SSH-forwarded display
// is "localhost:10"), so "localhost:0" stays a display of its own; a host is
// compared without regard to case. A name X would not read comes back as it
// is.
std::string canonical(std::string_view display);

} // namespace zorv::XDisplayName
