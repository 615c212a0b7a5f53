// Transform and the value functions on values and texts from the input. Besides surviving
// anything, each function keeps the promises callers build on: Str gives exactly the width
// asked for and Val reads it back to the same text; pads are exactly n long; DToS/SToD and
// DToC/CToD round-trip a real date; CToD gives the empty date or a date that shows again as
// what it read; the trims leave no blank where they cut.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/date.h"
#include "edit/valfuncs.h"
#include "fuzz_support.h"
#include "fuzz_values.h"

using namespace xb;

namespace {

std::string show(const Value& v) { return Transform(v, "") + " (" + std::string(1, ValType(v)[0]) + ")"; }

void strVal(FuzzedDataProvider& in) {
  Value n = fuzz::drawValue(in);
  if (!n.isNum()) return;
  const int w = in.ConsumeIntegralInRange<int>(1, 40);
  const int d = in.ConsumeIntegralInRange<int>(0, 18);
  const std::string s = Str(n, Value(w), Value(d));
  XB_FUZZ_CHECK(static_cast<int>(s.size()) == w, show(n) + " Str '" + s + "' width " + std::to_string(w));
  if (s.find('*') != std::string::npos) return;
  // The text Str wrote reads back as the number it shows.
  const std::string again = Str(Val(Value(s)), Value(w), Value(d));
  XB_FUZZ_CHECK(again == s, show(n) + " Str '" + s + "' then Str(Val) '" + again + "'");
  const std::string z = StrZero(n, Value(w), Value(d));
  XB_FUZZ_CHECK(z.size() == s.size(), "StrZero '" + z + "' Str '" + s + "'");
}

void valText(FuzzedDataProvider& in) {
  const std::string t = in.ConsumeRandomLengthString(40);
  Value v = Val(Value(t));
  XB_FUZZ_CHECK(v.isNum(), "Val('" + t + "') is no number");
  (void)Str(v);
}

void dates(FuzzedDataProvider& in) {
  const int32_t day = in.ConsumeIntegralInRange<int32_t>(dayNumber(1, 1, 1), dayNumber(9999, 12, 31));
  const Value d = Value::date(day);
  const std::string s = DToS(d);
  XB_FUZZ_CHECK(SToD(Value(s)).date() == day, "DToS " + s + " does not read back");
  Set(set::kCentury, true);
  const std::string c = DToC(d);
  XB_FUZZ_CHECK(CToD(Value(c)).date() == day, "DToC " + c + " does not read back under " + Set(set::kDateFormat).str());
  // Any text: the empty date, or a date shown again as a text CToD reads as itself.
  const std::string t = in.ConsumeRandomLengthString(16);
  Set(set::kCentury, in.ConsumeBool());
  const Value r = CToD(Value(t));
  XB_FUZZ_CHECK(r.isDate(), "CToD('" + t + "') is no date");
  if (r.date() != 0) {
    Set(set::kCentury, true);
    XB_FUZZ_CHECK(CToD(Value(DToC(r))).date() == r.date(), "CToD('" + t + "') gives " + DToC(r));
  }
  (void)SToD(Value(t));
}

void texts(FuzzedDataProvider& in) {
  const std::string t = in.ConsumeRandomLengthString(40);
  const Value v(t);
  const int n = in.ConsumeIntegralInRange<int>(-2, 80);
  const std::string fill = in.ConsumeRandomLengthString(2);
  const Value f = fill.empty() ? Value() : Value(fill);
  for (const std::string& p : {PadL(v, Value(n), f), PadR(v, Value(n), f), PadC(v, Value(n), f)})
    XB_FUZZ_CHECK(static_cast<int>(p.size()) == std::max(n, 0), "pad of '" + t + "' to " + std::to_string(n) + " is '" + p + "'");
  const std::string a = AllTrim(v), r = RTrim(v), l = LTrim(v);
  XB_FUZZ_CHECK(a.empty() || (a.front() != ' ' && a.back() != ' '), "AllTrim('" + t + "') = '" + a + "'");
  XB_FUZZ_CHECK(r.empty() || r.back() != ' ', "RTrim('" + t + "') = '" + r + "'");
  XB_FUZZ_CHECK(l.empty() || l.front() != ' ', "LTrim('" + t + "') = '" + l + "'");
  XB_FUZZ_CHECK(Upper(v).size() == t.size() && Lower(v).size() == t.size(), "case change of '" + t + "'");
  const int k = in.ConsumeIntegralInRange<int>(-50, 50);
  XB_FUZZ_CHECK(Left(v, Value(k)).size() <= t.size() && Right(v, Value(k)).size() <= t.size(), "Left/Right of '" + t + "'");
  const std::string sub = SubStr(v, Value(k), Value(in.ConsumeIntegralInRange<int>(-5, 50)));
  XB_FUZZ_CHECK(t.find(sub) != std::string::npos, "SubStr of '" + t + "' is '" + sub + "'");
  (void)Replicate(v, Value(in.ConsumeIntegralInRange<int>(-2, 20)));
  (void)Empty(v);
}

void transform(FuzzedDataProvider& in) {
  const Value v = fuzz::drawValue(in);
  const std::string pic = fuzz::drawPicture(in);
  const std::string s = Transform(v, pic);
  (void)Transform(v, Value());
  (void)Min(v, fuzz::drawValue(in));
  (void)Max(v, fuzz::drawValue(in));
  (void)PadL(v, Value(in.ConsumeIntegralInRange<int>(0, 30)));
  (void)Empty(v);
  // Formatting the same value twice gives the same text: no state leaks between calls.
  XB_FUZZ_CHECK(Transform(v, pic) == s, show(v) + " with '" + pic + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::installErrorBlock();
  fuzz::drawSettings(in);
  int steps = 0;
  while (in.remaining_bytes() > 0 && ++steps < 64) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: transform(in); break;
      case 1: strVal(in); break;
      case 2: valText(in); break;
      case 3: dates(in); break;
      default: texts(in); break;
    }
  }
  resetSettings();
  return 0;
}
