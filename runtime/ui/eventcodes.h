// Event codes of the application event queue, and the one list of events from which the
// codes, their names, the parts' event methods, the callback slots, their by-name
// registration and the dispatch in handleEvent are all made.
#pragma once

namespace xb::ev {

inline constexpr int kBase = 1048576;  // 0x100000
// No event.
inline constexpr int kNone = 0;

// XB_EVENTS(PART, CODE): every event, one line each, as (Name, name, code).
// PART: a part has the method `name` and the callback slot `name`, and handleEvent calls
//       the method for the code.
// CODE: only the code; the part that gets it handles it in its own handleEvent.
// mp1 of mouse events is {x, y} relative to the part.
#define XB_EVENTS(PART, CODE)                                                            \
  PART(Keyboard, keyboard, ::xb::ev::kBase + 4) /* mp1 key code */                     \
  PART(Motion, motion, ::xb::ev::kBase + 5)                                             \
  PART(LbDown, lbDown, ::xb::ev::kBase + 6)                                             \
  PART(LbUp, lbUp, ::xb::ev::kBase + 7)                                                 \
  PART(LbClick, lbClick, ::xb::ev::kBase + 8)                                           \
  PART(LbDblClick, lbDblClick, ::xb::ev::kBase + 9)                                     \
  PART(MbDown, mbDown, ::xb::ev::kBase + 10)                                            \
  PART(MbUp, mbUp, ::xb::ev::kBase + 11)                                                \
  PART(MbClick, mbClick, ::xb::ev::kBase + 12)                                          \
  PART(RbDown, rbDown, ::xb::ev::kBase + 13)                                            \
  PART(RbUp, rbUp, ::xb::ev::kBase + 14)                                                \
  PART(RbClick, rbClick, ::xb::ev::kBase + 15)                                          \
  PART(RbDblClick, rbDblClick, ::xb::ev::kBase + 16)                                    \
  PART(Wheel, wheel, ::xb::ev::kBase + 17)                                              \
  PART(Activate, activate, 1048609) /* push-button activation (fixed) */                \
  PART(SetInputFocus, setInputFocus, ::xb::ev::kBase + 40)                              \
  PART(KillInputFocus, killInputFocus, ::xb::ev::kBase + 41)                            \
  PART(SetDisplayFocus, setDisplayFocus, ::xb::ev::kBase + 42)                          \
  PART(KillDisplayFocus, killDisplayFocus, ::xb::ev::kBase + 43)                        \
  PART(Paint, paint, ::xb::ev::kBase + 44)                                              \
  PART(ItemMarked, itemMarked, ::xb::ev::kBase + 45)                                    \
  PART(ItemSelected, itemSelected, ::xb::ev::kBase + 46)                                \
  PART(TabActivate, tabActivate, ::xb::ev::kBase + 47)                                  \
  PART(Move, move, ::xb::ev::kBase + 48)                                                \
  PART(Resize, resize, ::xb::ev::kBase + 49)                                            \
  CODE(FrameState, frameState, ::xb::ev::kBase + 50) /* mp1 new state (1 minimised) */  \
  PART(Scroll, scroll, ::xb::ev::kBase + 51)                                            \
  CODE(MenuSelect, menuSelect, ::xb::ev::kBase + 52) /* mp1 item of the open menu */    \
  PART(Quit, quit, ::xb::ev::kBase + 55) /* the backend has no more input */            \
  PART(Close, close, 1048632) /* window close (fixed) */

// One constant per event, k<Name> (kClose, kKeyboard, ...), from the event list.
#define XB_EVENT_CODE(Name, name, code) inline constexpr int k##Name = code;
XB_EVENTS(XB_EVENT_CODE, XB_EVENT_CODE)
#undef XB_EVENT_CODE

static_assert(kClose == kBase + 56 && kActivate == kBase + 33);

// An event's code and name, for diagnostics and scripts.
struct EventInfo {
  // The event code.
  int code;
  // The event's name as a callback slot would have it ("close", "keyboard").
  const char* name;
  bool partEvent;  // has a method and a callback slot of the same name
};

// An entry of kEvents for an event parts handle.
#define XB_EVENT_PART_INFO(Name, name, code) {code, #name, true},
// An entry of kEvents for any other event.
#define XB_EVENT_CODE_INFO(Name, name, code) {code, #name, false},
// Every event the runtime knows.
inline constexpr EventInfo kEvents[] = {XB_EVENTS(XB_EVENT_PART_INFO, XB_EVENT_CODE_INFO)};
#undef XB_EVENT_PART_INFO
#undef XB_EVENT_CODE_INFO

// The event's name ("lbDown"), or nullptr for a code that is not in the list (the
// application's own events).
constexpr const char* eventName(int code) {
  for (const auto& e : kEvents)
    if (e.code == code) return e.name;
  return nullptr;
}

}  // namespace xb::ev
