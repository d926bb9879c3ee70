#pragma once

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

// The atom of that name on the display (XCB_ATOM_NONE when the server gives none).
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);
// The 32-bit values of a property of a window; empty when it has none.
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);
