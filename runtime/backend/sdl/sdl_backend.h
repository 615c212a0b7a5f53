// The SDL2 backend: one real window per top-level part (dialog, popup menu, message box),
// keyboard, text input, mouse, window events, the system clipboard and tones.
#pragma once
#include <memory>
#include <string>

#include "backend/window_backend.h"  // writeWindowPicture
#include "ui/backend.h"

namespace xb {

// An SDL backend, or null with one line saying why (no display, and what to run instead).
std::unique_ptr<Backend> makeSdlBackend(std::string& whyNot);

}  // namespace xb
