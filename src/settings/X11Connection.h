#pragma once

struct xcb_connection_t;

namespace zorv {

// Qt's own connection to the X server, which the keymap and the key watch
// share; nullptr where the application does not run on X11.
xcb_connection_t* qtX11Connection();

} // namespace zorv
