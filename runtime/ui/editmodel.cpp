/*
 * Carries out EditModel's edits and caret moves, each of which ends in store, which installs the
 * state, clamps both positions against the new text and then runs the listener.
 */
#include "ui/editmodel.h"

#include <algorithm>

namespace xb {

int EditModel::clamp(int pos) const { return std::clamp(pos, 1, length() + 1); }

std::string EditModel::markedText() const {
  // Subtracting 1 turns the 1-based markFrom into a substr index.
  return text_.substr(static_cast<size_t>(markFrom() - 1), static_cast<size_t>(markTo() - markFrom()));
}

int EditModel::replace(int from, int to, const std::string& ins) {
  // For example, replace(5, 2, "x") on "abcdef" gives a=2, b=5 and yields "axef" with the caret at
  // 3.
  int a = clamp(std::min(from, to)), b = clamp(std::max(from, to));
  std::string t = text_;
  t.replace(static_cast<size_t>(a - 1), static_cast<size_t>(b - a), ins);
  int at = a + static_cast<int>(ins.size());
  store(std::move(t), at, at);
  return static_cast<int>(ins.size());
}

void EditModel::placeCaret(int pos, bool extend) {
  int c = clamp(pos);
  store(extend ? anchor_ : c, c);
}

void EditModel::setMarked(int anchor, int caret) { store(clamp(anchor), clamp(caret)); }

void EditModel::setText(const std::string& text) { store(text, 1, 1); }

void EditModel::store(std::string text, int anchor, int caret) {
  // The text is assigned first, so that the clamps below measure against the new length.
  text_ = std::move(text);
  anchor_ = clamp(anchor);
  caret_ = clamp(caret);
  if (listener_) listener_();
}

}  // namespace xb
