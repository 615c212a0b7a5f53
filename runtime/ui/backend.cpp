#include "ui/backend.h"

#include <chrono>

#include "core/error.h"
#include "core/output.h"
#include "core/system.h"

namespace xb {

double TextMetrics::textWidth(const XbpWindow&, std::string_view cp850) const {
  return 8.0 * static_cast<double>(cp850.size());
}
double TextMetrics::lineHeight(const XbpWindow&) const { return 16.0; }

const TextMetrics& Backend::metrics() const {
  static const TextMetrics fixed;
  return fixed;
}

namespace {

// Used until a real backend is installed: no input, in-process clipboard, no sound.
class QuietBackend : public Backend {
 public:
  std::string name() const override { return "none"; }
  Input waitInput(double) override { return Input::exhausted; }
  std::optional<std::string> clipboardText() override { return clip_; }
  void setClipboardText(const std::string& t) override {
    if (t.empty()) clip_.reset();  // an empty text is no text, as on a desktop clipboard
    else clip_ = t;
  }
  void clearClipboard() override { clip_.reset(); }
  void tone(double, double) override {}
  // Nobody can answer: the safe answer, and the run fails (exit code 1) with a line saying
  // why, so an unattended run neither loops nor passes.
  std::optional<int> answerMessageBox(const MessageBoxInfo& info) override {
    OutErr("Message box '" + info.text + "' was shown, but nobody could answer it (no window system); it took " +
           std::to_string(info.safeResult) + "\r\n");
    if (ErrorLevel() == 0) ErrorLevel(1);
    return info.safeResult;
  }
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }

 private:
  std::optional<std::string> clip_;
};

std::shared_ptr<Backend>& current() {
  static std::shared_ptr<Backend> b;
  return b;
}
Backend& quiet() {
  static QuietBackend q;
  return q;
}

}  // namespace

Backend& backend() {
  auto& b = current();
  return b ? *b : quiet();
}

std::shared_ptr<Backend> setBackend(std::shared_ptr<Backend> b) {
  auto old = std::move(current());
  if (b && b->wallTime()) {
    setWallClock([weak = std::weak_ptr<Backend>(b)] {
      auto live = weak.lock();
      auto t = live ? live->wallTime() : std::nullopt;
      if (t) return *t;
      using namespace std::chrono;
      return duration<double>(system_clock::now().time_since_epoch()).count();
    });
  } else {
    setWallClock(nullptr);
  }
  current() = std::move(b);
  return old;
}

}  // namespace xb
