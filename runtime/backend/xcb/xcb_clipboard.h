// The CLIPBOARD selection over XCB, both ways, in UTF-8. Texts larger than one request are
// sent and read in pieces (INCR); requestors that are gone by the time of the answer cost
// an error line each and nothing else.
#pragma once
#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backend/xcb/xcb_conn.h"

namespace xb::xcb {

class Clipboard {
 public:
  explicit Clipboard(Conn& conn);

  // Takes the clipboard with this text; an empty text gives it up.
  void set(const std::string& utf8);
  void clear();
  // The clipboard's text; nullopt when it holds none (or the owner does not answer), with
  // the reason in `why`.
  std::optional<std::string> get(std::string& why);

  // Selection requests, clears and the property changes of pieces in flight; false for
  // any other event.
  bool handle(const xcb_generic_event_t& e);

 private:
  struct Transfer {  // a large text sent in pieces
    xcb_window_t requestor;
    xcb_atom_t property, type;
    std::string data;
    size_t offset = 0;
    std::chrono::steady_clock::time_point last;
  };
  void answer(const xcb_selection_request_event_t& r);
  // Writes the value for one target; false when the target is not offered.
  bool put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target);
  void sendPiece(Transfer& t);
  std::optional<std::string> read(xcb_atom_t target, bool& answered, std::string& why);
  size_t pieceSize() const;

  Conn& conn_;
  std::optional<std::string> own_;  // our text while we own the clipboard
  xcb_timestamp_t ownSince_ = XCB_CURRENT_TIME;
  std::vector<Transfer> transfers_;
};

}  // namespace xb::xcb
