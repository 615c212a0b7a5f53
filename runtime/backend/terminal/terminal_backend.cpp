#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "backend/terminal/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "backend/terminal/cells.h"
#include "backend/terminal/term_keys.h"
#include "backend/terminal/terminfo.h"
#include "core/text.h"
#include "render/color.h"
#include "render/scene.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/menu.h"

// ncurses defines these as macros; they clash with member names below.
#undef timeout
#undef clear
#undef erase
#undef refresh
#undef move

namespace xb {
namespace {

using term::CellGrid;
using term::CellRect;
using term::kCellH;
using term::kCellW;

// ---- restoring the terminal from anywhere ----
// What a signal handler needs to give the terminal back; filled once the screen is set up,
// from the terminal's own capabilities (ncurses itself cannot be called from a handler).
struct Restore {
  volatile sig_atomic_t active = 0;
  int outFd = -1, inFd = -1;
  termios saved{};
  bool haveSaved = false;
  char seq[512] = {};
  size_t seqLen = 0;
  int realStderr = -1;  // standard error while it is captured
  int capture = -1;     // what was written to standard error meanwhile
};
Restore g_restore;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction g_oldActions[sizeof(kSignals) / sizeof(kSignals[0])];
bool g_handlersInstalled = false;

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Puts standard error back and shows what was written to it while the screen was ours.
// Async-signal-safe.
void replayStderr() {
  if (g_restore.realStderr < 0) return;
  dup2(g_restore.realStderr, 2);
  if (g_restore.capture >= 0) {
    lseek(g_restore.capture, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(g_restore.capture, buf, sizeof buf)) > 0) writeAll(2, buf, static_cast<size_t>(n));
    ::close(g_restore.capture);
    g_restore.capture = -1;
  }
  ::close(g_restore.realStderr);
  g_restore.realStderr = -1;
}

void restoreFromSignal() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  writeAll(g_restore.outFd, g_restore.seq, g_restore.seqLen);
  if (g_restore.haveSaved) tcsetattr(g_restore.inFd, TCSANOW, &g_restore.saved);
  replayStderr();
}

void onSignal(int sig) {
  restoreFromSignal();
  // End as the signal would have ended the program, so the shell sees why.
  signal(sig, SIG_DFL);
  raise(sig);
}

void installHandlers() {
  if (g_handlersInstalled) return;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &g_oldActions[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (g_oldActions[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &sa, nullptr);
  }
  g_handlersInstalled = true;
}

void removeHandlers() {
  if (!g_handlersInstalled) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_oldActions[i], nullptr);
  g_handlersInstalled = false;
}

std::string base64(const std::string& in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                 static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

const cchar_t* boxOf(uint8_t l) {
  const bool L = l & term::kLineLeft, R = l & term::kLineRight, U = l & term::kLineUp, D = l & term::kLineDown;
  if (L && R && U && D) return WACS_PLUS;
  if (L && R && D) return WACS_TTEE;
  if (L && R && U) return WACS_BTEE;
  if (U && D && R) return WACS_LTEE;
  if (U && D && L) return WACS_RTEE;
  if (R && D) return WACS_ULCORNER;
  if (L && D) return WACS_URCORNER;
  if (R && U) return WACS_LLCORNER;
  if (L && U) return WACS_LRCORNER;
  if (U || D) return WACS_VLINE;
  return WACS_HLINE;
}

class TerminalBackend : public Backend {
 public:
  TerminalBackend(SCREEN* screen, FILE* in, FILE* out, bool ownsProcess)
      : screen_(screen), in_(in), out_(out), ownsProcess_(ownsProcess) {
    set_term(screen_);
    cbreak();  // Ctrl+C stays the interrupt: the way out of any program in a terminal
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    // Ctrl+S, Ctrl+Q and Ctrl+V are keys of the parts, not flow control or quoting.
    termios t{};
    if (tcgetattr(fileno(in_), &t) == 0) {
      t.c_iflag &= ~static_cast<tcflag_t>(IXON);
      t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
      tcsetattr(fileno(in_), TCSANOW, &t);
      def_prog_mode();
    }
    if (has_colors()) {
      start_color();
      colours_ = COLORS;
    }
    mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                  BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED |
                  BUTTON_SHIFT | BUTTON_CTRL | BUTTON_ALT | REPORT_MOUSE_POSITION,
              nullptr);
    mouseinterval(0);  // presses and releases as they come; double clicks are counted here
    defineMissingKeys();
    osc52_ = term::capability("Ms");
    curs_set(0);
    getmaxyx(stdscr, rows_, cols_);
    armRestore();
  }

  ~TerminalBackend() override { shutdown(); }

  void shutdown() {
    if (!screen_) return;
    set_term(screen_);
    g_restore.active = 0;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    if (ownsProcess_) {
      replayStderr();
      removeHandlers();
    }
  }

  std::string name() const override { return "terminal"; }

  Input waitInput(double timeoutSeconds) override {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (!screen_) return Input::exhausted;
      render();
      if (nextMouse()) return Input::got;
      int waitMs = -1;
      if (timeoutSeconds >= 0) {
        double left = timeoutSeconds * 1000 -
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        waitMs = left > 0 ? static_cast<int>(std::ceil(left)) : 0;
      }
      wtimeout(stdscr, waitMs);
      wint_t ch = 0;
      int r = wget_wch(stdscr, &ch);
      if (r != ERR && handle(r, ch)) return Input::got;
      // No key: the time is up, a signal came (handled), or the terminal is gone, which
      // would return at once for ever: then no input will come.
      if (r == ERR && inputGone()) return Input::exhausted;
      if (r == ERR && waitMs >= 0) return Input::timeout;
    }
  }

  std::optional<std::string> clipboardText() override {
    if (!clip_ || clip_->empty()) return std::nullopt;
    return clip_;
  }
  void setClipboardText(const std::string& cp850) override {
    clip_ = cp850;
    // The terminal's own clipboard where it takes one (OSC 52); reading it back is
    // refused by most terminals, so pasting uses the copy kept here.
    if (!osc52_.empty() && !cp850.empty()) {
      std::string seq = term::capability(osc52_, "c", base64(cpToUtf8(cp850)).c_str());
      fputs(seq.c_str(), out_);
      fflush(out_);
    }
  }
  void clearClipboard() override { clip_.reset(); }

  void tone(double, double) override {
    if (!screen_) return;
    set_term(screen_);
    beep();
  }

  void topLevelShown(XbpWindow& top) override {
    Win* w = find(top);
    if (!w) {
      wins_.push_back({top.selfRef(), true});
    } else {
      // Shown again: to the front.
      Win keep = *w;
      keep.shown = true;
      wins_.erase(wins_.begin() + (w - wins_.data()));
      wins_.push_back(keep);
    }
    dirty_ = true;
  }
  void topLevelHidden(XbpWindow& top) override {
    if (Win* w = find(top)) w->shown = false;
    dirty_ = true;
  }
  void topLevelChanged(XbpWindow&) override { dirty_ = true; }
  void topLevelDestroyed(XbpWindow& top) override {
    wins_.erase(std::remove_if(wins_.begin(), wins_.end(),
                               [&](const Win& w) { return w.part.expired() || w.part.lock().get() == &top; }),
                wins_.end());
    dirty_ = true;
  }
  void invalidate(XbpWindow&) override { dirty_ = true; }

  std::optional<int> answerMessageBox(const MessageBoxInfo&) override { return std::nullopt; }

  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  Size screenSize() const override { return {cols_ * kCellW, rows_ * kCellH}; }

  std::vector<std::string> screenRows() {
    render();
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(grid_.rows()));
    for (int r = 0; r < grid_.rows(); ++r) out.push_back(grid_.rowText(r));
    return out;
  }

  // Draws everything that changed and shows it.
  void render() {
    if (!screen_) return;
    set_term(screen_);
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows != rows_ || cols != cols_) {
      rows_ = rows;
      cols_ = cols;
      resized();
    }
    if (!dirty_) return;
    placeWindows();  // may move windows, which marks the screen again
    dirty_ = false;
    grid_.resize(cols_, rows_);
    grid_.clear(render::sysclr::kDesktop);
    caret_ = {};
    need_ = {};
    for (Win* w : drawOrder()) {
      Placement p = placementOf(*w);
      if (p.frame.cols > cols_ || p.frame.rows > rows_) {
        need_.cols = std::max(need_.cols, p.frame.cols);
        need_.rows = std::max(need_.rows, p.frame.rows);
      }
    }
    if (tooSmall()) {
      drawTooSmall();
    } else {
      for (Win* w : drawOrder()) drawWindow(*w);
    }
    show();
  }

 private:
  struct Win {
    std::weak_ptr<XbpWindow> part;
    bool shown = false;
  };
  struct Placement {
    WindowRef root;
    bool framed = false;
    int col0 = 0, row0 = 0;  // the root's top-left cell
    CellRect frame;          // the window's cells, frame included
  };

  Win* find(const XbpWindow& top) {
    for (Win& w : wins_)
      if (w.part.lock().get() == &top) return &w;
    return nullptr;
  }

  static bool drawable(const WindowRef& p) {
    if (!p || p->isDestroyed() || !p->visibleFlag() || !p->isCreated()) return false;
    if (auto* d = dynamic_cast<XbpDialog*>(p.get()); d && d->frameState() == frame::kMinimized) return false;
    return true;
  }

  // Back to front: dialogs in the order they were shown with the active one in front, popup
  // menus in front of everything.
  std::vector<Win*> drawOrder() {
    std::vector<Win*> out;
    WindowRef active = activeWindow();
    for (int pass = 0; pass < 3; ++pass)
      for (Win& w : wins_) {
        WindowRef p = w.part.lock();
        if (!w.shown || !drawable(p)) continue;
        bool menu = dynamic_cast<XbpMenu*>(p.get()) != nullptr;
        int rank = menu ? 2 : p == active ? 1 : 0;
        if (rank == pass) out.push_back(&w);
      }
    return out;
  }

  Placement placementOf(Win& w) {
    Placement p;
    WindowRef top = w.part.lock();
    if (!top) return p;
    p.root = top;
    if (auto* d = dynamic_cast<XbpDialog*>(top.get())) {
      if (d->drawingArea()) p.root = d->drawingArea();
      p.framed = true;
    }
    xb::Rect a = p.root->absoluteRect();
    double H = rows_ * kCellH;
    p.col0 = static_cast<int>(std::floor(a.x / kCellW + 0.5));
    p.row0 = static_cast<int>(std::floor((H - a.y - a.h) / kCellH + 0.5));
    CellRect c = term::cellsOf({0, 0, a.w, a.h});
    p.frame = {p.col0, p.row0, c.cols, c.rows};
    if (p.framed) p.frame = {p.col0 - 1, p.row0 - 1, c.cols + 2, c.rows + 2};
    return p;
  }

  // As a window manager would: a window that fits on the screen but lies partly outside it
  // is moved in, so its parts are where they are seen and clicks reach them.
  void placeWindows() {
    for (int round = 0; round < 3; ++round) {
      bool moved = false;
      for (Win* w : drawOrder()) {
        Placement p = placementOf(*w);
        if (p.frame.cols > cols_ || p.frame.rows > rows_) continue;
        int dc = 0, dr = 0;
        if (p.frame.col < 0) dc = -p.frame.col;
        else if (p.frame.right() > cols_) dc = cols_ - p.frame.right();
        if (p.frame.row < 0) dr = -p.frame.row;
        else if (p.frame.bottom() > rows_) dr = rows_ - p.frame.bottom();
        if (!dc && !dr) continue;
        WindowRef top = w->part.lock();
        Point pos = top->pos();
        top->setPos(pointValue(pos.x + dc * kCellW, pos.y - dr * kCellH));
        moved = true;
      }
      if (!moved) return;
    }
  }

  bool tooSmall() const { return need_.cols > 0 || need_.rows > 0; }

  void drawTooSmall() {
    const double fg = render::clr::kWhite, bg = render::clr::kBlue;
    grid_.clear(bg);
    const std::string text = "The terminal is too small for this program. It needs " +
                             std::to_string(std::max(need_.cols, cols_)) + " x " +
                             std::to_string(std::max(need_.rows, rows_)) + " characters; it has " +
                             std::to_string(cols_) + " x " + std::to_string(rows_) +
                             ". Enlarge it to go on (Ctrl+C ends the program).";
    // Broken into lines at blanks, so the message fits however small the terminal is.
    std::vector<std::string> lines;
    std::string line, word;
    auto flush = [&] {
      if (word.empty()) return;
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols_) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      word.clear();
    };
    for (char ch : text) {
      if (ch == ' ') flush();
      else word.push_back(ch);
    }
    flush();
    if (!line.empty()) lines.push_back(line);
    int r = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
    for (const std::string& l : lines) {
      int c = std::max(0, (cols_ - static_cast<int>(l.size())) / 2);
      grid_.put(c, r++, l, fg, bg);
    }
  }

  // A part's rectangle in root pixels (top-left origin), its edges rounded once as the
  // picture scene rounds them.
  static render::Rect rectIn(const XbpWindow& root, const XbpWindow& part) {
    xb::Rect a = part.absoluteRect(), o = root.absoluteRect();
    auto px = [](double v) { return std::floor(v + 0.5); };
    double left = px(a.x - o.x), right = px(a.x + a.w - o.x);
    double top = px((o.y + o.h) - (a.y + a.h)), bottom = px((o.y + o.h) - a.y);
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  }
  static render::Rect clientIn(const XbpWindow& root, const XbpWindow& part) {
    render::Rect pr = rectIn(root, part);
    xb::Rect c = part.clientRect();
    if (c.x == 0 && c.y == 0 && c.w == part.size().w && c.h == part.size().h) return pr;
    return render::Rect{pr.x + c.x, pr.bottom() - c.y - c.h, c.w, c.h}.intersect(pr);
  }

  void drawWindow(Win& w) {
    Placement p = placementOf(w);
    WindowRef top = w.part.lock();
    if (!p.root || !top) return;
    CellRect screen{0, 0, cols_, rows_};
    if (p.framed) drawFrame(*top, p.frame);
    const double ox = p.col0 * kCellW, oy = p.row0 * kCellH;
    xb::Rect a = p.root->absoluteRect();
    render::Rect full{0, 0, a.w, a.h};
    CellRect clip = CellRect{p.col0, p.row0, p.frame.cols - (p.framed ? 2 : 0), p.frame.rows - (p.framed ? 2 : 0)}
                        .intersect(screen);
    term::CaretSpot caret;
    paintTree(*p.root, *p.root, full, ox, oy, clip, caret);
    if (caret.set && ownsFocus(top)) caret_ = caret;
  }

  static bool ownsFocus(const WindowRef& top) {
    WindowRef f = inputCapture();
    if (!f) f = focusHolder();
    return f && f->topLevel() == top;
  }

  void paintTree(XbpWindow& root, XbpWindow& part, const render::Rect& parentVis, double ox, double oy,
                 const CellRect& clip, term::CaretSpot& caret) {
    render::Rect pr = rectIn(root, part);
    render::Rect vis = pr.intersect(parentVis);
    if (vis.empty()) return;
    render::DrawList look = render::partLook(part, false, pr.w, pr.h, term::cellMetrics());
    CellRect cells = term::cellsOf(vis.moved(ox, oy)).intersect(clip);
    if (!look.empty()) term::paintCells(grid_, look, ox + pr.x, oy + pr.y, cells, &caret);
    WindowRef keep = part.selfRef();
    // Custom drawing runs as on the other backends; a presentation space without a picture
    // behind it draws nowhere.
    part.paint();
    if (part.isDestroyed() || !part.showsChildren()) return;
    std::vector<WindowRef> kids = part.childrenFrontFirst();
    render::Rect inside = vis.intersect(clientIn(root, part));
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (*it && (*it)->visibleFlag() && !(*it)->isDestroyed() && (*it)->isCreated())
        paintTree(root, **it, inside, ox, oy, clip, caret);
  }

  void drawFrame(XbpWindow& top, const CellRect& f) {
    CellRect screen{0, 0, cols_, rows_};
    auto* d = dynamic_cast<XbpDialog*>(&top);
    const bool active = d && d->isActive();
    const double bg = render::sysclr::kDialog, fg = render::sysclr::kWindowFrame;
    for (int r = f.row; r < f.bottom(); ++r)
      for (int c = f.col; c < f.right(); ++c) {
        if (!screen.contains(c, r)) continue;
        bool edgeR = r == f.row || r == f.bottom() - 1, edgeC = c == f.col || c == f.right() - 1;
        if (!edgeR && !edgeC) continue;
        term::Cell& cell = grid_.at(c, r);
        cell = term::Cell{};
        cell.ch = 0;
        cell.bg = bg;
        cell.fg = fg;
        if (r == f.row) cell.lines |= (c > f.col ? term::kLineLeft : 0) | (c < f.right() - 1 ? term::kLineRight : 0);
        if (r == f.bottom() - 1)
          cell.lines |= (c > f.col ? term::kLineLeft : 0) | (c < f.right() - 1 ? term::kLineRight : 0);
        if (c == f.col || c == f.right() - 1)
          cell.lines |= (r > f.row ? term::kLineUp : 0) | (r < f.bottom() - 1 ? term::kLineDown : 0);
      }
    // The title in the top line, marked when the window is the active one.
    std::string title = d ? d->title() : std::string();
    if (title.empty() || f.cols < 5) return;
    std::string shown = " " + title + " ";
    if (static_cast<int>(shown.size()) > f.cols - 2) shown.resize(static_cast<size_t>(f.cols - 2));
    int c0 = f.col + (f.cols - static_cast<int>(shown.size())) / 2;
    double tbg = active ? render::sysclr::kActiveTitle : render::sysclr::kInactiveTitle;
    double tfg = active ? render::sysclr::kTitleText : render::sysclr::kInactiveTitleText;
    for (size_t i = 0; i < shown.size(); ++i) {
      int c = c0 + static_cast<int>(i);
      if (!screen.contains(c, f.row)) continue;
      term::Cell& cell = grid_.at(c, f.row);
      cell = term::Cell{};
      cell.ch = cpToUnicode(static_cast<unsigned char>(shown[i]));
      cell.fg = tfg;
      cell.bg = tbg;
      cell.attrs = active ? term::kBold : 0;
    }
  }

  int pairOf(int fg, int bg) {
    int key = fg * 256 + bg;
    auto it = pairs_.find(key);
    if (it != pairs_.end()) return it->second;
    int p = alloc_pair(fg, bg);
    if (p < 0) p = 0;
    pairs_[key] = p;
    return p;
  }

  // A colour number's terminal colour, found once (the search of the palette is slow).
  int colourOf(double colour, double fallback) {
    if (std::isnan(colour)) colour = fallback;  // no colour, and no key an ordered map takes
    auto key = std::make_pair(colour, fallback);
    auto it = colourCache_.find(key);
    if (it != colourCache_.end()) return it->second;
    int c = term::terminalColour(colour, colours_, fallback);
    colourCache_.emplace(key, c);
    return c;
  }

  // The grid to the screen: cells that changed since the last time are handed to ncurses,
  // which sends only what differs from what the terminal shows.
  void show() {
    if (shown_.cols() != grid_.cols() || shown_.rows() != grid_.rows()) {
      shown_.resize(grid_.cols(), grid_.rows());
      shownValid_ = false;
    }
    for (int r = 0; r < grid_.rows(); ++r)
      for (int c = 0; c < grid_.cols(); ++c) {
        const term::Cell& cell = grid_.at(c, r);
        if (shownValid_ && shown_.at(c, r) == cell) continue;
        shown_.at(c, r) = cell;
        attr_t a = A_NORMAL;
        int pair = 0;
        if (colours_ >= 8) {
          int fg = colourOf(cell.fg, render::clr::kBlack);
          int bg = colourOf(cell.bg, render::clr::kWhite);
          if (colours_ < 16) {
            if (fg >= 8) {
              fg -= 8;
              a |= A_BOLD;
            }
            if (bg >= 8) bg -= 8;
          }
          pair = pairOf(fg, bg);
        } else {
          render::Rgb b = render::rgbOr(cell.bg, {255, 255, 255});
          if (b.r * 3 + b.g * 4 + b.b * 2 < 9 * 128) a |= A_REVERSE;
        }
        if (cell.attrs & term::kBold) a |= A_BOLD;
        if (cell.attrs & term::kUnderline) a |= A_UNDERLINE;
        cchar_t cc;
        wchar_t w[CCHARW_MAX] = {};
        if (cell.ch) {
          w[0] = static_cast<wchar_t>(cell.ch);
        } else {
          attr_t ba = 0;
          short bp = 0;
          getcchar(boxOf(cell.lines), w, &ba, &bp, nullptr);
          a |= ba & A_ALTCHARSET;
        }
        setcchar(&cc, w, a, 0, &pair);
        mvwadd_wch(stdscr, r, c, &cc);
      }
    // curs_set() writes at once, the rest at doupdate(): the cursor is hidden before the
    // screen changes and shown only once it stands at the caret.
    const bool caret = caret_.set && !tooSmall();
    if (caret) wmove(stdscr, caret_.row, caret_.col);
    else curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
    shownValid_ = true;
    if (caret) curs_set(1);
    firstFrame();
  }

  void firstFrame() {
    if (firstFrameDone_) return;
    firstFrameDone_ = true;
    // For the start-up measurement, as the SDL backend: the launcher passes the
    // CLOCK_MONOTONIC time of exec.
    if (const char* t0 = std::getenv("XB_EXEC_NS")) {
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      double now = static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
      std::fprintf(stderr, "first-frame-ms %.2f\n", (now - std::strtod(t0, nullptr)) / 1e6);
    }
  }

  void resized() {
    dirty_ = true;
    // The desktop is the screen: message boxes centre on it.
    if (WindowRef desk = AppDesktop()) desk->setSize(pointValue(cols_ * kCellW, rows_ * kCellH));
  }

  // ---- input ----

  bool inputGone() const {
    pollfd p{fileno(in_), POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return p.revents & (POLLHUP | POLLERR | POLLNVAL);
  }

  // Sequences the terminal's description does not name get codes of our own.
  void defineMissingKeys() {
    int next = 0x3000;
    for (const term::KeySequence& k : term::xtermKeySequences()) {
      if (key_defined(k.seq.c_str()) != 0) continue;  // known (or a prefix of a known one)
      if (define_key(k.seq.c_str(), next) == OK) own_[next++] = k.code;
    }
  }

  bool handle(int r, wint_t ch) {
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        dirty_ = true;
        return false;
      }
      if (ch == KEY_MOUSE) return mouse();
      if (auto it = own_.find(static_cast<int>(ch)); it != own_.end()) return key(it->second);
      const char* n = keyname(static_cast<int>(ch));
      return key(n ? term::keyCodeOfName(n) : 0);
    }
    bool alt = false;
    if (ch == 27) {
      // Esc and a key right behind it: the terminal's Alt.
      wtimeout(stdscr, 0);
      wint_t next = 0;
      int r2 = wget_wch(stdscr, &next);
      if (r2 == OK && next == 27) {
        unget_wch(static_cast<wchar_t>(next));  // Esc pressed twice: two Esc keys
      } else if (r2 == OK) {
        alt = true;
        ch = next;
      } else if (r2 == KEY_CODE_YES) {
        const char* n = keyname(static_cast<int>(next));
        auto own = own_.find(static_cast<int>(next));
        int code = own != own_.end() ? own->second : n ? term::keyCodeOfName(n) : 0;
        return key(code >= key::kVirtual ? code | key::kAlt : code);
      }
    }
    bool refused = false;
    int code = term::keyCodeOfChar(static_cast<char32_t>(ch), alt, refused);
    if (refused) {
      beep();  // a character this code page cannot hold is not typed
      return false;
    }
    return key(code);
  }

  bool key(int code) {
    if (!code) return false;
    if (tooSmall()) {
      beep();  // nothing can be seen to type into
      return false;
    }
    return postKeyInput(code);
  }

  // A cell as a desktop point: the cell's own point (see cells.h).
  Point desktopPoint(int col, int row) {
    std::vector<Win*> order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Placement p = placementOf(**it);
      if (!p.root || !p.frame.contains(col, row)) continue;
      xb::Rect a = p.root->absoluteRect();
      double px = (col - p.col0) * kCellW + term::kPointX, py = (row - p.row0) * kCellH + term::kPointY;
      return {a.x + px, a.y + a.h - 1 - py};
    }
    return {col * kCellW + term::kPointX, rows_ * kCellH - 1 - (row * kCellH + term::kPointY)};
  }

  // ncurses reports one KEY_MOUSE for all the reports it read at once (a press and its
  // release in one packet over a slow line) and hands them out newest first: they are all
  // taken and handled oldest first, one per input, so no press is lost.
  bool mouse() {
    std::vector<MEVENT> got;
    MEVENT me;
    while (getmouse(&me) == OK) got.push_back(me);
    pendingMouse_.insert(pendingMouse_.end(), got.rbegin(), got.rend());
    return nextMouse();
  }
  bool nextMouse() {
    while (!pendingMouse_.empty()) {
      MEVENT me = pendingMouse_.front();
      pendingMouse_.pop_front();
      if (mouseEvent(me)) return true;
    }
    return false;
  }

  bool mouseEvent(const MEVENT& me) {
    if (tooSmall()) return false;
    Point p = desktopPoint(me.x, me.y);
    mmask_t b = me.bstate;
    if (b & (BUTTON4_PRESSED | BUTTON5_PRESSED)) {
      WindowRef target = partAt(p);
      if (!target) return false;
      Point local = target->toLocal(p);
      int delta = (b & BUTTON4_PRESSED) ? 120 : -120;
      return PostAppEvent(ev::kWheel, pointValue(local.x, local.y), arrayValue({Value(0), Value(delta)}),
                          Value(target));
    }
    struct {
      mmask_t down, up;
      MouseButton button;
    } const kButtons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, MouseButton::left},
                          {BUTTON3_PRESSED, BUTTON3_RELEASED, MouseButton::right},
                          {BUTTON2_PRESSED, BUTTON2_RELEASED, MouseButton::middle}};
    for (const auto& k : kButtons) {
      if (b & k.up) {
        held_ = 0;
        return postMouseInput(MouseAction::up, k.button, p);
      }
      if (b & k.down) {
        held_ = static_cast<int>(k.button);
        // Two presses of a button at one cell within the double-click time: the second is
        // the double click (the left one no press of its own, as on the other backends).
        double t = now();
        bool dbl = last_.button == k.button && last_.col == me.x && last_.row == me.y && t - last_.time < 0.4;
        last_ = {k.button, me.x, me.y, dbl ? -1.0 : t};
        if (dbl && k.button == MouseButton::left) return postMouseInput(MouseAction::dblClick, k.button, p);
        bool posted = postMouseInput(MouseAction::down, k.button, p);
        if (dbl) posted = postMouseInput(MouseAction::dblClick, k.button, p) || posted;
        return posted;
      }
    }
    // Motion while a button is held: a drag.
    if (held_) return postMouseInput(MouseAction::motion, static_cast<MouseButton>(held_), p);
    return false;
  }

  // The restore sequence for the signal handlers, from the terminal's capabilities.
  void armRestore() {
    if (!ownsProcess_) return;
    std::string seq;
    seq += term::capability(term::capability("XM"), 0);
    seq += term::capability("sgr0") + term::capability("cnorm") + term::capability("rmkx") +
           term::capability("rmcup");
    size_t n = std::min(seq.size(), sizeof g_restore.seq);
    std::memcpy(g_restore.seq, seq.data(), n);
    g_restore.seqLen = n;
    g_restore.outFd = fileno(out_);
    g_restore.inFd = fileno(in_);
    g_restore.active = 1;
  }

  SCREEN* screen_;
  FILE* in_;
  FILE* out_;
  bool ownsProcess_;
  int colours_ = 0;
  int rows_ = 0, cols_ = 0;
  std::string osc52_;
  std::optional<std::string> clip_;
  std::vector<Win> wins_;
  CellGrid grid_;
  CellGrid shown_;  // what was last handed to ncurses
  bool shownValid_ = false;
  std::map<std::pair<double, double>, int> colourCache_;
  term::CaretSpot caret_;
  struct {
    int cols = 0, rows = 0;
  } need_;
  bool dirty_ = true;
  bool firstFrameDone_ = false;
  std::map<int, int> pairs_;
  std::map<int, int> own_;  // key codes we defined -> the runtime's
  int held_ = 0;
  std::deque<MEVENT> pendingMouse_;
  struct {
    MouseButton button = MouseButton::left;
    int col = -1, row = -1;
    double time = -1;
  } last_;
};

TerminalBackend* g_current = nullptr;

void restoreAtExit() {
  // exit() without the backend having ended (a path that never returns to the caller).
  if (g_current) g_current->shutdown();
}

class OwnedTerminal : public TerminalBackend {
 public:
  using TerminalBackend::TerminalBackend;
  ~OwnedTerminal() override {
    if (g_current == this) g_current = nullptr;
  }
};

std::unique_ptr<Backend> open(FILE* in, FILE* out, const std::string& termName, bool ownsProcess,
                              std::string& whyNot) {
  if (!isatty(fileno(out))) {
    whyNot = "standard output is not a terminal (a pipe or a file): the terminal backend would write "
             "control sequences into it; run the program in a terminal, or use --backend headless "
             "--script FILE";
    return nullptr;
  }
  if (!isatty(fileno(in))) {
    whyNot = "standard input is not a terminal: the terminal backend reads the keyboard from it; run "
             "the program in a terminal, or use --backend headless --script FILE";
    return nullptr;
  }
  if (termName.empty()) {
    whyNot = "TERM is not set: the terminal type is needed to draw; set it (for example "
             "TERM=xterm-256color)";
    return nullptr;
  }
  // Look the type up first: newterm() on an unknown type may end the program.
  if (!term::knownTerminal(termName, fileno(out))) {
    whyNot = "the terminal type \"" + termName +
             "\" is unknown here (no terminfo entry): set TERM to a known type (for example "
             "TERM=xterm-256color) or install its terminfo entry";
    return nullptr;
  }
  // Box characters and CP850 text need the user's character set.
  std::setlocale(LC_CTYPE, "");
  if (ownsProcess) {
    if (tcgetattr(fileno(in), &g_restore.saved) == 0) g_restore.haveSaved = true;
  }
  SCREEN* s = newterm(termName.c_str(), out, in);
  if (!s) {
    whyNot = "cannot set up the terminal \"" + termName + "\"";
    return nullptr;
  }
  if (!ownsProcess) return std::make_unique<TerminalBackend>(s, in, out, false);
  // What the program writes to standard error while the screen is ours would land in the
  // middle of it: it is kept and shown when the terminal is given back.
  if (isatty(2)) {
    int capture = memfd_create("xb-stderr", MFD_CLOEXEC);
    int real = dup(2);
    if (capture >= 0 && real >= 0 && dup2(capture, 2) >= 0) {
      fcntl(real, F_SETFD, FD_CLOEXEC);
      g_restore.capture = capture;
      g_restore.realStderr = real;
    } else {
      if (capture >= 0) ::close(capture);
      if (real >= 0) ::close(real);
    }
  }
  installHandlers();
  static bool atexitDone = false;
  if (!atexitDone) {
    std::atexit(restoreAtExit);
    atexitDone = true;
  }
  auto b = std::make_unique<OwnedTerminal>(s, in, out, true);
  g_current = b.get();
  return b;
}

}  // namespace

std::vector<std::string> terminalScreen(Backend& b) {
  auto* t = dynamic_cast<TerminalBackend*>(&b);
  return t ? t->screenRows() : std::vector<std::string>{};
}

bool terminalAvailable() { return isatty(0) && isatty(1); }

std::unique_ptr<Backend> makeTerminalBackend(std::string& whyNot) {
  const char* t = std::getenv("TERM");
  return open(stdin, stdout, t ? t : "", true, whyNot);
}

std::unique_ptr<Backend> makeTerminalBackend(FILE* in, FILE* out, const std::string& term,
                                             std::string& whyNot) {
  return open(in, out, term, false, whyNot);
}

}  // namespace xb
