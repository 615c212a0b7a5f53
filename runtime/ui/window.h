// The common base of all window parts: geometry, the part tree, callback slots, event
// methods and the state the renderer reads.
//
// A part is made with newPart<T>(parent, owner, pos, size, presParam, visible) (the `new`
// of the toolkit: construct, then the virtual init) and shown with create(...). Parts are
// held by shared_ptr; a parent holds its children, every back-reference is weak.
//
// Every event method (keyboard, lbDown, setInputFocus, ...) does the part's own behaviour
// first and then evaluates the callback slot of the same name with (mp1, mp2, self).
// A subclass that replaces such a method calls the base version where it wants both.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/value.h"
#include "ui/eventcodes.h"

namespace xb {

class XbpWindow;
class XbpPresSpace;
// Shared and weak handles of window parts.
using WindowRef = std::shared_ptr<XbpWindow>;
using WeakWindow = std::weak_ptr<XbpWindow>;

// A point in pixels.
struct Point {
  // The coordinates.
  double x = 0, y = 0;
};
// A size in pixels.
struct Size {
  // Width and height.
  double w = 0, h = 0;
};
// A rectangle with its lower-left corner at (x, y), y upwards.
struct Rect {
  // Corner and size.
  double x = 0, y = 0, w = 0, h = 0;
  // True when `p` lies inside.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

Value pointValue(double x, double y);  // {x, y}
// A two-element array of numbers, or nullopt.
std::optional<Point> pointOf(const Value& v);
std::optional<Size> sizeOf(const Value& v);

// Callback slots: assignable members holding a code block or NIL, one per part event.
#define XB_EVENT_SLOT(Name, name, code) name,
// Slot list entries: one slot per event a part handles, none for the others.
#define XB_EVENT_NONE(Name, name, code)
// The callback slots of a part, one per part event (Slot::keyboard, Slot::close, ...).
enum class Slot : uint8_t { XB_EVENTS(XB_EVENT_SLOT, XB_EVENT_NONE) count };
#undef XB_EVENT_SLOT
// The callback name of a slot ("keyboard", "close").
const char* slotName(Slot s);

// Presentation parameter numbers (setPresParam).
namespace pp {
// Presentation parameters: colour numbers a part is created with (presParam).
inline constexpr int kFgColor = 2;
inline constexpr int kBgColor = 4;
inline constexpr int kHiliteFgColor = 6;
inline constexpr int kHiliteBgColor = 8;
inline constexpr int kDisabledFgColor = 10;
inline constexpr int kDisabledBgColor = 12;
inline constexpr int kBorderColor = 14;
inline constexpr int kFont = 15;  // compound font name, e.g. "10.DejaVu Sans"
}  // namespace pp

// Life of a part.
enum class PartStatus : uint8_t { initialised, created, destroyed };

// The base of every window part: position and size, parent and children, visibility,
// colours, callbacks by slot and the event methods.
class XbpWindow : public Object {
  XB_CLASS()
 public:
  XbpWindow();
  ~XbpWindow() override;
  XbpWindow(const XbpWindow&) = delete;
  XbpWindow& operator=(const XbpWindow&) = delete;

  // ---- life cycle (the toolkit's Init/Create/destroy override these) ----
  // Stores the arguments; NIL leaves the default. Returns self.
  virtual Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                     const Value& size = {}, const Value& presParam = {},
                     const Value& visible = {});
  // Arguments given here replace those of init. A part without a parent fails with a
  // run-time error (top-level parts default to the desktop). Returns self.
  virtual Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                       const Value& size = {}, const Value& presParam = {},
                       const Value& visible = {});
  // Destroys the children, leaves the parent, gives up the focus, empties the callback
  // slots (so blocks that hold the part are released). Returns self.
  virtual Value destroy();
  PartStatus status() const { return status_; }
  bool isDestroyed() const { return status_ == PartStatus::destroyed; }
  bool isCreated() const { return status_ == PartStatus::created; }

  // ---- tree and geometry ----
  // Makes the part visible.
  virtual Value show();
  // Hides the part.
  virtual Value hide();
  virtual bool isVisible() const;  // own flag and every ancestor's
  // Brings the part in front of its siblings.
  virtual Value toFront();
  // Puts the part behind its siblings.
  virtual Value toBack();
  // With no argument: the parent. With a part: moves this part there, returns the old one.
  virtual Value setParent(Args a);
  Value setOwner(Args a);
  virtual Value childList() const;
  virtual Value setPos(const Value& pos);
  virtual Value setSize(const Value& size);
  virtual Value setPosAndSize(const Value& pos, const Value& size);
  virtual Value currentPos() const;
  virtual Value currentSize() const;
  virtual Value configure() { return selfValue(); }

  // ---- colours and presentation parameters ----
  virtual Value setColorFG(Args a);  // returns the previous colour
  // Sets the background colour; returns the previous one.
  virtual Value setColorBG(Args a);
  // setPresParam({{id, value}, ...}) or setPresParam(id, value); returns the previous
  // array of presentation parameters.
  virtual Value setPresParam(Args a);
  Value presParam(int id) const;
  const std::map<int, Value>& presParams() const { return presParams_; }

  // Enables the part for input.
  virtual Value enable();
  // Disables the part: no input, drawn greyed.
  virtual Value disable();
  // Whether the part takes input: its own flag and that of every container above it. A
  // part placed inside a control (the button of an edit line) goes by its own flag.
  bool isEnabled() const;
  // A disabled container (dialog, drawing area, static, group, tab page, combo box) takes
  // no input for its children; a control says false.
  virtual bool disablesChildren() const { return true; }

  // ---- drawing ----
  // Locks the part's presentation space for drawing; returns it.
  virtual Value lockPS();
  // Releases the presentation space locked by lockPS.
  virtual Value unlockPS(Args a = {});
  // The part's presentation space.
  virtual Value presSpace();
  // The part's presentation space, made when first asked for.
  std::shared_ptr<XbpPresSpace> ps();
  // The presentation space when the part has one already (never makes one).
  const std::shared_ptr<XbpPresSpace>& existingPS() const { return ps_; }
  // Asks the backend to redraw this part; called whenever what the part shows changes.
  virtual void invalidate();
  uint64_t paintSerial() const { return paintSerial_; }

  // ---- events ----
  // Calls the method of the event; codes of the application's own (user) events do nothing
  // here and may be handled by a subclass.
  virtual Value handleEvent(int code, const Value& mp1, const Value& mp2);
  // One method per part event (the list in eventcodes.h). Each returns self whatever the
  // callback answers; a subclass's method that refuses a destroyed part returns NIL after
  // the run-time error.
#define XB_EVENT_METHOD(Name, name, code) virtual Value name(const Value& mp1 = {}, const Value& mp2 = {});
  XB_EVENTS(XB_EVENT_METHOD, XB_EVENT_NONE)
#undef XB_EVENT_METHOD

  // True when the part holds the input focus.
  bool hasInputFocus() const;
  // Whether the part held the input focus when the right button went down on it (when its
  // rbDown was dispatched, before that method ran). Asked in rbUp it answers for the press
  // this release ends, although an rbDown that took the focus makes hasInputFocus() true
  // already; after rbUp and before any right press it is false.
  bool hadFocusAtRbDown() const { return focusAtRbDown_; }
  // Whether a left click gives this part the input focus (pointerFocus and the kind of
  // part); the part that takes it may be another one (a combo box for its edit line).
  virtual bool takesFocusOnClick() const { return false; }
  virtual WindowRef focusTargetOnClick();
  // A part inside a composite (the edit line of a combo box) hands its focus to the
  // composite: clicks focus the composite, which passes keys on.
  void setFocusProxy(const WindowRef& composite) { focusProxy_ = composite; }
  WindowRef focusProxy() const { return focusProxy_.lock(); }
  // False while the part's children are out of sight (a tab page in the background).
  virtual bool showsChildren() const { return true; }
  // Whether a point of the part's rectangle belongs to it for mouse input (a closed
  // drop-down combo box does not own the room its list opens into).
  virtual bool hitsAt(Point) const { return true; }

  // ---- callback slots ----
  // The callback block of a slot (NIL when none).
  const Value& slot(Slot s) const { return slots_[static_cast<size_t>(s)]; }
  // Sets the callback block of a slot.
  void setSlot(Slot s, const Value& block) { slots_[static_cast<size_t>(s)] = block; }
  // Evaluates the slot's block with (mp1, mp2, self); NIL when the slot is empty.
  Value callSlot(Slot s, const Value& mp1, const Value& mp2);
  // What an event method ends with: the callback of the slot, then self.
  Value runSlot(Slot s, const Value& mp1, const Value& mp2) {
    callSlot(s, mp1, mp2);
    return selfValue();
  }

  // The keyboard event as the system delivers it: the part's keyboard method (its own
  // behaviour and its callback), then, for Alt+F4 that no keyboard callback took (returned
  // true), the keyboard methods of its parents up to its top-level window, and at last the
  // close event to that window when it is a dialog or a CRT window. Exactly one close
  // event, and none when a callback on the way took the key (a form controller that posts
  // the close itself).
  Value keyEvent(const Value& mp1, const Value& mp2);

  // ---- members ----
  // Free for the application.
  Value cargo;
  // Whether Tab stops here: true for the parts a form author types into or presses (edit
  // parts, push buttons, list and combo boxes), false for the rest (docs/ui-runtime.md).
  bool tabStop = false;
  bool pointerFocus = true;
  bool clipChildren = false;
  bool clipSiblings = true;
  Value group;
  Value helpLink;

  // ---- read by the renderer and the backends ----
  // The parent part, null for the desktop.
  WindowRef parent() const { return parent_.lock(); }
  // The owner part, null when none.
  WindowRef owner() const { return owner_.lock(); }
  // The child parts, in creation order.
  const std::vector<WindowRef>& children() const { return children_; }
  // Children front-most first (z order; childList keeps creation order).
  std::vector<WindowRef> childrenFrontFirst() const;
  Point pos() const { return pos_; }
  Size size() const { return size_; }
  Rect absoluteRect() const;  // on the desktop, lower-left origin
  // The room of the part's children in its own coordinates: their positions count from its
  // lower-left corner and they are clipped to it. The whole part, except for edit parts,
  // whose children stay inside the frame.
  virtual Rect clientRect() const { return {0, 0, size_.w, size_.h}; }
  Point toLocal(Point desktop) const;
  bool visibleFlag() const { return visible_; }
  bool enabledFlag() const { return enabled_; }
  uint64_t zOrder() const { return z_; }
  Value colorFG() const { return presParam(pp::kFgColor); }
  Value colorBG() const { return presParam(pp::kBgColor); }
  std::string font() const;
  // Top-level part (child of the desktop) this part belongs to; itself for a top-level one.
  WindowRef topLevel();
  // Topmost visible part under a point in this part's coordinates (this part itself when
  // no child is there), or null when the point is outside.
  WindowRef hitTest(Point local);
  // What the part shows as its name (caption, title), empty when nothing.
  virtual std::string labelText() const { return {}; }
  // "XbpSle" or "XbpPushButton 'Test'" for messages.
  std::string describe() const;

  // The part as a value.
  Value selfValue() { return Value(self()); }
  // The part as a window handle.
  WindowRef selfRef() { return std::static_pointer_cast<XbpWindow>(self()); }

 protected:
  // Raises the run-time error for a method called on a destroyed part and returns false;
  // true when the part may be used.
  bool usable(const char* method);
  // Parts that live on the desktop default to it as parent.
  virtual bool isTopLevelKind() const { return false; }
  // Default size when none is given.
  virtual Size defaultSize() const { return {100, 20}; }
  // Called by create once the part is in the tree.
  virtual void created() {}
  // Takes the arguments of init/create (NIL leaves a value as it is). create does not run
  // the virtual init again, so a subclass's init runs exactly once, from `new`.
  void applyPartArgs(const char* method, const Value& parent, const Value& owner, const Value& pos,
                     const Value& size, const Value& presParam, const Value& visible);
  void attachTo(const WindowRef& newParent);
  void detach();
  void raiseZ();

  WeakWindow parent_;
  WeakWindow owner_;
  WeakWindow focusProxy_;
  bool focusAtRbDown_ = false;
  std::vector<WindowRef> children_;
  Point pos_;
  Size size_;
  bool visible_ = true;
  bool enabled_ = true;
  PartStatus status_ = PartStatus::initialised;
  uint64_t z_ = 0;
  uint64_t paintSerial_ = 0;
  bool keyTaken_ = false;  // the last keyboard callback returned true
  std::map<int, Value> presParams_;
  std::array<Value, static_cast<size_t>(Slot::count)> slots_;
  std::shared_ptr<XbpPresSpace> ps_;
  int psLocks_ = 0;
  bool posGiven_ = false, sizeGiven_ = false;
};

// The toolkit's `new`: constructs the part and runs its (virtual) init with the arguments.
template <class T, class... A>
std::shared_ptr<T> newPart(A&&... args) {
  auto p = std::make_shared<T>();
  p->init(Value(std::forward<A>(args))...);
  return p;
}

// The `new` by class name: the class's factory, then init with the arguments.
Value newObjectByName(std::string_view className, Args args);

// The value a setData shows: its argument (an explicit NIL included) or, called without
// one, what the data link reads; nullopt when there is neither.
std::optional<Value> dataArgument(Args a, const Value& dataLink);

// The part a value holds, or null (not an object or not a window part).
WindowRef windowOf(const Value& v);

// Raises the run-time error of the window layer and returns the error block's answer
// (canDefault: answering false continues with `fallback`).
Value uiError(int genCode, const std::string& description, const std::string& operation,
              const Value& fallback = {});

// The drawing area of a dialog, the desktop's base: a plain client window.
class XbpIWindow : public XbpWindow {
  XB_CLASS()
 public:
  XbpIWindow() = default;
};

}  // namespace xb
