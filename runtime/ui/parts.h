// Small parts: static text and frames, push buttons, tab pages, scroll bars.
#pragma once
#include <string>

#include "ui/window.h"

namespace xb {

// Static types. Icons and bitmaps have no image source in this runtime yet; they show
// an empty picture frame in the part's colours. A number that is no type draws as text.
namespace statictype {
// Static types: a text, a group box, an icon, a system icon, a bitmap.
inline constexpr int kText = 1;
inline constexpr int kGroupBox = 2;
inline constexpr int kIcon = 3;
inline constexpr int kSysIcon = 4;
inline constexpr int kBitmap = 5;
inline constexpr int kFgBox = 6;         // filled with the foreground colour
inline constexpr int kBgBox = 7;         // filled with the background colour
inline constexpr int kFgFrame = 8;       // a line in the foreground colour
inline constexpr int kBgFrame = 9;       // a line in the background colour
inline constexpr int kHalftoneFrame = 10;  // a dotted line in the foreground colour
// Static types: raised and recessed rectangles and frames.
inline constexpr int kRaisedRect = 11;
inline constexpr int kRecessedRect = 12;
inline constexpr int kRaisedFrame = 13;
inline constexpr int kRecessedFrame = 14;
inline constexpr int kHLine = 15;  // an etched line across the middle
inline constexpr int kVLine = 16;  // an etched line down the middle
}  // namespace statictype

// Static options: where a text static (and a group box's caption) puts its text. Bits;
// 0 is left and top.
namespace staticopt {
// Alignment bits: centred, right, vertically centred, bottom.
inline constexpr int kCenter = 1, kRight = 2, kVCenter = 4, kBottom = 8;
}  // namespace staticopt

// A static part: a text, a frame, a box, a line, a picture. Never takes the focus.
class XbpStatic : public XbpWindow {
  XB_CLASS()
 public:
  XbpStatic() = default;
  Value setCaption(const Value& caption);  // returns true
  // The caption (a text, or the resource of a picture).
  const Value& caption() const { return caption_; }
  std::string labelText() const override { return caption_.isChar() ? caption_.str() : std::string(); }
  // What the static shows (statictype).
  int type = statictype::kText;
  // Alignment of the text (staticopt bits).
  int options = 0;

 protected:
  Value caption_;
};

// A push button: raises `activate` when clicked or pressed with Space or Enter.
class XbpPushButton : public XbpWindow {
  XB_CLASS()
 public:
  XbpPushButton() { tabStop = true; }
  // Sets the caption (the text on the button).
  Value setCaption(const Value& caption);
  // The caption.
  const Value& caption() const { return caption_; }
  std::string labelText() const override { return caption_.isChar() ? caption_.str() : std::string(); }

  // Native: a click (button down and up over it) and Space activate it; Enter too, unless
  // the application handles the button's keys itself (its keyboard slot holds a block):
  // the form controller turns Enter into the activation event on its own.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  Value lbUp(const Value& mp1, const Value& mp2 = {}) override;
  Value activate(const Value& mp1 = {}, const Value& mp2 = {}) override;
  bool takesFocusOnClick() const override { return true; }
  bool disablesChildren() const override { return false; }

  // Read by the renderer: held down by the mouse.
  bool pressed() const { return pressed_; }
  bool isDefault = false;  // member `default`: the button Enter stands for in a dialog
  bool border = true;

 protected:
  Size defaultSize() const override { return {80, 24}; }
  Value caption_;
  bool pressed_ = false;
};

// A page of a tab control. Pages of one parent lie on each other; their tabs stand side
// by side along the top edge. A click on a tab raises tabActivate for that tab's page;
// toFront brings a page forward and puts its siblings into the background.
inline constexpr double kTabHeight = 22;
inline constexpr double kTabWidth = 90;

// A tab page: a page of a notebook with its tab; toFront shows it, minimize hides its
// contents.
class XbpTabPage : public XbpWindow {
  XB_CLASS()
 public:
  XbpTabPage() = default;
  // Shows this page in front of its sibling pages.
  Value toFront() override;
  // Hides the page's contents, keeping the tab.
  Value minimize();
  // Shows the page's contents.
  Value maximize();
  bool showsChildren() const override { return !minimized_; }
  // A click on the tab raises `tabActivate`.
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  std::string labelText() const override { return caption.isChar() ? caption.str() : std::string(); }
  // The 1-based place of this page's tab among the tab pages of its parent.
  int tabIndex() const;
  bool minimized() const { return minimized_; }

  // The tab's text.
  Value caption;
  // The height of the tab in pixels.
  double tabHeight = kTabHeight;

 protected:
  bool minimized_ = false;
};

// Scroll bar: position within a range; keys and clicks move it and raise `scroll` with
// mp1 = {position, command}.
namespace scrollcmd {
// Scroll commands (mp1[2] of the scroll event).
inline constexpr int kLineUp = 1, kLineDown = 2, kPageUp = 3, kPageDown = 4, kTop = 5, kBottom = 6;
}

// A scroll bar: a position between a minimum and a maximum.
class XbpScrollBar : public XbpWindow {
  XB_CLASS()
 public:
  XbpScrollBar() = default;
  Value setRange(const Value& range);  // {min, max}; returns the previous range
  Value setData(Args a);               // the position; returns true
  // The position.
  Value getData() const { return Value(pos_); }
  // Arrow and page keys move the position.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  // A click on an arrow or the track moves the position.
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  // The range and the position.
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int position() const { return pos_; }
  // True for a horizontal bar.
  bool horizontal = false;
  // How far a page up or down moves.
  int pageSize = 10;

 protected:
  void moveTo(int pos, int command);
  int min_ = 1, max_ = 100, pos_ = 1;
};

}  // namespace xb
