// Values, pictures and settings drawn from fuzz input, shared by the targets that format
// and edit values. Pictures are mostly built from the picture language's own characters
// (raw bytes rarely reach the interesting layouts), sometimes taken as raw bytes.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/settings.h"
#include "core/value.h"

namespace xb::fuzz {

inline Value drawValue(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return Value();
    case 1: return Value(in.ConsumeRandomLengthString(40));
    case 2: return Value(in.ConsumeBool());
    case 3: return Value::date(in.ConsumeIntegralInRange<int32_t>(-10, 5373484 + 10));
    case 4: {
      // Numbers as a user has them: an integer scaled by a power of ten.
      double v = static_cast<double>(in.ConsumeIntegralInRange<int64_t>(-99999999999LL, 99999999999LL));
      v /= std::pow(10.0, in.ConsumeIntegralInRange<int>(0, 6));
      return Value(v);
    }
    case 5: {
      // Any double, NaN and infinities included.
      double v = in.ConsumeFloatingPoint<double>();
      if (in.ConsumeBool()) return Value(v);
      return Value::number(v, in.ConsumeIntegralInRange<int>(-1, 30), in.ConsumeIntegralInRange<int>(-1, 20));
    }
    case 6: {
      // A table field's number: width and decimals given.
      int w = in.ConsumeIntegralInRange<int>(1, 20);
      int d = in.ConsumeIntegralInRange<int>(0, 15);
      double v = static_cast<double>(in.ConsumeIntegralInRange<int32_t>(-9999999, 9999999)) / 100.0;
      return Value::number(v, w, d);
    }
    default: return Value(makeArray());  // a kind no picture can show
  }
}

inline std::string drawPicture(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeRandomLengthString(24);
  static const char kFunctions[] = "!ARKBZLEDC()XQSabz019_ ";
  static const char kTemplate[] = "9#ANX!LY$*.,-:/() kgaxnly";
  std::string p;
  if (in.ConsumeBool()) {
    p = "@";
    for (int n = in.ConsumeIntegralInRange<int>(0, 5); n > 0; --n)
      p += kFunctions[in.ConsumeIntegralInRange<size_t>(0, sizeof kFunctions - 2)];
    if (in.ConsumeBool()) p += ' ';
  }
  for (int n = in.ConsumeIntegralInRange<int>(0, 16); n > 0; --n)
    p += kTemplate[in.ConsumeIntegralInRange<size_t>(0, sizeof kTemplate - 2)];
  return p;
}

// Date format, century, epoch and decimals: the settings the formatting core reads.
inline void drawSettings(FuzzedDataProvider& in) {
  static const char* const kFormats[] = {"mm/dd/yy", "dd.mm.yyyy", "yyyy-mm-dd", "dd/mm/yy", "yy.mm.dd", "mm-dd-yyyy"};
  resetSettings();
  Set(set::kDateFormat, kFormats[in.ConsumeIntegralInRange<size_t>(0, 5)]);
  Set(set::kCentury, in.ConsumeBool());
  Set(set::kEpoch, in.ConsumeIntegralInRange<int>(1900, 2000));
  Set(set::kDecimals, in.ConsumeIntegralInRange<int>(0, 9));
}

}  // namespace xb::fuzz
