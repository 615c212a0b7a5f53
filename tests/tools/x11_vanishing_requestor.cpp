// Makes a program answer windows that are gone, for every request it sends to another
// client's window, then checks that it is still there to answer a live one.
//
//   x11_vanishing_requestor selection [TIMES]
//       Asks for the clipboard in each target the owner handles (TARGETS, text, one it
//       does not have) from windows destroyed before the answer can arrive: the answer's
//       XChangeProperty and XSendEvent name a window that is gone. Then a requestor of the
//       old kind (property None, which makes the owner's XChangeProperty fail with BadAtom).
//   x11_vanishing_requestor ping
//       Only the live request: the clipboard owner has dealt with what came before it.
//   x11_vanishing_requestor dnd WINDOW [TIMES]
//       Drag-and-drop messages to WINDOW from a source window that is gone: XdndStatus,
//       XdndFinished after a drop it took (synced) and one it did not (buffered) go to it.
//   x11_vanishing_requestor dnd-refused WINDOW [TIMES]
//       The same for a program that takes no drops: it must not ask for the offered text,
//       and its XdndStatus and XdndFinished (both refusing) go to the gone source.
//   x11_vanishing_requestor dnd-close WINDOW
//       A drop from a gone source and a window manager's close request in one go: the
//       answer to the gone source is still unsent or unchecked when the program quits.
//
// Exit 0 when the program answered a live request after all of them (the last mode only
// sends), 1 when it did not within 20 s (it ended or hangs), 2 on bad usage.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_vanishing_requestor: cannot open the display\n");
    std::exit(1);
  }
  return d;
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Waits until `match` accepts an event on d; false after 20 s.
template <class Match>
bool waitEvent(Display* d, Match match) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (match(e)) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

// A window of a connection that is closed again: its id names nothing any more.
Window goneWindow() {
  Display* d = open();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSync(d, False);
  XCloseDisplay(d);  // destroys w
  return w;
}

// Asks for the clipboard as `target` into `property` of `w` and, with `wait`, waits for
// the owner's answer to w. A window id of a closed connection comes back with the next
// connection in its slot, and a late answer to a gone requestor then reaches that one: so
// the live requestor's connection is opened before the vanishing ones, and a request with
// a property takes only the answer that names it.
bool askClipboard(Display* d, Window w, const char* target, Atom property, bool wait) {
  XConvertSelection(d, atom(d, "CLIPBOARD"), atom(d, target), property, w, CurrentTime);
  XFlush(d);
  if (!wait) return true;
  bool fromOwner = false;
  if (!waitEvent(d, [&](const XEvent& e) {
        if (e.type != SelectionNotify || e.xselection.requestor != w) return false;
        if (property != None && e.xselection.property != property) return false;
        fromOwner = e.xselection.send_event;  // the X server answers itself when nobody owns it
        return true;
      }))
    return false;
  if (!fromOwner) std::fprintf(stderr, "x11_vanishing_requestor: the X server answered: no owner\n");
  return fromOwner;
}

// A property name of this run's own.
Atom uniqueProperty(Display* d) {
  return atom(d, ("XB_PING_" + std::to_string(getpid())).c_str());
}

// Answers come in order: a live request answered says the owner dealt with everything the
// X server gave it before.
bool pingOn(Display* d, Window w) {
  bool ok = askClipboard(d, w, "TARGETS", uniqueProperty(d), true);
  if (!ok) std::fprintf(stderr, "x11_vanishing_requestor: the clipboard owner did not answer\n");
  return ok;
}

int ping() {
  Display* d = open();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  bool ok = pingOn(d, w);
  XCloseDisplay(d);
  return ok ? 0 : 1;
}

int selection(int times) {
  Display* d = open();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSync(d, False);
  if (XGetSelectionOwner(d, atom(d, "CLIPBOARD")) == None) {
    std::fprintf(stderr, "x11_vanishing_requestor: nobody owns the clipboard\n");
    XCloseDisplay(d);
    return 1;
  }
  const char* targets[] = {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "TEXT",
                           "STRING", "image/png"};
  for (int i = 0; i < times; ++i)
    for (const char* target : targets) {
      Display* v = open();
      Window gone = XCreateSimpleWindow(v, DefaultRootWindow(v), 0, 0, 1, 1, 0, 0, 0);
      askClipboard(v, gone, target, atom(v, "XB_CLIP"), false);
      XDestroyWindow(v, gone);
      XCloseDisplay(v);  // sends both: the owner gets the request for a window already gone
    }
  bool ok = true;
  for (const char* target : {"TARGETS", "UTF8_STRING"})
    if (!askClipboard(d, w, target, None, true)) {
      std::fprintf(stderr, "x11_vanishing_requestor: no answer to a request with property None\n");
      ok = false;
    }
  ok = ok && pingOn(d, w);
  XCloseDisplay(d);
  return ok ? 0 : 1;
}

void xdnd(Display* d, Window target, const char* message, long l0, long l1 = 0, long l2 = 0,
          long l3 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = atom(d, message);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  XSendEvent(d, target, False, NoEventMask, &e);
}

constexpr long kXdndVersion5 = 5L << 24;

// XdndPosition from a live source: the XdndStatus it gets back says that everything sent
// before it was dealt with.
bool dndAnswered(Display* d, Window target, Window live) {
  xdnd(d, target, "XdndPosition", static_cast<long>(live));
  XFlush(d);
  const Atom status = atom(d, "XdndStatus");
  return waitEvent(d, [&](const XEvent& e) {
    return e.type == ClientMessage && e.xclient.message_type == status;
  });
}

int dnd(Window target, int times) {
  Display* d = open();
  const Atom text = atom(d, "text/plain");
  Window live = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atom(d, "XdndSelection"), live, CurrentTime);
  bool ok = true;
  for (int i = 0; i < times && ok; ++i) {
    // Offering text: XdndStatus goes back to the gone source; the drop makes the program
    // convert XdndSelection (ours), read the text and send XdndFinished with a sync.
    Window gone = goneWindow();
    xdnd(d, target, "XdndEnter", static_cast<long>(gone), kXdndVersion5, static_cast<long>(text));
    xdnd(d, target, "XdndPosition", static_cast<long>(gone));
    xdnd(d, target, "XdndDrop", static_cast<long>(gone), 0, CurrentTime);
    XFlush(d);
    ok = waitEvent(d, [&](const XEvent& e) {
      if (e.type != SelectionRequest) return false;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>("dropped"), 7);
      XEvent n{};
      n.xselection.type = SelectionNotify;
      n.xselection.requestor = r.requestor;
      n.xselection.selection = r.selection;
      n.xselection.target = r.target;
      n.xselection.property = r.property;
      n.xselection.time = r.time;
      XSendEvent(d, r.requestor, False, NoEventMask, &n);
      XFlush(d);
      return true;
    });
    if (!ok) std::fprintf(stderr, "x11_vanishing_requestor: the drop target did not ask for the text\n");
    ok = ok && dndAnswered(d, target, live);
    // Offering nothing it takes: XdndFinished goes out at once, without a sync.
    gone = goneWindow();
    xdnd(d, target, "XdndEnter", static_cast<long>(gone), kXdndVersion5);
    xdnd(d, target, "XdndPosition", static_cast<long>(gone));
    xdnd(d, target, "XdndDrop", static_cast<long>(gone), 0, CurrentTime);
  }
  ok = ok && dndAnswered(d, target, live);
  xdnd(d, target, "XdndLeave", static_cast<long>(live));
  XCloseDisplay(d);
  if (!ok) std::fprintf(stderr, "x11_vanishing_requestor: the drop target did not answer\n");
  return ok ? 0 : 1;
}

int dndRefused(Window target, int times) {
  Display* d = open();
  Window live = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atom(d, "XdndSelection"), live, CurrentTime);
  const Atom text = atom(d, "text/plain");
  for (int i = 0; i < times; ++i) {
    Window gone = goneWindow();
    xdnd(d, target, "XdndEnter", static_cast<long>(gone), kXdndVersion5, static_cast<long>(text));
    xdnd(d, target, "XdndPosition", static_cast<long>(gone));
    xdnd(d, target, "XdndDrop", static_cast<long>(gone), 0, CurrentTime);
  }
  bool ok = dndAnswered(d, target, live);
  bool asked = false;
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    asked = asked || e.type == SelectionRequest;
  }
  xdnd(d, target, "XdndLeave", static_cast<long>(live));
  XCloseDisplay(d);
  if (!ok) std::fprintf(stderr, "x11_vanishing_requestor: the drop target did not answer\n");
  if (asked) std::fprintf(stderr, "x11_vanishing_requestor: the drop target asked for the text\n");
  return ok && !asked ? 0 : 1;
}

int dndClose(Window target) {
  Display* d = open();
  Window gone = goneWindow();
  xdnd(d, target, "XdndEnter", static_cast<long>(gone), kXdndVersion5);
  xdnd(d, target, "XdndDrop", static_cast<long>(gone), 0, CurrentTime);
  xdnd(d, target, "WM_PROTOCOLS", static_cast<long>(atom(d, "WM_DELETE_WINDOW")), CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto window = [&]() -> Window { return argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0; };
  if (mode == "ping") return ping();
  if (mode == "selection") return selection(argc > 2 ? std::atoi(argv[2]) : 5);
  if (mode == "dnd" && window()) return dnd(window(), argc > 3 ? std::atoi(argv[3]) : 5);
  if (mode == "dnd-refused" && window()) return dndRefused(window(), argc > 3 ? std::atoi(argv[3]) : 5);
  if (mode == "dnd-close" && window()) return dndClose(window());
  std::fprintf(stderr,
               "usage: x11_vanishing_requestor selection [TIMES]\n"
               "       x11_vanishing_requestor ping\n"
               "       x11_vanishing_requestor dnd WINDOW [TIMES]\n"
               "       x11_vanishing_requestor dnd-refused WINDOW [TIMES]\n"
               "       x11_vanishing_requestor dnd-close WINDOW\n");
  return 2;
}
