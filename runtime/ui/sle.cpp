#include "ui/sle.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "ui/backend.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {

namespace {
XbpEditBase& E(Object& o) { return static_cast<XbpEditBase&>(o); }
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
    c.factory([] { return std::make_shared<XbpSle>(); });
  });
  return d;
}

const ClassDesc& XbpMle::staticClass() {
  static const ClassDesc d("XbpMle", &XbpEditBase::staticClass(), [](ClassDesc& c) {
    c.field("wordWrap", &XbpMle::wordWrap, &XbpWindow::invalidate)
        .field("ignoreTab", &XbpMle::ignoreTab)
        .factory([] { return std::make_shared<XbpMle>(); });
  });
  return d;
}

// ---- the model ----

XbpEditBase::XbpEditBase() {
  tabStop = true;
  setModel(std::make_unique<EditModel>());
}
XbpEditBase::~XbpEditBase() = default;

void XbpEditBase::setModel(std::unique_ptr<EditModel> model) {
  if (!model) return;
  if (model_) model_->setListener(nullptr);
  model_ = std::move(model);
  // Every change the model makes, whoever asked for it, is shown.
  model_->setListener([this] {
    keepCaretVisible();
    invalidate();
  });
  keepCaretVisible();
  invalidate();
}

std::string XbpEditBase::shownText() const {
  std::string t = model_->shownText();
  return unReadable ? std::string(t.size(), '*') : t;
}

// ---- data ----

Value XbpEditBase::setData(Args a) {
  if (!usable("setData")) return Value(false);
  auto given = dataArgument(a, dataLink);
  if (!given) return Value(false);
  const Value& v = *given;
  if (!v.isNil() && !v.isChar())
    return uiError(gen::kArgument, className() + ":setData: the value must be text, not of type " + ValType(v),
                   "setData", Value(false));
  firstChar_ = 1;
  model_->setText(v.isChar() ? v.str() : std::string());
  changed = false;
  return Value(true);
}

Value XbpEditBase::getData(Args) {
  if (!usable("getData")) return Value();
  Value t(model_->text());
  if (!dataLink.isNil()) Eval(dataLink, {t});
  return t;
}

Value XbpEditBase::queryMarked() const { return arrayValue({Value(model_->anchor()), Value(model_->caret())}); }

Value XbpEditBase::setMarked(const Value& range) {
  if (!usable("setMarked")) return Value(false);
  auto p = pointOf(range);
  if (!p) return uiError(gen::kArgument, className() + ":setMarked: the range must be {start, end}", "setMarked", Value(false));
  model_->setMarked(static_cast<int>(p->x), static_cast<int>(p->y));
  return Value(true);
}

Value XbpEditBase::setFirstChar(const Value& pos) {
  if (!usable("setFirstChar")) return Value(false);
  if (!pos.isNum()) return uiError(gen::kArgument, className() + ":setFirstChar: the position must be a number", "setFirstChar", Value(false));
  firstChar_ = std::min(clampPos(static_cast<int>(pos.num())), lastFirstChar());
  invalidate();
  return Value(true);
}

Value XbpEditBase::copyMarked() {
  if (!usable("copyMarked")) return Value(0);
  std::string t = markedText();
  if (t.empty()) return Value(0);
  backend().setClipboardText(t);
  return Value(static_cast<int>(t.size()));
}

Value XbpEditBase::cutMarked() {
  if (!usable("cutMarked")) return Value(0);
  if (!editable || !model_->hasMarking()) return Value(0);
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
  if (lineBreak().empty()) {
    auto br = ins.find_first_of("\r\n");
    if (br != std::string::npos) ins.resize(br);  // a single line takes the first line only
  }
  return Value(replaceMarked(ins));
}

Value XbpEditBase::delMarked() {
  if (!usable("delMarked")) return Value(0);
  if (!editable || !model_->hasMarking()) return Value(0);
  int n = model_->markTo() - model_->markFrom();
  replaceMarked("");
  return Value(n);
}

Value XbpEditBase::clear() {
  if (!usable("clear")) return Value(false);
  firstChar_ = 1;
  model_->setText(std::string());
  changed = true;
  return Value(true);
}

int XbpEditBase::replaceRange(int from, int to, const std::string& ins) {
  int a = clampPos(std::min(from, to)), b = clampPos(std::max(from, to));
  int removed = b - a;
  int room = std::max(0, bufferLength - (len() - removed));
  std::string use = ins;
  if (static_cast<int>(use.size()) > room) {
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
  const std::string& txt = model_->text();
  if (dir > 0) {
    if (pos <= len() - 1 && txt[static_cast<size_t>(pos - 1)] == '\r' && txt[static_cast<size_t>(pos)] == '\n')
      return pos + 2;
    return clampPos(pos + 1);
  }
  if (pos >= 3 && txt[static_cast<size_t>(pos - 3)] == '\r' && txt[static_cast<size_t>(pos - 2)] == '\n')
    return pos - 2;
  return clampPos(pos - 1);
}

void XbpEditBase::lineOf(int, int& start, int& length) const {
  start = 1;
  length = len();
}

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
  if (firstChar_ > shownLen + 1) firstChar_ = shownLen + 1;
  if (caret < firstChar_) firstChar_ = caret;
  double avail = size_.w - 2 * kEditTextInset;
  auto& m = backend().metrics();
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
  const std::string& txt = model_->text();
  const int caret = model_->caret(), anchor = model_->anchor();
  int lineStart = 0, lineLen = 0;
  lineOf(caret, lineStart, lineLen);
  auto wordLeft = [this, &txt](int p) {
    while (p > 1 && isSpace(txt[static_cast<size_t>(p - 2)])) --p;
    while (p > 1 && !isSpace(txt[static_cast<size_t>(p - 2)])) --p;
    return p;
  };
  auto wordRight = [this, &txt](int p) {
    while (p <= len() && !isSpace(txt[static_cast<size_t>(p - 1)])) ++p;
    while (p <= len() && isSpace(txt[static_cast<size_t>(p - 1)])) ++p;
    return p;
  };
  switch (k) {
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
    case kCtrlA: model_->setMarked(1, len() + 1); return true;
    case kBackspace:
      if (!editable) return true;
      if (anchor != caret) replaceMarked("");
      else if (caret > 1) replaceRange(stepFrom(caret, -1), caret, "");
      return true;
    case kDel:
      if (!editable) return true;
      if (anchor != caret) replaceMarked("");
      else if (caret <= len()) replaceRange(caret, stepFrom(caret, +1), "");
      return true;
    default: break;
  }
  if (k >= 32 && k <= 255 && k != 127) {
    if (editable) replaceMarked(std::string(1, static_cast<char>(k)));
    return true;
  }
  return false;
}

Value XbpEditBase::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  if (mp1.isNum()) nativeKey(static_cast<int>(mp1.num()));
  callSlot(Slot::keyboard, mp1, mp2);
  return selfValue();
}

// ---- mouse ----

Value XbpEditBase::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  if (auto p = pointOf(mp1)) {
    pressedAt_ = positionAtPoint(*p);
    dragging_ = false;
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

Value XbpEditBase::lbDblClick(const Value& mp1, const Value& mp2) {
  if (!usable("lbDblClick")) return Value();
  if (auto p = pointOf(mp1)) {
    const std::string& txt = model_->text();
    int at = positionAtPoint(*p);
    int s = at, e = at;
    while (s > 1 && !isSpace(txt[static_cast<size_t>(s - 2)])) --s;
    while (e <= len() && !isSpace(txt[static_cast<size_t>(e - 1)])) ++e;
    pressedAt_ = 0;
    dragging_ = false;
    model_->setMarked(s, e);
  }
  return runSlot(Slot::lbDblClick, mp1, mp2);
}

// ---- multi-line ----

void XbpMle::lineOf(int pos, int& start, int& length) const {
  const std::string& txt = model_->text();
  int p = std::min(pos, len() + 1);
  start = p;
  while (start > 1 && txt[static_cast<size_t>(start - 2)] != '\n') --start;
  int e = start;
  while (e <= len() && txt[static_cast<size_t>(e - 1)] != '\r' && txt[static_cast<size_t>(e - 1)] != '\n') ++e;
  length = e - start;
}

int XbpMle::lineNumberOf(int pos) const {
  const std::string& txt = model_->text();
  int n = 1;
  for (int i = 1; i < pos && i <= len(); ++i)
    if (txt[static_cast<size_t>(i - 1)] == '\n') ++n;
  return n;
}

int XbpMle::lineStartOf(int n) const {
  const std::string& txt = model_->text();
  if (n < 1) return 0;
  int line = 1;
  if (n == 1) return 1;
  for (int i = 1; i <= len(); ++i) {
    if (txt[static_cast<size_t>(i - 1)] == '\n' && ++line == n) return i + 1;
  }
  return 0;
}

int XbpMle::lineCount() const { return lineNumberOf(len() + 1); }

int XbpMle::positionAtPoint(Point local) const {
  double lh = backend().metrics().lineHeight(*this);
  int row = static_cast<int>(std::floor((size_.h - kEditTextInset - local.y) / lh));
  int n = std::max(1, firstLine_ + std::max(0, row));
  int start = lineStartOf(n);
  if (start == 0) start = lineStartOf(lineCount());
  int s = 0, l = 0;
  lineOf(start, s, l);
  return positionAtX(local.x, s, l);
}

void XbpMle::keepCaretVisible() {
  double lh = backend().metrics().lineHeight(*this);
  int rows = std::max(1, static_cast<int>((size_.h - 2 * kEditTextInset) / lh));
  int line = lineNumberOf(model_->caret());
  if (line < firstLine_) firstLine_ = line;
  if (line >= firstLine_ + rows) firstLine_ = line - rows + 1;
}

bool XbpMle::nativeKey(int k) {
  using namespace key;
  const int caret = model_->caret();
  int start = 0, length = 0;
  lineOf(caret, start, length);
  int col = caret - start;
  auto lineBelow = [&](int dir) -> int {
    int n = lineNumberOf(caret) + dir;
    int s = lineStartOf(n);
    if (s == 0) return caret;
    int ls = 0, ll = 0;
    lineOf(s, ls, ll);
    return ls + std::min(col, ll);
  };
  switch (k) {
    case kUp: moveCaret(lineBelow(-1), false); return true;
    case kDown: moveCaret(lineBelow(+1), false); return true;
    case kShiftUp: moveCaret(lineBelow(-1), true); return true;
    case kShiftDown: moveCaret(lineBelow(+1), true); return true;
    case kEnter:
      if (editable) replaceMarked("\r\n");
      return true;
    case kTab:
      if (ignoreTab) return false;
      if (editable) replaceMarked("\t");
      return true;
    default: return XbpEditBase::nativeKey(k);
  }
}

}  // namespace xb
