#include "backend/xcb/xcb_backend.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend/window_backend.h"
#include "backend/xcb/xcb_clipboard.h"
#include "backend/xcb/xcb_conn.h"
#include "backend/xcb/xcb_keys.h"
#include "core/text.h"
#include "render/scene.h"
#include "render/text_engine.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {
namespace {

using xcb::Atoms;
using xcb::Conn;
using xcb::EventPtr;
using xcb::XPtr;

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Geometry&) const = default;
};

// The pixels of one window in shared memory: the X server reads the rectangles straight
// from it. Until the server reports a put as complete it may still read, so the buffer is
// written again only after that.
struct ShmBuffer {
  xcb_shm_seg_t seg = 0;
  unsigned char* mem = nullptr;
  size_t size = 0;
  int stride = 0, height = 0;
  int pending = 0;  // puts not yet completed
};

class XcbBackend : public Backend, public WindowPictures {
 public:
  explicit XcbBackend(std::unique_ptr<Conn> conn) : conn_(std::move(conn)), clipboard_(*conn_) {}

  ~XcbBackend() override {
    wins_.clear();  // before the connection
    if (gc_) xcb_free_gc(c(), gc_);
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkb_) xkb_context_unref(xkb_);
    if (c()) xcb_flush(c());
  }

  // Checks what the backend needs of the server; false with the reason.
  bool start(std::string& whyNot) {
    xcb_screen_t* s = conn_->screen();
    // The picture is ARGB32 in memory; the window takes it as it is on a 24-bit TrueColor
    // visual with 32 bits per pixel, least significant byte first (every common server).
    const xcb_setup_t* setup = xcb_get_setup(c());
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
      if (it.data->depth == s->root_depth && it.data->bits_per_pixel == 32) format = true;
    bool visual = false;
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == s->root_visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
            v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF)
          visual = true;
    if (!format || !visual || s->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
      whyNot = "the X server's screen is not 24-bit TrueColor with 32 bits per pixel";
      return false;
    }
    // The keyboard: XKB's keymap, read from the server (and again when it changes).
    if (!xkb_x11_setup_xkb_extension(c(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                     &xkbEvent_, nullptr)) {
      whyNot = "the X server has no XKB extension";
      return false;
    }
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    kbd_ = xkb_x11_get_core_keyboard_device_id(c());
    if (!xkb_ || kbd_ < 0 || !loadKeymap()) {
      whyNot = "cannot read the keyboard's keymap from the X server";
      return false;
    }
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                           XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                           XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                           XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c(), static_cast<xcb_xkb_device_spec_t>(kbd_), events, 0, events, parts, parts, nullptr);

    // Presenting: shared memory when the server is on this machine and offers it.
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c(), &xcb_shm_id); ext && ext->present) {
      XPtr<xcb_shm_query_version_reply_t> v(xcb_shm_query_version_reply(c(), xcb_shm_query_version(c()), nullptr));
      if (v) {
        shm_ = true;
        shmEvent_ = ext->first_event;
      }
    }
    gc_ = xcb_generate_id(c());
    const uint32_t gcValues[] = {0};
    xcb_create_gc(c(), gc_, s->root, XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    // Without a window manager nobody gives a window the keyboard: we do, on show and click.
    XPtr<xcb_get_property_reply_t> wm(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, s->root, conn_->atoms().netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1), nullptr));
    windowManager_ = wm && xcb_get_property_value_length(wm.get()) == 4;

    const char* self = program_invocation_short_name;
    instance_ = self && *self ? self : "quorvel";
    return true;
  }

  std::string name() const override { return "xcb"; }

  Input waitInput(double timeoutSeconds) override {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      flush();
      int waitMs = -1;
      if (timeoutSeconds >= 0) {
        double left = timeoutSeconds * 1000 - elapsedMs(start);
        waitMs = left > 0 ? static_cast<int>(std::ceil(left)) : 0;
      }
      xcb_flush(c());
      // One input at a time: the next press or key is translated (its part, activation,
      // focus) only after the events of this one were handled.
      for (EventPtr e = conn_->next(waitMs); e; e = conn_->next(0))
        if (handle(*e)) return Input::got;
      if (!conn_->ok()) {
        if (!lost_) std::fprintf(stderr, "x11: the connection to the X server is lost; the program ends\n");
        lost_ = true;
        return Input::exhausted;
      }
      if (waitMs >= 0 && elapsedMs(start) >= timeoutSeconds * 1000) return Input::timeout;
    }
  }

  std::optional<std::string> clipboardText() override {
    std::string why;
    auto utf8 = clipboard_.get(why);
    if (!utf8) return std::nullopt;
    int refused = 0;
    std::string cp = clipboardTextToCp850(*utf8, refused);
    if (refused) {
      std::fprintf(stderr, "clipboard: the clipboard text has %d character(s) that code page 850 cannot hold; nothing is pasted\n",
                   refused);
      return std::nullopt;
    }
    return cp;
  }
  void setClipboardText(const std::string& cp850) override { clipboard_.set(cpToUtf8(cp850)); }
  void clearClipboard() override { clipboard_.clear(); }

  // The X server's bell at the tone's pitch and length: the sound comes from the display
  // the user sits at, also when the program runs on another machine.
  void tone(double frequency, double seconds) override {
    auto pitch = static_cast<int16_t>(std::clamp(frequency, 20.0, 20000.0));
    auto ms = static_cast<int16_t>(std::clamp(seconds * 1000, 1.0, 5000.0));
    xcb_xkb_bell(c(), static_cast<xcb_xkb_device_spec_t>(kbd_), XCB_XKB_BELL_CLASS_DFLT_XI_CLASS,
                 XCB_XKB_ID_DFLT_XI_ID, 0, 1, 0, pitch, ms, XCB_NONE, XCB_NONE);
    xcb_flush(c());
  }

  void topLevelShown(XbpWindow& top) override {
    Win* w = find(top);
    if (!w) {
      auto nw = std::make_unique<Win>();
      nw->part = top.selfRef();
      nw->scene = std::make_unique<render::WindowScene>(top.selfRef(), false);
      nw->popup = top.isDerivedFrom("XbpMenu");
      w = nw.get();
      wins_.push_back(std::move(nw));
      createWindow(*w, titleOf(top));
    }
    w->scene->invalidateAll();
    Geometry g = geometryOf(*w);
    setGeometry(*w, g);
    if (!w->mapped) {
      if (xFocus_ != w->id) w->focusBefore = xFocus_;
      xcb_map_window(c(), w->id);
      w->mapped = true;
      // Without a window manager, or for a popup menu (which no manager gives the
      // keyboard), the new window takes the keyboard itself.
      if (!windowManager_ || w->popup)
        xcb_set_input_focus(c(), XCB_INPUT_FOCUS_PARENT, w->id, XCB_CURRENT_TIME);
    }
    w->exposed = true;
    if (auto* d = dynamic_cast<XbpDialog*>(&top); d && d->frameState() == frame::kMinimized) iconify(*w);
    xcb_flush(c());
  }

  void topLevelHidden(XbpWindow& top) override {
    Win* w = find(top);
    if (!w || !w->mapped) return;
    unmap(*w);
    restoreFocus(*w);
    xcb_flush(c());
  }

  void topLevelChanged(XbpWindow& top) override {
    Win* w = find(top);
    if (!w) return;
    setGeometry(*w, geometryOf(*w));
    setTitle(*w, titleOf(top));
    if (auto* d = dynamic_cast<XbpDialog*>(&top)) {
      if (d->frameState() == frame::kMinimized && !w->iconic && w->mapped) iconify(*w);
      else if (d->frameState() != frame::kMinimized && w->iconic && w->mapped) xcb_map_window(c(), w->id);
    }
    w->scene->invalidateAll();
    xcb_flush(c());
  }

  void topLevelDestroyed(XbpWindow& top) override {
    if (Win* w = find(top)) restoreFocus(*w);
    std::erase_if(wins_, [&](const auto& w) { return w->part.lock().get() == &top || w->part.expired(); });
    xcb_flush(c());
  }

  void invalidate(XbpWindow& part) override {
    WindowRef top = part.topLevel();
    if (!top) return;
    if (Win* w = find(*top)) w->scene->invalidate(part);
  }

  std::optional<int> answerMessageBox(const MessageBoxInfo&) override { return std::nullopt; }

  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  Size screenSize() const override {
    return {static_cast<double>(conn_->screen()->width_in_pixels), static_cast<double>(conn_->screen()->height_in_pixels)};
  }

  const TextMetrics& metrics() const override { return metrics_; }

  bool writePicture(const WindowRef& top, const std::string& path) override {
    Win* w = top ? find(*top) : nullptr;
    if (!w) return render::writeWindowPng(top, path, true);
    flush();  // what is written is what the window shows
    xcb_flush(c());
    return w->scene->picture().writePng(path);
  }

  bool queueKeyPress(xkb_keysym_t sym, uint16_t modState) {
    xkb_keycode_t key = XKB_KEYCODE_INVALID;
    for (const auto& [s, k] : benchKeys_)
      if (s == sym) key = k;
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_); key == XKB_KEYCODE_INVALID && k <= xkb_keymap_max_keycode(keymap_); ++k) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &syms) > 0 && syms[0] == sym) {
        key = k;
        benchKeys_.emplace_back(sym, k);
      }
    }
    if (key == XKB_KEYCODE_INVALID) return false;
    auto* e = static_cast<xcb_key_press_event_t*>(std::calloc(1, 32));
    e->response_type = XCB_KEY_PRESS;
    e->detail = static_cast<xcb_keycode_t>(key);
    e->time = conn_->lastTime;
    e->root = conn_->screen()->root;
    e->event = xFocus_;
    e->state = modState;
    e->same_screen = 1;
    conn_->queue(EventPtr(reinterpret_cast<xcb_generic_event_t*>(e)));
    return true;
  }

  // Sends what changed and a request for a reply in one write, and waits for the reply:
  // when it comes, the server has drawn the frame.
  void presentAndRoundTrip() {
    flush();
    XPtr<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }

  // Redraws what changed and sends it to the X server (without waiting for it).
  void flush() {
    for (auto& w : wins_) {
      if (w->part.expired() || !w->mapped) continue;
      Geometry g = geometryOf(*w);
      if (g != w->shown) {
        // The dialog laid out its drawing area after it was shown, or it moved.
        setGeometry(*w, g);
        w->exposed = true;
      }
      std::vector<render::Rect> rects = w->scene->update();
      if (w->exposed) {
        rects.clear();  // everything
        present(*w, rects);
        w->exposed = false;
        reportFirstFrame();
      } else if (!rects.empty()) {
        present(*w, rects);
      }
    }
  }

 private:
  struct Win {
    XcbBackend* owner = nullptr;
    std::weak_ptr<XbpWindow> part;
    std::unique_ptr<render::WindowScene> scene;
    xcb_window_t id = 0;
    bool popup = false;
    bool mapped = false;     // shown by us
    bool iconic = false;     // minimized by the window manager
    bool reparented = false;  // into a window manager's frame
    int unmapsByUs = 0;      // our own unmaps, whose notifications are no minimizing
    bool exposed = false;
    xcb_window_t focusBefore = 0;  // the window that had the keyboard when it opened
    Geometry shown;
    std::string title;  // UTF-8, as last set
    ShmBuffer shm;
    ~Win() {
      if (!owner) return;
      owner->freeShm(shm);
      if (id) xcb_destroy_window(owner->c(), id);
    }
  };

  xcb_connection_t* c() const { return conn_->c(); }

  static double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
  }

  bool loadKeymap() {
    xkb_keymap* km = xkb_x11_keymap_new_from_device(xkb_, c(), kbd_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!km) return false;
    xkb_state* st = xkb_x11_state_new_from_device(km, c(), kbd_);
    if (!st) {
      xkb_keymap_unref(km);
      return false;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = km;
    state_ = st;
    return true;
  }

  // Compose sequences (dead keys, Multi_key) of the user's locale, read at the first key:
  // parsing the table costs milliseconds that the first frame does not wait for.
  void loadCompose() {
    composeTried_ = true;
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
      if (const char* v = std::getenv(name); v && *v) {
        locale = v;
        break;
      }
    if (locale) composeTable_ = xkb_compose_table_new_from_locale(xkb_, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    // "C" has no table of its own: dead keys still compose as in the common UTF-8 one.
    if (!composeTable_) composeTable_ = xkb_compose_table_new_from_locale(xkb_, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
  }

  void createWindow(Win& w, const std::string& title) {
    w.owner = this;
    w.id = xcb_generate_id(c());
    const Atoms& a = conn_->atoms();
    Geometry g = geometryOf(w);
    g.w = std::max(1, g.w);
    g.h = std::max(1, g.h);
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_FOCUS_CHANGE;
    // No background: the picture covers the window, and the server shows nothing else first.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, w.popup ? 1u : 0u, events};
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, w.id, conn_->screen()->root, static_cast<int16_t>(g.x),
                      static_cast<int16_t>(g.y), static_cast<uint16_t>(g.w), static_cast<uint16_t>(g.h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, conn_->screen()->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    w.shown = g;
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, a.wmProtocols, XCB_ATOM_ATOM, 32, 1, &a.wmDeleteWindow);
    std::string cls = instance_ + '\0' + instance_ + '\0';
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(cls.size()), cls.data());
    const auto pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, a.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_atom_t type = w.popup ? a.netWmWindowTypePopupMenu : a.netWmWindowTypeNormal;
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, a.netWmWindowType, XCB_ATOM_ATOM, 32, 1, &type);
    // WM_HINTS: input (the window takes the keyboard), normal state.
    const uint32_t hints[9] = {1u | 2u, 1, 1, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    setNormalHints(w, g);
    setTitle(w, title);
  }

  // WM_NORMAL_HINTS: the position is the program's (a manager would place it elsewhere).
  void setNormalHints(Win& w, const Geometry& g) {
    uint32_t hints[18] = {};
    hints[0] = 1u | 2u | 4u | 8u;  // USPosition, USSize, PPosition, PSize
    hints[1] = static_cast<uint32_t>(g.x);
    hints[2] = static_cast<uint32_t>(g.y);
    hints[3] = static_cast<uint32_t>(g.w);
    hints[4] = static_cast<uint32_t>(g.h);
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  }

  void setTitle(Win& w, const std::string& cp850) {
    std::string utf8 = cpToUtf8(cp850);
    if (utf8 == w.title) return;
    w.title = utf8;
    const Atoms& a = conn_->atoms();
    for (xcb_atom_t prop : {a.netWmName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)})
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, w.id, prop, a.utf8String, 8,
                          static_cast<uint32_t>(utf8.size()), utf8.data());
  }

  void setGeometry(Win& w, Geometry g) {
    g.w = std::max(1, g.w);
    g.h = std::max(1, g.h);
    if (g == w.shown) return;
    const uint32_t values[] = {static_cast<uint32_t>(g.x), static_cast<uint32_t>(g.y), static_cast<uint32_t>(g.w),
                               static_cast<uint32_t>(g.h)};
    xcb_configure_window(c(), w.id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (g.w != w.shown.w || g.h != w.shown.h) setNormalHints(w, g);
    w.shown = g;
  }

  void unmap(Win& w) {
    xcb_unmap_window(c(), w.id);
    ++w.unmapsByUs;
    w.mapped = false;
    w.iconic = false;
  }

  // Asks the window manager to minimize the window (without one, nothing happens).
  void iconify(Win& w) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w.id;
    m.type = conn_->atoms().wmChangeState;
    m.data.data32[0] = 3;  // IconicState
    char event[32] = {};
    std::memcpy(event, &m, sizeof m);
    xcb_send_event(c(), 0, conn_->screen()->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, event);
  }

  void freeShm(ShmBuffer& b) {
    if (!b.mem) return;
    xcb_shm_detach(c(), b.seg);
    shmdt(b.mem);
    b = {};
  }

  // A buffer for the picture's size; false when shared memory cannot be had (the server
  // is on another machine): the caller sends the pixels in the requests instead.
  bool ensureShm(ShmBuffer& b, int stride, int height) {
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (b.mem && b.size >= size) {
      b.stride = stride;
      b.height = height;
      return true;
    }
    waitShm(b);
    freeShm(b);
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
      shm_ = false;
      return false;
    }
    void* mem = shmat(id, nullptr, 0);
    if (mem == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      shm_ = false;
      return false;
    }
    xcb_shm_seg_t seg = xcb_generate_id(c());
    XPtr<xcb_generic_error_t> err(xcb_request_check(c(), xcb_shm_attach_checked(c(), seg, static_cast<uint32_t>(id), 0)));
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides detach
    if (err) {
      shmdt(mem);
      shm_ = false;  // a server that cannot attach our memory: another machine
      return false;
    }
    b = {seg, static_cast<unsigned char*>(mem), size, stride, height, 0};
    return true;
  }

  // Waits until the server has read the buffer (it reports each put as complete).
  void waitShm(ShmBuffer& b) {
    while (b.pending > 0) {
      const xcb_shm_seg_t seg = b.seg;
      EventPtr e = conn_->waitFor(
          [&](const xcb_generic_event_t& ev) {
            return (ev.response_type & 0x7F) == shmEvent_ + XCB_SHM_COMPLETION &&
                   reinterpret_cast<const xcb_shm_completion_event_t&>(ev).shmseg == seg;
          },
          5000);
      if (!e) {
        b.pending = 0;  // a broken connection, or a server that does not answer
        return;
      }
      --b.pending;
    }
  }

  void present(Win& w, const std::vector<render::Rect>& rects) {
    const render::Picture& pic = w.scene->picture();
    const int W = std::min(w.shown.w, pic.width()), H = std::min(w.shown.h, pic.height());
    std::vector<xcb_rectangle_t> out;
    auto add = [&](const render::Rect& r) {
      int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
      int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
      int x1 = std::min(W, static_cast<int>(std::ceil(r.right())));
      int y1 = std::min(H, static_cast<int>(std::ceil(r.bottom())));
      if (x1 > x0 && y1 > y0)
        out.push_back({static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<uint16_t>(x1 - x0),
                       static_cast<uint16_t>(y1 - y0)});
    };
    if (rects.empty()) add({0, 0, static_cast<double>(W), static_cast<double>(H)});
    for (const auto& r : rects) add(r);
    if (out.empty()) return;
    const unsigned char* src = pic.data();
    const int sp = pic.stride();
    const uint8_t depth = conn_->screen()->root_depth;
    if (shm_ && ensureShm(w.shm, sp, pic.height())) {
      waitShm(w.shm);
      for (const auto& r : out)
        for (int row = r.y; row < r.y + r.height; ++row) {
          const size_t off = static_cast<size_t>(row) * static_cast<size_t>(sp) + static_cast<size_t>(r.x) * 4;
          std::memcpy(w.shm.mem + off, src + off, static_cast<size_t>(r.width) * 4);
        }
      for (const auto& r : out) {
        xcb_shm_put_image(c(), w.id, gc_, static_cast<uint16_t>(sp / 4), static_cast<uint16_t>(pic.height()),
                          static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), r.width, r.height, r.x, r.y, depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 1, w.shm.seg, 0);
        ++w.shm.pending;
      }
      return;
    }
    // The pixels in the requests, in bands of rows that fit into one request.
    const size_t maxBytes = static_cast<size_t>(xcb_get_maximum_request_length(c())) * 4 - 64;
    std::vector<unsigned char> band;
    for (const auto& r : out) {
      const size_t rowBytes = static_cast<size_t>(r.width) * 4;
      const int rowsPerPut = std::max(1, static_cast<int>(maxBytes / rowBytes));
      for (int y = r.y; y < r.y + r.height; y += rowsPerPut) {
        const int rows = std::min(rowsPerPut, r.y + r.height - y);
        band.resize(rowBytes * static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i)
          std::memcpy(band.data() + rowBytes * static_cast<size_t>(i),
                      src + static_cast<size_t>(y + i) * static_cast<size_t>(sp) + static_cast<size_t>(r.x) * 4, rowBytes);
        xcb_put_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, gc_, r.width, static_cast<uint16_t>(rows), r.x,
                      static_cast<int16_t>(y), 0, depth, static_cast<uint32_t>(band.size()), band.data());
      }
    }
  }

  // A closed popup menu or message box gives the keyboard back to the window it was
  // opened over (there may be no window manager to do it).
  void restoreFocus(Win& w) {
    if (!w.focusBefore) return;
    for (auto& o : wins_)
      if (o.get() != &w && o->id == w.focusBefore && o->mapped && !o->iconic)
        xcb_set_input_focus(c(), XCB_INPUT_FOCUS_PARENT, o->id, XCB_CURRENT_TIME);
    w.focusBefore = 0;
  }

  Win* find(const XbpWindow& top) {
    for (auto& w : wins_)
      if (w->part.lock().get() == &top) return w.get();
    return nullptr;
  }
  Win* findById(xcb_window_t id) {
    for (auto& w : wins_)
      if (w->id == id) return w.get();
    return nullptr;
  }

  static std::string titleOf(XbpWindow& top) {
    if (auto* d = dynamic_cast<XbpDialog*>(&top)) return d->title();
    return {};
  }

  // The window shows the root of the scene (a dialog's drawing area); desktop positions
  // have their origin at the lower-left corner of the screen.
  Geometry geometryOf(Win& w) {
    WindowRef root = w.scene->root();
    if (!root) return {0, 0, 1, 1};
    xb::Rect a = root->absoluteRect();
    Size s = screenSize();
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(s.h - (a.y + a.h))),
            static_cast<int>(std::lround(a.w)), static_cast<int>(std::lround(a.h))};
  }

  // Closing a window: while a modal window runs, only that one may be closed.
  bool requestClose(Win& w) {
    WindowRef top = w.part.lock();
    if (!top) return false;
    WindowRef modal = modalWindow();
    if (modal && modal != top) {
      if (Win* m = find(*modal)) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c(), m->id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      }
      tone(440, 0.1);
      return false;
    }
    return PostAppEvent(ev::kClose, {}, {}, Value(top));
  }

  bool handle(const xcb_generic_event_t& e) {
    const uint8_t type = e.response_type & 0x7F;
    if (type == 0) {
      xcb::Conn::reportError(reinterpret_cast<const xcb_generic_error_t&>(e));
      return false;
    }
    if (shm_ && type == shmEvent_ + XCB_SHM_COMPLETION) {
      auto seg = reinterpret_cast<const xcb_shm_completion_event_t&>(e).shmseg;
      for (auto& w : wins_)
        if (w->shm.seg == seg && w->shm.pending > 0) --w->shm.pending;
      return false;
    }
    if (type == xkbEvent_) {
      // The keyboard changed (another layout, keys remapped): read its keymap again.
      const uint8_t xkbType = e.pad0;
      if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) loadKeymap();
      return false;
    }
    switch (type) {
      case XCB_KEY_PRESS:
        return keyPress(reinterpret_cast<const xcb_key_press_event_t&>(e));
      case XCB_KEY_RELEASE: {
        auto& k = reinterpret_cast<const xcb_key_release_event_t&>(e);
        xkb_keysym_t base = baseSym(k.detail, k.state);
        if (base == XKB_KEY_Alt_L || base == XKB_KEY_Meta_L) leftAlt_ = false;
        return false;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
        return button(reinterpret_cast<const xcb_button_press_event_t&>(e), type == XCB_BUTTON_PRESS);
      case XCB_MOTION_NOTIFY: {
        auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
        Win* w = findById(m.event);
        if (!w) return false;
        MouseButton b = (m.state & XCB_BUTTON_MASK_3) ? MouseButton::right : MouseButton::left;
        return postMouseInput(MouseAction::motion, b, w->scene->toDesktop(m.event_x, m.event_y));
      }
      case XCB_EXPOSE:
        if (Win* w = findById(reinterpret_cast<const xcb_expose_event_t&>(e).window)) w->exposed = true;
        return false;
      case XCB_REPARENT_NOTIFY: {
        auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
        if (Win* w = findById(r.window)) w->reparented = r.parent != conn_->screen()->root;
        return false;
      }
      case XCB_CONFIGURE_NOTIFY:
        return configured(reinterpret_cast<const xcb_configure_notify_event_t&>(e));
      case XCB_UNMAP_NOTIFY: {
        Win* w = findById(reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window);
        if (!w) return false;
        if (w->unmapsByUs > 0) {
          --w->unmapsByUs;
          return false;
        }
        // Not ours: the window manager minimized it.
        w->iconic = true;
        WindowRef top = w->part.lock();
        if (auto* d = dynamic_cast<XbpDialog*>(top.get()); d && d->frameState() != frame::kMinimized) {
          d->setFrameState(Value(frame::kMinimized));
          return true;
        }
        return false;
      }
      case XCB_MAP_NOTIFY: {
        Win* w = findById(reinterpret_cast<const xcb_map_notify_event_t&>(e).window);
        if (!w || !w->iconic) return false;
        w->iconic = false;
        w->exposed = true;
        WindowRef top = w->part.lock();
        if (auto* d = dynamic_cast<XbpDialog*>(top.get()); d && d->frameState() == frame::kMinimized) {
          d->setFrameState(Value(frame::kNormalized));
          return true;
        }
        return false;
      }
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT:
        return focus(reinterpret_cast<const xcb_focus_in_event_t&>(e), type == XCB_FOCUS_IN);
      case XCB_CLIENT_MESSAGE:
        return clientMessage(reinterpret_cast<const xcb_client_message_event_t&>(e));
      case XCB_MAPPING_NOTIFY:
        loadKeymap();
        return false;
      default:
        clipboard_.handle(e);
        return false;
    }
  }

  // The key's first-level keysym in its current group.
  xkb_keysym_t baseSym(xkb_keycode_t key, uint16_t state) {
    const xkb_keysym_t* syms = nullptr;
    xkb_layout_index_t layout = (state >> 13) & 3;
    if (layout >= xkb_keymap_num_layouts_for_key(keymap_, key)) layout = 0;
    int n = xkb_keymap_key_get_syms_by_level(keymap_, key, layout, 0, &syms);
    return n > 0 ? syms[0] : XKB_KEY_NoSymbol;
  }

  bool keyPress(const xcb_key_press_event_t& k) {
    conn_->lastTime = k.time;
    // The event's own state (modifiers, group in bits 13-14) is the state at the press.
    xkb_state_update_mask(state_, k.state & 0xFF, 0, 0, 0, 0, (k.state >> 13) & 3);
    const xkb_keycode_t key = k.detail;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, key);
    const xkb_keysym_t base = baseSym(key, k.state);
    if (base == XKB_KEY_Alt_L || base == XKB_KEY_Meta_L) leftAlt_ = true;
    if (xcb::isModifierKey(sym)) return false;
    xcb::KeyMods m;
    m.shift = k.state & XCB_MOD_MASK_SHIFT;
    m.ctrl = k.state & XCB_MOD_MASK_CONTROL;
    m.alt = k.state & XCB_MOD_MASK_1;
    m.leftAlt = m.alt && leftAlt_;
    m.altGr = xkb_state_mod_name_is_active(state_, "Mod5", XKB_STATE_MODS_EFFECTIVE) > 0;
    if (int code = xcb::keyCodeOf(sym, base, m)) {
      if (compose_) xkb_compose_state_reset(compose_);
      // Alt+F4 too (it arrives as a key only without a window manager): the runtime's key
      // path gives it to the focus part and closes the dialog when nobody takes it.
      return postKeyInput(code);
    }
    if (!composeTried_) loadCompose();
    char utf8[64] = "";
    if (compose_ && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
      switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING:
          return false;  // a dead key: the next key completes it
        case XKB_COMPOSE_CANCELLED:
          xkb_compose_state_reset(compose_);
          return false;
        case XKB_COMPOSE_COMPOSED:
          xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
          xkb_compose_state_reset(compose_);
          break;
        case XKB_COMPOSE_NOTHING:
          xkb_state_key_get_utf8(state_, key, utf8, sizeof utf8);
          break;
      }
    } else {
      xkb_state_key_get_utf8(state_, key, utf8, sizeof utf8);
    }
    if (!*utf8) return false;
    // Ctrl with a key that is no letter gives a control character: nothing to type.
    if (m.ctrl && static_cast<unsigned char>(utf8[0]) < 32) return false;
    int refused = 0;
    std::string cp = typedTextToCp850(utf8, refused);
    bool posted = false;
    for (unsigned char ch : cp) posted = postKeyInput(ch) || posted;
    if (refused) tone(1000, 0.1);  // a character this code page cannot hold is not typed
    return posted;
  }

  bool button(const xcb_button_press_event_t& b, bool press) {
    conn_->lastTime = b.time;
    Win* w = findById(b.event);
    if (!w) return false;
    if (b.detail == 4 || b.detail == 5) {
      if (!press) return false;
      // To the part under the pointer: mp1 the point in the part, mp2 {keys, delta} with
      // 120 per notch, positive away from the user.
      Point p = w->scene->toDesktop(b.event_x, b.event_y);
      WindowRef target = partAt(p);
      if (!target) return false;
      Point local = target->toLocal(p);
      int delta = b.detail == 4 ? 120 : -120;
      return PostAppEvent(ev::kWheel, pointValue(local.x, local.y), arrayValue({Value(0), Value(delta)}), Value(target));
    }
    if (b.detail < 1 || b.detail > 3) return false;  // sideways scrolling, extra buttons
    MouseButton mb = b.detail == 3 ? MouseButton::right : b.detail == 2 ? MouseButton::middle : MouseButton::left;
    Point p = w->scene->toDesktop(b.event_x, b.event_y);
    if (!press) return postMouseInput(MouseAction::up, mb, p);
    // Without a window manager a click gives the window the keyboard, as a manager would.
    if (!windowManager_ && !w->popup && xFocus_ != w->id)
      xcb_set_input_focus(c(), XCB_INPUT_FOCUS_PARENT, w->id, b.time);
    // Presses of one button at one spot within the double-click time count up; the server's
    // times say when they happened, however late the program reads them.
    constexpr uint32_t kDoubleMs = 500;
    constexpr int kDoubleDistance = 4;
    if (b.detail == lastButton_ && b.time - lastPressTime_ <= kDoubleMs &&
        std::abs(b.root_x - lastPressX_) <= kDoubleDistance && std::abs(b.root_y - lastPressY_) <= kDoubleDistance)
      ++clicks_;
    else
      clicks_ = 1;
    lastButton_ = b.detail;
    lastPressTime_ = b.time;
    lastPressX_ = b.root_x;
    lastPressY_ = b.root_y;
    // The second left press of a double click is the double click and no press of its own,
    // as the headless backend gives it; a third press starts again. Right and middle presses
    // stay presses (a quick second right click opens a context menu again); the right
    // button's double click comes after its press.
    bool even = clicks_ >= 2 && clicks_ % 2 == 0;
    if (even && mb == MouseButton::left) return postMouseInput(MouseAction::dblClick, mb, p);
    bool posted = postMouseInput(MouseAction::down, mb, p);
    if (even && mb == MouseButton::right) posted = postMouseInput(MouseAction::dblClick, mb, p) || posted;
    return posted;
  }

  bool configured(const xcb_configure_notify_event_t& e) {
    Win* w = findById(e.window);
    if (!w) return false;
    // Only a window manager moves our windows: it tells the position on the screen in a
    // notification of its own (synthetic), or in the server's when it keeps the window
    // where it is in the tree. The server's notifications of our own moves, which may
    // arrive after a later move of ours, and those relative to a manager's frame are no
    // move.
    const bool byManager = (e.response_type & 0x80) || (windowManager_ && !w->reparented);
    if (!byManager || (e.x == w->shown.x && e.y == w->shown.y)) return false;
    // Moved by the window manager: the dialog follows, so popups open in the right place.
    WindowRef top = w->part.lock();
    WindowRef root = w->scene->root();
    if (!top || !root) return false;
    w->shown.x = e.x;
    w->shown.y = e.y;
    Point rootInTop{root->absoluteRect().x - top->absoluteRect().x, root->absoluteRect().y - top->absoluteRect().y};
    double desktopY = screenSize().h - e.y - root->size().h;
    top->setPos(pointValue(e.x - rootInTop.x, desktopY - rootInTop.y));
    return false;
  }

  bool focus(const xcb_focus_in_event_t& f, bool in) {
    // Grabs (a manager's hot key) and the pointer's own focus are no change of window.
    if (f.mode == XCB_NOTIFY_MODE_GRAB || f.mode == XCB_NOTIFY_MODE_UNGRAB) return false;
    if (f.detail == XCB_NOTIFY_DETAIL_INFERIOR || f.detail == XCB_NOTIFY_DETAIL_POINTER) return false;
    Win* w = findById(f.event);
    if (!w) return false;
    if (in) xFocus_ = w->id;
    else if (xFocus_ == w->id) xFocus_ = 0;
    if (compose_) xkb_compose_state_reset(compose_);
    WindowRef top = w->part.lock();
    // A popup menu takes the keyboard but is not a window that is activated.
    if (!top || top->isDerivedFrom("XbpMenu")) return false;
    if (in) {
      if (activeWindow() != top) {
        activateWindowByUser(top);
        return true;
      }
      return false;
    }
    // An open popup menu takes the keyboard without deactivating the window it belongs to.
    // Other windows of ours are activated by the window layer itself (a new dialog, or the
    // previous one when a window goes away), so only a loss to another program deactivates.
    if (auto cap = inputCapture(); cap && cap->isDerivedFrom("XbpMenu")) return false;
    if (activeWindow() == top) {
      deactivateWindow(top);
      return true;
    }
    return false;
  }

  bool clientMessage(const xcb_client_message_event_t& m) {
    const Atoms& a = conn_->atoms();
    Win* w = findById(m.window);
    if (!w) return false;
    if (m.type == a.wmProtocols && m.data.data32[0] == a.wmDeleteWindow) return requestClose(*w);
    // Drag and drop: the runtime takes no drops. A source that sends them anyway is told so,
    // so that it does not wait for an answer.
    if (m.type == a.xdndPosition || m.type == a.xdndDrop) {
      xcb_client_message_event_t r{};
      r.response_type = XCB_CLIENT_MESSAGE;
      r.format = 32;
      r.window = m.data.data32[0];
      r.type = m.type == a.xdndPosition ? a.xdndStatus : a.xdndFinished;
      r.data.data32[0] = w->id;  // not accepted, no action
      char event[32] = {};
      std::memcpy(event, &r, sizeof r);
      xcb_send_event(c(), 0, r.window, XCB_EVENT_MASK_NO_EVENT, event);
    }
    return false;
  }

  std::unique_ptr<Conn> conn_;
  xcb::Clipboard clipboard_;
  std::vector<std::unique_ptr<Win>> wins_;
  PangoTextMetrics metrics_;
  std::string instance_;
  xcb_gcontext_t gc_ = 0;
  bool shm_ = false;
  uint8_t shmEvent_ = 0;
  bool windowManager_ = false;
  bool lost_ = false;
  xcb_window_t xFocus_ = 0;  // our window that has the keyboard
  // Keyboard.
  uint8_t xkbEvent_ = 0;
  int32_t kbd_ = -1;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_table* composeTable_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
  bool composeTried_ = false;
  bool leftAlt_ = false;
  std::vector<std::pair<xkb_keysym_t, xkb_keycode_t>> benchKeys_;  // found by queueKeyPress
  // Mouse: the last press, for double clicks.
  uint8_t lastButton_ = 0;
  uint32_t lastPressTime_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
  int clicks_ = 0;
};

}  // namespace

bool queueXcbKeyPress(unsigned keysym, unsigned state) {
  auto* b = dynamic_cast<XcbBackend*>(&backend());
  return b && b->queueKeyPress(keysym, static_cast<uint16_t>(state));
}

bool xcbRoundTrip() {
  auto* b = dynamic_cast<XcbBackend*>(&backend());
  if (b) b->presentAndRoundTrip();
  return b != nullptr;
}

std::unique_ptr<Backend> makeXcbBackend(std::string& whyNot) {
  // Fonts load on the second core while we talk to the X server.
  render::TextEngine::prepareInBackground();
  auto conn = std::make_unique<xcb::Conn>();
  std::unique_ptr<XcbBackend> b;
  if (conn->ok()) {
    b = std::make_unique<XcbBackend>(std::move(conn));
    if (b->start(whyNot)) return b;
    b.reset();
  } else {
    whyNot = conn->error();
  }
  // The caller is likely to exit now: the font thread must not be shaping text while the
  // libraries' exit handlers free what it uses.
  render::TextEngine::finishPreparation();
  return nullptr;
}

}  // namespace xb
