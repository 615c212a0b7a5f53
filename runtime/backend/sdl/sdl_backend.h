// The SDL2 backend: one real window per top-level part (dialog, popup menu, message box),
// keyboard, text input, mouse, window events, the system clipboard and tones.
#pragma once
#include <memory>
#include <string>

#include "backend/window_backend.h"  // writeWindowPicture
#include "ui/backend.h"

namespace xb {

// An SDL backend, or null with one line saying why (no display, and what to run instead).
// The SDL backend is a module of its own (libxbrt_sdl.so) that this opens at the first call:
// SDL2 brings about 50 libraries that a start with the XCB backend does not need.
std::unique_ptr<Backend> makeSdlBackend(std::string& whyNot);

}  // namespace xb
