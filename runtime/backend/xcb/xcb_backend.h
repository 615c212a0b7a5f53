// The XCB backend: one X window per top-level part (dialog, popup menu, message box),
// presented from the painter's picture through MIT-SHM; keys through xkbcommon with its
// compose tables; mouse, window events, the CLIPBOARD selection and the X bell as tones.
#pragma once
#include <memory>
#include <string>

#include "ui/backend.h"

namespace xb {

// An XCB backend, or null with one line saying why (no display, no usable visual).
std::unique_ptr<Backend> makeXcbBackend(std::string& whyNot);

// For benchmarks, which measure an input from its arrival to its repaint on the X server:
// a key press (X keysym, X modifier state) queued as if the server had sent it, and the
// repaint of what changed sent together with one round trip, which returns when the server
// has drawn it. Both false when the backend in use is no XCB backend (or the keysym is on
// no key).
bool queueXcbKeyPress(unsigned keysym, unsigned state = 0);
bool xcbRoundTrip();

}  // namespace xb
