/*
 * Owns and reads the CLIPBOARD selection through the connection's helper window. set() keeps the
 * text in own_ and claims ownership; handle() takes selection requests, clears and property
 * deletes, answering through answer() and put(). Texts above pieceSize() go out as INCR transfers
 * that sendPiece() advances one delete at a time. get() returns the owned text directly; otherwise
 * read() converts the selection into the XB_CLIPBOARD property on the helper, waits for the answer
 * and collects INCR pieces when the owner sends them.
 */
#include "backend/xcb/xcb_clipboard.h"

#include <algorithm>
#include <cstring>

namespace xb::xcb {

namespace {
// read() waits this long for the SelectionNotify and again for each INCR piece, so a large text
// may take longer in total.
constexpr int kAnswerMs = 3000;  // how long a clipboard owner may take for each answer
// A transfer whose requestor has not deleted the property for this long is dropped by handle() on
// the next event.
constexpr auto kStaleTransfer = std::chrono::seconds(10);
}  // namespace

Clipboard::Clipboard(Conn& conn) : conn_(conn) {}

size_t Clipboard::pieceSize() const {
  // Well inside one request (the request's own header aside), and at most 256 KiB so
  // that a slow requestor is not handed a huge property at once.
  size_t maxRequest = static_cast<size_t>(xcb_get_maximum_request_length(conn_.c())) * 4;
  // The maximum request length is in 4-byte units: with 65535 units that is 262140 bytes, less
  // 1024 is 261116, under the 256 KiB cap; a smaller server still gets at least 1024 bytes.
  return std::min<size_t>(size_t{256} * 1024, maxRequest > 1024 ? maxRequest - 1024 : 1024);
}

void Clipboard::set(const std::string& utf8) {
  if (utf8.empty()) {
    clear();
    return;
  }
  own_ = utf8;
  // Kept for the TIMESTAMP target; with no input seen yet it is XCB_CURRENT_TIME.
  ownSince_ = conn_.lastTime;
  xcb_set_selection_owner(conn_.c(), conn_.helper(), conn_.atoms().clipboard, ownSince_);
  xcb_flush(conn_.c());
}

void Clipboard::clear() {
  // The selection is given up only while we hold text, so a clear while another program owns it
  // sends no request.
  if (!own_) return;
  own_.reset();
  xcb_set_selection_owner(conn_.c(), XCB_NONE, conn_.atoms().clipboard, conn_.lastTime);
  xcb_flush(conn_.c());
}

bool Clipboard::put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
  const Atoms& a = conn_.atoms();
  xcb_connection_t* c = conn_.c();
  // TARGETS lists what put() accepts, as 32-bit atoms; MULTIPLE is refused earlier, in answer().
  if (target == a.targets) {
    const xcb_atom_t offered[] = {a.targets, a.timestamp, a.utf8String, a.textPlainUtf8, a.text, XCB_ATOM_STRING};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                        sizeof offered / sizeof offered[0], offered);
    return true;
  }
  if (target == a.timestamp) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &ownSince_);
    return true;
  }
  std::string data;
  xcb_atom_t type = a.utf8String;
  // TEXT is answered as UTF8_STRING, while text/plain;charset=utf-8 keeps its own type.
  if (target == a.utf8String || target == a.textPlainUtf8 || target == a.text) {
    data = *own_;
    if (target == a.textPlainUtf8) type = a.textPlainUtf8;
  } else if (target == XCB_ATOM_STRING) {
    // Latin-1: a text with other characters is not offered in it rather than mangled.
    type = XCB_ATOM_STRING;
    // Bytes 0xC2 and 0xC3 lead the UTF-8 forms of U+0080..U+00FF: é is C3 A9, giving (3<<6)|0x29 =
    // 0xE9; any other lead byte turns the whole answer into a refusal.
    for (size_t i = 0; i < own_->size(); ++i) {
      auto b = static_cast<unsigned char>((*own_)[i]);
      if (b < 0x80) {
        data.push_back(static_cast<char>(b));
      } else if ((b == 0xC2 || b == 0xC3) && i + 1 < own_->size()) {
        data.push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>((*own_)[++i]) & 0x3F)));
      } else {
        return false;
      }
    }
  } else {
    return false;
  }
  // It fits in one property write, which the requestor reads after the SelectionNotify that
  // answer() sends.
  if (data.size() <= pieceSize()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                        static_cast<uint32_t>(data.size()), data.data());
    return true;
  }
  // In pieces: the requestor deletes the property to ask for the next one.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Property-change events on the requestor's window let handle() see it delete the property,
  // which asks for each next piece; the INCR value carries the total size.
  xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
  const auto size = static_cast<uint32_t>(data.size());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, a.incr, 32, 1, &size);
  // No data goes out yet: the first piece follows the requestor's delete of the INCR property.
  transfers_.push_back({requestor, property, type, std::move(data), 0, std::chrono::steady_clock::now()});
  return true;
}

void Clipboard::answer(const xcb_selection_request_event_t& r) {
  // A requestor of the old kind names no property: the target is the property.
  xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
  // A request while we own nothing, for another selection or for MULTIPLE is refused, and a
  // refusal answers with property NONE.
  bool ok = own_ && r.selection == conn_.atoms().clipboard && r.target != conn_.atoms().multiple &&
            put(r.requestor, property, r.target);
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = r.time;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.property = ok ? property : XCB_NONE;
  // xcb_send_event takes an event of exactly 32 bytes.
  char event[32] = {};
  std::memcpy(event, &n, sizeof n);
  xcb_send_event(conn_.c(), 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, event);
  xcb_flush(conn_.c());
}

void Clipboard::sendPiece(Transfer& t) {
  // Once offset has reached the end, n is 0 and the write is empty.
  const size_t n = std::min(pieceSize(), t.data.size() - t.offset);
  // The last piece is empty: it tells the requestor that the text is complete.
  xcb_change_property(conn_.c(), XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                      static_cast<uint32_t>(n), t.data.data() + t.offset);
  t.offset += n;
  t.last = std::chrono::steady_clock::now();
  xcb_flush(conn_.c());
}

bool Clipboard::handle(const xcb_generic_event_t& e) {
  const auto now = std::chrono::steady_clock::now();
  // Requestors that went away in the middle of a transfer never ask for the rest.
  std::erase_if(transfers_, [&](const Transfer& t) { return now - t.last > kStaleTransfer; });
  // The high bit of response_type marks events sent with SendEvent; masking it lets those match
  // too.
  switch (e.response_type & 0x7F) {
    case XCB_SELECTION_REQUEST:
      answer(reinterpret_cast<const xcb_selection_request_event_t&>(e));
      return true;
    case XCB_SELECTION_CLEAR: {
      auto& c = reinterpret_cast<const xcb_selection_clear_event_t&>(e);
      if (c.selection == conn_.atoms().clipboard) own_.reset();  // another program took it
      return true;
    }
    case XCB_PROPERTY_NOTIFY: {
      auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
      // Only a delete asks for a piece; our own writes to the property notify as well and are
      // skipped.
      if (p.state != XCB_PROPERTY_DELETE) return false;
      for (size_t i = 0; i < transfers_.size(); ++i) {
        Transfer& t = transfers_[i];
        if (t.requestor != p.window || t.property != p.atom) continue;
        // True when the previous write already sent everything, so this call writes the empty
        // piece that ends the text: 600 KiB in 256 KiB pieces goes 256, 256, 88, then empty, and
        // the entry is erased after the fourth.
        const bool wasLast = t.offset >= t.data.size();
        sendPiece(t);
        if (wasLast) transfers_.erase(transfers_.begin() + static_cast<long>(i));
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

std::optional<std::string> Clipboard::read(xcb_atom_t target, bool& answered, std::string& why) {
  xcb_connection_t* c = conn_.c();
  const Atoms& a = conn_.atoms();
  const xcb_window_t w = conn_.helper();
  answered = false;
  // Clearing the property first keeps a value from an earlier read from being taken as this
  // answer.
  xcb_delete_property(c, w, a.xbClip);
  xcb_convert_selection(c, w, a.clipboard, target, a.xbClip, conn_.lastTime);
  EventPtr ev = conn_.waitFor(
      [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return n.requestor == w && n.selection == a.clipboard;
      },
      kAnswerMs);
  if (!ev) {
    why = "the clipboard's owner did not answer";
    return std::nullopt;
  }
  answered = true;
  auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(*ev);
  if (n.property == XCB_NONE) {
    why = "the clipboard holds no text";
    return std::nullopt;
  }
  // delete is 1, so every read also deletes the property; during INCR that delete is what asks the
  // owner for the next piece. The length, in 4-byte units, covers any size.
  auto getAll = [&]() {
    return XPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 1, w, a.xbClip, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
  };
  auto r = getAll();
  if (!r) {
    why = "the clipboard's text could not be read";
    return std::nullopt;
  }
  std::string text;
  if (r->type == a.incr) {
    // In pieces: each delete of ours asks for the next; an empty piece ends the text.
    for (;;) {
      xcb_flush(c);
      EventPtr p = conn_.waitFor(
          [&](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
            auto& pn = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return pn.window == w && pn.atom == a.xbClip && pn.state == XCB_PROPERTY_NEW_VALUE;
          },
          kAnswerMs);
      if (!p) {
        why = "the clipboard's owner stopped in the middle of a large text";
        return std::nullopt;
      }
      auto piece = getAll();
      if (!piece) {
        why = "the clipboard's text could not be read";
        return std::nullopt;
      }
      // A notification from before (the owner writing INCR itself): no piece yet.
      if (piece->type == XCB_NONE) continue;
      int len = xcb_get_property_value_length(piece.get());
      if (len == 0) break;
      text.append(static_cast<const char*>(xcb_get_property_value(piece.get())), static_cast<size_t>(len));
    }
  } else {
    // Only 8-bit text types are taken; any other type counts as no text.
    if (r->format != 8 || (r->type != a.utf8String && r->type != XCB_ATOM_STRING && r->type != a.textPlainUtf8)) {
      why = "the clipboard holds no text";
      return std::nullopt;
    }
    text.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                static_cast<size_t>(xcb_get_property_value_length(r.get())));
    if (r->type == XCB_ATOM_STRING) {  // Latin-1
      std::string utf8;
      // Each byte of 0x80 or above becomes two UTF-8 bytes: 0xE9 becomes C3 A9.
      for (unsigned char b : text) {
        if (b < 0x80) {
          utf8.push_back(static_cast<char>(b));
        } else {
          utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
          utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
      }
      text = std::move(utf8);
    }
  }
  // An empty text counts as none, as in set(), where an empty text gives the clipboard up.
  if (text.empty()) {
    why = "the clipboard holds no text";
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> Clipboard::get(std::string& why) {
  // A request to the server would come back to this process as a SelectionRequest that waitFor
  // only queues, so read() would time out.
  if (own_) return own_;
  bool answered = false;
  if (auto t = read(conn_.atoms().utf8String, answered, why)) return t;
  // With no answer at all the owner is not asked again, which would cost another kAnswerMs; only a
  // refusal is retried with STRING.
  if (!answered) return std::nullopt;
  return read(XCB_ATOM_STRING, answered, why);  // owners of the old kind
}

}  // namespace xb::xcb
