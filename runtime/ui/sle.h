// Edit parts: the single-line edit XbpSle and the multi-line XbpMle, on a shared base that
// turns the native editing keys and mouse actions into calls of its line control, the
// EditModel (ui/editmodel.h), which holds the text and the marked range.
//
// Positions are 1-based byte positions in the CP850 text. The marked range {start, end}
// marks the characters from the smaller position up to one before the larger; the caret
// stands at `end`. Nothing is marked when both are equal.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/editmodel.h"
#include "ui/window.h"

namespace xb {

// The edit parts' common base: an edit model with keys, mouse, clipboard and data link.
class XbpEditBase : public XbpWindow {
  XB_CLASS()
 public:
  XbpEditBase();
  ~XbpEditBase() override;

  // The line control. A part that keeps its text elsewhere (the masked edit field) installs
  // a model of its own; the new model starts with what it holds, the old one is dropped.
  EditModel& model() const { return *model_; }
  void setModel(std::unique_ptr<EditModel> model);

  // setData(text) shows the text; setData() with no argument takes it from dataLink.
  // Returns true. Resets `changed` and puts the caret at the start.
  virtual Value setData(Args a);
  // The text; with a dataLink the text is also written through it.
  virtual Value getData(Args a = {});
  Value editBuffer() const { return Value(model_->text()); }
  Value queryMarked() const;
  virtual Value setMarked(const Value& range);
  virtual Value setFirstChar(const Value& pos);
  Value queryFirstChar() const { return Value(firstChar_); }
  // Clipboard: copy returns the number of characters copied (0: nothing marked, the
  // clipboard is left alone); cut and paste need `editable`.
  virtual Value copyMarked();
  virtual Value cutMarked();
  virtual Value pasteMarked();
  virtual Value delMarked();
  // Empties the text. Returns true.
  virtual Value clear();

  // Editing keys: caret moves, marking, deletes, clipboard; printable characters are typed.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  // Mouse: places the caret, drags a marking, double-click marks a word.
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  Value lbUp(const Value& mp1, const Value& mp2 = {}) override;
  Value lbDblClick(const Value& mp1, const Value& mp2 = {}) override;
  Value motion(const Value& mp1, const Value& mp2 = {}) override;
  bool takesFocusOnClick() const override { return true; }
  bool disablesChildren() const override { return false; }
  std::string labelText() const override { return model_->shownText(); }
  Rect clientRect() const override {
    return {kEditFrame, kEditFrame, std::max(0.0, size_.w - 2 * kEditFrame), std::max(0.0, size_.h - 2 * kEditFrame)};
  }

  // The edit part's own handling of a key, without the callback slot; true when the key
  // meant something here.
  virtual bool nativeKey(int key);

  // ---- members ----
  // The block the text is read and written through (setData/getData).
  Value dataLink;
  // False makes the part read-only.
  bool editable = true;
  // True once the user changed the text.
  bool changed = false;
  // The most characters the text may hold.
  int bufferLength = 32;
  // True: typing the last character moves on to the next part.
  bool autoTab = false;
  bool unReadable = false;  // shows every character as '*'
  int align = 1;            // 1 left, 2 right, 3 centre

  // ---- read by the renderer (all from the model) ----
  // The text (CP850).
  const std::string& text() const { return model_->text(); }
  // What is painted: the model's shown text, each character as '*' when unReadable.
  std::string shownText() const;
  int markStart() const { return model_->anchor(); }
  int markEnd() const { return model_->caret(); }
  int caret() const { return model_->caret(); }
  int firstChar() const { return firstChar_; }
  // Pixel x of the boundary before position `pos` (1-based), relative to the part.
  double caretX(int pos) const;
  // The position whose boundary lies nearest to x (relative to the part) on the line that
  // starts at `lineStart` (1-based) and holds `lineLen` characters.
  int positionAtX(double x, int lineStart, int lineLen) const;

 protected:
  int len() const { return model_->length(); }
  int clampPos(int p) const { return model_->clamp(p); }
  // Replaces the characters from `from` up to one before `to` with `ins` (cut to what
  // bufferLength allows) through the model; the caret ends after the inserted text.
  // Returns the number of characters inserted.
  int replaceRange(int from, int to, const std::string& ins);
  int replaceMarked(const std::string& ins) { return replaceRange(model_->anchor(), model_->caret(), ins); }
  void moveCaret(int pos, bool extend) { model_->placeCaret(pos, extend); }
  virtual void keepCaretVisible();
  // The largest first visible position: the one from which the rest of the text just fits,
  // so the end of the text stands at the right edge; 1 while the whole text fits. Both
  // setFirstChar and the caret's scrolling stay at or below it.
  virtual int lastFirstChar() const;
  std::string markedText() const { return model_->markedText(); }
  // The shown text that positions are measured in.
  std::string measured() const { return model_->shownText(); }
  virtual std::string lineBreak() const { return {}; }
  // The line around a position: 1-based start and length (the whole text for one line).
  virtual void lineOf(int pos, int& start, int& length) const;
  virtual int positionAtPoint(Point local) const;
  // The first position shown on the line that starts at lineStart.
  virtual int visibleStart(int lineStart) const { return lineStart > firstChar_ ? lineStart : firstChar_; }
  // One caret step from pos (dir +1 or -1), a line break counting as one step.
  int stepFrom(int pos, int dir) const;

  std::unique_ptr<EditModel> model_;
  int firstChar_ = 1;
  // The left button went down at this position (0: not pressed); the press is a drag once
  // the pointer has reached another position. Only a drag moves the caret on release.
  int pressedAt_ = 0;
  bool dragging_ = false;
};

// A multi-line edit part (memo): lines separated by CR LF, word wrap, scroll bars.
class XbpSle : public XbpEditBase {
  XB_CLASS()
 public:
  XbpSle() = default;
};

// A multi-line edit part; read-only (`editable` false) it is the multi-line display part.
// What it shows is laid out in rows: each line of the text, broken at spaces into rows
// that fit the width when `wordWrap` is true (no horizontal scrolling then), else one row
// per line, scrolled sideways by the first visible column (`setFirstChar`). PgUp/PgDn
// move the caret and the view by a page, the wheel scrolls the view by three rows a
// notch. Scroll bars inside the frame: vertical with `vertScroll`, horizontal with
// `horizScroll` when lines do not wrap; arrows scroll by a row or column, the track by a page.
class XbpMle : public XbpEditBase {
  XB_CLASS()
 public:
  XbpMle() { bufferLength = 32000; }
  bool nativeKey(int key) override;
  // The mouse wheel scrolls the text.
  Value wheel(const Value& mp1, const Value& mp2 = {}) override;
  // Places the caret at the click.
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  // Lines are wrapped at the part's width.
  bool wordWrap = true;
  // True: Tab is not typed but moves on.
  bool ignoreTab = true;
  // Whether the part has a vertical and a horizontal scroll bar.
  bool vertScroll = true;
  bool horizScroll = true;

  // A shown row: its first position (1-based) and its length, without the line break.
  struct Row {
    // First position and length.
    int start = 1, length = 0;
  };
  // The rows as shown.
  std::vector<Row> rows() const;
  // First visible row (1-based), for the renderer; rows that fit between the insets.
  int firstLine() const { return firstLine_; }
  int visibleRows() const;
  int lineCount() const;
  bool showsVertBar() const { return vertScroll; }
  bool showsHorizBar() const { return horizScroll && !wordWrap; }
  // The room for text inside the insets and the scroll bars.
  double textAreaWidth() const;
  // Sets the first visible row (clamped); returns true.
  Value setFirstLine(const Value& row);
  // After wordWrap or a scroll bar member changed: the rows are laid out anew.
  void afterLayoutChange();
  // The longest row's first column that still shows its end (1 when every row fits).
  int lastFirstChar() const override;

 protected:
  std::string lineBreak() const override { return "\r\n"; }
  // The row around a position (a position where a wrapped row ends belongs to the next).
  void lineOf(int pos, int& start, int& length) const override;
  int positionAtPoint(Point local) const override;
  void keepCaretVisible() override;
  // Columns before firstChar are scrolled out to the left on every row.
  int visibleStart(int lineStart) const override { return lineStart + firstChar_ - 1; }
  int rowIndexOf(int pos, const std::vector<Row>& rows) const;
  int lineNumberOf(int pos) const;
  int maxFirstLine(const std::vector<Row>& rows) const;
  void scrollRows(int by);

  int firstLine_ = 1;
};

}  // namespace xb
