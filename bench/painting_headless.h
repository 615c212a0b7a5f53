// Shared by the benchmarks that measure an input with its repaint: the headless backend with
// every invalidation also marked on a scene, so the repaint the runtime asks for is really
// drawn (Cairo and Pango into the picture), and the SDL and XCB backends to a real X server.
#pragma once
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "backend/headless/headless.h"
#include "backend/sdl/sdl_backend.h"
#include "backend/xcb/xcb_backend.h"
#include "controller/get_controller.h"
#include "editfield/xbpget.h"
#include "render/scene.h"
#include "ui/events.h"

namespace xb {

class PaintingHeadless : public headless::HeadlessBackend {
 public:
  render::WindowScene* scene = nullptr;
  void invalidate(XbpWindow& w) override {
    HeadlessBackend::invalidate(w);
    if (scene) scene->invalidate(w);
  }
};

struct PaintingBackend {
  std::shared_ptr<PaintingHeadless> hb = std::make_shared<PaintingHeadless>();
  PaintingBackend() {
    setBackend(hb);
    resetUiForTesting();
    setUiDiagnosticHook([](const std::string&) {});
    registerControllerClasses();
    registerEditFieldClasses();
  }
  ~PaintingBackend() {
    hb->scene = nullptr;
    resetUiForTesting();
    setBackend(nullptr);
  }
};

// The SDL backend for one benchmark: made once per program and installed with a fresh
// window layer; without a display the benchmark is skipped (`ok()` false). The window layer
// is reset when the session ends, after the form made inside it is gone.
class SdlSession {
 public:
  explicit SdlSession(benchmark::State& state) {
    static std::shared_ptr<Backend> sdl;
    static std::string why;
    if (!sdl && why.empty()) {
      sdl = makeSdlBackend(why);
      if (!sdl && why.empty()) why = "no SDL backend";
    }
    if (!sdl) {
      state.SkipWithError(why.c_str());
      return;
    }
    sdl_ = sdl;
    setBackend(sdl);
    resetUiForTesting();
    setUiDiagnosticHook([](const std::string&) {});
    registerControllerClasses();
    registerEditFieldClasses();
  }
  ~SdlSession() {
    if (sdl_) resetUiForTesting();
  }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  bool ok() const { return sdl_ != nullptr; }
  // The window just shown comes up: its first events handled, its first frame drawn.
  void settle() {
    sdl_->waitInput(0.05);
    dispatchQueuedEvents();
    sdl_->waitInput(0);
  }
  // One input as SDL delivers it: translated by the backend, handled, and the changed
  // rectangles sent to the X server.
  void deliver(SDL_Event e) {
    SDL_PushEvent(&e);
    sdl_->waitInput(0);
    dispatchQueuedEvents();
    sdl_->waitInput(0);
  }
  static SDL_Event keyDown(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = KMOD_NONE;
    return e;
  }

 private:
  std::shared_ptr<Backend> sdl_;
};

// The XCB backend for one benchmark, as SdlSession. An input is queued as if the X server
// had sent it (as SDL_PushEvent does for SDL), and each one ends with its repaint sent
// together with a round trip (as SDL sends its XSync with the picture), so that what is
// measured ends with the repaint done on the X server.
class XcbSession {
 public:
  explicit XcbSession(benchmark::State& state) {
    static std::shared_ptr<Backend> xcb;
    static std::string why;
    if (!xcb && why.empty()) {
      xcb = makeXcbBackend(why);
      if (!xcb && why.empty()) why = "no XCB backend";
    }
    if (!xcb) {
      state.SkipWithError(why.c_str());
      return;
    }
    xcb_ = xcb;
    setBackend(xcb);
    resetUiForTesting();
    setUiDiagnosticHook([](const std::string&) {});
    registerControllerClasses();
    registerEditFieldClasses();
  }
  ~XcbSession() {
    if (xcb_) resetUiForTesting();
  }
  XcbSession(const XcbSession&) = delete;
  XcbSession& operator=(const XcbSession&) = delete;

  bool ok() const { return xcb_ != nullptr; }
  void settle() {
    xcb_->waitInput(0.05);
    dispatchQueuedEvents();
    xcb_->waitInput(0);
    xcbRoundTrip();
  }
  // A key press (an X keysym) translated by the backend, handled, the changed rectangles
  // sent to the X server and drawn there. False when the keysym is on no key.
  bool deliverKey(unsigned keysym) {
    if (!queueXcbKeyPress(keysym)) return false;
    xcb_->waitInput(0);
    dispatchQueuedEvents();
    return xcbRoundTrip();
  }

 private:
  std::shared_ptr<Backend> xcb_;
};

}  // namespace xb
