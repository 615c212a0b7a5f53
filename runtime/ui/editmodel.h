// The line control of an edit part: its text, caret and marking, and the one path by which
// any of them changes. The edit part (the widget) turns keys and mouse actions into calls of
// its model, applies its own policy first (editable, bufferLength) and paints what the model
// holds. A subclass takes over where a part keeps its text elsewhere (the masked edit field
// keeps it in its engine): it overrides replace, placeCaret and shownText and writes the
// state it computed with store().
//
// Positions are 1-based byte positions in the CP850 text. The marking runs from the anchor
// to the caret: the characters from the smaller position up to one before the larger; the
// caret stands at the caret position. Nothing is marked when both are equal.
#pragma once
#include <functional>
#include <string>

namespace xb {

// Room between the frame of an edit part and its text, in pixels: the painter draws the
// text from here and the part measures the caret and clicks from here.
inline constexpr double kEditTextInset = 3;
// Width of an edit part's sunken frame. Its client area, where its children live (the
// combo-box field's button), is inside the frame.
inline constexpr double kEditFrame = 2;
// Thickness of the scroll bars a multi-line edit part shows inside its frame.
inline constexpr double kEditScrollBar = 16;

// The text of an edit line with its caret and marking, apart from how it is shown.
class EditModel {
 public:
  EditModel() = default;
  virtual ~EditModel() = default;
  EditModel(const EditModel&) = delete;
  EditModel& operator=(const EditModel&) = delete;

  // The text (CP850).
  const std::string& text() const { return text_; }
  // The text's length in characters.
  int length() const { return static_cast<int>(text_.size()); }
  // Where the marking started (0-based; equals caret() when nothing is marked).
  int anchor() const { return anchor_; }
  // The caret position (0-based, before that character).
  int caret() const { return caret_; }
  // True when some text is marked.
  bool hasMarking() const { return anchor_ != caret_; }
  // Start and end (exclusive) of the marked text.
  int markFrom() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int markTo() const { return anchor_ < caret_ ? caret_ : anchor_; }
  // The marked text.
  std::string markedText() const;
  // A position brought into 1 .. length + 1.
  int clamp(int pos) const;

  // Every change of the text: the characters from `from` up to one before `to` (in either
  // order, clamped) become `ins`; the caret ends after the inserted text, nothing marked.
  // Returns the number of characters inserted.
  virtual int replace(int from, int to, const std::string& ins);
  // Every move of the caret: to `pos` (clamped); with `extend` the anchor stays where it is
  // (the marking grows or shrinks), otherwise it joins the caret.
  virtual void placeCaret(int pos, bool extend);
  // The anchor and the caret at once (setMarked, a double click, select all).
  virtual void setMarked(int anchor, int caret);
  // A new text as a whole (setData, clear): the caret at the start, nothing marked.
  virtual void setText(const std::string& text);
  // What the part shows; the painter draws exactly this and the caret is measured in it.
  virtual std::string shownText() const { return text_; }

  // Run after every change of text, caret or marking (the part repaints, keeps the caret
  // in sight). Set by the part that owns the model.
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

 protected:
  // Sets the state (positions clamped to the new text) and tells the part.
  void store(std::string text, int anchor, int caret);
  void store(int anchor, int caret) { store(text_, anchor, caret); }

 private:
  std::string text_;
  int anchor_ = 1;
  int caret_ = 1;
  std::function<void()> listener_;
};

}  // namespace xb
