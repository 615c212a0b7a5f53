/*
 * Registers the scripted fields and methods of the edit parts and implements their editing,
 * clipboard, mouse and layout behaviour on top of an EditModel that holds the text, caret and
 * anchor. Every model change calls the listener installed by setModel, which re-fits the view
 * (keepCaretVisible) and repaints, so editing code only talks to the model. Keys go from keyboard
 * to nativeKey, and from there to moveCaret or replaceRange and on to the model; mouse events map
 * a point to a position through positionAtPoint and place the caret. XbpMle overrides lineOf,
 * positionAtPoint, visibleStart, lastFirstChar and keepCaretVisible so that the base's caret and
 * click code works on its rows from rows() instead of on one line.
 */
#include "ui/sle.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "ui/backend.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {

namespace {
// The cast is unchecked: it relies on the methods registered below being called only on edit
// parts.
XbpEditBase& E(Object& o) { return static_cast<XbpEditBase&>(o); }
// Only these four characters separate words for Ctrl+Left/Right and double-click, so every other
// byte, CP850 letters included, counts as part of a word.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

const ClassDesc& XbpEditBase::staticClass() {
  static const ClassDesc d("XbpEditBase", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("dataLink", &XbpEditBase::dataLink)
        .field("editable", &XbpEditBase::editable, &XbpWindow::invalidate)
        .field("changed", &XbpEditBase::changed)
        .field("bufferLength", &XbpEditBase::bufferLength)
        .field("autoTab", &XbpEditBase::autoTab)
        .field("unReadable", &XbpEditBase::unReadable, &XbpWindow::invalidate)
        .field("align", &XbpEditBase::align, &XbpWindow::invalidate)
        .method("setData", [](Object& o, Args a) { return E(o).setData(a); })
        .method("getData", [](Object& o, Args a) { return E(o).getData(a); })
        .method("editBuffer", [](Object& o, Args) { return E(o).editBuffer(); })
        .method("queryMarked", [](Object& o, Args) { return E(o).queryMarked(); })
        .method("setMarked", [](Object& o, Args a) { return E(o).setMarked(a[0]); })
        .method("setFirstChar", [](Object& o, Args a) { return E(o).setFirstChar(a[0]); })
        .method("queryFirstChar", [](Object& o, Args) { return E(o).queryFirstChar(); })
        .method("copyMarked", [](Object& o, Args) { return E(o).copyMarked(); })
        .method("cutMarked", [](Object& o, Args) { return E(o).cutMarked(); })
        .method("pasteMarked", [](Object& o, Args) { return E(o).pasteMarked(); })
        .method("delMarked", [](Object& o, Args) { return E(o).delMarked(); })
        .method("clear", [](Object& o, Args) { return E(o).clear(); });
  });
  return d;
}

const ClassDesc& XbpSle::staticClass() {
  static const ClassDesc d("XbpSle", &XbpEditBase::staticClass(), [](ClassDesc& c) {
    // Only the two concrete parts register a factory; XbpEditBase registers none here.
    c.factory([] { return std::make_shared<XbpSle>(); });
  });
  return d;
}

const ClassDesc& XbpMle::staticClass() {
  static const ClassDesc d("XbpMle", &XbpEditBase::staticClass(), [](ClassDesc& c) {
    c.field("wordWrap", &XbpMle::wordWrap, &XbpMle::afterLayoutChange)
        .field("ignoreTab", &XbpMle::ignoreTab)
        .field("vertScroll", &XbpMle::vertScroll, &XbpMle::afterLayoutChange)
        .field("horizScroll", &XbpMle::horizScroll, &XbpMle::afterLayoutChange)
        .method("setFirstLine", [](Object& o, Args a) { return static_cast<XbpMle&>(o).setFirstLine(a[0]); })
        .method("firstLine", [](Object& o, Args) { return Value(static_cast<XbpMle&>(o).firstLine()); })
        .factory([] { return std::make_shared<XbpMle>(); });
  });
  return d;
}

// ---- the model ----

XbpEditBase::XbpEditBase() {
  tabStop = true;
  // A default model is installed at once, so model_ is never null for the part's lifetime;
  // setModel refuses null as well.
  setModel(std::make_unique<EditModel>());
}
XbpEditBase::~XbpEditBase() = default;

void XbpEditBase::setModel(std::unique_ptr<EditModel> model) {
  // A null model is ignored and the current one stays.
  if (!model) return;
  // The old model's listener is detached before the model is dropped, so it can no longer call
  // back into this part.
  if (model_) model_->setListener(nullptr);
  model_ = std::move(model);
  // Every change the model makes, whoever asked for it, is shown.
  model_->setListener([this] {
    keepCaretVisible();
    invalidate();
  });
  // The new model may already hold text, so the view is fitted and repainted now instead of
  // waiting for its first change.
  keepCaretVisible();
  invalidate();
}

std::string XbpEditBase::shownText() const {
  std::string t = model_->shownText();
  // The mask keeps the length, so a masked text of "abc" is painted as "***".
  return unReadable ? std::string(t.size(), '*') : t;
}

// ---- data ----

Value XbpEditBase::setData(Args a) {
  if (!usable("setData")) return Value(false);
  // An empty result from dataArgument ends the call with false; otherwise it holds the value to
  // show.
  auto given = dataArgument(a, dataLink);
  if (!given) return Value(false);
  const Value& v = *given;
  // NIL is accepted and shows an empty text; any other non-text value is refused with an argument
  // error.
  if (!v.isNil() && !v.isChar())
    return uiError(gen::kArgument, className() + ":setData: the value must be text, not of type " + ValType(v),
                   "setData", Value(false));
  // The view is reset before setText because setText fires the listener, whose keepCaretVisible
  // then starts from the left edge.
  firstChar_ = 1;
  model_->setText(v.isChar() ? v.str() : std::string());
  // Cleared after setText, since text set by the program is not a user change.
  changed = false;
  return Value(true);
}

Value XbpEditBase::getData(Args) {
  if (!usable("getData")) return Value();
  Value t(model_->text());
  // The block is called with the text; its result is not used and the text is returned either way.
  if (!dataLink.isNil()) Eval(dataLink, {t});
  return t;
}

// The order is {anchor, caret}, so a marking made leftwards comes back with the larger position
// first.
Value XbpEditBase::queryMarked() const { return arrayValue({Value(model_->anchor()), Value(model_->caret())}); }

Value XbpEditBase::setMarked(const Value& range) {
  if (!usable("setMarked")) return Value(false);
  // pointOf reads the two-element range as x and y; both are truncated to integers for the model.
  auto p = pointOf(range);
  if (!p) return uiError(gen::kArgument, className() + ":setMarked: the range must be {start, end}", "setMarked", Value(false));
  model_->setMarked(static_cast<int>(p->x), static_cast<int>(p->y));
  return Value(true);
}

Value XbpEditBase::setFirstChar(const Value& pos) {
  if (!usable("setFirstChar")) return Value(false);
  if (!pos.isNum()) return uiError(gen::kArgument, className() + ":setFirstChar: the position must be a number", "setFirstChar", Value(false));
  // The position is clamped into the text and then capped, so while the whole text fits
  // (lastFirstChar 1) every request ends at 1.
  firstChar_ = std::min(clampPos(static_cast<int>(pos.num())), lastFirstChar());
  invalidate();
  return Value(true);
}

Value XbpEditBase::copyMarked() {
  if (!usable("copyMarked")) return Value(0);
  std::string t = markedText();
  // Nothing marked leaves the clipboard untouched; otherwise the count is in bytes of the CP850
  // text.
  if (t.empty()) return Value(0);
  backend().setClipboardText(t);
  return Value(static_cast<int>(t.size()));
}

Value XbpEditBase::cutMarked() {
  if (!usable("cutMarked")) return Value(0);
  // Read-only parts and empty markings return 0 before anything is copied.
  if (!editable || !model_->hasMarking()) return Value(0);
  // The count comes from the copy, taken before replaceMarked removes the marked text.
  Value n = copyMarked();
  replaceMarked("");
  return n;
}

Value XbpEditBase::pasteMarked() {
  if (!usable("pasteMarked")) return Value(0);
  if (!editable) return Value(0);
  auto t = backend().clipboardText();
  if (!t || t->empty()) return Value(0);
  std::string ins = *t;
  // The single-line part has no line break, so a paste keeps only the text before the first CR or
  // LF: "ab\r\ncd" pastes as "ab".
  if (lineBreak().empty()) {
    auto br = ins.find_first_of("\r\n");
    if (br != std::string::npos) ins.resize(br);  // a single line takes the first line only
  }
  // Returns what was actually inserted, which can be less than the clipboard text after the
  // bufferLength cut.
  return Value(replaceMarked(ins));
}

Value XbpEditBase::delMarked() {
  if (!usable("delMarked")) return Value(0);
  if (!editable || !model_->hasMarking()) return Value(0);
  // The count is taken before the deletion moves the marks.
  int n = model_->markTo() - model_->markFrom();
  replaceMarked("");
  return Value(n);
}

Value XbpEditBase::clear() {
  if (!usable("clear")) return Value(false);
  firstChar_ = 1;
  model_->setText(std::string());
  // Unlike setData, clearing counts as a change.
  changed = true;
  return Value(true);
}

int XbpEditBase::replaceRange(int from, int to, const std::string& ins) {
  // The ends are put in order and clamped into the text, so from and to may come in either order.
  int a = clampPos(std::min(from, to)), b = clampPos(std::max(from, to));
  int removed = b - a;
  // Room is what bufferLength allows once the replaced range is gone: with bufferLength 32, length
  // 30 and 2 marked, room is 32 - 28 = 4, so a 10-character paste is cut to 4.
  int room = std::max(0, bufferLength - (len() - removed));
  std::string use = ins;
  if (static_cast<int>(use.size()) > room) {
    // A full buffer inserts nothing and leaves `changed` alone; an empty insertion never reaches
    // here, so deletes still work when full.
    if (room == 0) return 0;  // full: the key is refused, as an edit control does
    use.resize(static_cast<size_t>(room));
    uiDiagnostic(describe() + ": pasted text cut to " + std::to_string(room) + " characters (bufferLength " +
                 std::to_string(bufferLength) + ")");
  }
  int n = model_->replace(a, b, use);
  changed = true;
  return n;
}

// ---- caret ----

int XbpEditBase::stepFrom(int pos, int dir) const {
  // Positions are 1-based, so txt[pos - 1] is the character at pos.
  const std::string& txt = model_->text();
  // Forward over a CR LF pair in one step: in "a\r\nb" (CR at 2, LF at 3) the caret goes from 2 to
  // 4.
  if (dir > 0) {
    if (pos <= len() - 1 && txt[static_cast<size_t>(pos - 1)] == '\r' && txt[static_cast<size_t>(pos)] == '\n')
      return pos + 2;
    return clampPos(pos + 1);
  }
  // Backward when the two characters before pos are CR LF: in "a\r\nb" the caret goes from 4 to 2.
  if (pos >= 3 && txt[static_cast<size_t>(pos - 3)] == '\r' && txt[static_cast<size_t>(pos - 2)] == '\n')
    return pos - 2;
  return clampPos(pos - 1);
}

// A single-line part is one line from 1 holding the whole text, whatever the position.
void XbpEditBase::lineOf(int, int& start, int& length) const {
  start = 1;
  length = len();
}

// The x is the inset plus the width of the shown text from the first visible position up to pos; a
// position scrolled out to the left is drawn at the inset.
double XbpEditBase::caretX(int pos) const {
  int start = 0, length = 0;
  lineOf(pos, start, length);
  int from = visibleStart(start);
  if (pos < from) return kEditTextInset;
  auto& m = backend().metrics();
  std::string shown = measured();
  return kEditTextInset +
         m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(from - 1), static_cast<size_t>(pos - from)));
}

// Boundaries are measured from the first visible position of the line. A click left of the
// midpoint between two neighbouring boundaries takes the earlier one, so clicking the left half of
// a character puts the caret before it; past the last boundary the line end is returned.
int XbpEditBase::positionAtX(double x, int lineStart, int lineLen) const {
  int from = visibleStart(lineStart);
  int last = lineStart + lineLen;
  auto& m = backend().metrics();
  int best = from;
  double prev = kEditTextInset;
  std::string shown = measured();
  for (int p = from; p <= last; ++p) {
    double bx = kEditTextInset + m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(from - 1),
                                                                                   static_cast<size_t>(p - from)));
    if (p > from && x < (prev + bx) / 2) return p - 1;
    best = p;
    prev = bx;
  }
  return best;
}

int XbpEditBase::positionAtPoint(Point local) const { return positionAtX(local.x, 1, len()); }

// The suffix from p shrinks as p grows, so "fits from p" holds for every p above the first that
// fits, and a binary search finds that first p.
int XbpEditBase::lastFirstChar() const {
  std::string shown = measured();
  const int n = static_cast<int>(shown.size());
  const double avail = size_.w - 2 * kEditTextInset;
  auto& m = backend().metrics();
  auto fitsFrom = [&](int p) {
    return m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(p - 1))) <= avail;
  };
  // The rest of the text only grows towards the start: the smallest position it fits from.
  int lo = 1, hi = n + 1;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (fitsFrom(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

void XbpEditBase::keepCaretVisible() {
  int caret = model_->caret();
  std::string shown = measured();
  int shownLen = static_cast<int>(shown.size());
  // The text may have shrunk since the view was set, so firstChar_ is first pulled back to at most
  // one past the end.
  if (firstChar_ > shownLen + 1) firstChar_ = shownLen + 1;
  // A caret left of the view scrolls the view to the caret.
  if (caret < firstChar_) firstChar_ = caret;
  double avail = size_.w - 2 * kEditTextInset;
  auto& m = backend().metrics();
  // Then the view moves right one position at a time until the text between the first visible
  // position and the caret fits the room inside the insets.
  while (firstChar_ < caret && firstChar_ <= shownLen &&
         m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(firstChar_ - 1),
                                                          static_cast<size_t>(caret - firstChar_))) > avail)
    ++firstChar_;
  // Text deleted at the end pulls the view back: no room is left empty on the right while
  // text is hidden on the left. The caret stays in sight: it lies within the rest.
  firstChar_ = std::min(firstChar_, lastFirstChar());
}

// ---- keys ----

bool XbpEditBase::nativeKey(int k) {
  using namespace key;
  // Text, caret and anchor are read once, before any key acts, and the handlers below use these
  // values.
  const std::string& txt = model_->text();
  const int caret = model_->caret(), anchor = model_->anchor();
  int lineStart = 0, lineLen = 0;
  lineOf(caret, lineStart, lineLen);
  // Skips spaces left of p, then the word before them: in "ab  cd", from 7 it stops at 5, from 5
  // it stops at 1.
  auto wordLeft = [&txt](int p) {
    while (p > 1 && isSpace(txt[static_cast<size_t>(p - 2)])) --p;
    while (p > 1 && !isSpace(txt[static_cast<size_t>(p - 2)])) --p;
    return p;
  };
  // Skips the rest of the word, then the spaces after it, ending at the first character of the
  // next word or one past the end.
  auto wordRight = [this, &txt](int p) {
    while (p <= len() && !isSpace(txt[static_cast<size_t>(p - 1)])) ++p;
    while (p <= len() && isSpace(txt[static_cast<size_t>(p - 1)])) ++p;
    return p;
  };
  switch (k) {
    // With a marking, Left and Right collapse it to its left or right edge instead of stepping.
    case kLeft:
      moveCaret(anchor != caret ? std::min(anchor, caret) : stepFrom(caret, -1), false);
      return true;
    case kRight:
      moveCaret(anchor != caret ? std::max(anchor, caret) : stepFrom(caret, +1), false);
      return true;
    case kShiftLeft: moveCaret(stepFrom(caret, -1), true); return true;
    case kShiftRight: moveCaret(stepFrom(caret, +1), true); return true;
    case kHome: moveCaret(lineStart, false); return true;
    case kShiftHome: moveCaret(lineStart, true); return true;
    case kEnd: moveCaret(lineStart + lineLen, false); return true;
    case kShiftEnd: moveCaret(lineStart + lineLen, true); return true;
    case kCtrlHome: moveCaret(1, false); return true;
    // len() + 1 is the position after the last character.
    case kCtrlEnd: moveCaret(len() + 1, false); return true;
    case kCtrlLeft: moveCaret(wordLeft(caret), false); return true;
    case kCtrlRight: moveCaret(wordRight(caret), false); return true;
    case kCtrlLeft + kShift: moveCaret(wordLeft(caret), true); return true;
    case kCtrlRight + kShift: moveCaret(wordRight(caret), true); return true;
    case kCtrlIns:
    case kCtrlC: copyMarked(); return true;
    case kShiftIns:
    case kCtrlV: pasteMarked(); return true;
    case kShiftDel:
    case kCtrlX: cutMarked(); return true;
    // Marks the whole text with the caret after the end.
    case kCtrlA: model_->setMarked(1, len() + 1); return true;
    // Read-only parts still take the key. A marking is deleted; otherwise the step before the
    // caret goes, a whole CR LF pair included, and nothing happens at position 1.
    case kBackspace:
      if (!editable) return true;
      if (anchor != caret) replaceMarked("");
      else if (caret > 1) replaceRange(stepFrom(caret, -1), caret, "");
      return true;
    case kDel:
      // Del removes the marking, or the step after the caret while the caret is not past the end.
      if (!editable) return true;
      if (anchor != caret) replaceMarked("");
      else if (caret <= len()) replaceRange(caret, stepFrom(caret, +1), "");
      return true;
    default: break;
  }
  // Codes 32 to 255 except 127 are typed as one CP850 byte, replacing any marking; read-only parts
  // swallow them.
  if (k >= 32 && k <= 255 && k != 127) {
    if (editable) replaceMarked(std::string(1, static_cast<char>(k)));
    return true;
  }
  // Other codes are not the edit part's.
  return false;
}

Value XbpEditBase::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  // The part's own handling runs before the callback slot, so the callback sees the text and caret
  // as the key left them.
  if (mp1.isNum()) nativeKey(static_cast<int>(mp1.num()));
  callSlot(Slot::keyboard, mp1, mp2);
  return selfValue();
}

// ---- mouse ----

Value XbpEditBase::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  if (auto p = pointOf(mp1)) {
    // Positions are at least 1, so a nonzero pressedAt_ marks a press in progress.
    pressedAt_ = positionAtPoint(*p);
    dragging_ = false;
    // The press collapses any marking to a caret at the click.
    model_->placeCaret(pressedAt_, false);
  }
  return runSlot(Slot::lbDown, mp1, mp2);
}

Value XbpEditBase::motion(const Value& mp1, const Value& mp2) {
  if (!usable("motion")) return Value();
  if (auto p = pointOf(mp1); p && pressedAt_ > 0) {
    // A press becomes a drag only once the pointer reaches another position, so a click
    // with a shaking hand leaves the caret (and what lbUp makes of it) alone.
    int at = positionAtPoint(*p);
    if (at != pressedAt_) dragging_ = true;
    if (dragging_) model_->placeCaret(at, true);
  }
  return runSlot(Slot::motion, mp1, mp2);
}

Value XbpEditBase::lbUp(const Value& mp1, const Value& mp2) {
  if (!usable("lbUp")) return Value();
  // The release belongs to the part that got the press, wherever the pointer is now.
  if (auto p = pointOf(mp1); p && dragging_) model_->placeCaret(positionAtPoint(*p), true);
  pressedAt_ = 0;
  dragging_ = false;
  return runSlot(Slot::lbUp, mp1, mp2);
}

// The word is the run of non-space characters around the clicked position: in "ab cd", a click at
// 5 marks 4 to 6, that is "cd", with the caret at 6.
Value XbpEditBase::lbDblClick(const Value& mp1, const Value& mp2) {
  if (!usable("lbDblClick")) return Value();
  if (auto p = pointOf(mp1)) {
    const std::string& txt = model_->text();
    int at = positionAtPoint(*p);
    int s = at, e = at;
    while (s > 1 && !isSpace(txt[static_cast<size_t>(s - 2)])) --s;
    while (e <= len() && !isSpace(txt[static_cast<size_t>(e - 1)])) ++e;
    // The press state is cleared so a following motion does not drag the word marking away.
    pressedAt_ = 0;
    dragging_ = false;
    model_->setMarked(s, e);
  }
  return runSlot(Slot::lbDblClick, mp1, mp2);
}

// ---- multi-line ----

double XbpMle::textAreaWidth() const {
  // Kept at one pixel or more, so the wrapping search always has positive room.
  return std::max(1.0, size_.w - 2 * kEditTextInset - (showsVertBar() ? kEditScrollBar : 0));
}

int XbpMle::visibleRows() const {
  double lh = backend().metrics().lineHeight(*this);
  double h = size_.h - 2 * kEditTextInset - (showsHorizBar() ? kEditScrollBar : 0);
  // At least one row, even when the height is less than a line.
  return std::max(1, static_cast<int>(h / lh));
}

// Each line, ended by CR LF or a lone CR or LF, gives one or more rows. There is always at least
// one row: an empty text gives {1, 0}, and a text ending in a line break gives an empty last row
// after it.
std::vector<XbpMle::Row> XbpMle::rows() const {
  const std::string shown = measured();
  const int n = static_cast<int>(shown.size());
  std::vector<Row> out;
  auto& m = backend().metrics();
  const double avail = textAreaWidth();
  auto width = [&](int from, int to) {  // 1-based [from, to)
    return m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from)));
  };
  int start = 1;
  for (;;) {
    int end = start;
    while (end <= n && shown[static_cast<size_t>(end - 1)] != '\r' && shown[static_cast<size_t>(end - 1)] != '\n') ++end;
    // The line [start, end) as rows.
    int p = start;
    do {
      int stop = end;
      // Without word wrap, or when the rest of the line fits, the row runs to the line end.
      if (wordWrap && width(p, end) > avail) {
        // The longest piece from p that fits (at least one character).
        int lo = p + 1, hi = end;
        // lo starts one past p, so every row takes at least one character even when that character
        // alone is too wide.
        while (lo < hi) {
          int mid = lo + (hi - lo + 1) / 2;
          if (width(p, mid) <= avail) lo = mid;
          else hi = mid - 1;
        }
        stop = lo;
        // Break after the last space in it, when there is one; spaces at the break stay on
        // the row (they take no room worth showing).
        int sp = stop;
        while (sp > p && shown[static_cast<size_t>(sp - 1)] != ' ') --sp;
        // With room for four characters, "ab cd" first fits to 5 ("ab c"); the space at 3 makes
        // the row "ab " (length 3), and the next row starts at 4 with "cd".
        if (sp > p) stop = sp;
        while (stop < end && shown[static_cast<size_t>(stop - 1)] == ' ') ++stop;
      }
      out.push_back({p, stop - p});
      p = stop;
    } while (p < end);
    // The last line ends at the end of the text, with no break after it.
    if (end > n) break;
    // Past the line break (CR LF, or a lone LF or CR).
    start = end + 1;
    if (shown[static_cast<size_t>(end - 1)] == '\r' && end + 1 <= n && shown[static_cast<size_t>(end)] == '\n') ++start;
  }
  return out;
}

// The last row starting at or before pos, 0-based; a position where a wrapped row ends starts the
// next row and so belongs to it.
int XbpMle::rowIndexOf(int pos, const std::vector<Row>& rs) const {
  int i = 0;
  for (size_t k = 0; k < rs.size(); ++k)
    if (rs[k].start <= pos) i = static_cast<int>(k);
  return i;
}

void XbpMle::lineOf(int pos, int& start, int& length) const {
  auto rs = rows();
  // Positions past the end are taken as the end, and rows() always has a row for it.
  const Row& r = rs[static_cast<size_t>(rowIndexOf(std::min(pos, len() + 1), rs))];
  start = r.start;
  length = r.length;
}

// Only LF characters are counted, so line numbers follow CR LF and lone LF breaks.
int XbpMle::lineNumberOf(int pos) const {
  const std::string& txt = model_->text();
  int n = 1;
  for (int i = 1; i < pos && i <= len(); ++i)
    if (txt[static_cast<size_t>(i - 1)] == '\n') ++n;
  return n;
}

int XbpMle::lineCount() const { return lineNumberOf(len() + 1); }

int XbpMle::maxFirstLine(const std::vector<Row>& rs) const {
  // The highest first row that still fills the view: 10 rows with 4 visible give 7; 1 when
  // everything fits.
  return std::max(1, static_cast<int>(rs.size()) - visibleRows() + 1);
}

int XbpMle::lastFirstChar() const {
  // Wrapped rows always fit the width, so there is nothing to scroll sideways.
  if (wordWrap) return 1;
  const std::string shown = measured();
  auto& m = backend().metrics();
  const double avail = textAreaWidth();
  int most = 1;
  for (const Row& r : rows()) {
    // The first column from which the rest of the row fits.
    int col = 1;
    // Column col is position r.start + col - 1, whose 0-based index is r.start + col - 2; an empty
    // rest always fits, so col stops at r.length + 1 at most.
    while (col <= r.length &&
           m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(r.start + col - 2),
                                                              static_cast<size_t>(r.length - col + 1))) > avail)
      ++col;
    most = std::max(most, col);
  }
  return most;
}

int XbpMle::positionAtPoint(Point local) const {
  double lh = backend().metrics().lineHeight(*this);
  auto rs = rows();
  // y grows upwards, so the row is counted down from the top inset; with firstLine_ added and the
  // result clamped, a click above or below the text lands on the first or last row.
  int row = static_cast<int>(std::floor((size_.h - kEditTextInset - local.y) / lh));
  int i = std::clamp(firstLine_ - 1 + std::max(0, row), 0, static_cast<int>(rs.size()) - 1);
  const Row& r = rs[static_cast<size_t>(i)];
  // A row shorter than the sideways scroll is entirely out of view, so a click on it goes to its
  // end.
  if (r.start + firstChar_ - 1 > r.start + r.length) return r.start + r.length;
  return positionAtX(local.x, r.start, r.length);
}

void XbpMle::keepCaretVisible() {
  auto rs = rows();
  const int rowsShown = visibleRows();
  const int caret = model_->caret();
  // i is the caret's row, 1-based, for comparison with firstLine_.
  const int i = rowIndexOf(caret, rs) + 1;
  if (i < firstLine_) firstLine_ = i;
  // The view scrolls just far enough that the caret's row is the bottom one.
  if (i >= firstLine_ + rowsShown) firstLine_ = i - rowsShown + 1;
  firstLine_ = std::clamp(firstLine_, 1, maxFirstLine(rs));
  if (wordWrap) {
    firstChar_ = 1;
    return;
  }
  // Sideways: the caret's column in sight, no more scrolled than the longest row needs.
  const Row& r = rs[static_cast<size_t>(i - 1)];
  // col is the caret's 1-based column in its row; the row end gives r.length + 1.
  const int col = caret - r.start + 1;
  if (col < firstChar_) firstChar_ = col;
  const std::string shown = measured();
  auto& m = backend().metrics();
  const double avail = textAreaWidth();
  while (firstChar_ < col &&
         m.textWidth(*this, std::string_view(shown).substr(static_cast<size_t>(r.start + firstChar_ - 2),
                                                          static_cast<size_t>(col - firstChar_))) > avail)
    ++firstChar_;
  // The cap is the larger of lastFirstChar and the caret's column, so a caret at the end of a row
  // longer than the others' scroll is never pushed out of sight.
  firstChar_ = std::max(1, std::min(firstChar_, std::max(lastFirstChar(), col)));
}

void XbpMle::scrollRows(int by) {
  auto rs = rows();
  int to = std::clamp(firstLine_ + by, 1, maxFirstLine(rs));
  // An unchanged first row does not repaint.
  if (to == firstLine_) return;
  firstLine_ = to;
  invalidate();
}

void XbpMle::afterLayoutChange() {
  // Before the part is created only a repaint is asked for; the view is not re-fitted.
  if (isCreated()) keepCaretVisible();
  invalidate();
}

Value XbpMle::setFirstLine(const Value& row) {
  if (!usable("setFirstLine")) return Value(false);
  // Infinite and NaN rows are refused before the cast to int.
  if (!row.isNum() || !std::isfinite(row.num()))
    return uiError(gen::kArgument, className() + ":setFirstLine: the row must be a number", "setFirstLine", Value(false));
  // The move is relative and clamped by scrollRows: with 10 rows and 4 visible, setFirstLine(50)
  // shows rows 7 to 10.
  scrollRows(static_cast<int>(row.num()) - firstLine_);
  return Value(true);
}

Value XbpMle::wheel(const Value& mp1, const Value& mp2) {
  if (!usable("wheel")) return Value();
  // mp2 {keys, delta}: 120 per notch, positive away from the user; three rows a notch.
  if (mp2.isArray() && mp2.array()->size() >= 2 && mp2.array()->items()[1].isNum())
    scrollRows(static_cast<int>(-mp2.array()->items()[1].num() / 120 * 3));
  return runSlot(Slot::wheel, mp1, mp2);
}

Value XbpMle::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  auto p = pointOf(mp1);
  // A click on a scroll bar scrolls only: the caret stays and the base handling is skipped, but
  // the callback slot still runs.
  if (p && (showsVertBar() || showsHorizBar())) {
    // On a scroll bar: its arrows move a row or a column, its track a page. y is upwards.
    const double right = size_.w - kEditFrame, bottom = kEditFrame;
    const double barBottom = showsHorizBar() ? bottom + kEditScrollBar : bottom;
    // The vertical bar is the rightmost strip inside the frame, above the horizontal bar when that
    // is shown.
    if (showsVertBar() && p->x >= right - kEditScrollBar && p->x < right && p->y >= barBottom) {
      const double top = size_.h - kEditFrame;
      auto rs = rows();
      const int page = visibleRows(), maxTop = maxFirstLine(rs);
      // The top arrow scrolls one row up, the bottom arrow one row down.
      if (p->y >= top - kEditScrollBar) scrollRows(-1);
      else if (p->y < barBottom + kEditScrollBar) scrollRows(+1);
      else {
        // Above or below the thumb: as the look places it.
        const double track = top - barBottom - 2 * kEditScrollBar;
        // share runs from 0 at the first row to 1 at the highest first row, placing the thumb's
        // middle along the track; clicks above it page up, below it page down.
        const double share = static_cast<double>(firstLine_ - 1) / std::max(1, maxTop - 1);
        const double thumbMid = top - kEditScrollBar - track * share;
        scrollRows(p->y > thumbMid ? -page : page);
      }
      return runSlot(Slot::lbDown, mp1, mp2);
    }
    if (showsHorizBar() && p->y >= bottom && p->y < bottom + kEditScrollBar && p->x >= kEditFrame &&
        p->x < right - (showsVertBar() ? kEditScrollBar : 0)) {
      const double barRight = right - (showsVertBar() ? kEditScrollBar : 0);
      const int last = lastFirstChar();
      int to = firstChar_;
      // The arrows move one column; the track moves eight columns towards the half clicked, not by
      // the thumb.
      if (p->x < kEditFrame + kEditScrollBar) to -= 1;
      else if (p->x >= barRight - kEditScrollBar) to += 1;
      else to += p->x < (kEditFrame + barRight) / 2 ? -8 : 8;
      // The sideways scroll stays between 1 and the longest row's last first column.
      to = std::clamp(to, 1, std::max(1, last));
      if (to != firstChar_) {
        firstChar_ = to;
        invalidate();
      }
      return runSlot(Slot::lbDown, mp1, mp2);
    }
  }
  return XbpEditBase::lbDown(mp1, mp2);
}

bool XbpMle::nativeKey(int k) {
  using namespace key;
  const int caret = model_->caret();
  auto rs = rows();
  const int i = rowIndexOf(caret, rs);
  const double x = caretX(caret);
  // The position in the row `by` rows away nearest to the caret's x.
  auto rowsAway = [&](int by) -> int {
    // When clamping leaves the caret on its row, one row up or down keeps the caret, while a
    // larger move goes to the start (up) or to the end of the text (down).
    int j = std::clamp(i + by, 0, static_cast<int>(rs.size()) - 1);
    if (j == i) return by < 0 ? (by == -1 ? caret : rs[0].start) : (by == 1 ? caret : len() + 1);
    const Row& r = rs[static_cast<size_t>(j)];
    // The position nearest the caret's x in the target row, capped at the row end.
    int p = std::min(positionAtX(x, r.start, r.length), r.start + r.length);
    // A wrapped row's last position is the next row's first: stay on this row.
    if (p == r.start + r.length && static_cast<size_t>(j) + 1 < rs.size() &&
        rs[static_cast<size_t>(j) + 1].start == p && p > r.start)
      --p;
    return p;
  };
  const int page = visibleRows();
  switch (k) {
    case kUp: moveCaret(rowsAway(-1), false); return true;
    case kDown: moveCaret(rowsAway(+1), false); return true;
    case kShiftUp: moveCaret(rowsAway(-1), true); return true;
    case kShiftDown: moveCaret(rowsAway(+1), true); return true;
    // The view moves by a page first, then the caret by a page of rows; the Shift variants extend
    // the marking, since k differs from the plain key.
    case kPgUp:
    case kPgUp + kShift:
      scrollRows(-page);
      moveCaret(rowsAway(-page), k != kPgUp);
      return true;
    case kPgDn:
    case kPgDn + kShift:
      scrollRows(page);
      moveCaret(rowsAway(page), k != kPgDn);
      return true;
    case kEnter:
      // A new line is CR LF, two characters counted against bufferLength; read-only parts still
      // take the key.
      if (editable) replaceMarked("\r\n");
      return true;
    case kTab:
      // With ignoreTab the key is left unhandled and false is returned.
      if (ignoreTab) return false;
      if (editable) replaceMarked("\t");
      return true;
    default: return XbpEditBase::nativeKey(k);
  }
}

}  // namespace xb
