#include "sessions/session.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "app/application.h"
#include "app/demo_form.h"
#include "backend/headless/headless.h"
#include "combofield/combobox_get.h"
#include "controller/get_controller.h"
#include "core/error.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/system.h"
#include "core/text.h"
#include "edit/valfuncs.h"
#include "editfield/display_parts.h"
#include "editfield/xbpget.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/parts.h"

namespace xb::session {

const char* formName(FormKind kind) { return kind == FormKind::demo ? "demo" : "generated"; }

namespace {

// splitmix64: the same stream for a seed on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(double p) { return static_cast<double>(next() >> 11) / 9007199254740992.0 < p; }
  double real(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(next() >> 11) / 9007199254740992.0); }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  uint64_t s_;
};

// Fields whose GetData is on the stack: a write through a data link must come from there.
std::vector<const XbpGet*>& gettingData() {
  static std::vector<const XbpGet*> fields;
  return fields;
}
struct GetDataScope {
  explicit GetDataScope(const XbpGet* f) { gettingData().push_back(f); }
  ~GetDataScope() { gettingData().pop_back(); }
  GetDataScope(const GetDataScope&) = delete;
  GetDataScope& operator=(const GetDataScope&) = delete;
};
bool inGetData(const XbpGet* f) {
  return std::find(gettingData().begin(), gettingData().end(), f) != gettingData().end();
}

// The generated form's fields tell when their GetData runs.
class WatchedGet : public XbpGet {
 public:
  Value getData(Args a = {}) override {
    GetDataScope scope(this);
    return XbpGet::getData(a);
  }
};
class WatchedCombo : public ComboBoxGet {
 public:
  Value getData(Args a = {}) override {
    GetDataScope scope(this);
    return ComboBoxGet::getData(a);
  }
};

// The keys the edit field's table, the controller, the lists and the menus know, and a few
// they do not.
const std::vector<std::string>& keyNames() {
  static const std::vector<std::string> names = {
      "Tab",        "Shift+Tab",  "Enter",      "Up",          "Down",       "Left",
      "Right",      "Home",       "End",        "Ctrl+Home",  "Ctrl+End",    "Ctrl+Left",  "Ctrl+Right",
      "Shift+Left", "Shift+Right", "Shift+Home", "Shift+End", "Shift+Up",    "Shift+Down", "Ins",
      "Del",        "Shift+Ins",  "Shift+Del",  "Ctrl+Ins",   "Backspace",   "Ctrl+Backspace", "Ctrl+U",
      "Ctrl+T",     "Ctrl+Y",     "Ctrl+C",     "Ctrl+V",     "Ctrl+X",      "Ctrl+A",     "PgUp",
      "PgDn",       "F4",         "Alt+Down",   "Alt+Up",     "Space",      "F1",
      "F10",        "Ctrl+Del",   "Num+",       "Num-",       "Pause",       "Shift+PgUp", "Ctrl+PgDn"};
  // Esc and Alt+F4 end the read: formInput sends them rarely, so a form lives long enough
  // to be worked in.
  return names;
}

// Characters a user types: digits and separators more often than the rest, CP850 letters
// included (UTF-8 here, as a script has them).
const std::vector<std::string>& typedTexts() {
  static const std::vector<std::string> texts = {
      "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ",", "-", "+", ":", " ", "a", "b",
      "x", "y", "z", "A", "M", "Z", "T", "F", "Y", "N", "?", "*", "/", "ä", "ö", "ü", "Ä", "Ö",
      "Ü", "ß", "é", "è", "ñ", "ç", "\t", "€", "0", "1", "5", "9"};
  return texts;
}

void walk(const WindowRef& w, const std::function<void(const WindowRef&)>& fn) {
  if (!w) return;
  fn(w);
  for (const auto& c : w->children()) walk(c, fn);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Same value for the purpose of a data link: numbers by amount, the rest exactly.
bool sameValue(const Value& a, const Value& b) {
  if (a.isNum() && b.isNum()) return a.num() == b.num();
  return exactlyEqual(a, b);
}

std::string show(const Value& v) {
  if (v.isChar()) return "\"" + v.str() + "\"";
  return Var2Char(v);
}

const Slot kControllerSlots[] = {Slot::close, Slot::setInputFocus, Slot::setDisplayFocus, Slot::killDisplayFocus,
                                 Slot::keyboard, Slot::tabActivate};

class Session;

class SessionBackend : public headless::HeadlessBackend {
 public:
  explicit SessionBackend(Session& s) : s_(s) { showMessageBoxes = true; }
  Input waitInput(double timeoutSeconds) override;
  std::optional<int> answerMessageBox(const MessageBoxInfo& info) override;
  void messageBoxDone(const MessageBoxInfo& info, int answer) override;

 private:
  Session& s_;
};

// A bound variable and the field whose data link writes it.
struct Watch {
  std::string name;
  std::weak_ptr<XbpGet> field;
  std::shared_ptr<Value> var;
  Value seen;
  int writes = 0;         // since the last check
  Value lastWritten;
  bool needsScope = true;  // the field is a watched class and tells when GetData runs
};

class Session {
 public:
  explicit Session(const Options& o) : opt_(o), rng_(o.seed) {}

  Result run();

  // ---- called by the backend ----
  // The queue and the input are used up inside a loop (a message box's, a menu's): check,
  // then the next input. False ends the run (QUIT).
  bool idleInLoop() {
    if (!check()) return false;
    if (result_.events >= opt_.events) return false;
    nextInput(false);
    return true;
  }
  std::optional<int> answerBox(const MessageBoxInfo& info) {
    // Half the boxes are answered as a script would, the rest as parts by keys and clicks.
    if (info.results.empty() || !rng_.chance(0.5)) return std::nullopt;
    int a = info.results[static_cast<size_t>(rng_.below(static_cast<int>(info.results.size())))];
    note("answer " + std::to_string(a) + " to box '" + info.text + "'");
    return a;
  }
  void boxDone() { ++result_.boxes; }
  Rng& rng() { return rng_; }

 private:
  // ---- forms ----
  void build();
  void buildDemo();
  void buildGenerated();
  std::shared_ptr<XbpGet> addField(const Value& parent, const std::string& name, const Value& initial,
                                   const char* picture, double x, double y, double w);
  std::shared_ptr<ComboBoxGet> addCombo(const Value& parent, const std::string& name, int type, double x, double y);
  Value linkFor(Watch& w);
  Value wrapLink(const Value& original, size_t watch);
  void onWrite(size_t watch, const Value& v);
  void startController(bool snapshotFirst);
  void takeDown();
  void rememberRedirects();
  void recreateController();
  bool controllerCollected() const { return ctrl_ && !ctrl_->oWindow.isNil(); }

  // ---- checks ----
  bool check();
  bool fail(const std::string& rule);
  void snapshotSlots();
  bool checkSlotsRestored(const std::vector<Value>& redirects);

  // ---- input ----
  void nextInput(bool outer);
  void formInput();
  void menuInput(const WindowRef& menu);
  void boxInput(const WindowRef& box);
  WindowRef randomPart(const WindowRef& root, bool onlyVisible = true);
  void clickPart(const WindowRef& part, MouseButton b, bool dbl);
  void note(std::string what) {
    last_.push_back(std::to_string(result_.events) + ": " + std::move(what));
    if (last_.size() > 30) last_.pop_front();
  }

  Options opt_;
  Rng rng_;
  Result result_;
  std::shared_ptr<SessionBackend> hb_;
  std::shared_ptr<XbpDialog> dlg_;
  std::shared_ptr<XbpGetController> ctrl_;
  std::deque<Watch> watches_;
  std::vector<std::pair<std::weak_ptr<XbpWindow>, std::vector<Value>>> slots_;
  bool haveSnapshot_ = false;
  std::vector<Value> redirects_;
  std::vector<std::string> pending_;  // rules broken inside a callback, reported at the next check
  std::deque<std::string> last_;
  std::vector<std::string> errors_;
  bool failed_ = false;
};

Backend::Input SessionBackend::waitInput(double timeoutSeconds) {
  if (!hasPendingInput() && !s_.idleInLoop()) return Input::exhausted;
  return HeadlessBackend::waitInput(timeoutSeconds);
}

std::optional<int> SessionBackend::answerMessageBox(const MessageBoxInfo& info) { return s_.answerBox(info); }

void SessionBackend::messageBoxDone(const MessageBoxInfo& info, int answer) {
  s_.boxDone();
  HeadlessBackend::messageBoxDone(info, answer);
}

// ---- forms ----

Value Session::wrapLink(const Value& original, size_t watch) {
  const long gen = result_.rebuilds;
  return Value(makeBlock([this, original, watch, gen](Args a) -> Value {
    if (a.size() > 0) {
      if (gen != result_.rebuilds) pending_.push_back("a field of a form that was taken down wrote through its link");
      else onWrite(watch, a[0]);
    }
    return Eval(original, a);
  }));
}

Value Session::linkFor(Watch& w) {
  auto var = w.var;
  return Value(makeBlock([var](Args a) -> Value {
    if (a.size() > 0) *var = a[0];
    return *var;
  }));
}

void Session::onWrite(size_t index, const Value& v) {
  Watch& w = watches_[index];
  ++w.writes;
  ++result_.writes;
  w.lastWritten = v;
  auto f = w.field.lock();
  if (!f) return;
  if (w.needsScope && !inGetData(f.get())) {
    pending_.push_back(w.name + ": written with " + show(v) + " while its GetData did not run");
    return;
  }
  if (!sameValue(v, f->value)) {
    pending_.push_back(w.name + ": written with " + show(v) + " but the field holds " + show(f->value));
    return;
  }
  auto e = f->engine();
  if (e && e->hasFocus()) {
    // An untouched text stands for the value it was loaded from, an edited one for its own.
    auto shown = e->changed() ? e->untransform() : std::optional<Value>(e->original());
    if (!shown || !sameValue(*shown, v))
      pending_.push_back(w.name + ": written with " + show(v) + " but the field shows \"" + e->buffer().str() + "\"");
  } else {
    const std::string shown = rtrim(f->editBuffer().str());
    const std::string expect = rtrim(Transform(v, e ? e->picture() : f->Picture));
    if (shown != expect)
      pending_.push_back(w.name + ": written with " + show(v) + " but the field shows \"" + shown + "\"");
  }
}

std::shared_ptr<XbpGet> Session::addField(const Value& parent, const std::string& name, const Value& initial,
                                          const char* picture, double x, double y, double w) {
  watches_.push_back({name, {}, std::make_shared<Value>(initial), initial, 0, Value(), true});
  Watch& watch = watches_.back();
  auto f = newPart<WatchedGet>(parent, Value(), pointValue(x, y), pointValue(w, 22));
  f->cargo = Value(name);
  f->dataLink = linkFor(watch);
  f->dataLink = wrapLink(f->dataLink, watches_.size() - 1);
  if (picture) f->setPicture(Value(picture));
  f->create();
  f->setData(Args{});
  watch.field = f;
  return f;
}

std::shared_ptr<ComboBoxGet> Session::addCombo(const Value& parent, const std::string& name, int type, double x,
                                               double y) {
  const Value initial(std::string("03:00\ttest") + std::string(4, ' '));
  watches_.push_back({name, {}, std::make_shared<Value>(initial), initial, 0, Value(), true});
  Watch& watch = watches_.back();
  auto f = newPart<WatchedCombo>(parent, Value(), pointValue(x, y), pointValue(120, 100));
  f->cargo = Value(name);
  f->Type = Value(type);
  f->SLEAlignment = Value(true);
  f->dataLink = linkFor(watch);
  f->dataLink = wrapLink(f->dataLink, watches_.size() - 1);
  f->create();
  for (int k = 1; k <= 12; ++k) f->AddItem(demoItem(k));
  f->setTabstops(arrayValue({Value(8)}));
  f->setPicture(Value("99:99XXXXXXXXX"));
  f->setData(Args{});
  watch.field = f;
  return f;
}

void Session::buildDemo() {
  // As MAIN builds it.
  dlg_ = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({30, 50}), arrayValue({400, 450}));
  dlg_->setTitle("Test Combo");
  dlg_->create();
  SetAppWindow(Value(dlg_));
  auto bound = std::make_shared<Value>(Value("START"));
  buildDemoForm(dlg_, bound);
  ctrl_ = MemVarGet("oCtrl").as<XbpGetController>();
  rememberRedirects();
  // The demo's data link is wrapped to see its writes; the demo's field class does not
  // tell when its GetData runs, so those writes are checked against what it shows.
  walk(dlg_, [&](const WindowRef& w) {
    auto f = std::dynamic_pointer_cast<ComboBoxGet>(w);
    if (!f || !f->dataLink.isBlock()) return;
    watches_.push_back({"demo field", f, bound, *bound, 0, Value(), false});
    f->dataLink = wrapLink(f->dataLink, watches_.size() - 1);
  });
  // The controller was created by the demo before any slot could be recorded: the
  // record is taken from a destroy and a second create.
  haveSnapshot_ = false;
}

void Session::buildGenerated() {
  dlg_ = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({20, 20}), arrayValue({640, 560}));
  dlg_->setTitle("Session");
  dlg_->create();
  SetAppWindow(Value(dlg_));
  const Value area(dlg_->drawingArea());

  // One field of each type with pictures, down the left side.
  addField(area, "name", Value(std::string("M\x81ller") + std::string(14, ' ')), "@!", 10, 490, 190);
  auto code = addField(area, "code", Value("ABCDE-123"), "XXXXX-999", 10, 460, 120);
  auto amount = addField(area, "amount", Value(1234.5), "99,999.99", 10, 430, 120);
  auto count = addField(area, "count", Value(0), "@Z 9999", 10, 400, 80);
  addField(area, "price", Value(42.25), "@B 999.99", 10, 370, 80);
  auto date = addField(area, "date", CToD(Value("12/24/26")), "@D", 10, 340, 100);
  auto flag = addField(area, "flag", Value(true), "Y", 10, 310, 40);
  addField(area, "free", Value(std::string("frei") + std::string(8, ' ')), nullptr, 10, 280, 120);

  // Validation that refuses sometimes and asks sometimes.
  Rng* r = &rng_;
  code->postBlock = Value(makeBlock([r](Args) -> Value {
    if (r->chance(0.1)) MsgBox(Value("Code pr\x81" "fen"), Value("Session"));
    return Value(!r->chance(0.2));
  }));
  amount->postBlock = Value(makeBlock([r](Args a) -> Value {
    auto f = a[0].as<XbpGet>();
    if (f && f->value.num() < 0) {
      MsgBox(Value("Betrag negativ"));
      return Value(false);
    }
    if (r->chance(0.1))
      return Value(ConfirmBox(Value(), Value("Betrag \x81" "bernehmen?"), Value("Session"), Value(mb::kYesNo)).num() ==
                   mb::kIdYes);
    return Value(true);
  }));
  count->preBlock = Value(makeBlock([r](Args) -> Value { return Value(!r->chance(0.25)); }));
  date->postBlock = Value(makeBlock([r](Args) -> Value {
    if (r->chance(0.05)) return Value(Alert(Value("Datum;pr\x81" "fen"), arrayValue({Value("Ja"), Value("Nein")})).num() == 1);
    return Value(true);
  }));
  flag->preBlock = Value(makeBlock([r](Args) -> Value {
    if (r->chance(0.1)) MsgBox(Value("Schalter"));
    return Value(true);
  }));

  // Display parts.
  auto disp = newPart<XbpDispData>(area, Value(), pointValue(220, 490), pointValue(120, 22));
  disp->create();
  disp->setData(Args{Value("nur lesen")});
  auto dstat = newPart<XbpDispStatic>(area, Value(), pointValue(220, 460), pointValue(120, 22));
  dstat->create();
  dstat->setCaption(Value("Anzeige"));
  auto label = newPart<XbpStatic>(area, Value(), pointValue(220, 430), pointValue(120, 22));
  label->create();
  label->setCaption(Value("Text"));

  // A list box and a button that asks.
  auto list = newPart<XbpListBox>(area, Value(), pointValue(220, 300), pointValue(120, 120));
  list->create();
  for (int k = 1; k <= 9; ++k) list->addItem(Value("Eintrag " + std::to_string(k)));
  auto button = newPart<XbpPushButton>(area, Value(), pointValue(220, 260), pointValue(120, 30));
  button->setCaption(Value("Pr\x81" "fen"));
  button->setSlot(Slot::activate, Value(makeBlock([](Args) -> Value {
                    ConfirmBox(Value(), Value("Alles gut?"), Value("Session"), Value(mb::kYesNoCancel));
                    return Value();
                  })));
  button->create();

  // The three combo-box styles down the right side.
  addCombo(area, "combo1", 1, 360, 400);
  addCombo(area, "combo2", 2, 500, 400);
  addCombo(area, "combo3", 3, 500, 260);

  // Two tab pages with a field each; the second starts in the background.
  std::shared_ptr<XbpTabPage> pages[2];
  for (int i = 0; i < 2; ++i) {
    auto page = newPart<XbpTabPage>(area, Value(), pointValue(10, 20), pointValue(330, 200));
    page->caption = Value(i == 0 ? "Eins" : "Zwei");
    page->create();
    std::weak_ptr<XbpTabPage> weak = page;
    page->setSlot(Slot::tabActivate, Value(makeBlock([weak](Args) -> Value {
                    if (auto p = weak.lock()) p->toFront();
                    return Value();
                  })));
    pages[i] = page;
  }
  addField(Value(pages[0]), "page1", Value(std::string("Seite eins") + std::string(6, ' ')), "@!", 10, 120, 160);
  addField(Value(pages[0]), "page1n", Value(7), "999", 10, 80, 60);
  addField(Value(pages[1]), "page2", Value(CToD(Value("01/02/27"))), "@D", 10, 120, 100);
  pages[0]->toFront();

  ctrl_ = XbpGetController::make(Value(dlg_));
  startController(true);
}

void Session::startController(bool snapshotFirst) {
  if (snapshotFirst) snapshotSlots();
  ctrl_->create();
  ctrl_->read(Value(), Value(false));
  rememberRedirects();
}

void Session::rememberRedirects() {
  redirects_.clear();
  if (!controllerCollected()) return;
  for (int i = XbpGetController::kCloseSlot; i <= XbpGetController::kTabActivateSlot; ++i)
    redirects_.push_back(ctrl_->redirect(i));
}

void Session::build() {
  ++result_.rebuilds;
  watches_.clear();
  slots_.clear();
  if (opt_.form == FormKind::demo) buildDemo();
  else buildGenerated();
  note(std::string("built the ") + formName(opt_.form) + " form");
  if (opt_.afterBuild) opt_.afterBuild(*dlg_);
}

// Destroys the controller (checking what it gives back) and the form.
void Session::takeDown() {
  if (controllerCollected()) {
    rememberRedirects();
    ctrl_->destroy();
  }
  // Also when the read ended by closing, which destroyed the controller.
  if (!redirects_.empty() && dlg_ && !dlg_->isDestroyed()) checkSlotsRestored(redirects_);
  redirects_.clear();
  if (dlg_ && !dlg_->isDestroyed()) dlg_->destroy();
  dlg_.reset();
  ctrl_.reset();
  MemVarPut("oCtrl", Value());
  watches_.clear();
  slots_.clear();
}

void Session::recreateController() {
  if (!controllerCollected()) return;
  rememberRedirects();
  ctrl_->destroy();
  if (!checkSlotsRestored(redirects_)) return;
  // A destroyed controller has left its dialog: the program makes a new one.
  ctrl_ = XbpGetController::make(Value(dlg_));
  if (opt_.form == FormKind::demo) MemVarPut("oCtrl", Value(ctrl_));
  startController(true);
}

// ---- checks ----

bool Session::fail(const std::string& rule) {
  if (failed_) return false;
  failed_ = true;
  std::ostringstream out;
  out << "seed " << opt_.seed << ", " << formName(opt_.form) << " form, input " << result_.events << ": " << rule
      << "\nlast inputs:\n";
  for (const auto& l : last_) out << "  " << l << "\n";
  result_.ok = false;
  // The runtime's texts are CP850; the report is read on a terminal.
  result_.failure = cpToUtf8(out.str());
  return false;
}

void Session::snapshotSlots() {
  slots_.clear();
  walk(dlg_, [&](const WindowRef& w) {
    std::vector<Value> s;
    for (Slot k : kControllerSlots) s.push_back(w->slot(k));
    slots_.emplace_back(w, std::move(s));
  });
  haveSnapshot_ = true;
}

bool Session::checkSlotsRestored(const std::vector<Value>& redirects) {
  bool ok = true;
  walk(dlg_, [&](const WindowRef& w) {
    for (Slot k : kControllerSlots)
      for (const Value& r : redirects)
        if (ok && r.isBlock() && exactlyEqual(w->slot(k), r)) {
          ok = fail("after the controller's destroy " + w->describe() + " still holds its redirect in slot " +
                    std::to_string(static_cast<int>(k)));
        }
  });
  if (!ok) return false;
  if (haveSnapshot_) {
    for (const auto& [weak, saved] : slots_) {
      auto w = weak.lock();
      if (!w || w->isDestroyed()) continue;
      for (size_t i = 0; i < saved.size(); ++i)
        if (!exactlyEqual(w->slot(kControllerSlots[i]), saved[i]))
          return fail("after the controller's destroy " + w->describe() + " slot " + std::to_string(i + 1) +
                      " does not hold what it held before create");
    }
  }
  // What is there now is what the next create saves.
  snapshotSlots();
  return true;
}

bool Session::check() {
  if (failed_) return false;
  if (!pending_.empty()) return fail(pending_.front());
  if (!errors_.empty()) return fail("run-time error: " + errors_.front());
  if (!dlg_ || dlg_->isDestroyed()) return true;

  // The focus: an existing, visible, enabled part, or the open dialog.
  if (dlg_->isVisible()) {
    auto f = focusHolder();
    if (!f) return fail("nobody holds the focus");
    if (f->isDestroyed()) return fail("the focus is on a destroyed " + f->describe());
    if (!f->isVisible()) return fail("the focus is on the invisible " + f->describe());
    if (!f->isEnabled()) return fail("the focus is on the disabled " + f->describe());
  }

  if (controllerCollected()) {
    const int n = ctrl_->current();
    const int len = static_cast<int>(Len(ctrl_->aControls));
    if (n < 0 || n > len)
      return fail("nCurrent is " + std::to_string(n) + " with " + std::to_string(len) + " parts in the focus list");
  }

  // Every field's text fits its picture, and the engine's text fills its template.
  std::string bad;
  walk(dlg_, [&](const WindowRef& w) {
    auto f = std::dynamic_pointer_cast<XbpGet>(w);
    if (!bad.empty() || !f || f->isDestroyed()) return;
    auto e = f->engine();
    if (!e) return;
    const Value t = f->editBuffer();
    const size_t len = t.isChar() ? t.str().size() : 0;
    const size_t width = static_cast<size_t>(e->width());
    if (len > width)
      bad = f->describe() + " shows \"" + t.str() + "\", " + std::to_string(len) + " characters where its picture has " +
            std::to_string(width);
    else if (e->hasFocus() && e->buffer().isChar() && e->buffer().str().size() != width)
      bad = f->describe() + ": the engine's text \"" + e->buffer().str() + "\" is not as long as its template (" +
            std::to_string(width) + ")";
    else if (!e->hasFocus() && rtrim(t.str()) != rtrim(Transform(f->value, e->picture())))
      bad = f->describe() + " shows \"" + t.str() + "\" without the focus, not its value " + show(f->value);
  });
  if (!bad.empty()) return fail(bad);

  // A bound variable changes only through its data link.
  for (auto& w : watches_) {
    const Value now = *w.var;
    if (!exactlyEqual(now, w.seen)) {
      if (w.writes == 0) return fail(w.name + " changed from " + show(w.seen) + " to " + show(now) + " without a write");
      if (!exactlyEqual(now, w.lastWritten))
        return fail(w.name + " holds " + show(now) + ", not the value written last, " + show(w.lastWritten));
    }
    w.seen = now;
    w.writes = 0;
  }
  return true;
}

// ---- input ----

WindowRef Session::randomPart(const WindowRef& root, bool onlyVisible) {
  std::vector<WindowRef> parts;
  walk(root, [&](const WindowRef& w) {
    if (!onlyVisible || w->isVisible()) parts.push_back(w);
  });
  if (parts.empty()) return nullptr;
  return rng_.pick(parts);
}

void Session::clickPart(const WindowRef& part, MouseButton b, bool dbl) {
  const Size s = part->size();
  // Mostly inside, now and then on or just past an edge.
  double x = rng_.chance(0.9) ? rng_.real(0, std::max(1.0, s.w)) : rng_.pick(std::vector<double>{-1, 0, s.w - 1, s.w});
  double y = rng_.chance(0.9) ? rng_.real(0, std::max(1.0, s.h)) : rng_.pick(std::vector<double>{-1, 0, s.h - 1, s.h});
  x = static_cast<int>(x);
  y = static_cast<int>(y);
  const char* what = dbl ? "dblclick" : b == MouseButton::left ? "click" : b == MouseButton::right ? "rclick" : "mclick";
  note(std::string(what) + " " + part->describe() + " " + std::to_string(static_cast<int>(x)) + " " +
       std::to_string(static_cast<int>(y)));
  if (dbl) hb_->dblClick(part, x, y);
  else hb_->click(part, x, y, b);
}

void Session::menuInput(const WindowRef& menu) {
  const int r = rng_.below(100);
  if (r < 55) {
    static const std::vector<std::string> keys = {"Up", "Down", "Enter", "Esc", "p", "r", "a", "k", "e", "l",
                                                  "m", "Home", "End", "Left", "Alt+F4", "Tab", "Space", "x"};
    const std::string& k = rng_.pick(keys);
    note("menu key " + k);
    hb_->key(std::string_view(k));
  } else if (r < 85) {
    clickPart(menu, rng_.chance(0.8) ? MouseButton::left : MouseButton::right, false);
  } else {
    auto p = randomPart(dlg_);
    if (p) clickPart(p, rng_.chance(0.5) ? MouseButton::left : MouseButton::right, false);
    else hb_->key(key::kEsc);
  }
}

void Session::boxInput(const WindowRef& box) {
  const int r = rng_.below(100);
  if (r < 50) {
    static const std::vector<std::string> keys = {"Tab", "Shift+Tab", "Left", "Right", "Enter",
                                                  "Space", "Esc", "Alt+F4", "a", "F4"};
    const std::string& k = rng_.pick(keys);
    note("box key " + k);
    hb_->key(std::string_view(k));
  } else if (r < 85) {
    std::vector<WindowRef> buttons;
    walk(box, [&](const WindowRef& w) {
      if (std::dynamic_pointer_cast<XbpPushButton>(w)) buttons.push_back(w);
    });
    if (buttons.empty()) clickPart(box, MouseButton::left, false);
    else clickPart(rng_.pick(buttons), MouseButton::left, rng_.chance(0.1));
  } else if (r < 95) {
    auto p = randomPart(box);
    if (p) clickPart(p, MouseButton::left, false);
  } else if (dlg_ && !dlg_->isDestroyed()) {
    // The form under a modal box refuses the press.
    auto p = randomPart(dlg_);
    if (p) clickPart(p, MouseButton::left, false);
  }
}

void Session::formInput() {
  const int r = rng_.below(1000);
  if (r < 420) {
    const std::string& k = rng_.chance(0.01) ? (rng_.chance(0.5) ? std::string("Esc") : std::string("Alt+F4"))
                                             : rng_.pick(keyNames());
    note("key " + k);
    hb_->key(std::string_view(k));
  } else if (r < 600) {
    const std::string& t = rng_.pick(typedTexts());
    // Notes are CP850, as the runtime's texts; the report converts them once.
    const auto cp = utf8ToCp(t);
    note("type '" + (cp ? *cp : std::string("?")) + "'");
    hb_->type(t);
  } else if (r < 770) {
    // A press on a part, often the one with the focus or an edit part.
    WindowRef p;
    if (rng_.chance(0.3)) p = focusHolder();
    if (!p) p = randomPart(dlg_);
    if (p) clickPart(p, MouseButton::left, false);
  } else if (r < 830) {
    auto p = randomPart(dlg_);
    if (p) clickPart(p, MouseButton::left, true);
  } else if (r < 910) {
    WindowRef p = rng_.chance(0.6) ? focusHolder() : randomPart(dlg_);
    if (p && !p->isDestroyed()) clickPart(p, MouseButton::right, false);
  } else if (r < 925) {
    auto p = randomPart(dlg_);
    if (p) clickPart(p, MouseButton::middle, false);
  } else if (r < 945) {
    // Anywhere on the desktop, inside a window or not.
    const Point at{rng_.real(0, 700), rng_.real(0, 620)};
    note("click desktop " + std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y)));
    auto desktop = AppDesktop();
    hb_->click(desktop, static_cast<int>(at.x), static_cast<int>(at.y),
               rng_.chance(0.7) ? MouseButton::left : MouseButton::right);
  } else if (r < 965) {
    auto p = randomPart(dlg_);
    if (p && !p->isDestroyed()) {
      const Size s = p->size();
      const double y = static_cast<int>(rng_.real(0, std::max(1.0, s.h)));
      const double x1 = static_cast<int>(rng_.real(-10, s.w + 10)), x2 = static_cast<int>(rng_.real(-10, s.w + 10));
      note("drag " + p->describe() + " " + std::to_string(static_cast<int>(x1)) + " -> " +
           std::to_string(static_cast<int>(x2)));
      hb_->drag(p, x1, y, x2, y);
    }
  } else if (r < 980) {
    if (rng_.chance(0.5)) {
      // The user switches to another program and back: while away no key of theirs can
      // reach this one, so the way back comes before any other input.
      note("deactivate and activate again");
      hb_->deactivate(dlg_);
      hb_->activate(dlg_);
    } else {
      note("activate");
      hb_->activate(dlg_);
    }
  } else if (r < 985) {
    note("close");
    hb_->closeWindow(dlg_);
  } else {
    const double s = rng_.real(0, 2);
    note("wait");
    hb_->wait(s);
  }
}

void Session::nextInput(bool outer) {
  ++result_.events;
  if (result_.events % 2000 == 0) hb_->clearRecords();
  // Rebuilds only where no loop of a box or menu runs.
  if (outer && opt_.rebuildEvery > 0 && rng_.below(static_cast<int>(opt_.rebuildEvery)) == 0) {
    const int what = rng_.below(3);
    if (what == 0) {
      note("controller destroyed, a new one created");
      recreateController();
    } else if (what == 1 && controllerCollected()) {
      // A second create gives back what the first took and collects again.
      note("controller created again");
      ctrl_->create();
      rememberRedirects();
    } else {
      note("form destroyed");
      takeDown();
      build();
    }
    return;
  }
  auto capture = inputCapture();
  if (capture && std::dynamic_pointer_cast<XbpMenu>(capture)) menuInput(capture);
  else if (capture) boxInput(capture);
  else formInput();
}

Result Session::run() {
  hb_ = std::make_shared<SessionBackend>(*this);
  setBackend(hb_);
  resetUiForTesting();
  resetSettings();
  setUiDiagnosticHook([](const std::string&) {});
  applicationStartRecord().registerNames();
  Value oldBlock = ErrorBlock(Value(makeBlock([this](Args a) -> Value {
    if (auto e = a[0].as<ErrorObject>()) errors_.push_back(e->description + " (" + e->operation + ")");
    return Value(false);
  })));

  try {
    build();
    while (!failed_) {
      hb_->runUntilIdle();
      // The read may have ended (Esc, closing): the program starts the form again.
      if (!controllerCollected() || !dlg_ || dlg_->isDestroyed() || !dlg_->isVisible()) {
        if (!check()) break;
        note("form closed");
        takeDown();
        if (failed_) break;
        build();
        continue;
      }
      if (!check() || result_.events >= opt_.events) break;
      nextInput(true);
    }
  } catch (const QuitSignal&) {
    // The input ran out, or a check failed, inside a box's or menu's loop.
  }
  if (!failed_) check();

  takeDown();
  resetUiForTesting();
  ErrorBlock(oldBlock);
  setUiDiagnosticHook(nullptr);
  resetSettings();
  setBackend(nullptr);
  hb_.reset();
  return result_;
}

}  // namespace

Result run(const Options& options) {
  Session s(options);
  return s.run();
}

}  // namespace xb::session
