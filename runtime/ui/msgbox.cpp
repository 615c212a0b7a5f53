/*
 * Builds and runs the modal message boxes behind MsgBox, ConfirmBox and Alert, and plays tones.
 * Each public function checks its text and fills a MessageBoxInfo with the text lines, button
 * captions, parallel results, an escape answer and a safe answer. It then passes the info to
 * runMessageBox, which lets the backend answer first and otherwise calls showBox. showBox lays out
 * a dialog of static lines and push buttons and shares one BoxState between the button, keyboard
 * and close blocks. It captures input and pumps application events until a block sets the answer
 * or the dialog is destroyed.
 */
#include "ui/msgbox.h"

#include <algorithm>
#include <optional>

#include "core/error.h"
#include "core/system.h"
#include "core/text.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/parts.h"

namespace xb {

namespace {

// Every CR, LF and, with semicolons set, every ';' closes the current line, and the final push
// keeps the last piece, so the result always has at least one line: empty text gives one empty
// line, and "a\n" gives {"a", ""}.
std::vector<std::string> splitLines(const std::string& text, bool semicolons) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || (semicolons && c == ';')) {
      out.push_back(cur);
      cur.clear();
      // A CR directly followed by LF is one break, so "a\r\nb" gives {"a", "b"} instead of {"a",
      // "", "b"}.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The title used when the caller passes no text title.
std::string defaultTitle() {
  std::string n = AppName(false);
  return n;
}

// The state of a shown box, shared by the blocks of its parts (no part holds another).
struct BoxState {
  // Stays empty until a button, key or close block sets it; showBox's event loop runs only while
  // it is empty.
  std::optional<int> answer;
  int current = 0;
  // Held weakly because the blocks that share this state are stored in the buttons' own slots;
  // strong references would keep buttons and state alive through each other.
  std::vector<std::weak_ptr<XbpPushButton>> buttons;
  // Indexed like buttons: results[i] is what button i answers.
  std::vector<int> results;
  // The answer to Esc and to closing the box; -1 means neither answers it.
  int escape = -1;
  void setCurrent(int i) {
    int n = static_cast<int>(buttons.size());
    if (n == 0) return;
    // Wraps any index into 0..n-1: with 3 buttons, -1 becomes ((-1 % 3) + 3) % 3 = 2 and 4 becomes
    // 1. With no buttons, current stays 0 and nothing is marked.
    current = ((i % n) + n) % n;
    for (int k = 0; k < n; ++k)
      if (auto b = buttons[static_cast<size_t>(k)].lock()) {
        b->isDefault = k == current;
        b->invalidate();
      }
  }
};

int showBox(const MessageBoxInfo& info) {
  auto& m = backend().metrics();
  auto desk = AppDesktop();
  double lh = 18, bw = 96, bh = 26, gap = 10;
  double textW = 0;
  auto d0 = std::make_shared<XbpStatic>();  // only for measuring
  for (auto& l : info.lines) textW = std::max(textW, m.textWidth(*d0, l));
  // n button widths plus n-1 gaps: 2 buttons give 2 * 106 - 10 = 202.
  double buttonsW = static_cast<double>(info.buttons.size()) * (bw + gap) - gap;
  // The text lines are 48 narrower than the drawing area, which is the frame narrower
  // than the box: the widest line must fit into what is left.
  double w = std::max({280.0, textW + 48 + 2 * kDialogBorder, buttonsW + 48});
  // Title bar, both borders, a fixed top and bottom margin, one lh per text line and the button
  // row.
  double h = kDialogTitleHeight + 2 * kDialogBorder + 24 + static_cast<double>(info.lines.size()) * lh + bh + 28;
  Size screen = desk->size();
  // Centred on the desktop.
  auto box = newPart<XbpDialog>(Value(desk), Value(), pointValue((screen.w - w) / 2, (screen.h - h) / 2),
                                pointValue(w, h));
  box->setTitle(info.title);
  box->create();
  auto area = box->drawingArea();
  Size a = area->size();
  // y grows upwards, so the first line is placed 16 below the top of the drawing area and each
  // following line is lh lower.
  double y = a.h - 16 - lh;
  for (auto& l : info.lines) {
    auto s = newPart<XbpStatic>(Value(area), Value(), pointValue(24, y), pointValue(a.w - 48, lh));
    s->setCaption(Value(l));
    s->create();
    y -= lh;
  }
  auto state = std::make_shared<BoxState>();
  state->results = info.results;
  state->escape = info.escapeResult;
  // The button row is centred horizontally, 12 above the bottom edge.
  double x = (a.w - buttonsW) / 2;
  for (size_t i = 0; i < info.buttons.size(); ++i) {
    auto b = newPart<XbpPushButton>(Value(area), Value(), pointValue(x, 12), pointValue(bw, bh));
    b->setCaption(Value(info.buttons[i]));
    // info.results must have at least as many entries as info.buttons.
    int result = info.results[i];
    // The block captures the shared state and this button's result by value, so pressing it only
    // records the answer; the loop below notices it.
    b->setSlot(Slot::activate, Value(makeBlock([state, result](Args) -> Value {
                 state->answer = result;
                 return Value();
               })));
    b->create();
    state->buttons.push_back(b);
    x += bw + gap;
  }
  // info.defaultButton goes through setCurrent's wrap, which marks the button that Enter stands
  // for.
  state->setCurrent(info.defaultButton);
  // Tab and Right move the default button forward, Shift-Tab and Left move it back, both wrapping.
  // Enter and Space answer with the current button's result. Esc answers only when an escape
  // result exists.
  box->setSlot(Slot::keyboard, Value(makeBlock([state](Args a) -> Value {
                 int k = static_cast<int>(a[0].num());
                 if (k == key::kTab || k == key::kRight) state->setCurrent(state->current + 1);
                 else if (k == key::kShiftTab || k == key::kLeft) state->setCurrent(state->current - 1);
                 else if ((k == key::kEnter || k == key::kSpace) && !state->results.empty())
                   state->answer = state->results[static_cast<size_t>(state->current)];
                 else if (k == key::kEsc && state->escape >= 0) state->answer = state->escape;
                 return Value();
               })));
  // Closing answers like Esc. Where escape is -1, nothing is set, and the loop keeps running
  // unless the dialog is actually destroyed.
  box->setSlot(Slot::close, Value(makeBlock([state](Args) -> Value {
                 if (state->escape >= 0) state->answer = state->escape;
                 return Value();
               })));
  box->setModalState(Value(modal::kApplicationModal));
  // Input goes only to the box while it is shown.
  pushInputCapture(box);
  // Its destructor runs when showBox returns and also when an exception from a callback leaves the
  // loop. It pops the capture and ends the modal state of a box that still exists before
  // destroying it.
  struct Teardown {
    std::shared_ptr<XbpDialog> box;
    ~Teardown() {
      popInputCapture(box);
      if (!box->isDestroyed()) {
        setModalWindow(box, false);
        box->destroy();
      }
    }
  } teardown{box};
  while (!state->answer) {
    if (box->isDestroyed()) {
      // A box destroyed without an answer reports its escape result, or 0 when it has none.
      state->answer = info.escapeResult >= 0 ? info.escapeResult : 0;
      break;
    }
    Value m1, m2, t;
    int code = AppEvent(m1, m2, t);
    // Events whose target has no window are dropped.
    if (auto wnd = windowOf(t)) wnd->handleEvent(code, m1, m2);
  }
  return *state->answer;
}

}  // namespace

// Fills captions and results in parallel, in button order. An unknown set returns false and leaves
// both vectors unchanged.
bool buttonSet(int set, std::vector<std::string>& captions, std::vector<int>& results) {
  switch (set) {
    case mb::kOk: captions = {"OK"}; results = {mb::kIdOk}; return true;
    case mb::kOkCancel: captions = {"OK", "Abbrechen"}; results = {mb::kIdOk, mb::kIdCancel}; return true;
    case mb::kAbortRetryIgnore:
      captions = {"Abbrechen", "Wiederholen", "Ignorieren"};
      results = {mb::kIdAbort, mb::kIdRetry, mb::kIdIgnore};
      return true;
    case mb::kYesNoCancel:
      captions = {"Ja", "Nein", "Abbrechen"};
      results = {mb::kIdYes, mb::kIdNo, mb::kIdCancel};
      return true;
    case mb::kYesNo: captions = {"Ja", "Nein"}; results = {mb::kIdYes, mb::kIdNo}; return true;
    case mb::kRetryCancel:
      captions = {"Wiederholen", "Abbrechen"};
      results = {mb::kIdRetry, mb::kIdCancel};
      return true;
    default: return false;
  }
}

// The backend sees every box first. messageBoxDone is told each answer, whether the backend or the
// user gave it.
int runMessageBox(const MessageBoxInfo& info) {
  int answer = 0;
  if (auto a = backend().answerMessageBox(info)) answer = *a;
  else answer = showBox(info);
  backend().messageBoxDone(info, answer);
  return answer;
}

// A non-text message reports an argument error and returns that result without showing anything.
// Otherwise the answer is discarded, and NIL is returned.
Value MsgBox(const Value& text, const Value& title) {
  if (!text.isChar())
    return uiError(gen::kArgument, "MsgBox: the message must be text, not of type " + ValType(text), "MsgBox");
  MessageBoxInfo info;
  info.kind = MessageBoxInfo::msgBox;
  info.text = text.str();
  info.title = title.isChar() ? title.str() : defaultTitle();
  info.lines = splitLines(info.text, false);
  buttonSet(mb::kOk, info.buttons, info.results);
  info.escapeResult = mb::kIdOk;
  info.safeResult = mb::kIdOk;
  info.icon = mb::kIconInformation;
  runMessageBox(info);
  return Value();
}

// The first parameter, the owner, is not used.
Value ConfirmBox(const Value&, const Value& text, const Value& title, const Value& buttons, const Value& style,
                 const Value& defaultButton) {
  if (!text.isChar())
    return uiError(gen::kArgument, "ConfirmBox: the message must be text, not of type " + ValType(text), "ConfirmBox",
                   Value(0));
  MessageBoxInfo info;
  info.kind = MessageBoxInfo::confirmBox;
  info.text = text.str();
  info.title = title.isChar() ? title.str() : defaultTitle();
  info.lines = splitLines(info.text, false);
  int set = buttons.isNum() ? static_cast<int>(buttons.num()) : mb::kOkCancel;
  // An unknown set is reported, but the box is still shown, with OK alone.
  if (!buttonSet(set, info.buttons, info.results)) {
    uiError(gen::kArgument, "ConfirmBox: there is no button set " + std::to_string(set) + "; OK is shown", "ConfirmBox");
    buttonSet(mb::kOk, info.buttons, info.results);
  }
  info.style = style.isNum() ? static_cast<int>(style.num()) : 0;
  // Style packs the icon into bits 0xF0 and the default button into 0xF00. For example, 32 + 256 =
  // 288 gives icon 32 and (288 & 0xF00) / 256 = 1, the second button.
  info.icon = info.style & 0xF0;
  int def = (info.style & 0xF00) / 256;
  // An explicit defaultButton is 1-based and overrides the style bits.
  if (defaultButton.isNum()) def = static_cast<int>(defaultButton.num()) - 1;
  // Keeps the index on a real button: 5 with two buttons becomes 1, and -1 becomes 0.
  info.defaultButton = std::clamp(def, 0, static_cast<int>(info.buttons.size()) - 1);
  // Esc and closing answer Cancel where there is one; an OK-only box answers OK; the
  // other boxes must be answered with a button.
  auto& r = info.results;
  if (std::find(r.begin(), r.end(), mb::kIdCancel) != r.end()) info.escapeResult = mb::kIdCancel;
  else if (set == mb::kOk) info.escapeResult = mb::kIdOk;
  else info.escapeResult = -1;
  // Unanswerable: the answer that changes least. Cancel, else No, else Abort (Retry could
  // repeat forever, Ignore goes on silently), else OK.
  info.safeResult = r.front();
  // The first of these present wins: YesNo gives kIdNo, and AbortRetryIgnore gives kIdAbort.
  for (int safe : {mb::kIdCancel, mb::kIdNo, mb::kIdAbort, mb::kIdOk})
    if (std::find(r.begin(), r.end(), safe) != r.end()) {
      info.safeResult = safe;
      break;
    }
  return Value(runMessageBox(info));
}

// The colour and align parameters are not used.
Value Alert(const Value& text, const Value& options, const Value&, const Value&, const Value& title) {
  if (!text.isChar())
    return uiError(gen::kArgument, "Alert: the message must be text, not of type " + ValType(text), "Alert", Value(0));
  MessageBoxInfo info;
  info.kind = MessageBoxInfo::alert;
  info.text = text.str();
  info.title = title.isChar() ? title.str() : defaultTitle();
  info.lines = splitLines(info.text, true);
  // Only a non-empty array gives the options. A non-text option reports an error and returns 0
  // before any box is shown.
  if (options.isArray() && options.array()->size() > 0) {
    for (auto& o : options.array()->items()) {
      if (!o.isChar())
        return uiError(gen::kArgument, "Alert: every option must be text", "Alert", Value(0));
      info.buttons.push_back(o.str());
    }
  } else {
    info.buttons = {"Ok"};
  }
  // Option i answers i + 1, so results run 1..n.
  for (size_t i = 0; i < info.buttons.size(); ++i) info.results.push_back(static_cast<int>(i) + 1);
  // 0 is a valid escape (>= 0), so Esc and closing always answer Alert, with 0.
  info.escapeResult = 0;
  // 0 would be "left without a choice", which a caller asks again for ever.
  info.safeResult = 1;
  return Value(runMessageBox(info));
}

Value Tone(const Value& frequency, const Value& duration) {
  if (!frequency.isNum())
    return uiError(gen::kArgument, "Tone: the frequency must be a number, not of type " + ValType(frequency), "Tone");
  // Duration is in ticks of 1/18.2 second. The default of 2 ticks gives 2 / 18.2, about 0.11 s,
  // and a negative duration becomes 0.
  double ticks = duration.isNum() ? duration.num() : 2;
  if (ticks < 0) ticks = 0;
  backend().tone(frequency.num(), ticks / 18.2);
  return Value();
}

}  // namespace xb
