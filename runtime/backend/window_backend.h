// What the window backends (XCB, SDL) share: the one place that picks a backend (the
// terminal's included), text input and clipboard text as CP850, Pango text metrics and
// window pictures.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "ui/backend.h"

namespace xb {

// Backend names: "xcb", "sdl", "terminal", "headless", or "" for the default. The default is
// XB_BACKEND when set, else XCB when DISPLAY is set and the X server can be reached, else SDL
// when another display is named (Wayland), else the terminal when standard input and output
// are one, else SDL (which then says there is no display).
// Takes "--backend NAME" or "--backend=NAME" out of the arguments; "" when not given.
// False with `error` set when the option has no value.
bool takeBackendOption(int& argc, char** argv, std::string& name, std::string& error);
// The name that will be used: the given one, else XB_BACKEND, else "" (the default).
std::string requestedBackend(const std::string& given);

// A window backend (not headless) by name, "" for the default. Null with one line saying
// why (unknown name, no display) and what to run instead.
std::unique_ptr<Backend> makeWindowBackend(const std::string& name, std::string& whyNot);

// A backend that shows top-level parts in windows of its own and can give their pictures.
class WindowPictures {
 public:
  virtual ~WindowPictures() = default;
  // Writes what the window of `top` shows as PNG; false (with a run-time error) on failure.
  virtual bool writePicture(const WindowRef& top, const std::string& path) = 0;
};

// Writes the picture of a top-level part as PNG: what its window shows when a window
// backend is in use, else the part drawn afresh with its frame and title (headless). A
// failure raises a run-time error and returns false.
bool writeWindowPicture(const WindowRef& top, const std::string& path);

// The CP850 characters of typed UTF-8 text. Characters CP850 cannot hold (and control
// characters) are left out and counted in `refused`.
std::string typedTextToCp850(std::string_view utf8, int& refused);
// Clipboard text (UTF-8) as CP850: line ends and tabs stay as they are, everything else must
// exist in CP850. `refused` counts the characters that do not.
std::string clipboardTextToCp850(std::string_view utf8, int& refused);

// Text measured as it is drawn, so a click finds the character under it.
class PangoTextMetrics : public TextMetrics {
 public:
  double textWidth(const XbpWindow& part, std::string_view cp850) const override;
  double lineHeight(const XbpWindow& part) const override;
};

// Prints "first-frame-ms N" on stderr once, when the launcher passed the CLOCK_MONOTONIC
// time of its exec in XB_EXEC_NS (the start-up measurement).
void reportFirstFrame();

}  // namespace xb
