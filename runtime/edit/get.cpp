/*
 * Implements the masked-edit engine `Get` and registers its class descriptor, so scripts can reach
 * its members and its chainable methods by name. `load` reads the variable through the block and
 * formats it through the picture's layout into `text_`, keeping `loadedText_` and `original_` as
 * the baseline. The caret, typing and deleting methods then change `text_` in place, one 1-based
 * position at a time, within the layout's editable runs. `untransform` and `_assign` turn the text
 * back into a value and write it through the block. The layout exists only after a load (from
 * `setFocus`, `reset`, `UpdateBuffer`, `ensureText` or a first `buffer` assignment), and every
 * change ends in `display`, which recomputes the visible slice.
 */
#include "edit/get.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/format.h"
#include "core/text.h"

namespace xb {
namespace {

using edit::kLiteral;
using edit::kSlot;

// Errors of the engine understand only "default": the operation is left undone.
void engineError(int genCode, std::string description, const char* op,
                 std::initializer_list<Value> args) {
  // The error carries the offending arguments and is marked defaultable before it is settled;
  // callers that must leave the operation undone return right after the call.
  auto e = makeError(genCode, std::move(description), op);
  e->args = arrayValue(args);
  e->canDefault = true;
  settleError(e, {}, {});
}

// The cast is unchecked: the accessors rely on every object of this descriptor being a `Get` made
// by the factory below.
Get& G(Object& o) { return static_cast<Get&>(o); }

}  // namespace

void registerEditClasses() { (void)Get::staticClass(); }

const ClassDesc& Get::staticClass() {
  static const ClassDesc d("Get", &Object::staticClass(), [](ClassDesc& c) {
    c.member("buffer", [](Object& o) { return G(o).buffer(); },
             [](Object& o, const Value& v) { G(o).setBuffer(v); })
        .member("pos", [](Object& o) { return Value(G(o).pos()); },
                [](Object& o, const Value& v) { G(o).setPos(v); })
        .member("type", [](Object& o) { return Value(G(o).type()); })
        .member("picture", [](Object& o) { return G(o).picture(); },
                [](Object& o, const Value& v) { G(o).setPicture(v); })
        .member("hasFocus", [](Object& o) { return Value(G(o).hasFocus()); })
        .member("clear", [](Object& o) { return Value(G(o).clear()); },
                [](Object& o, const Value& v) { G(o).setClear(v); })
        .member("typeOut", [](Object& o) { return Value(G(o).typeOut()); })
        .member("rejected", [](Object& o) { return Value(G(o).rejected()); })
        .member("changed", [](Object& o) { return Value(G(o).changed()); })
        .member("original", [](Object& o) { return G(o).original(); })
        .member("name", [](Object& o) { return Value(G(o).name()); })
        .member("block", [](Object& o) { return G(o).block(); })
        .member("preBlock", [](Object& o) { return G(o).preBlock(); })
        .member("postBlock", [](Object& o) { return G(o).postBlock(); })
        .field("row", &Get::row)
        .field("col", &Get::col);
    // Wraps a no-argument member function as a script method that returns the object itself, so
    // calls can be chained.
    auto action = [&c](const char* name, void (Get::*m)()) {
      c.method(name, [m](Object& o, Args) -> Value {
        (G(o).*m)();
        return Value(o.self());
      });
    };
    action("setFocus", &Get::setFocus);
    action("killFocus", &Get::killFocus);
    action("reset", &Get::reset);
    action("UpdateBuffer", &Get::UpdateBuffer);
    action("_assign", &Get::_assign);
    action("home", &Get::home);
    action("_End", &Get::_End);
    action("Left", &Get::Left);
    action("Right", &Get::Right);
    action("ToDecPos", &Get::ToDecPos);
    action("BackSpace", &Get::BackSpace);
    action("Delete", &Get::Delete);
    action("DelWordLeft", &Get::DelWordLeft);
    action("DelWordRight", &Get::DelWordRight);
    action("DelEnd", &Get::DelEnd);
    action("CondClear", &Get::CondClear);
    action("display", &Get::display);
    auto typing = [&c](const char* name, void (Get::*m)(std::string_view)) {
      // Only a character argument is typed; anything else raises an argument error and leaves the
      // text alone, but the object is still returned.
      c.method(name, [m, name](Object& o, Args a) -> Value {
        if (a[0].isChar()) {
          (G(o).*m)(a[0].str());
        } else {
          engineError(gen::kArgument, "Argument error", name, {a[0]});
        }
        return Value(o.self());
      });
    };
    typing("Insert", &Get::Insert);
    typing("Overstrike", &Get::Overstrike);
    c.method("badDate", [](Object& o, Args) { return Value(G(o).badDate()); })
        .method("init",
                [](Object& o, Args a) -> Value {
                  // All five arguments go to the virtual `init`, so a subclass override runs as
                  // well.
                  G(o).init(a[0], a[1], a[2], a[3], a[4]);
                  return Value(o.self());
                })
        .method("initClass", [](Object& o, Args) -> Value {
          Get::initClass();
          return Value(o.self());
        })
        .factory([] { return std::make_shared<Get>(); });
  });
  return d;
}

namespace {
// Registered at start, so the class can be found by name before the first engine exists.
[[maybe_unused]] const ClassDesc& kRegistered = Get::staticClass();
}  // namespace

const ClassDesc& Get::initClass() { return staticClass(); }

void Get::init(const Value& block, const Value& name, const Value& picture, const Value& preBlock,
               const Value& postBlock) {
  block_ = block;
  name_.clear();
  if (name.isChar()) name_ = name.str();
  else if (!name.isNil()) engineError(gen::kArgument, "Argument error", "GET:INIT", {name});
  // A re-init drops every flag, so an engine that had the focus starts over without it.
  loaded_ = haveText_ = hasFocus_ = clear_ = typeOut_ = rejected_ = changed_ = false;
  picture_ = Value();
  // An empty picture is parsed first, so if `setPicture` refuses the argument the engine still
  // holds a parsed picture; `loaded_` is false here, so `setPicture` does not load.
  pic_ = edit::parsePicture("");
  setPicture(picture);
  preBlock_ = postBlock_ = Value();
  // Each optional block must be a block or NIL; any other kind raises an argument error and leaves
  // its slot NIL.
  for (auto [arg, slot] : {std::pair{&preBlock, &preBlock_}, std::pair{&postBlock, &postBlock_}}) {
    if (arg->isBlock() || arg->isNil()) *slot = *arg;
    else engineError(gen::kArgument, "Argument error", "GET:INIT", {*arg});
  }
  text_.clear();
  loadedText_.clear();
  original_ = Value();
  typeLetter_ = 'U';
  pos_ = 1;
  // With `haveText_` false this only empties the visible text.
  display();
}

// ---- the variable ----

Value Get::varGet() const { return Eval(block_); }
// Called with one argument the block writes; `varGet` calls it with none to read.
void Get::varPut(const Value& v) const { Eval(block_, {v}); }

void Get::load() {
  Value v = varGet();
  edit::Layout layout;
  // The layout depends on both the picture and the value, so it is rebuilt on every load.
  edit::makeLayout(pic_, v, layout);
  std::string text;
  edit::formatInto(layout, pic_, v, text, /*edited=*/true);
  layout_ = std::move(layout);
  text_ = text;
  // `text_` and `loadedText_` start equal, which is what `changed_` and `_assign` compare against.
  loadedText_ = std::move(text);
  original_ = v;
  typeLetter_ = valTypeChar(v);
  loaded_ = haveText_ = true;
  changed_ = false;
  // Only the upper bound is enforced: a caret still inside the new text keeps its column, e.g.
  // text length 5 with pos 9 gives 6.
  if (pos_ > static_cast<int>(text_.size()) + 1) pos_ = static_cast<int>(text_.size()) + 1;
  // The error comes after the state is set, so the engine still holds the loaded text and original
  // value.
  if (v.isArray() || v.isObject() || v.isBlock()) {
    // Nothing to show or edit; the variable is written back unchanged.
    engineError(gen::kArgument, "Value cannot be edited", "GET", {v});
  }
}

std::string Get::editedForm(std::string_view given, std::string t) const {
  // Only numbers have two text forms to reconcile; other kinds use the padded text as given.
  if (layout_.type != 'N') return t;
  std::string padded(given);
  padded.resize(layout_.size(), ' ');
  if (padded == text_) return padded;  // its own text back: nothing to repair
  // The field hands the engine the text it showed without the focus: Transform's text of
  // the loaded number stands for the loaded text. The two differ under @B and @Z, and
  // where overflow stars cover literals.
  std::string shown;
  edit::formatInto(layout_, pic_, original_, shown);
  // If the given text equals the unfocused Transform text of the loaded number, the engine's own
  // loaded text replaces it, so `changed_` stays false.
  return padded == shown ? loadedText_ : t;
}

void Get::ensureText() {
  if (!haveText_) load();
}

// ---- members ----

Value Get::buffer() const { return haveText_ ? Value(text_) : Value(); }

void Get::setBuffer(const Value& v) {
  if (v.isNil()) {
    haveText_ = false;
    display();
    return;
  }
  if (!v.isChar()) {
    engineError(gen::kArgument, "Argument error", "GET:BUFFER", {v});
    return;
  }
  // Padding and restoring literals need a layout, so a first assignment loads the variable.
  if (!loaded_) load();
  const std::string& s = v.str();
  if (s.size() > layout_.size()) {
    engineError(gen::kDataWidth, "Text longer than the picture", "GET:BUFFER",
                {v, Value(static_cast<double>(layout_.size()))});
    return;
  }
  std::string t = s;
  t.resize(layout_.size(), ' ');
  // A character given at a literal position is replaced by the template's character there, so
  // literals cannot be changed through `buffer`.
  for (size_t i = 0; i < t.size(); ++i)
    if (layout_.role[i] == kLiteral) t[i] = layout_.tmpl[i];
  t = editedForm(s, std::move(t));
  text_ = std::move(t);
  haveText_ = true;
  // A shorter text may leave the caret past its end; it is pulled back into 1 .. length + 1.
  pos_ = std::clamp(pos_, 1, static_cast<int>(text_.size()) + 1);
  changed_ = text_ != loadedText_;
  display();
}

void Get::setPos(const Value& p) {
  if (!p.isNum() || !std::isfinite(p.num())) {
    engineError(gen::kArgument, "Argument error", "GET:POS", {p});
    return;
  }
  // Before any text the layout width bounds the position: with length 5, 3.7 gives 3, 99 gives 6
  // and -2 gives 1.
  int len = static_cast<int>(haveText_ ? text_.size() : layout_.size());
  pos_ = static_cast<int>(std::clamp(std::trunc(p.num()), 1.0, static_cast<double>(len) + 1));
  display();
}

std::string Get::type() const {
  // Before a load the type is read live from the variable.
  return std::string(1, loaded_ ? typeLetter_ : valTypeChar(varGet()));
}

void Get::setPicture(const Value& picture) {
  if (!picture.isNil() && !picture.isChar()) {
    engineError(gen::kArgument, "Argument error", "GET:PICTURE", {picture});
    return;
  }
  picture_ = picture;
  pic_ = edit::parsePicture(picture.str());
  // Reloading replaces any edit in progress with the variable's value in the new format.
  if (loaded_) load();  // the text always follows the picture in force
  display();
}

void Get::setClear(const Value& flag) {
  if (!flag.isLogical()) {
    engineError(gen::kArgument, "Argument error", "GET:CLEAR", {flag});
    return;
  }
  clear_ = flag.logical();
}

// ---- positions (1-based) ----

bool Get::editableAt(int p) const {
  // Out-of-range positions, including 0, are never editable.
  return p >= 1 && p <= static_cast<int>(layout_.size()) && layout_.editable(static_cast<size_t>(p - 1));
}
int Get::firstEditable() const { return nextEditable(0); }
int Get::lastEditable() const { return prevEditable(static_cast<int>(layout_.size()) + 1); }
int Get::nextEditable(int p) const {
  // Starting at max(p + 1, 1) makes `nextEditable(0)` the first editable position.
  for (int q = std::max(p + 1, 1); q <= static_cast<int>(layout_.size()); ++q)
    if (editableAt(q)) return q;
  return 0;
}
int Get::prevEditable(int p) const {
  // Starting at min(p - 1, size) makes `prevEditable(size + 1)` the last editable position.
  for (int q = std::min(p - 1, static_cast<int>(layout_.size())); q >= 1; --q)
    if (editableAt(q)) return q;
  return 0;
}
// A run is the stretch of editable positions up to the next literal; deletions and inserts stay
// within it.
int Get::runEnd(int p) const {
  while (editableAt(p + 1)) ++p;
  return p;
}

void Get::removeAt(int p, int count) {
  int e = runEnd(p);
  // The count is cut to what remains of the run, so literals beyond it never move; a zero or
  // negative count does nothing.
  count = std::min(count, e - p + 1);
  if (count <= 0) return;
  // Example: run 3..7 holding "abcde", removeAt(4, 2) shifts to "ade" and blanks 6..7, giving "ade
  // ".
  for (int q = p; q <= e - count; ++q)
    text_[static_cast<size_t>(q - 1)] = text_[static_cast<size_t>(q - 1) + static_cast<size_t>(count)];
  for (int q = e - count + 1; q <= e; ++q) text_[static_cast<size_t>(q - 1)] = ' ';
}

void Get::finishEdit() {
  // Any edit ends clear mode, so later keys no longer wipe the text.
  clear_ = false;
  changed_ = text_ != loadedText_;
  display();
}

// ---- focus and loading ----

void Get::setFocus() {
  // A second `setFocus` does nothing, so it cannot reload over edits in progress.
  if (hasFocus_) return;
  hasFocus_ = true;
  typeOut_ = rejected_ = false;
  load();
  int f = firstEditable();
  pos_ = f ? f : 1;
  // Numbers, and pictures with K, start in clear mode: the first accepted key replaces the whole
  // text.
  clear_ = layout_.type == 'N' || pic_.K;
  display();
}

void Get::killFocus() {
  hasFocus_ = false;
  clear_ = false;
  typeOut_ = false;
  display();
}

void Get::reset() {
  typeOut_ = rejected_ = false;
  load();
  int f = firstEditable();
  pos_ = f ? f : 1;
  // Clear mode is set only while the engine has the focus.
  clear_ = hasFocus_ && (layout_.type == 'N' || pic_.K);
  display();
}

void Get::UpdateBuffer() {
  load();
  display();
}

std::optional<Value> Get::untransform() const {
  // Without text there is nothing to convert; `_assign` checks for text before calling.
  if (!haveText_) return std::nullopt;
  switch (layout_.type) {
    case 'C':
    case 'U': {
      // Characters beyond what the picture shows are kept: the picture is a window on the
      // value, not a cut.
      const std::string& orig = original_.str();
      std::string s;
      // Under R only slot characters form the value, and template literals are dropped; past the
      // slots the original's tail is kept, e.g. original "abcdef" with 3 slots typed "xyz" gives
      // "xyzdef".
      if (pic_.R) {
        size_t slots = 0;
        for (size_t i = 0; i < text_.size(); ++i) {
          if (layout_.role[i] == kSlot) {
            s += text_[i];
            ++slots;
          }
        }
        if (orig.size() > slots) s += orig.substr(slots);
      } else {
        s = text_;
        if (orig.size() > s.size()) s += orig.substr(s.size());
      }
      return Value(std::move(s));
    }
    case 'N': {
      double v = 0;
      bool neg = false;
      if (!edit::readNumber(layout_, pic_, text_, v, neg)) return std::nullopt;
      // Negative zero compares equal to zero, so the assignment stores a plain zero.
      if (v == 0) v = 0;  // no negative zero from a lone "-"
      const Number& n = original_.number();
      // A number that had a width or decimals keeps them.
      if (original_.isNum() && (n.width > 0 || n.decimals >= 0)) return Value::number(v, n.width, n.decimals);
      // Without a template the layout came from the value: keep its decimals, so 12.50
      // edited to 12.00 keeps showing two decimals.
      if (!pic_.hasTemplate) return Value::number(v, -1, layout_.decimals);
      return Value(v);
    }
    case 'D': {
      auto d = dateFromText(text_, layout_.dateFormat);
      if (!d) return std::nullopt;
      return Value::date(*d);
    }
    case 'L':
      for (size_t i = 0; i < text_.size(); ++i) {
        if (layout_.role[i] != kSlot) continue;
        // The first slot decides: T or Y, in either case, gives true, and anything else gives
        // false; with no slot the original value stays.
        unsigned char u = cpUpper(static_cast<unsigned char>(text_[i]));
        return Value(u == 'T' || u == 'Y');
      }
      return original_;
    default: return original_;
  }
}

void Get::_assign() {
  // Nothing is written before a load or while the buffer is NIL.
  if (!loaded_ || !haveText_) return;
  Value out;
  if (text_ == loadedText_) {
    // Untouched text: the value as it was loaded, never a reformatted copy of it.
    out = original_;
  } else {
    auto v = untransform();
    if (!v) {
      // A date or number being typed (over the overflow stars, say) is not yet a value:
      // the variable keeps its value and the text stays for the user to mend; badDate and
      // untransform tell, and the field refuses to be left with it.
      if (layout_.type == 'D' || layout_.type == 'N') return;
      engineError(gen::kDataType, "Text is no value", "GET:_ASSIGN", {Value(text_)});
      return;
    }
    out = std::move(*v);
  }
  char now = valTypeChar(varGet());
  // The error comes only when the variable's type now differs from both the loaded type and the
  // new value's type; e.g. loaded N, variable now C, writing N fails.
  if (now != typeLetter_ && now != valTypeChar(out)) {
    engineError(gen::kDataType, "Variable changed its type while edited", "GET:_ASSIGN",
                {Value(std::string(1, typeLetter_)), Value(std::string(1, now))});
    return;
  }
  varPut(out);
}

bool Get::badDate() const {
  // False for other types and while the buffer is NIL.
  return layout_.type == 'D' && haveText_ && !dateFromText(text_, layout_.dateFormat);
}

// ---- caret ----

void Get::home() {
  // Caret methods do nothing without the focus.
  if (!hasFocus_) return;
  typeOut_ = false;
  clear_ = false;
  int f = firstEditable();
  if (f) pos_ = f;
  else typeOut_ = true;
  display();
}

void Get::_End() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  clear_ = false;
  int last = 0;
  // The last non-blank editable position wins; an all-blank text falls back to the first editable
  // one.
  for (int q = 1; q <= static_cast<int>(text_.size()); ++q)
    if (editableAt(q) && text_[static_cast<size_t>(q - 1)] != ' ') last = q;
  if (!last) last = firstEditable();
  if (last) pos_ = last;
  else typeOut_ = true;
  display();
}

void Get::Left() {
  if (!hasFocus_) return;
  typeOut_ = false;
  clear_ = false;
  int p = prevEditable(pos_);
  if (p) pos_ = p;
  else typeOut_ = true;
  display();
}

void Get::Right() {
  if (!hasFocus_) return;
  typeOut_ = false;
  clear_ = false;
  int p = nextEditable(pos_);
  if (p) pos_ = p;
  else typeOut_ = true;
  display();
}

void Get::ToDecPos() {
  if (!hasFocus_ || layout_.type != 'N') return;
  ensureText();
  typeOut_ = false;
  double v = 0;
  bool neg = false;
  if (edit::readNumber(layout_, pic_, text_, v, neg)) {
    // The number is rewritten in its typed form; a lone minus on zero is kept as negative.
    text_ = edit::formatNumber(layout_, pic_, v, edit::NumberForm::kTyped, neg && v == 0);
  }
  int p = 0;
  // The caret goes to the first editable position after `point + 1`; with no point, or none after
  // it, it goes to the last editable position.
  if (layout_.point >= 0) p = nextEditable(layout_.point + 1);
  if (!p) p = lastEditable();
  if (p) pos_ = p;
  finishEdit();
}

// ---- typing ----

void Get::typeChar(unsigned char c, bool insert) {
  typeOut_ = false;
  rejected_ = false;
  if (!hasFocus_) return;
  ensureText();
  // `CondClear` comes first so that clear mode wipes the text before the caret moves.
  if (layout_.type == 'N' && (c == '.' || c == ',')) {
    // The decimal separator is never stored: it moves the caret to the decimals.
    CondClear();
    ToDecPos();
    return;
  }
  // In clear mode typing starts at the first editable position; otherwise it starts at the caret,
  // or at the next editable position if the caret sits on a literal.
  int target = clear_ ? firstEditable() : editableAt(pos_) ? pos_ : nextEditable(pos_);
  if (!target) {
    typeOut_ = true;
    display();
    return;
  }
  unsigned char stored = c;
  // `accepts` checks the character for that slot and may give a different character to store.
  if (!edit::accepts(layout_, pic_, static_cast<size_t>(target - 1), c, stored)) {
    rejected_ = true;
    display();
    return;
  }
  // The wipe happens only after acceptance, so a rejected first key leaves the text as it was.
  if (clear_) text_ = edit::emptyText(layout_, pic_);
  if (insert) {
    // Insert shifts the run right from the target; the run's last character is dropped.
    for (int q = runEnd(target); q > target; --q) text_[static_cast<size_t>(q - 1)] = text_[static_cast<size_t>(q - 2)];
  }
  text_[static_cast<size_t>(target - 1)] = static_cast<char>(stored);
  int next = nextEditable(target);
  if (next) {
    pos_ = next;
  } else {
    // At the last editable position the caret stays put and `typeOut` is set.
    pos_ = target;
    typeOut_ = true;
  }
  finishEdit();
}

void Get::Insert(std::string_view ch) {
  // `typeChar` resets `rejected_` for each character, so the flag is gathered across the whole
  // string.
  bool anyRejected = false;
  typeOut_ = rejected_ = false;
  for (char c : ch) {
    typeChar(static_cast<unsigned char>(c), true);
    anyRejected = anyRejected || rejected_;
  }
  rejected_ = anyRejected;
}

void Get::Overstrike(std::string_view ch) {
  bool anyRejected = false;
  typeOut_ = rejected_ = false;
  for (char c : ch) {
    typeChar(static_cast<unsigned char>(c), false);
    anyRejected = anyRejected || rejected_;
  }
  rejected_ = anyRejected;
}

// ---- deleting ----

void Get::BackSpace() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  // The editable character before the caret is removed, and the rest of its run shifts left.
  int p = prevEditable(pos_);
  if (!p) {
    typeOut_ = true;
    display();
    return;
  }
  removeAt(p, 1);
  pos_ = p;
  finishEdit();
}

void Get::Delete() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  if (editableAt(pos_)) removeAt(pos_, 1);
  finishEdit();
}

void Get::DelWordLeft() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  // The character left of the caret; at the start of a run that is the end of the run
  // before it (literals are skipped, never deleted).
  int q = prevEditable(pos_);
  if (!q) {
    finishEdit();
    return;
  }
  int start = q;
  auto blank = [this](int p) { return text_[static_cast<size_t>(p - 1)] == ' '; };
  while (editableAt(start) && blank(start)) --start;
  while (editableAt(start) && !blank(start)) --start;
  ++start;
  removeAt(start, q - start + 1);
  pos_ = start;
  finishEdit();
}

void Get::DelWordRight() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  // On a literal, deletion starts at the next editable position.
  int p = editableAt(pos_) ? pos_ : nextEditable(pos_);
  if (!p) {
    finishEdit();
    return;
  }
  int e = runEnd(p);
  auto blank = [this](int q) { return text_[static_cast<size_t>(q - 1)] == ' '; };
  int i = p;
  // The word under the caret goes first, then the blanks after it, all within the run: "ab cd" at
  // 1 becomes "cd   ".
  if (!blank(i)) {
    while (i <= e && !blank(i)) ++i;
  }
  while (i <= e && blank(i)) ++i;
  removeAt(p, i - p);
  pos_ = p;
  finishEdit();
}

void Get::DelEnd() {
  if (!hasFocus_) return;
  ensureText();
  typeOut_ = false;
  // Every editable position from the caret to the end is blanked, across all runs; literals stay.
  for (int q = std::max(pos_, 1); q <= static_cast<int>(text_.size()); ++q)
    if (editableAt(q)) text_[static_cast<size_t>(q - 1)] = ' ';
  finishEdit();
}

void Get::CondClear() {
  // Only in clear mode with the focus; otherwise the text is left untouched.
  if (!hasFocus_ || !clear_) return;
  ensureText();
  text_ = edit::emptyText(layout_, pic_);
  int f = firstEditable();
  pos_ = f ? f : 1;
  finishEdit();
}

// ---- drawing ----

void Get::display() {
  if (!haveText_) {
    visible_.clear();
    scrollOffset_ = 0;
    return;
  }
  // The scroll width comes from @S; 0, or a text that fits, shows the whole text.
  int width = pic_.scroll;
  int len = static_cast<int>(text_.size());
  if (width <= 0 || len <= width) {
    scrollOffset_ = 0;
    visible_ = text_;
    return;
  }
  int caret = pos_ - 1;
  // The window moves just enough to keep the caret in view. Example: width 5, length 12, offset 0,
  // pos 8 gives offset 3, showing positions 4..8.
  if (caret < scrollOffset_) scrollOffset_ = caret;
  if (caret >= scrollOffset_ + width) scrollOffset_ = caret - width + 1;
  scrollOffset_ = std::clamp(scrollOffset_, 0, len - width);
  visible_ = text_.substr(static_cast<size_t>(scrollOffset_), static_cast<size_t>(width));
}

}  // namespace xb
