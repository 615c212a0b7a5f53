// The connection to the X server as the XCB backend uses it: the atoms it needs, events
// read ahead while waiting for a particular one, and X errors reported in one line.
#pragma once
#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace xb::xcb {

struct Atoms {
  xcb_atom_t wmProtocols, wmDeleteWindow, wmChangeState, wmState, netWmName, netWmPid,
      netWmWindowType, netWmWindowTypeNormal, netWmWindowTypePopupMenu, netSupportingWmCheck,
      utf8String, clipboard, targets, timestamp, multiple, text, textPlainUtf8, incr,
      xbClip, xdndPosition, xdndStatus, xdndDrop, xdndFinished, xdndLeave, xdndEnter;
};

// Frees what XCB hands out with malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XPtr = std::unique_ptr<T, FreeDeleter>;
using EventPtr = XPtr<xcb_generic_event_t>;

class Conn {
 public:
  // Connects to DISPLAY; ok() false with error() saying why.
  Conn();
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  bool ok() const { return c_ && !xcb_connection_has_error(c_); }
  const std::string& error() const { return error_; }
  xcb_connection_t* c() const { return c_; }
  xcb_screen_t* screen() const { return screen_; }
  const Atoms& atoms() const { return atoms_; }
  // A window of ours that is never shown: owner and requestor of the clipboard.
  xcb_window_t helper() const { return helper_; }

  // The server time of the latest input event, for selection ownership.
  xcb_timestamp_t lastTime = XCB_CURRENT_TIME;

  // The next event: one read ahead first, then what the server sent; waits at most
  // timeoutMs (< 0: without limit). Null on timeout or when the connection broke.
  EventPtr next(int timeoutMs);
  // Waits at most timeoutMs for an event that `match` takes; the others stay queued for
  // next(). Null on timeout or a broken connection.
  EventPtr waitFor(const std::function<bool(const xcb_generic_event_t&)>& match, int timeoutMs);

  // Puts an event at the end of the events read ahead.
  void queue(EventPtr e) { ahead_.push_back(std::move(e)); }

  // Reports an X error in one line; no X error ends the program.
  static void reportError(const xcb_generic_error_t& e);

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t helper_ = 0;
  Atoms atoms_{};
  std::string error_;
  std::deque<EventPtr> ahead_;
};

}  // namespace xb::xcb
