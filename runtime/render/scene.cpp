#include "render/scene.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "render/color.h"
#include "render/painter.h"
#include "render/text_engine.h"
#include "ui/dialog.h"
#include "ui/listbox.h"
#include "ui/presspace.h"

namespace xb::render {
namespace {

double attrColour(const Value& attrs, double fallback) {
  if (attrs.isArray() && attrs.array()->size() >= 1) {
    Value c = attrs.array()->at(1);
    if (c.isNum() && rgbOf(c.num())) return c.num();
  }
  return fallback;
}

double attrNumber(const Value& attrs, size_t i, double fallback) {
  if (attrs.isArray() && attrs.array()->size() >= i) {
    Value v = attrs.array()->at(i);
    if (v.isNum()) return v.num();
  }
  return fallback;
}

}  // namespace

// Presentation-space drawing of the window's parts, straight onto the picture.
class SceneSink : public DrawSink {
 public:
  explicit SceneSink(WindowScene* s) : scene_(s) {}
  void detach() { scene_ = nullptr; }

  void draw(XbpPresSpace& ps, const xb::DrawOp& op) override {
    if (!scene_) return;
    WindowRef part = ps.part();
    WindowRef top = scene_->top();
    if (!part || !top || part->topLevel() != top) return;
    // Where the part shows: nowhere when it or a parent is hidden or behind a tab; else its
    // visible rectangle less every part in front of it, and while repainting only the
    // area being repainted (what lies in front is drawn again there afterwards).
    std::vector<Rect> region = scene_->shownRegionOf(*part);
    if (scene_->updating_) {
      std::vector<Rect> within;
      for (const Rect& r : region)
        for (const Rect& d : scene_->painting_)
          if (Rect i = r.intersect(d); !i.empty()) within.push_back(i);
      region.swap(within);
    }
    if (region.empty()) return;
    Rect pr = scene_->rectOf(*part);
    // Part coordinates have their origin at the lower-left pixel, y upwards.
    auto X = [&](double x) { return pr.x + x; };
    auto Y = [&](double y) { return pr.y + pr.h - 1 - y; };
    DrawList l;
    switch (op.kind) {
      case xb::DrawOp::line:
        l.push_back(LineOp{X(op.from.x), Y(op.from.y), X(op.to.x), Y(op.to.y),
                           attrColour(op.lineAttrs, clr::kBlack),
                           std::max(1.0, attrNumber(op.lineAttrs, 3, 1)),
                           attrNumber(op.lineAttrs, 4, 1) > 1});
        break;
      case xb::DrawOp::box: {
        double x1 = std::min(X(op.from.x), X(op.to.x)), x2 = std::max(X(op.from.x), X(op.to.x));
        double y1 = std::min(Y(op.from.y), Y(op.to.y)), y2 = std::max(Y(op.from.y), Y(op.to.y));
        Rect r{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
        int mode = op.fill.isNum() ? static_cast<int>(op.fill.num()) : 1;  // 1 outline, 2 fill, 3 both
        if (mode & 2) l.push_back(FillOp{r, attrColour(op.areaAttrs, clr::kBlack)});
        if (mode & 1 || mode == 0)
          l.push_back(FrameOp{r, FrameStyle::Line, attrColour(op.lineAttrs, clr::kBlack)});
        break;
      }
      case xb::DrawOp::string: {
        Font f = ps.font().isChar() ? parseFont(ps.font().str()) : fontOf(*part);
        double lh = pangoMetrics().lineHeight(f);
        double w = pangoMetrics().textWidth(f, op.text);
        TextOp t;
        // The point is the start of the base line.
        t.box = {X(op.from.x), Y(op.from.y) - std::round(lh * 0.8), std::ceil(w) + 1, lh};
        t.text = op.text;
        t.font = f;
        t.valign = VAlign::Top;
        t.fg = attrColour(op.stringAttrs, clr::kBlack);
        l.push_back(std::move(t));
        break;
      }
      case xb::DrawOp::marker: {
        // Marker attributes: 1 colour, 5 symbol (1 cross, 2 plus, 3 diamond, 4 square, 5 dot).
        double x = X(op.from.x), y = Y(op.from.y);
        double c = attrColour(op.markerAttrs, clr::kBlack);
        switch (static_cast<int>(attrNumber(op.markerAttrs, 5, 1))) {
          case 2:
            l.push_back(LineOp{x - 3, y, x + 3, y, c});
            l.push_back(LineOp{x, y - 3, x, y + 3, c});
            break;
          case 3:
            l.push_back(LineOp{x - 3, y, x, y - 3, c});
            l.push_back(LineOp{x, y - 3, x + 3, y, c});
            l.push_back(LineOp{x + 3, y, x, y + 3, c});
            l.push_back(LineOp{x, y + 3, x - 3, y, c});
            break;
          case 4: l.push_back(FrameOp{{x - 3, y - 3, 7, 7}, FrameStyle::Line, c}); break;
          case 5: l.push_back(FillOp{{x - 1, y - 1, 3, 3}, c}); break;
          default:
            l.push_back(LineOp{x - 3, y - 3, x + 3, y + 3, c});
            l.push_back(LineOp{x - 3, y + 3, x + 3, y - 3, c});
            break;
        }
        break;
      }
    }
    cairo_t* cr = scene_->pic_.context();
    for (const Rect& r : region) cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    paintList(cr, l);
    cairo_destroy(cr);
    for (const Rect& r : region) scene_->changed_.push_back(r);
  }

 private:
  WindowScene* scene_;
};

WindowScene::WindowScene(const WindowRef& top, bool decorated, bool claimSinks)
    : top_(top), decorated_(decorated), claimSinks_(claimSinks), pic_(1, 1), sink_(std::make_shared<SceneSink>(this)) {
  WindowRef r = root();
  if (r) pic_.resize(static_cast<int>(std::lround(r->size().w)), static_cast<int>(std::lround(r->size().h)));
}

namespace {
// Presentation spaces that still draw through a scene that ends draw nowhere; they are
// handed back so that the next picture (or scene) can take them.
void releaseSinks(XbpWindow& part, const DrawSink* sink) {
  if (const auto& ps = part.existingPS(); ps && ps->sink() == sink) ps->setSink(nullptr);
  for (const WindowRef& k : part.children())
    if (k) releaseSinks(*k, sink);
}
}  // namespace

WindowScene::~WindowScene() {
  sink_->detach();
  for (const auto& ps : borrowed_)
    if (ps->sink() == sink_.get()) ps->setSink(nullptr);
  if (WindowRef t = top_.lock()) releaseSinks(*t, sink_.get());
}

WindowRef WindowScene::root() const {
  WindowRef t = top_.lock();
  if (!t) return nullptr;
  if (!decorated_)
    if (auto* d = dynamic_cast<XbpDialog*>(t.get()))
      if (d->drawingArea()) return d->drawingArea();
  return t;
}

Rect WindowScene::rectOf(const XbpWindow& part) const {
  WindowRef r = root();
  if (!r) return {};
  // Parts may lie at fractional places (half of an odd button size); their edges are
  // rounded here, once, and the look, the paint callback and the presentation space all
  // draw on these whole pixels. Rounding the edges, not the size, keeps neighbours joined.
  xb::Rect a = part.absoluteRect(), o = r->absoluteRect();
  auto px = [](double v) { return std::floor(v + 0.5); };
  double left = px(a.x - o.x), right = px(a.x + a.w - o.x);
  double top = px((o.y + o.h) - (a.y + a.h)), bottom = px((o.y + o.h) - a.y);
  return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

Rect WindowScene::clientRectOf(const XbpWindow& part) const {
  Rect pr = rectOf(part);
  xb::Rect c = part.clientRect();
  if (c.x == 0 && c.y == 0 && c.w == part.size().w && c.h == part.size().h) return pr;
  return Rect{pr.x + c.x, pr.bottom() - c.y - c.h, c.w, c.h}.intersect(pr);
}

Rect WindowScene::visibleRectOf(const XbpWindow& part) const {
  WindowRef r = root();
  Rect vis = rectOf(part);
  for (WindowRef p = part.parent(); p; p = p->parent()) {
    vis = vis.intersect(clientRectOf(*p));
    if (p == r) break;
  }
  return vis.intersect({0, 0, static_cast<double>(pic_.width()), static_cast<double>(pic_.height())});
}

namespace {

// r less o: up to four rectangles.
void subtract(std::vector<Rect>& region, const Rect& o) {
  std::vector<Rect> out;
  for (const Rect& r : region) {
    Rect i = r.intersect(o);
    if (i.empty()) {
      out.push_back(r);
      continue;
    }
    if (i.y > r.y) out.push_back({r.x, r.y, r.w, i.y - r.y});
    if (i.bottom() < r.bottom()) out.push_back({r.x, i.bottom(), r.w, r.bottom() - i.bottom()});
    if (i.x > r.x) out.push_back({r.x, i.y, i.x - r.x, i.h});
    if (i.right() < r.right()) out.push_back({i.right(), i.y, r.right() - i.right(), i.h});
  }
  region.swap(out);
}

bool drawnPart(const XbpWindow& p) { return p.visibleFlag() && p.isCreated(); }

}  // namespace

void WindowScene::coverOf(const XbpWindow& part, std::vector<Rect>& out) const {
  if (!drawnPart(part)) return;
  // A combo box draws only its button; its edit line and list are parts of their own (a
  // closed drop-down list leaves the room it opens into to what lies behind).
  if (auto* c = dynamic_cast<const XbpComboBox*>(&part)) {
    xb::Rect b = c->buttonRect();
    Rect pr = rectOf(part);
    if (b.w > 0 && b.h > 0) out.push_back(Rect{pr.x + b.x, pr.bottom() - b.y - b.h, b.w, b.h}.intersect(visibleRectOf(part)));
    for (const WindowRef& k : part.children())
      if (k) coverOf(*k, out);
    return;
  }
  out.push_back(visibleRectOf(part));
}

std::vector<Rect> WindowScene::shownRegionOf(const XbpWindow& part) const {
  WindowRef r = root();
  if (!r || part.isDestroyed() || !drawnPart(part)) return {};
  for (WindowRef p = part.parent(); p; p = p->parent()) {
    if (!drawnPart(*p) || !p->showsChildren()) return {};
    if (p == r) break;
  }
  std::vector<Rect> region{visibleRectOf(part)};
  if (region[0].empty()) return {};
  std::vector<Rect> cover;
  // The part's own children, then whatever lies in front of it and of each parent.
  if (part.showsChildren())
    for (const WindowRef& k : part.children())
      if (k) coverOf(*k, cover);
  const XbpWindow* self = &part;
  for (WindowRef p = part.parent(); p; p = p->parent()) {
    for (const WindowRef& k : p->childrenFrontFirst()) {
      if (k.get() == self) break;
      if (k) coverOf(*k, cover);
    }
    if (p == r) break;
    self = p.get();
  }
  for (const Rect& c : cover)
    if (!c.empty()) subtract(region, c);
  return region;
}

Point WindowScene::toDesktop(double px, double py) const {
  WindowRef r = root();
  if (!r) return {px, py};
  xb::Rect o = r->absoluteRect();
  return {o.x + px, o.y + o.h - 1 - py};
}

void WindowScene::invalidate(const XbpWindow& part) {
  if (all_) return;
  Rect r = rectOf(part);
  auto it = lastRect_.find(&part);
  if (it != lastRect_.end() && !(it->second == r)) dirty_.push_back(it->second);
  Rect full{0, 0, static_cast<double>(pic_.width()), static_cast<double>(pic_.height())};
  r = r.intersect(full);
  if (r.empty()) return;
  for (Rect& d : dirty_) {
    // Contained in (or containing) one already marked: keep the larger.
    if (d.intersect(r) == r) return;
    if (r.intersect(d) == d) {
      d = r;
      return;
    }
  }
  dirty_.push_back(r);
}

void WindowScene::invalidateAll() {
  all_ = true;
  dirty_.clear();
}

bool WindowScene::touchesDirty(const Rect& r) const {
  for (const Rect& d : painting_)
    if (!d.intersect(r).empty()) return true;
  return false;
}

void WindowScene::paintTree(XbpWindow& part, cairo_t* cr, const Rect& parentVis) {
  Rect pr = rectOf(part);
  Rect vis = pr.intersect(parentVis);
  if (vis.empty() || !touchesDirty(vis)) return;
  lastRect_[&part] = pr;
  ++drawnLast_;
  DrawList look = partLook(part, decorated_, pr.w, pr.h);
  if (!look.empty()) {
    cairo_save(cr);
    cairo_rectangle(cr, vis.x, vis.y, vis.w, vis.h);
    cairo_clip(cr);
    cairo_translate(cr, pr.x, pr.y);
    // Only what touches the rectangles being repainted (a typed character does not lay out
    // the dialog's title again).
    Rect need{};
    for (const Rect& d : painting_) need = need.unite(d.intersect(vis));
    paintList(cr, look, need.moved(-pr.x, -pr.y));
    cairo_restore(cr);
  }
  // The part's own drawing (paint callback, presentation space) comes after its look.
  WindowRef keep = part.selfRef();
  auto ps = part.ps();
  if (ps && ps->sink() != sink_.get()) {
    if (claimSinks_) ps->setSink(sink_);
    else if (!ps->sink()) {
      ps->setSink(sink_);
      borrowed_.push_back(ps);
    }
  }
  part.paint();
  if (part.isDestroyed() || !part.showsChildren()) return;
  std::vector<WindowRef> kids = part.childrenFrontFirst();
  Rect inside = vis.intersect(clientRectOf(part));
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (*it && (*it)->visibleFlag() && !(*it)->isDestroyed()) paintTree(**it, cr, inside);
}

std::vector<Rect> WindowScene::update() {
  WindowRef r = root();
  drawnLast_ = 0;
  if (!r || updating_) return takeChanged();
  int w = static_cast<int>(std::lround(r->size().w)), h = static_cast<int>(std::lround(r->size().h));
  if (w != pic_.width() || h != pic_.height()) {
    pic_.resize(w, h);
    all_ = true;
  }
  Rect full{0, 0, static_cast<double>(pic_.width()), static_cast<double>(pic_.height())};
  if (all_) {
    dirty_.assign(1, full);
    all_ = false;
  }
  if (dirty_.empty()) return takeChanged();
  painting_.swap(dirty_);
  dirty_.clear();
  updating_ = true;
  cairo_t* cr = pic_.context();
  for (const Rect& d : painting_) cairo_rectangle(cr, d.x, d.y, d.w, d.h);
  cairo_clip(cr);
  paintTree(*r, cr, full);
  cairo_destroy(cr);
  updating_ = false;
  // Parts invalidated by paint methods stay marked for the next update.
  for (const Rect& d : painting_) changed_.push_back(d);
  painting_.clear();
  return takeChanged();
}

std::vector<Rect> WindowScene::takeChanged() {
  std::vector<Rect> out;
  out.swap(changed_);
  return out;
}

Picture renderWindow(const WindowRef& top, bool decorated) {
  if (!top) return Picture(1, 1);
  Picture out(1, 1);
  {
    // Parts whose presentation space draws nowhere yet lend it for this picture only.
    WindowScene scene(top, decorated, false);
    scene.update();
    out = std::move(scene.picture());
  }
  return out;
}

std::string screenshotTo(XbpWindow& top, const std::string& path) {
  std::string why;
  if (top.isDestroyed()) return "the window is destroyed";
  if (!renderWindow(top.selfRef(), true).writePng(path, why)) return why;
  return {};
}

bool writeWindowPng(const WindowRef& top, const std::string& path, bool decorated) {
  return renderWindow(top, decorated).writePng(path);
}

}  // namespace xb::render
