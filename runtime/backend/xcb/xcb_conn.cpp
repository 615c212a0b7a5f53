/*
 * Opens the connection named by DISPLAY, picks its screen, interns every atom of Atoms in one
 * round trip and creates the hidden helper window. Events come out through next() or waitFor():
 * waitFor() sets the events it does not want aside in ahead_, and next() hands those out first in
 * arrival order, so nothing is lost while the clipboard waits for an answer. reportError() prints
 * X errors as one line and lets the program go on.
 */
#include "backend/xcb/xcb_conn.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace xb::xcb {

Conn::Conn() {
  // Checked here only for a readable message; xcb_connect(nullptr) reads DISPLAY itself and sets
  // screenNo from its screen part.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    error_ = "no display: DISPLAY is not set; start the program in an X session (or under "
             "xvfb-run) or run it with --backend=headless";
    return;
  }
  int screenNo = 0;
  c_ = xcb_connect(nullptr, &screenNo);
  if (xcb_connection_has_error(c_)) {
    error_ = std::string("no display: cannot open display \"") + display +
             "\"; check DISPLAY or run with --backend=headless";
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
  // Walks to the screen that the display string names, so ":0.1" gives screen 1.
  for (int i = 0; it.rem && i < screenNo; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    error_ = std::string("no display: display \"") + display + "\" has no screen " +
             std::to_string(screenNo);
    return;
  }
  screen_ = it.data;

  // All atoms in one round trip.
  static const char* const kNames[] = {
      "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_NAME",
      "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
      "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_SUPPORTING_WM_CHECK", "UTF8_STRING", "CLIPBOARD",
      "TARGETS", "TIMESTAMP", "MULTIPLE", "TEXT", "text/plain;charset=utf-8", "INCR",
      "XB_CLIPBOARD", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndLeave",
      "XdndEnter"};
  // The names must stay in the order of Atoms' fields, since the replies are written through a
  // pointer over the struct; the static_assert checks only that the counts match.
  constexpr size_t n = sizeof kNames / sizeof kNames[0];
  static_assert(n * sizeof(xcb_atom_t) == sizeof(Atoms));
  // All 25 requests go out before any reply is awaited, so the lookups cost one round trip.
  xcb_intern_atom_cookie_t cookies[n];
  for (size_t i = 0; i < n; ++i)
    cookies[i] = xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
  auto* out = reinterpret_cast<xcb_atom_t*>(&atoms_);
  for (size_t i = 0; i < n; ++i) {
    XPtr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], nullptr));
    // A failed lookup leaves that atom NONE instead of stopping.
    out[i] = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  helper_ = xcb_generate_id(c_);
  const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  // Values follow the mask's bit order, override-redirect before the event mask. Property changes
  // are selected so read() sees the owner's INCR pieces; the window is InputOnly, 1x1, off-screen
  // and not mapped here.
  const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, helper_, screen_->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
}

Conn::~Conn() {
  ahead_.clear();
  if (c_) xcb_disconnect(c_);
}

EventPtr Conn::next(int timeoutMs) {
  if (!ahead_.empty()) {
    EventPtr e = std::move(ahead_.front());
    ahead_.pop_front();
    return e;
  }
  // A negative timeout waits without limit (poll with -1); zero only takes what has already
  // arrived.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (auto* e = xcb_poll_for_event(c_)) return EventPtr(e);
    if (xcb_connection_has_error(c_) || timeoutMs == 0) return nullptr;
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return nullptr;
      wait = static_cast<int>(left);
    }
    // Flushing before poll sends queued requests, so the replies and events they cause can arrive
    // while we sleep.
    xcb_flush(c_);
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    // An interrupted poll loops back and recomputes the time left.
    if (poll(&p, 1, wait) < 0 && errno != EINTR) return nullptr;
  }
}

EventPtr Conn::waitFor(const std::function<bool(const xcb_generic_event_t&)>& match, int timeoutMs) {
  // Events read ahead by an earlier wait are checked first.
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it)
    if (match(**it)) {
      EventPtr e = std::move(*it);
      ahead_.erase(it);
      return e;
    }
  xcb_flush(c_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto* raw = xcb_poll_for_event(c_);
    if (raw) {
      EventPtr e(raw);
      if (match(*e)) return e;
      // Unmatched events keep their order for next().
      ahead_.push_back(std::move(e));
      continue;
    }
    if (xcb_connection_has_error(c_)) return nullptr;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return nullptr;
  }
}

void Conn::reportError(const xcb_generic_error_t& e) {
  // Most errors come from answers to other programs (the clipboard's ChangeProperty and
  // SendEvent on a requestor's window) whose windows may be gone by then.
  if (e.error_code == XCB_WINDOW) {
    std::fprintf(stderr, "x11: request %d on window 0x%lx, which no longer exists, ignored\n",
                 static_cast<int>(e.major_code), static_cast<unsigned long>(e.resource_id));
    return;
  }
  static const char* const kNames[] = {
      "",
      "BadRequest (bad request code)",
      "BadValue (integer parameter out of range for operation)",
      "BadWindow (invalid Window parameter)",
      "BadPixmap (invalid Pixmap parameter)",
      "BadAtom (invalid Atom parameter)",
      "BadCursor (invalid Cursor parameter)",
      "BadFont (invalid Font parameter)",
      "BadMatch (invalid parameter attributes)",
      "BadDrawable (invalid Pixmap or Window parameter)",
      "BadAccess (attempt to access private resource denied)",
      "BadAlloc (insufficient resources for operation)",
      "BadColor (invalid Colormap parameter)",
      "BadGC (invalid GC parameter)",
      "BadIDChoice (invalid resource ID chosen for this connection)",
      "BadName (named color or font does not exist)",
      "BadLength (poly request too large or internal length error)",
      "BadImplementation (server does not implement operation)"};
  // The table is indexed by the core error code; codes past it, such as extension errors, are
  // printed as a number.
  std::string name = e.error_code < sizeof kNames / sizeof kNames[0]
                         ? kNames[e.error_code]
                         : "error " + std::to_string(static_cast<int>(e.error_code));
  std::fprintf(stderr, "x11: request %d.%d failed: %s (resource 0x%lx), ignored\n",
               static_cast<int>(e.major_code), static_cast<int>(e.minor_code), name.c_str(),
               static_cast<unsigned long>(e.resource_id));
}

}  // namespace xb::xcb
