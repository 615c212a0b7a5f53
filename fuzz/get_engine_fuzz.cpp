// The masked-edit engine under a random sequence of its calls: a value and picture from the
// input, then caret moves, typing, deletions, loads, buffer and picture assignments and
// writes back. After every call the text keeps the template's length, the caret stays in
// 1 .. length + 1, the visible window is a piece of the text, and a fresh load shows
// Transform's text, which reads back to a value that shows the same text. `_assign` writes
// exactly what was loaded when the text is untouched, else the value the text reads as.
#include <fuzzer/FuzzedDataProvider.h>

#include "edit/get.h"
#include "edit/picture.h"
#include "edit/valfuncs.h"
#include "fuzz_support.h"
#include "fuzz_values.h"

using namespace xb;

namespace {

std::string describe(const Get& g, const std::string& trace) {
  Value b = g.buffer();
  return "picture '" + (g.picture().isChar() ? g.picture().str() : std::string("NIL")) + "' type " + g.type() +
         " buffer '" + (b.isChar() ? b.str() : std::string("NIL")) + "' pos " + std::to_string(g.pos()) +
         " width " + std::to_string(g.width()) + "\ncalls:" + trace;
}

void checkShape(const Get& g, const std::string& trace) {
  Value b = g.buffer();
  if (!b.isChar()) return;
  const auto len = static_cast<int>(b.str().size());
  XB_FUZZ_CHECK(len == g.width(), describe(g, trace));
  XB_FUZZ_CHECK(g.pos() >= 1 && g.pos() <= len + 1, describe(g, trace));
  const std::string& vis = g.visibleText();
  XB_FUZZ_CHECK(g.scrollOffset() >= 0 && g.scrollOffset() + static_cast<int>(vis.size()) <= len,
                describe(g, trace));
  XB_FUZZ_CHECK(b.str().compare(static_cast<size_t>(g.scrollOffset()), vis.size(), vis) == 0, describe(g, trace));
}

// Right after a load: the text is Transform's (numbers under @B/@Z keep their template
// positions while edited, so only their length is compared), and what it reads back as
// shows the same text.
void checkLoaded(const Get& g, const Value& var, const std::string& trace) {
  Value b = g.buffer();
  if (!b.isChar() || (!g.picture().isChar() && !g.picture().isNil())) return;
  if (!(var.isChar() || var.isNum() || var.isDate() || var.isLogical() || var.isNil())) return;
  const std::string pic = g.picture().isChar() ? g.picture().str() : std::string();
  const edit::Picture p = edit::parsePicture(pic);
  const std::string shown = Transform(var, pic);
  XB_FUZZ_CHECK(!g.changed(), describe(g, trace));
  if (var.isNum() && (p.B || p.Z)) {
    XB_FUZZ_CHECK(b.str().size() == shown.size(), describe(g, trace) + "\nTransform '" + shown + "'");
    return;
  }
  XB_FUZZ_CHECK(b.str() == shown, describe(g, trace) + "\nTransform '" + shown + "'");
  if (auto back = g.untransform()) {
    XB_FUZZ_CHECK(Transform(*back, pic) == shown, describe(g, trace) + "\nread back shows '" +
                                                      Transform(*back, pic) + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::installErrorBlock();
  fuzz::drawSettings(in);
  auto var = std::make_shared<Value>(fuzz::drawValue(in));
  std::string pic = fuzz::drawPicture(in);
  Value picture = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? Value() : Value(pic);
  auto g = Get::New(Value(1), Value(1), Value(makeBlock([var](Args a) { return a.size() ? (*var = a[0]) : *var; })),
                    Value("v"), picture);
  std::string trace;
  int steps = 0;
  while (in.remaining_bytes() > 0 && ++steps < 200) {
    const int op = in.ConsumeIntegralInRange<int>(0, 27);
    trace += ' ' + std::to_string(op);
    bool loaded = false;
    switch (op) {
      case 0: loaded = !g->hasFocus(); g->setFocus(); break;  // a second setFocus keeps the text
      case 1: g->killFocus(); break;
      case 2: g->reset(); loaded = g->hasFocus(); break;
      case 3: g->UpdateBuffer(); loaded = true; break;
      case 4: {
        // Untouched text writes back the value as loaded; edited text the value it reads as.
        const bool untouched = g->buffer().isChar() && !g->changed();
        const std::optional<Value> expected = untouched ? std::optional<Value>(g->original()) : g->untransform();
        const int errors = fuzz::errorCount();
        g->_assign();
        if (expected && fuzz::errorCount() == errors)
          XB_FUZZ_CHECK(exactlyEqual(*var, *expected), describe(*g, trace) + "\nwrote " + Transform(*var, "") +
                                                           " instead of " + Transform(*expected, ""));
        break;
      }
      case 5: g->home(); break;
      case 6: g->_End(); break;
      case 7: g->Left(); break;
      case 8: g->Right(); break;
      case 9: g->ToDecPos(); break;
      case 10:
      case 11:
      case 12: {
        std::string ch = in.ConsumeBool() ? std::string(1, static_cast<char>(in.ConsumeIntegral<uint8_t>()))
                                          : in.ConsumeRandomLengthString(4);
        trace += '"' + ch + '"';
        if (op == 12) g->Overstrike(ch);
        else g->Insert(ch);
        break;
      }
      case 13: g->BackSpace(); break;
      case 14: g->Delete(); break;
      case 15: g->DelWordLeft(); break;
      case 16: g->DelWordRight(); break;
      case 17: g->DelEnd(); break;
      case 18: g->CondClear(); break;
      case 19: g->setPos(Value(in.ConsumeIntegralInRange<int>(-3, 70))); break;
      case 20: {
        // The buffer from outside: its own text edited a little, a random text, or NIL.
        Value b = g->buffer();
        int how = in.ConsumeIntegralInRange<int>(0, 3);
        if (how == 0) g->setBuffer(Value());
        else if (how == 1 && b.isChar()) g->setBuffer(Value(b.str().substr(0, in.ConsumeIntegralInRange<size_t>(0, b.str().size()))));
        else if (how == 2) g->setBuffer(Value(in.ConsumeRandomLengthString(30)));
        else g->setBuffer(Value(in.ConsumeIntegral<int>()));
        break;
      }
      case 21: {
        std::string p = fuzz::drawPicture(in);
        trace += '\'' + p + '\'';
        g->setPicture(Value(p));
        loaded = g->hasFocus();
        break;
      }
      case 22: g->setClear(Value(in.ConsumeBool())); break;
      case 23: (void)g->badDate(); break;
      case 24: (void)g->untransform(); break;
      case 25: *var = fuzz::drawValue(in); break;  // someone else writes the variable
      case 26: g->display(); break;
      default: g->call("Insert", {Value(in.ConsumeRandomLengthString(3))}); break;
    }
    checkShape(*g, trace);
    if (loaded && g->hasFocus()) checkLoaded(*g, *var, trace);
  }
  resetSettings();
  return 0;
}
