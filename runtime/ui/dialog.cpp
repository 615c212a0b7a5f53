/*
 * Implements dialog and terminal-style top-level windows on top of XbpWindow. Each staticClass()
 * registers script-visible members, fields and methods plus a factory. The overrides add what a
 * top-level needs: activation and first focus on create and show, modal registration, and backend
 * notices when the title or frame state changes. XbpDialog owns a drawing-area child, created
 * after itself and kept sized inside its border and title bar; XbpCrt has none. RootCrt adds
 * nothing but its own factory.
 */
#include "ui/dialog.h"

#include <algorithm>

#include "core/error.h"
#include "ui/backend.h"
#include "ui/events.h"

namespace xb {

namespace {
// Unchecked casts; they hold because these lambdas are only registered on the matching class
// description.
XbpDialog& D(Object& o) { return static_cast<XbpDialog&>(o); }
XbpCrt& C(Object& o) { return static_cast<XbpCrt&>(o); }
}  // namespace

const ClassDesc& XbpDialog::staticClass() {
  static const ClassDesc d("XbpDialog", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.member(
         "title", [](Object& o) { return Value(D(o).title()); },
         [](Object& o, const Value& v) {
           // The member setter reports a non-character value as an error, while the setTitle
           // method below silently ignores one.
           if (!v.isChar()) return memberKindError(o, "title", v, "a character string");
           D(o).setTitle(v.str());
         })
        .member("drawingArea", [](Object& o) {
          // A dialog without an area yields NIL rather than an empty reference.
          auto a = D(o).drawingArea();
          return a ? Value(a) : Value();
        })
        .field("moveWithOwner", &XbpDialog::moveWithOwner)
        .field("sysMenu", &XbpDialog::sysMenu, &XbpWindow::invalidate)
        .field("minButton", &XbpDialog::minButton, &XbpWindow::invalidate)
        .field("maxButton", &XbpDialog::maxButton, &XbpWindow::invalidate)
        .field("titleBar", &XbpDialog::titleBar, &XbpWindow::invalidate)
        .field("icon", &XbpDialog::icon, &XbpWindow::invalidate)
        .field("border", &XbpDialog::border, &XbpWindow::invalidate)
        .method("getFrameState", [](Object& o, Args) { return D(o).getFrameState(); })
        .method("setFrameState", [](Object& o, Args a) { return D(o).setFrameState(a[0]); })
        .method("getModalState", [](Object& o, Args) { return D(o).getModalState(); })
        .method("setModalState", [](Object& o, Args a) { return D(o).setModalState(a[0]); })
        .method("setTitle", [](Object& o, Args a) {
          // Returns the previous title in any case; a non-character argument leaves the title
          // unchanged.
          Value old(D(o).title());
          if (a[0].isChar()) D(o).setTitle(a[0].str());
          return old;
        })
        .method("getTitle", [](Object& o, Args) { return Value(D(o).title()); })
        .factory([] { return std::make_shared<XbpDialog>(); });
  });
  return d;
}

Value XbpDialog::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                      const Value& presParam, const Value& visible) {
  // The area is made after the base initialisation so it can take the initialised dialog as its
  // parent.
  Value r = XbpWindow::init(parent, owner, pos, size, presParam, visible);
  ensureArea();
  return r;
}

void XbpDialog::ensureArea() {
  // Idempotent: both init() and create() call it, so a dialog created without init still gets its
  // area.
  if (!area_) {
    area_ = std::make_shared<XbpIWindow>();
    area_->init(selfValue());
  }
}

Value XbpDialog::create(const Value& parent, const Value& owner, const Value& pos,
                        const Value& size, const Value& presParam, const Value& visible) {
  if (!usable("create")) return Value();
  ensureArea();
  XbpWindow::create(parent, owner, pos, size, presParam, visible);
  // If the base create failed, the area is neither sized nor created.
  if (!isCreated()) return selfValue();
  // Sizing before creating gives the area its final position and size when it is created.
  layoutArea();
  area_->create(selfValue());
  if (visible_) {
    activateWindow(selfRef());
    // Focus goes to the dialog only when nothing holds it yet.
    if (!focusHolder()) SetAppFocus(selfValue());
  }
  return selfValue();
}

void XbpDialog::layoutArea() {
  if (!area_) return;
  // The area fills the dialog inside the border and, with a title bar, below it; too small a
  // dialog gives zero, not negative. For a width of 2 * kDialogBorder + 100 the area is 100 wide.
  double w = std::max(0.0, size_.w - 2 * kDialogBorder);
  double h = std::max(0.0, size_.h - 2 * kDialogBorder - (titleBar ? kDialogTitleHeight : 0.0));
  area_->setPos(pointValue(kDialogBorder, kDialogBorder));
  area_->setSize(pointValue(w, h));
}

Value XbpDialog::setSize(const Value& size) {
  Value r = XbpWindow::setSize(size);
  // Only a size change the base accepted moves the area.
  if (r.isTrue()) layoutArea();
  return r;
}

Value XbpDialog::destroy() {
  if (!usable("destroy")) return Value();
  // The modal registration is dropped first, so no modal entry remains for a destroyed dialog.
  setModalWindow(selfRef(), false);
  return XbpWindow::destroy();
}

Value XbpDialog::show() {
  Value r = XbpWindow::show();
  // A minimized dialog is shown without being activated.
  if (r.isTrue() && isCreated() && frameState_ != frame::kMinimized) activateWindow(selfRef());
  return r;
}

Value XbpDialog::hide() {
  return XbpWindow::hide();
}

Value XbpDialog::toFront() {
  Value r = XbpWindow::toFront();
  return r;
}

// Active means this very object is the window layer's active window.
bool XbpDialog::isActive() const { return activeWindow().get() == this; }

void XbpDialog::setTitle(const std::string& t) {
  title_ = t;
  // Before creation the title is only stored; afterwards the backend retitles the top-level and
  // the frame repaints.
  if (isCreated()) {
    backend().topLevelChanged(*this);
    invalidate();
  }
}

Value XbpDialog::setFrameState(const Value& state) {
  if (!usable("setFrameState")) return Value(false);
  if (!state.isNum()) return Value(false);
  int s = static_cast<int>(state.num());
  // Only the three frame states are accepted; anything else, or a non-number, returns false and
  // changes nothing.
  if (s != frame::kMinimized && s != frame::kMaximized && s != frame::kNormalized) return Value(false);
  int old = frameState_;
  frameState_ = s;
  // The state is stored even before creation, but side effects need a created dialog whose state
  // changed: minimizing hands activation away, restoring from minimized re-activates a visible
  // dialog.
  if (isCreated() && old != s) {
    if (s == frame::kMinimized) windowGoesAway(selfRef());
    else if (old == frame::kMinimized && visible_) activateWindow(selfRef());
    backend().topLevelChanged(*this);
    invalidate();
  }
  return Value(true);
}

Value XbpDialog::setModalState(const Value& state) {
  if (!usable("setModalState")) return Value(false);
  if (!state.isNum()) return Value(false);
  int s = static_cast<int>(state.num());
  if (s != modal::kModeless && s != modal::kApplicationModal && s != modal::kSystemModal) return Value(false);
  modalState_ = s;
  // Any mode other than modeless registers the dialog as modal; modeless removes it.
  setModalWindow(selfRef(), s != modal::kModeless);
  return Value(true);
}

Value XbpDialog::close(const Value& mp1, const Value& mp2) { return runSlot(Slot::close, mp1, mp2); }

Value XbpDialog::setDisplayFocus(const Value& mp1, const Value& mp2) {
  // The frame repaints before the user's slot runs, for gaining and losing display focus alike.
  invalidate();
  return runSlot(Slot::setDisplayFocus, mp1, mp2);
}

Value XbpDialog::killDisplayFocus(const Value& mp1, const Value& mp2) {
  invalidate();
  return runSlot(Slot::killDisplayFocus, mp1, mp2);
}

// ---- terminal-style window ----

const ClassDesc& XbpCrt::staticClass() {
  // Only the title is a field here; there are no frame-part fields, no drawing area and no
  // getModalState.
  static const ClassDesc d("XbpCrt", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("title", &XbpCrt::title, &XbpWindow::invalidate)
        .method("getFrameState", [](Object& o, Args) { return C(o).getFrameState(); })
        .method("setFrameState", [](Object& o, Args a) { return C(o).setFrameState(a[0]); })
        .method("setModalState", [](Object& o, Args a) { return C(o).setModalState(a[0]); })
        .factory([] { return std::make_shared<XbpCrt>(); });
  });
  return d;
}

const ClassDesc& RootCrt::staticClass() {
  static const ClassDesc d("RootCrt", &XbpCrt::staticClass(), [](ClassDesc& c) {
    c.factory([] { return std::make_shared<RootCrt>(); });
  });
  return d;
}

Value XbpCrt::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                     const Value& presParam, const Value& visible) {
  // No usable() check and no area, unlike XbpDialog::create; activation and first focus follow the
  // same rule.
  XbpWindow::create(parent, owner, pos, size, presParam, visible);
  if (isCreated() && visible_) {
    activateWindow(selfRef());
    if (!focusHolder()) SetAppFocus(selfValue());
  }
  return selfValue();
}

Value XbpCrt::close(const Value& mp1, const Value& mp2) { return runSlot(Slot::close, mp1, mp2); }

Value XbpCrt::setFrameState(const Value& state) {
  if (!usable("setFrameState")) return Value(false);
  if (!state.isNum()) return Value(false);
  int s = static_cast<int>(state.num());
  // Any value from kMinimized to kNormalized is accepted. It is stored even when unchanged or
  // before creation, and minimizing hands activation away each time.
  if (s < frame::kMinimized || s > frame::kNormalized) return Value(false);
  frameState_ = s;
  if (s == frame::kMinimized) windowGoesAway(selfRef());
  return Value(true);
}

Value XbpCrt::setModalState(const Value& state) {
  if (!usable("setModalState")) return Value(false);
  if (!state.isNum()) return Value(false);
  // Any number is stored as the modal state; only kModeless leaves the window unregistered as
  // modal.
  modalState_ = static_cast<int>(state.num());
  setModalWindow(selfRef(), modalState_ != modal::kModeless);
  return Value(true);
}

}  // namespace xb
