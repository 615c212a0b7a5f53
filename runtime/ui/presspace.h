// The presentation space of a part (lockPS): drawing attributes and a current position.
// It does not draw itself; drawing calls go to a DrawSink that the renderer installs
// (Cairo on the part's picture, later a character-cell painter). Without a sink the calls
// are kept in a list of drawing operations, which is also what tests look at.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/object.h"
#include "ui/window.h"

namespace xb {

class XbpPresSpace;

// One drawing call, in the part's coordinates (lower-left origin, y up).
struct DrawOp {
  // Which call: a line, a box, a string or a marker.
  enum Kind { line, box, string, marker } kind = line;
  // Where: the start and end points (the box's corners).
  Point from, to;
  std::string text;       // CP850, for strings
  Value lineAttrs;        // attribute arrays as they were when the call was made
  // The other attribute arrays as they were when the call was made.
  Value areaAttrs;
  Value stringAttrs;
  Value markerAttrs;
  Value fill;             // box fill mode
};

// Receives a presentation space's drawing calls (the painter, or a test).
class DrawSink {
 public:
  virtual ~DrawSink() = default;
  // Draws one call.
  virtual void draw(XbpPresSpace& ps, const DrawOp& op) = 0;
};

// A presentation space: where the Gra functions draw, with its current attributes and
// position, for one part.
class XbpPresSpace : public Object {
  XB_CLASS()
 public:
  XbpPresSpace() = default;
  // A presentation space that draws into `part`.
  explicit XbpPresSpace(const WindowRef& part) : part_(part) {}

  // Attribute setters return the previous attribute array (a copy, so setting it again
  // restores exactly); no argument or NIL leaves it. An array element that is NIL keeps the
  // attribute it stands for. Every attribute holds its real default from the start:
  //   line   {colour 0, mix mode 2, width 1, type 1 (solid; above 1 dashed)}
  //   area   {colour 0, background 15, mix mode 2, background mix mode 1, symbol 1 (solid)}
  //   marker {colour 0, background 15, mix mode 2, background mix mode 1, symbol 1}
  //          (symbols: 1 cross, 2 plus, 3 diamond, 4 square, 5 dot; others a cross)
  //   string {colour 0, background 15, mix mode 2, background mix mode 1, alignment 1}
  // An array longer than the attribute's, or holding anything but numbers and NIL, is
  // refused whole with a run-time error (argument) and changes nothing.
  Value setAttrLine(Args a);
  Value setAttrArea(Args a);
  Value setAttrMarker(Args a);
  Value setAttrString(Args a);
  // setColor(fg [, bg]): the foreground of lines, areas, markers and strings and the
  // background of areas, markers and strings; NIL keeps one. Returns the previous {fg, bg}.
  Value setColor(Args a);
  Value setFont(Args a);
  Value drawMode(Args a);
  Value lastError() const { return Value(lastError_); }

  // Drawing: a NIL start point draws from the current position; the end becomes it.
  Value line(const Value& from, const Value& to);
  Value box(const Value& from, const Value& to, const Value& fill = {});
  Value string(const Value& at, const Value& text);
  // A marker (marker attributes) at the point; it becomes the current position.
  Value marker(const Value& at);

  // The current attribute arrays of lines, areas, markers and strings.
  const Value& lineAttrs() const { return line_; }
  const Value& areaAttrs() const { return area_; }
  const Value& markerAttrs() const { return marker_; }
  const Value& stringAttrs() const { return string_; }
  // The current font.
  const Value& font() const { return font_; }
  // The current position.
  Point currentPos() const { return cur_; }
  // The part drawn into, null when it is gone.
  WindowRef part() const { return part_.lock(); }

  // Where the drawing calls go.
  void setSink(std::shared_ptr<DrawSink> sink) { sink_ = std::move(sink); }
  // The sink, null when none is set.
  DrawSink* sink() const { return sink_.get(); }
  // Drawing calls made while no sink was installed (the last 5000 to 10000 of them).
  const std::vector<DrawOp>& ops() const { return ops_; }
  void clearOps() { ops_.clear(); }

 private:
  Value mergeAttrs(Value& attrs, Args a, const char* op);
  // False (with a run-time error) when the part is gone: nothing is drawn.
  bool emit(DrawOp op, const char* fn);
  bool argError(const std::string& text, const char* fn);

  std::weak_ptr<XbpWindow> part_;
  Value line_ = arrayValue({Value(0), Value(2), Value(1), Value(1)});
  Value area_ = arrayValue({Value(0), Value(15), Value(2), Value(1), Value(1)});
  Value marker_ = arrayValue({Value(0), Value(15), Value(2), Value(1), Value(1)});
  Value string_ = arrayValue({Value(0), Value(15), Value(2), Value(1), Value(1)});
  Value font_;
  Value mode_ = Value(1);
  Point cur_;
  int lastError_ = 0;
  std::shared_ptr<DrawSink> sink_;
  std::vector<DrawOp> ops_;
};

}  // namespace xb
