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

}  // namespace xb
