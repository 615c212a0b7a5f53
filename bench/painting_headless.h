// Shared by the benchmarks that measure a key with its repaint: the headless backend with
// every invalidation also marked on a scene, so the repaint the runtime asks for is really
// drawn (Cairo and Pango into the picture), and a fixture that installs it.
#pragma once
#include <memory>
#include <string>

#include "backend/headless/headless.h"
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

}  // namespace xb
