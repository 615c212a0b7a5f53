/*
 * Turns CP850 text into shaped Pango layouts and measures them for PangoMetrics. One TextEngine
 * lives in a process-wide slot. instance() builds it on first use, or waits for the one
 * prepareInBackground() builds on another thread, and restart() replaces it. The constructor
 * limits fontconfig to the font directory when DejaVuSans.ttf is there and otherwise uses the
 * system's set-up; it also fixes antialiasing, hinting and resolution. description() caches one
 * font description per Font. layout() keeps a small least-recently-used set of layouts keyed by
 * that description's address and the text, so the metric calls reuse shaping work.
 */
#include "render/text_engine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>

#include "core/text.h"

namespace xb::render {
namespace {

// A function-local static, so the sink exists before anything calls message(); it stays empty
// until setFontMessageSink is called.
std::function<void(const std::string&)>& messageSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// With no sink set, the message goes to stderr as one line.
void message(const std::string& text) {
  if (messageSink()) messageSink()(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

// Owns the single engine; it stays empty until instance(), restart() or the background preparation
// fills it.
std::unique_ptr<TextEngine>& engineSlot() {
  static std::unique_ptr<TextEngine> e;
  return e;
}

// UTF-8 of every CP850 byte, made once.
struct Utf8Table {
  std::string bytes[256];
  // Each byte value 0..255 is converted once, so layout() and its offset count look up a byte's
  // UTF-8 form instead of converting every text.
  Utf8Table() {
    for (int c = 0; c < 256; ++c) bytes[c] = cpToUtf8(std::string(1, static_cast<char>(c)));
  }
};
const Utf8Table& utf8Table() {
  static const Utf8Table t;
  return t;
}

}  // namespace

void setFontMessageSink(std::function<void(const std::string&)> sink) {
  messageSink() = std::move(sink);
}

struct TextEngine::Cached {
  Font font;
  PangoFontDescription* desc;
};

// Valid from prepareInBackground() until someone calls get(); after that valid() is false and
// later waits return at once.
std::future<void>& preparing() {
  static std::future<void> f;
  return f;
}

TextEngine& TextEngine::instance() {
  // Waiting here makes the engine built on the other thread visible before the slot is read; get()
  // also rethrows anything the preparation threw.
  if (preparing().valid()) preparing().get();
  if (!engineSlot()) engineSlot().reset(new TextEngine({}));
  return *engineSlot();
}

void TextEngine::prepareInBackground() {
  // Does nothing when an engine exists or a preparation is already running, so at most one
  // background build happens.
  if (engineSlot() || preparing().valid()) return;
  preparing() = std::async(std::launch::async, [] {
    // The engine is built off the slot and stored only at the end, so the slot never holds a
    // half-made engine.
    auto* e = new TextEngine({});
    // Shaping a line loads the faces and glyphs the first picture needs.
    for (bool bold : {false}) {
      Font f;
      f.bold = bold;
      PangoRectangle r;
      pango_layout_get_pixel_extents(e->layout(f, "Test 0123 \x84"), nullptr, &r);
    }
    engineSlot().reset(e);
  });
}

void TextEngine::finishPreparation() {
  if (preparing().valid()) preparing().get();
}

void TextEngine::restart(const std::string& fontDir) {
  // A running preparation would store its engine into the slot after this reset, so it is waited
  // for first; the old engine is then destroyed before the new one is built.
  if (preparing().valid()) preparing().get();
  engineSlot().reset();
  engineSlot().reset(new TextEngine(fontDir));
}

TextEngine::TextEngine(const std::string& fontDirArg) {
  std::string dir = fontDirArg;
  // An empty argument means $XB_FONT_DIR when set and non-empty, else kDefaultFontDir.
  if (dir.empty()) {
    const char* env = std::getenv("XB_FONT_DIR");
    dir = env && *env ? env : kDefaultFontDir;
  }
  // Only the first engine of the process makes its configuration fontconfig's current one; engines
  // made later by restart() attach theirs to their own font map only.
  static bool started = false;
  const bool firstEngine = !started;
  started = true;
  std::error_code ec;
  // The error_code form keeps an unreadable path from throwing; it just counts as no own fonts.
  const bool ownFonts = std::filesystem::exists(dir + "/DejaVuSans.ttf", ec);
  FcConfig* cfg = nullptr;
  if (ownFonts) {
    // Only our own fonts and no system rules: start-up stays fast (the system's cache is
    // used) and nothing of the machine's font set-up changes the pictures.
    cfg = FcConfigCreate();
    std::string xml =
        "<?xml version=\"1.0\"?><fontconfig><dir>" + dir +
        "</dir><cachedir>/var/cache/fontconfig</cachedir>"
        "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
    // If either parsing or building fails, the configuration is destroyed and cfg stays null, so
    // the font map below uses the system set-up.
    if (!FcConfigParseAndLoadFromMemory(cfg, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse) ||
        !FcConfigBuildFonts(cfg)) {
      message("fonts: cannot read the fonts in " + dir + "; drawing with the system's fonts");
      FcConfigDestroy(cfg);
      cfg = nullptr;
    } else if (firstEngine) {
      // Also the process's current configuration, before Pango starts: its start-up thread
      // then finds fontconfig set up and does not load the system's configuration besides.
      FcConfigSetCurrent(cfg);
    }
  }
  PangoFontMap* fm = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (cfg) {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fm), cfg);
    // Kept for the whole run: the font map does not give back its reference when it goes,
    // so this one configuration per font directory is all there is.
    static std::vector<FcConfig*> kept;
    kept.push_back(cfg);
  } else if (!ownFonts) {
    // Only reached when the directory lacks the font; a failed load has already reported its own
    // message.
    message("fonts: DejaVu Sans is not installed (" + dir +
            "/DejaVuSans.ttf is missing; package fonts-dejavu-core); drawing with the "
            "system's sans-serif font");
  }
  // The context keeps the font map, which is why fm can be released at the end and found again in
  // the destructor.
  ctx_ = pango_font_map_create_context(fm);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  pango_cairo_context_set_font_options(ctx_, o);
  cairo_font_options_destroy(o);
  // At 96 DPI a 9-point font is 12 pixels, whatever the screen.
  pango_cairo_context_set_resolution(ctx_, kDpi);

  PangoFontFamily** fams = nullptr;
  int n = 0;
  pango_font_map_list_families(fm, &fams, &n);
  for (int i = 0; i < n; ++i) families_.emplace_back(pango_font_family_get_name(fams[i]));
  g_free(fams);
  if (hasFamily("DejaVu Sans")) {
    defaultFamily_ = "DejaVu Sans";
  } else {
    // Whatever the system makes of "Sans"; with no fonts at all Pango draws boxes.
    defaultFamily_ = "Sans";
    // Loading a concrete font shows which family fontconfig substitutes for Sans, so
    // defaultFamily() and the fallback messages name a real family.
    PangoFontDescription* d = pango_font_description_from_string("Sans 9");
    if (PangoFont* font = pango_font_map_load_font(fm, ctx_, d)) {
      PangoFontDescription* got = pango_font_describe(font);
      if (const char* fam = pango_font_description_get_family(got)) defaultFamily_ = fam;
      pango_font_description_free(got);
      g_object_unref(font);
    } else {
      message("fonts: no font is installed; text cannot be drawn");
    }
    pango_font_description_free(d);
  }
  g_object_unref(fm);
  // All kLayouts layouts are made here and reused until destruction.
  layouts_.resize(kLayouts);
  for (Layout& l : layouts_) l.layout = pango_layout_new(ctx_);
}

TextEngine::~TextEngine() {
  // Every description handed out by description() is freed here, so no caller may keep one past
  // the engine.
  for (Cached* c : cache_) {
    pango_font_description_free(c->desc);
    delete c;
  }
  for (Layout& l : layouts_)
    if (l.layout) g_object_unref(l.layout);
  if (ctx_) {
    // Releases the fonts and our fontconfig set-up with them.
    PangoFontMap* fm = pango_context_get_font_map(ctx_);
    // Only an fc-based font map has the shutdown call; it runs before the context's reference is
    // dropped.
    if (PANGO_IS_FC_FONT_MAP(fm)) pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(fm));
    g_object_unref(ctx_);
  }

}

bool TextEngine::hasFamily(const std::string& family) const {
  return std::any_of(families_.begin(), families_.end(),
                     [&](const std::string& f) { return iequals(f, family); });
}

PangoFontDescription* TextEngine::description(const Font& f) {
  // Linear search on Font equality. The returned pointer stays the same for equal fonts, which
  // layout() relies on when it compares descriptions by address.
  for (Cached* c : cache_)
    if (c->font == f) return c->desc;
  std::string family = f.family;
  // An unknown family is reported once per name (warned_) and replaced by the default. The result
  // is cached under the original Font, so later requests skip the check.
  if (family.empty()) {
    family = defaultFamily_;
  } else if (!hasFamily(family)) {
    if (std::find(warned_.begin(), warned_.end(), family) == warned_.end()) {
      warned_.push_back(family);
      message("fonts: font \"" + family + "\" is not installed; drawing with " +
              defaultFamily_ + " instead");
    }
    family = defaultFamily_;
  }
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family.c_str());
  // Size is in Pango units. A Font with zero or negative points gets 9, that is 9 * 1024 = 9216.
  pango_font_description_set_size(
      d, static_cast<gint>(std::lround((f.points > 0 ? f.points : 9) * PANGO_SCALE)));
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  cache_.push_back(new Cached{f, d});
  return d;
}

PangoLayout* TextEngine::layout(const Font& f, const std::string& cp850, std::vector<int>* offsets) {
  const Utf8Table& t = utf8Table();
  // offsets[i] is the UTF-8 position of CP850 byte i, plus a final entry for the end. For three
  // bytes whose second becomes two UTF-8 bytes it is {0, 1, 3, 4}.
  if (offsets) {
    offsets->clear();
    offsets->reserve(cp850.size() + 1);
    int at = 0;
    for (unsigned char c : cp850) {
      offsets->push_back(at);
      at += static_cast<int>(t.bytes[c].size());
    }
    offsets->push_back(at);
  }
  PangoFontDescription* d = description(f);
  Layout* slot = nullptr;
  // One pass looks for a slot already holding this text and description while tracking the least
  // recently used slot; untouched slots all have used 0, so the first of them wins.
  for (Layout& l : layouts_) {
    if (l.valid && !l.decorated && l.desc == d && l.text == cp850) {
      slot = &l;  // still laid out
      break;
    }
    if (!slot || l.used < slot->used) slot = &l;
  }
  // Every call stamps its slot, a hit included, and makes it the slot decorated() marks.
  slot->used = ++uses_;
  current_ = slot;
  // The loop can end without a match, so the match is tested again; a hit returns the layout
  // untouched.
  if (slot->valid && !slot->decorated && slot->desc == d && slot->text == cp850) return slot->layout;
  PangoLayout* pl = slot->layout;
  // Tabs and attributes a caller set are removed before the layout gets new text.
  if (slot->decorated) {
    pango_layout_set_attributes(pl, nullptr);
    pango_layout_set_tabs(pl, nullptr);
    slot->decorated = false;
  }
  // Set once per slot: no wrapping width, one paragraph, left aligned.
  if (!slot->valid) {
    pango_layout_set_width(pl, -1);
    pango_layout_set_single_paragraph_mode(pl, TRUE);
    pango_layout_set_alignment(pl, PANGO_ALIGN_LEFT);
  }
  if (d != slot->desc || !slot->valid) pango_layout_set_font_description(pl, d);
  std::string utf8;
  utf8.reserve(cp850.size() * 2);
  // Built through the same table as the offsets, so both agree byte for byte.
  for (unsigned char c : cp850) utf8 += t.bytes[c];
  pango_layout_set_text(pl, utf8.data(), static_cast<int>(utf8.size()));
  slot->desc = d;
  slot->text = cp850;
  slot->valid = true;
  return pl;
}

// ---- metrics ----

double PangoMetrics::lineHeight(const Font& f) {
  // A capital and a descender together give the full logical line height, in whole pixels.
  PangoLayout* l = TextEngine::instance().layout(f, "Xg");
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l, nullptr, &logical);
  return logical.height;
}

double PangoMetrics::textWidth(const Font& f, const std::string& cp850) {
  PangoLayout* l = TextEngine::instance().layout(f, cp850);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  // Pango units divided by PANGO_SCALE keep fractional pixels; 5120 units are 5.0 pixels.
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

double PangoMetrics::charWidth(const Font& f) { return textWidth(f, "0"); }

double PangoMetrics::xOfIndex(const Font& f, const std::string& cp850, int index) {
  std::vector<int> off;
  PangoLayout* l = TextEngine::instance().layout(f, cp850, &off);
  // Out-of-range indexes are clamped; offsets has size + 1 entries, so the text's end maps to its
  // UTF-8 end.
  index = std::clamp(index, 0, static_cast<int>(cp850.size()));
  PangoRectangle pos;
  pango_layout_index_to_pos(l, off[static_cast<size_t>(index)], &pos);
  return static_cast<double>(pos.x) / PANGO_SCALE;
}

int PangoMetrics::indexAtX(const Font& f, const std::string& cp850, double x) {
  // A position at or left of the start, or empty text, gives 0 without laying anything out.
  if (x <= 0 || cp850.empty()) return 0;
  std::vector<int> off;
  PangoLayout* l = TextEngine::instance().layout(f, cp850, &off);
  int idx = 0, trailing = 0;
  pango_layout_xy_to_index(l, static_cast<int>(std::lround(x * PANGO_SCALE)), 0, &idx, &trailing);
  // Pango reports a UTF-8 byte index; lower_bound turns it back into the CP850 index with that
  // offset. A trailing position moves one further, capped at the text's length.
  auto it = std::lower_bound(off.begin(), off.end(), idx);
  int i = static_cast<int>(it - off.begin());
  return std::min(i + (trailing > 0 ? 1 : 0), static_cast<int>(cp850.size()));
}

Metrics& pangoMetrics() {
  // One stateless object for the process; all work goes through the shared engine.
  static PangoMetrics m;
  return m;
}

}  // namespace xb::render

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig (through Pango) and D-Bus (through SDL) keep process-wide caches that they
// never free; those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
// Nor is a table of them worth printing: it would end up in the program's own output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
