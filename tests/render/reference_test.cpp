// Headless pictures of a dialog holding every kind of part in each of its states, compared
// with reference pictures kept in tests/render/reference/. Run with XB_UPDATE_REFERENCES=1
// to write new references after a deliberate change of the looks (and look at them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/end_sle.h"
#include "core/text.h"
#include "ui/keys.h"
#include "render/scene.h"
#include "render/text_engine.h"
#include "tests/ui/ui_fixture.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

namespace fs = std::filesystem;

// Channels may differ this much (another build of the rasteriser), no pixel more.
constexpr int kTolerance = 16;

// The engine is restarted before each test, so every picture is laid out from an empty cache.
class ReferencePictures : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    render::TextEngine::restart();
  }

  // Creates a part of type T at (x,y) with size (w,h) in the dialog's drawing area and calls
  // create() on it right away.
  template <class T>
  std::shared_ptr<T> part(const std::shared_ptr<XbpDialog>& d, double x, double y, double w, double h) {
    auto p = newPart<T>(area(d), Value(), pointValue(x, y), pointValue(w, h));
    p->create();
    return p;
  }
  std::shared_ptr<XbpSle> sle(const std::shared_ptr<XbpDialog>& d, double y, const std::string& text) {
    auto s = part<XbpSle>(d, 10, y, 200, 22);
    s->setData({Value(cp(text))});
    return s;
  }
  // Adds a text static 18 high, 150 wide unless w says otherwise.
  std::shared_ptr<XbpStatic> label(const std::shared_ptr<XbpDialog>& d, double x, double y,
                                   const std::string& text, double w = 150) {
    auto s = part<XbpStatic>(d, x, y, w, 18);
    s->setCaption(Value(cp(text)));
    return s;
  }
  // Runs pending events so the focus change is complete before anything is drawn.
  void focus(const WindowRef& p) {
    SetAppFocus(Value(p));
    hb->runUntilIdle();
  }

  // Processes queued events first so the rendered picture reflects every change made so far.
  void compare(const std::shared_ptr<XbpDialog>& d, const std::string& name) {
    hb->runUntilIdle();
    compare(render::renderWindow(d), name);
  }

  // References live under XB_SOURCE_ROOT. An update value beginning with '1' writes the reference
  // and skips the comparison. Otherwise a missing reference fails. A difference beyond kTolerance
  // in any pixel, or a size difference, writes this run's picture into gtest's temp directory and
  // reports the count and largest delta.
  void compare(const render::Picture& got, const std::string& name) {
    fs::path ref = fs::path(XB_SOURCE_ROOT) / "tests/render/reference" / (name + ".png");
    const char* update = std::getenv("XB_UPDATE_REFERENCES");
    if (update && *update == '1') {
      ASSERT_TRUE(got.writePng(ref.string()));
      return;
    }
    std::string why;
    auto want = render::Picture::readPng(ref.string(), &why);
    ASSERT_TRUE(want) << why << " (write references with XB_UPDATE_REFERENCES=1)";
    render::PictureDiff diff = render::comparePictures(got, *want, kTolerance);
    if (diff.differing || diff.sizeDiffers) {
      std::string out = testing::TempDir() + "/" + name + ".actual.png";
      got.writePng(out);
      ADD_FAILURE() << name << ": " << diff.differing << " pixels differ (largest difference "
                    << diff.maxDelta << "); this run's picture: " << out;
    }
  }
};

// There is one edit line per state in rows 30 apart from y=200 to y=20, each with a label at
// x=220.
TEST_F(ReferencePictures, EditLines) {
  auto d = dialog(360, 260);
  d->setTitle(cp("Eingabezeilen"));
  label(d, 220, 200, "normal");
  sle(d, 200, "03:30 Uhr");
  label(d, 220, 170, "Fokus, markiert");
  auto marked = sle(d, 170, "Grüße aus Köln");
  label(d, 220, 140, "gesperrt");
  sle(d, 140, "gesperrt")->disable();
  label(d, 220, 110, "nur lesen");
  sle(d, 110, "nur lesen")->editable = false;
  label(d, 220, 80, "gescrollt");
  auto scrolled = sle(d, 80, "0123456789 ABCDEFGHIJ abcdefghij KLMNOPQRST");
  scrolled->setFirstChar(Value(12));
  label(d, 220, 50, "Farben 0 auf 12");
  auto coloured = sle(d, 50, "START");
  coloured->setColorFG({Value(0)});
  coloured->setColorBG({Value(12)});
  label(d, 220, 20, "verdeckt");
  sle(d, 20, "geheim")->unReadable = true;
  focus(marked);
  // The marking is set after focus is given, on the focused line.
  marked->setMarked(arrayValue({Value(7), Value(10)}));
  compare(d, "edit_lines");
}

// Text measured as it is painted (as the SDL backend does), so the picture shows where
// the scrolling puts the end of the text.
class PaintMeasuringBackend : public headless::HeadlessBackend {
  // Widths and line heights come from Pango with the part's own font, the same figures painting
  // uses.
  class Measure : public TextMetrics {
   public:
    double textWidth(const XbpWindow& part, std::string_view cp850) const override {
      return render::pangoMetrics().textWidth(render::fontOf(part), std::string(cp850));
    }
    double lineHeight(const XbpWindow& part) const override {
      return render::pangoMetrics().lineHeight(render::fontOf(part));
    }
  };
  Measure measure_;

 public:
  const TextMetrics& metrics() const override { return measure_; }
};

TEST_F(ReferencePictures, EditLinesAfterEnd) {
  // The backend is swapped before the dialog is built, so every part measures with it.
  hb = std::make_shared<PaintMeasuringBackend>();
  setBackend(hb);
  auto d = dialog(360, 110);
  d->setTitle(cp("Ende"));
  // Creates an EndSle, focuses it and presses End, so each line shows where End scrolls it.
  auto line = [&](double y, const std::string& text) {
    auto s = part<EndSle>(d, 10, y, 200, 22);
    s->setData({Value(cp(text))});
    focus(s);
    EXPECT_TRUE(hb->key("End"));
    hb->runUntilIdle();
    return s;
  };
  label(d, 220, 50, "passt, End");
  auto fits = line(50, "12:00 test");
  label(d, 220, 20, "zu lang, End");
  auto tooLong = line(20, "12:00 Besprechung mit dem Vertrieb, Raum 4");
  // firstChar counts from 1, so 1 means the line is not scrolled.
  EXPECT_EQ(fits->firstChar(), 1) << "a text that fits does not scroll";
  // edge is the inner right border of the 200-wide line. end is the caret x after the last
  // character, at position size+1 counting from 1. It must lie within the edge and no more than 12
  // pixels short of it.
  const double edge = 200 - kEditTextInset;
  const double end = tooLong->caretX(static_cast<int>(tooLong->text().size()) + 1);
  EXPECT_GT(tooLong->firstChar(), 1);
  EXPECT_LE(end, edge) << "the end of the text is in sight";
  EXPECT_GT(end, edge - 12) << "and stands at the right edge, no room left empty";
  compare(d, "edit_lines_end");
}

TEST_F(ReferencePictures, ButtonsAndStatics) {
  auto d = dialog(360, 260);
  d->setTitle(cp("Knöpfe und Texte"));
  struct B {
    const char* caption;
    double y;
  };
  auto button = [&](double x, double y, const char* caption) {
    auto b = part<XbpPushButton>(d, x, y, 120, 30);
    b->setCaption(Value(cp(caption)));
    return b;
  };
  button(10, 190, "~Normal");
  // The pressed button gets lbDown and no release, so the picture shows it held down.
  auto pressed = button(140, 190, "~Gedrückt");
  auto focused = button(10, 150, "~Fokus");
  button(140, 150, "Ge~sperrt")->disable();
  auto group = part<XbpStatic>(d, 10, 10, 330, 125);
  group->type = statictype::kGroupBox;
  group->setCaption(Value(cp("Gruppe")));
  label(d, 20, 90, "Text links");
  auto blue = label(d, 20, 65, "Farbe 1 auf 14");
  blue->setColorFG({Value(1)});
  blue->setColorBG({Value(14)});
  label(d, 20, 40, "gesperrter Text")->disable();
  auto raised = part<XbpStatic>(d, 200, 40, 60, 60);
  raised->type = statictype::kRaisedRect;
  auto recessed = part<XbpStatic>(d, 270, 40, 60, 60);
  recessed->type = statictype::kRecessedRect;
  focus(focused);
  pressed->lbDown(pointValue(10, 10));
  compare(d, "buttons_statics");
}

TEST_F(ReferencePictures, ListsAndComboBoxes) {
  auto d = dialog(400, 300);
  d->setTitle(cp("Listen"));
  const char* times[] = {"12:00", "12:30", "01:00", "01:30", "02:00", "02:30",
                         "03:00", "03:30", "04:00", "04:30", "05:00", "05:30"};
  auto list = [&](double x, double y, double w, double h) {
    auto l = part<XbpListBox>(d, x, y, w, h);
    for (const char* t : times) l->addItem(Value(std::string(t) + "\ttest"));
    l->setTabStops(arrayValue({Value(8)}));
    return l;
  };
  // Every item holds a tab, with a stop at 8. The focused list gets focus, then item 5 and top
  // item 3. The plain list marks item 2 without focus.
  auto focused = list(10, 120, 120, 120);  // focus, marked item, scrolled
  auto plain = list(140, 120, 120, 120);   // marked item without focus
  plain->setData({Value(2)});
  auto combo = part<XbpComboBox>(d, 270, 140, 110, 100);
  for (const char* t : times) combo->listBox()->addItem(Value(std::string(t) + "\ttest"));
  combo->listBox()->setTabStops(arrayValue({Value(8)}));
  combo->setData({Value("03:30")});
  auto dropped = part<XbpComboBox>(d, 10, 10, 150, 100);
  for (const char* t : times) dropped->listBox()->addItem(Value(t));
  dropped->setData({Value("12:30")});
  auto mle = part<XbpMle>(d, 180, 10, 200, 100);
  mle->setData({Value(cp("Erste Zeile\r\nzweite Zeile mit Ümlaut\r\ndritte"))});
  focus(focused);
  focused->setData({Value(5)});
  focused->setTopItem(Value(3));
  dropped->listBoxFocus(Value(true));
  compare(d, "lists_combos");
}

TEST_F(ReferencePictures, MultiLineEditWithFocus) {
  auto d = dialog(300, 160);
  d->setTitle(cp("Mehrzeilig"));
  auto mle = part<XbpMle>(d, 10, 10, 270, 110);
  mle->setData({Value(cp("Erste Zeile\r\nzweite Zeile\r\ndritte Zeile\r\nvierte"))});
  focus(mle);
  mle->setMarked(arrayValue({Value(7), Value(20)}));
  compare(d, "mle_focus");
}

TEST_F(ReferencePictures, StaticsOfEveryType) {
  auto d = dialog(460, 330);
  d->setTitle(cp("Statische Teile"));
  const std::pair<int, const char*> types[] = {
      {statictype::kText, "1 Text"},          {statictype::kGroupBox, "2 Gruppe"},
      {statictype::kIcon, "3 Icon"},          {statictype::kSysIcon, "4 Systemicon"},
      {statictype::kBitmap, "5 Bitmap"},      {statictype::kFgBox, "6 Vordergrund"},
      {statictype::kBgBox, "7 Hintergrund"},  {statictype::kFgFrame, "8 Rahmen vorn"},
      {statictype::kBgFrame, "9 Rahmen hint."}, {statictype::kHalftoneFrame, "10 gepunktet"},
      {statictype::kRaisedRect, "11 erhaben"}, {statictype::kRecessedRect, "12 vertieft"},
      {statictype::kRaisedFrame, "13 Rahmen erh."}, {statictype::kRecessedFrame, "14 Rahmen vert."},
      {statictype::kHLine, "15 waagrecht"}, {statictype::kVLine, "16 senkrecht"},
  };
  // Four columns 110 apart, rows 70 apart from y=230, with the label 42 above each part. For
  // example i=5 lands at x=120, y=160. Types up to the group box get a caption, and even entries
  // get a background.
  for (size_t i = 0; i < std::size(types); ++i) {
    double x = 10 + 110.0 * static_cast<double>(i % 4), y = 230 - 70.0 * static_cast<double>(i / 4);
    label(d, x, y + 42, types[i].second, 105);
    auto st = part<XbpStatic>(d, x, y, 90, 40);
    st->type = types[i].first;
    if (st->type <= statictype::kGroupBox) st->setCaption(Value(cp("Grün")));
    st->setColorFG({Value(render::clr::kBlue)});
    if (i % 2 == 0) st->setColorBG({Value(render::clr::kLightGreen)});
  }
  compare(d, "statics");
}

TEST_F(ReferencePictures, StaticTextAlignment) {
  auto d = dialog(330, 170);
  d->setTitle(cp("Ausrichtung"));
  const std::pair<int, const char*> options[] = {
      {0, "links oben"},
      {staticopt::kCenter | staticopt::kVCenter, "Mitte"},
      {staticopt::kRight | staticopt::kBottom, "rechts unten"},
  };
  // Each static is 36 high, and y steps down by 42: 95, 53, 11.
  double y = 95;
  for (const auto& [o, text] : options) {
    auto st = part<XbpStatic>(d, 10, y, 300, 36);
    st->options = o;
    st->setCaption(Value(cp(text)));
    st->setColorBG({Value(render::clr::kWhite)});
    y -= 42;
  }
  compare(d, "static_alignment");
}

TEST_F(ReferencePictures, MultiLineDisplayWrappedAndScrolled) {
  hb = std::make_shared<PaintMeasuringBackend>();
  setBackend(hb);
  auto d = dialog(470, 170);
  d->setTitle(cp("Mehrzeilige Anzeige"));
  const std::string text =
      "Die Besprechung mit dem Vertrieb beginnt um 12:30 im Raum 4 und dauert etwa eine "
      "Stunde.\r\nBitte die Zahlen des letzten Quartals mitbringen.\r\nZeile drei\r\nZeile vier\r\n"
      "Zeile fünf\r\nZeile sechs\r\nZeile sieben";
  auto wrapped = part<XbpMle>(d, 10, 10, 220, 120);
  wrapped->editable = false;
  wrapped->setData({Value(cp(text))});
  wrapped->setFirstLine(Value(2));
  // Built with newPart rather than part() because wordWrap has to be set before create(), which
  // part() calls at once.
  auto scrolled = newPart<XbpMle>(area(d), Value(), pointValue(240, 10), pointValue(220, 120));
  scrolled->editable = false;
  scrolled->wordWrap = false;
  scrolled->create();
  scrolled->setData({Value(cp(text))});
  scrolled->setFirstChar(Value(12));
  scrolled->setFirstLine(Value(2));
  // The text has seven lines, so without wrapping there are exactly 7 rows, while wrapping the
  // long lines makes more than 8.
  EXPECT_GT(wrapped->rows().size(), 8u) << "the long lines wrap";
  EXPECT_EQ(scrolled->rows().size(), 7u);
  compare(d, "mle_display");
}

TEST_F(ReferencePictures, PopupMenu) {
  auto d = dialog(300, 200);
  auto menu = newPart<XbpMenu>(AppDesktop());
  menu->create();
  menu->title = "XbpGet Popup";
  for (const char* c : {"~Prüfen", "~Rückgängig", "", "~Ausschneiden", "~Kopieren", "~Einfügen",
                        "~Löschen", "", "Alles ~markieren"}) {
    // An empty caption adds a separator item instead of a text item.
    if (*c) menu->addItem(arrayValue({Value(cp(c)), Value()}));
    else menu->addItem(arrayValue({Value(), Value(), Value(menustyle::kSeparator), Value(0)}));
  }
  // Item numbers count the separators: 2 is "Rückgängig", 6 is "Einfügen" and 9 is "Alles
  // markieren".
  menu->disableItem(Value(2));
  menu->disableItem(Value(6));
  menu->checkItem(Value(9));
  std::optional<render::Picture> shot;
  // The keys are queued before popUp, whose loop consumes them. The step takes the picture after
  // the three Downs, and Esc then closes the menu.
  hb->key(key::kDown);  // first item
  hb->key(key::kDown);  // the disabled second is passed over or highlighted, as the menu does
  hb->key(key::kDown);
  hb->step([&] { shot = render::renderWindow(menu); });
  hb->key(key::kEsc);
  menu->popUp(area(d), pointValue(20, 150));
  ASSERT_TRUE(shot);
  compare(*shot, "popup_menu");
}

TEST_F(ReferencePictures, MessageBox) {
  // With message boxes shown as windows, the queued step can find the active box and render it.
  // Enter then answers it, so ConfirmBox returns.
  hb->showMessageBoxes = true;
  std::optional<render::Picture> shot;
  hb->step([&] {
    std::string err;
    WindowRef box = headless::findPart("active", err);
    ASSERT_TRUE(box) << err;
    shot = render::renderWindow(box);
  });
  hb->key(key::kEnter);
  ConfirmBox(Value(), Value(cp("Datei speichern?\r\nÄnderungen gehen sonst verloren.")),
             Value(cp("Frage")), Value(mb::kYesNoCancel), Value(mb::kIconQuestion));
  ASSERT_TRUE(shot);
  compare(*shot, "message_box");
}

}  // namespace
}  // namespace xb::test
