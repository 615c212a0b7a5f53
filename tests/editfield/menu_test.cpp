// The context menu all edit fields share: when it opens, which items it enables, what each
// item does to the field that opened it, and the clipboard commands behind it.
#include "edit/valfuncs.h"
#include "editfield/form_fixture.h"
#include "ui/keys.h"
#include "ui/menu.h"

namespace xb::test {
namespace {

// Helpers that open the one context menu shared by all fields with a right click and act inside it
// while it is open.
class MenuTest : public FormTest {
 protected:
  // The menu is kept class-wide in XbpGet::oContextMenu, so this returns the same object for every
  // field; tests check it is non-null before they use it.
  std::shared_ptr<XbpMenu> menu() const { return XbpGet::oContextMenu.as<XbpMenu>(); }
  // A right click on the field; `whileOpen` runs as the next step, inside the open menu.
  void rightClick(const std::shared_ptr<XbpGet>& f, std::function<void()> whileOpen = {}) {
    hb->click(f, 40, 10, MouseButton::right);
    // The callback is queued as the next step, so it runs while the menu is open; running until
    // idle afterwards lets the menu close and the field handle the choice.
    if (whileOpen) hb->step(std::move(whileOpen));
    hb->runUntilIdle();
  }
  // Opens the menu on a focused field and chooses item n.
  void choose(const std::shared_ptr<XbpGet>& f, int n) {
    // Posts a menu-select event carrying item n with the menu as its source. A right click on a
    // field without the focus only focuses it, so the field must already have the focus.
    rightClick(f, [this, n] { PostAppEvent(ev::kMenuSelect, Value(n), Value(), Value(menu())); });
  }
  // The enabled items while the menu is open on the field (then Esc).
  std::string enabledItems(const std::shared_ptr<XbpGet>& f) {
    // Seven characters over items 1 to 9, leaving out the separators 3 and 8: a digit where an
    // item is enabled and "-" where not, so "----6-9" means only paste and select-all are on.
    std::string out;
    rightClick(f, [this, &out] {
      auto m = menu();
      EXPECT_TRUE(m && m->isOpen());
      // Without a menu nothing is pressed and the string stays empty, so the caller's comparison
      // fails along with the expectation above.
      if (!m) return;
      for (int i = 1; i <= 9; ++i)
        if (i != 3 && i != 8) out += m->isItemEnabled(Value(i)).isTrue() ? std::to_string(i) : "-";
      // Esc closes the menu, so the runUntilIdle in rightClick can return.
      hb->key(key::kEsc);
    });
    return out;
  }
  void select(const std::shared_ptr<XbpGet>& f, int a, int b) {
    // Sets the marking directly, without any keys.
    f->setMarked(arrayValue({Value(a), Value(b)}));
  }
};

// The items carry no action blocks; a choice reaches the field through the select event that
// choose() posts.
TEST_F(MenuTest, TheSharedMenuHasNineItemsWithGermanCaptions) {
  XbpGet::initClass();
  auto m = menu();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->title, "XbpGet Popup");
  ASSERT_EQ(m->numItems().num(), 9);
  const char* captions[] = {"~Prüfen", "~Rückgängig", "", "~Ausschneiden", "~Kopieren", "~Einfügen", "~Löschen",
                            "", "Alles ~markieren"};
  for (int i = 1; i <= 9; ++i) {
    const MenuItem& it = m->items()[static_cast<size_t>(i) - 1];
    // An empty expected caption stands for a separator; the others go through cp before they are
    // compared.
    if (*captions[i - 1]) EXPECT_EQ(it.caption.str(), cp(captions[i - 1])) << i;
    else EXPECT_TRUE(it.isSeparator()) << i;
    EXPECT_TRUE(it.action.isNil()) << i;
  }
  // Built once: a second call keeps the same menu.
  XbpGet::initClass();
  // The same object, not just an equal one, so the first build is kept.
  EXPECT_EQ(menu(), m);
}

// The first right click only moves the focus to b and leaves the menu shut; the second, now that b
// has the focus, opens it, and Esc closes it again.
TEST_F(MenuTest, ARightClickOnAFieldWithoutTheFocusOnlyFocusesIt) {
  auto a = field("a", Value("Meier"), "XXXXXXXX");
  auto b = field("b", Value("Kunz"), "XXXXXXXX");
  startForm();
  bool opened = false;
  rightClick(b, [&] { opened = menu() && menu()->isOpen(); });
  EXPECT_FALSE(opened);
  EXPECT_EQ(focusName(), "b");
  rightClick(b, [&] {
    opened = menu() && menu()->isOpen();
    hb->key(key::kEsc);
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(focusName(), "b");
}

// keysFirst is pressed before the marking is set; a null clipboard is cleared; `enabled` uses the
// format of enabledItems.
struct EnableCase {
  const char* name;
  Value value;
  bool postBlock;
  bool insert;
  int mark1, mark2;
  std::vector<int> keysFirst;
  const char* clipboard;  // nullptr: empty
  const char* enabled;    // items 1 2 4 5 6 7 9, "-" where disabled
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class MenuEnableTest : public MenuTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(MenuEnableTest, Items) {
  const EnableCase& c = GetParam();
  auto f = field("f", c.value);
  if (c.postBlock) f->postBlock = Value(makeBlock([](Args) -> Value { return Value(true); }));
  startForm();
  insertMode(c.insert);
  // Keys come first, so a typed 'z' has set `changed` before the marking and clipboard are set up
  // and the menu is opened.
  for (int k : c.keysFirst) press(k);
  select(f, c.mark1, c.mark2);
  if (c.clipboard) backend().setClipboardText(c.clipboard);
  else backend().clearClipboard();
  EXPECT_EQ(enabledItems(f), c.enabled);
}

// Taken together the rows show that item 1 needs a post block or a date value, 2 needs `changed`,
// and 4, 5 and 7 need a non-empty marking, where an overstrike caret mark such as {2,3} counts.
// Item 6 needs clipboard text, and 9 is off when all of "abcd" ({1,5} or {5,1}) is marked.
INSTANTIATE_TEST_SUITE_P(
    Rules, MenuEnableTest,
    ::testing::Values(
        EnableCase{"NothingMarkedInInsertMode", Value("abcd"), false, true, 2, 2, {}, "x", "----6-9"},
        EnableCase{"CaretMarkCountsInOverstrikeMode", Value("abcd"), false, false, 2, 3, {}, "x", "--45679"},
        EnableCase{"PostBlockEnablesTheCheck", Value("abcd"), true, true, 2, 2, {}, "x", "1---6-9"},
        EnableCase{"DateFieldsCanBeChecked", CToD(Value("12/24/26")), false, true, 2, 2, {}, "x", "1---6-9"},
        EnableCase{"ChangedEnablesUndo", Value("abcd"), false, true, 2, 2, {'z'}, "x", "-2--6-9"},
        EnableCase{"WholeTextMarked", Value("abcd"), false, true, 1, 5, {}, "x", "--4567-"},
        EnableCase{"WholeTextMarkedBackwards", Value("abcd"), false, true, 5, 1, {}, "x", "--4567-"},
        EnableCase{"EmptyClipboard", Value("abcd"), false, true, 1, 3, {}, nullptr, "--45-79"}),
    [](const ::testing::TestParamInfo<EnableCase>& i) { return std::string(i.param.name); });

// Inserting 'x' into the full six-position picture pushes 'F' out. The marking {2,4} covers "BC",
// so cut leaves "ADEF" padded to six. Paste at {1,1} gives "BCADEF", and delete over {3,5} removes
// "AD". Select-all marks {1,7}, one past the sixth character.
TEST_F(MenuTest, EachItemActsOnTheField) {
  auto f = field("f", Value("ABCDEF"), "XXXXXX");
  startForm();
  insertMode(true);
  type("x");  // "xABCDE"
  ASSERT_EQ(f->text(), "xABCDE");
  choose(f, 2);  // undo
  EXPECT_EQ(f->text(), "ABCDEF");
  EXPECT_FALSE(f->changed);

  select(f, 2, 4);
  choose(f, 5);  // copy
  EXPECT_EQ(backend().clipboardText().value_or("NIL"), "BC");
  EXPECT_EQ(f->text(), "ABCDEF");

  select(f, 2, 4);
  choose(f, 4);  // cut
  EXPECT_EQ(f->text(), "ADEF  ");
  EXPECT_EQ(f->value.str(), "ADEF  ");
  EXPECT_TRUE(f->changed);

  select(f, 1, 1);
  choose(f, 6);  // paste "BC" at the start
  EXPECT_EQ(f->text(), "BCADEF");

  select(f, 3, 5);
  choose(f, 7);  // delete
  EXPECT_EQ(f->text(), "BCEF  ");

  choose(f, 9);  // select all
  EXPECT_EQ(marked(f), std::make_pair(1, 7));
  EXPECT_EQ(var(0).writes, 0);  // the menu commits nothing
}

// Overstrike over {2,5} (three characters) takes only "uvw". Insert at caret 2 puts all six in:
// "A" + "uvwxyz" + "uvwEFGH" cut to the picture's eight positions gives "Auvwxyzu".
TEST_F(MenuTest, PasteOverASelectionInsertsAtMostItsLength) {
  auto f = field("f", Value("ABCDEFGH"), "XXXXXXXX");
  startForm();
  insertMode(false);
  backend().setClipboardText("uvwxyz");
  select(f, 2, 5);
  choose(f, 6);
  EXPECT_EQ(f->text(), "AuvwEFGH");
  insertMode(true);
  select(f, 2, 2);
  choose(f, 6);  // all six at an insert-mode caret; the text keeps its length
  EXPECT_EQ(f->text(), "Auvwxyzu");
}

// The clipboard holds letters and a line break; the check allows only digits and blanks in the
// shown text, and no error is raised.
TEST_F(MenuTest, PasteOfTextThePictureRefuses) {
  auto f = field("f", Value(12), "9999");
  startForm();
  insertMode(true);
  press(key::kHome);
  backend().setClipboardText("1a2\r\n3");
  choose(f, 6);
  // Only digits reach the field; it never shows what the picture refuses.
  EXPECT_EQ(f->text().find_first_not_of("0123456789 "), std::string::npos) << f->text();
  EXPECT_TRUE(errors.empty());
}

// An empty clipboard gives exactly one tone, at 1000, and leaves the text and `changed` as they
// were.
TEST_F(MenuTest, EmptyClipboardOnShiftInsSoundsAToneAndChangesNothing) {
  auto f = field("f", Value("ABCD"), "XXXX");
  startForm();
  backend().clearClipboard();
  press(key::kShiftIns);
  EXPECT_EQ(hb->tones().size(), 1u);
  EXPECT_EQ(hb->tones()[0].frequency, 1000);
  EXPECT_EQ(f->text(), "ABCD");
  EXPECT_FALSE(f->changed);
}

// Select-all on a gives {1,5} for four characters. After b has the focus, delete over {1,3} on
// "BBBB" gives "BB  " and leaves a alone, and both fields still share one menu.
TEST_F(MenuTest, TwoFieldsShareTheMenuAndChoicesGoToTheLastOpener) {
  auto a = field("a", Value("AAAA"), "XXXX");
  auto b = field("b", Value("BBBB"), "XXXX");
  startForm();
  choose(a, 9);
  EXPECT_EQ(marked(a), std::make_pair(1, 5));
  SetAppFocus(Value(b));
  hb->runUntilIdle();
  select(b, 1, 3);
  choose(b, 7);  // delete, on b only
  EXPECT_EQ(b->text(), "BB  ");
  EXPECT_EQ(a->text(), "AAAA");
  EXPECT_EQ(menu(), XbpGet::oContextMenu.as<XbpMenu>());
}

// Overstriking from the first position makes the month 13, so the text is no date. hb->answer(1)
// sets the answer to the message box before the check opens it. The box says "Illegal data", the
// focus stays, the text goes back to the old date, and the variable keeps it without being
// written.
TEST_F(MenuTest, FailedCheckSaysIllegalDataAndKeepsTheFocus) {
  auto d = field("d", CToD(Value("12/24/26")));
  field("e", Value("next"));
  startForm();
  insertMode(false);
  type("1340");  // month 13: no date
  hb->answer(1);
  choose(d, 1);
  ASSERT_EQ(hb->dialogs().size(), 1u);
  EXPECT_EQ(hb->dialogs()[0].info.text, "Illegal data");
  EXPECT_EQ(focusName(), "d");
  EXPECT_EQ(d->text(), "12/24/26");  // a bad date is undone
  EXPECT_EQ(DToC(var(0).var), "12/24/26");
  EXPECT_EQ(var(0).writes, 0);
}

// A check that passes writes once through the data link, shows no dialog and keeps the focus.
TEST_F(MenuTest, CheckThatPassesWritesTheValueAndSaysNothing) {
  auto f = field("f", Value("abc"), "XXX");
  f->postBlock = Value(makeBlock([](Args) -> Value { return Value(true); }));
  startForm();
  type("x");
  choose(f, 1);
  EXPECT_TRUE(hb->dialogs().empty());
  EXPECT_EQ(var(0).writes, 1);
  EXPECT_EQ(focusName(), "f");
}

// The field is destroyed inside the open menu before a select-all choice arrives; the run must end
// with the field destroyed, nothing written and the menu closed.
TEST_F(MenuTest, FieldDestroyedWhileItsMenuIsOpen) {
  auto f = field("f", Value("abc"), "XXX");
  startForm();
  select(f, 1, 1);
  rightClick(f, [&] {
    f->destroy();
    PostAppEvent(ev::kMenuSelect, Value(9), Value(), Value(menu()));
  });
  EXPECT_TRUE(f->isDestroyed());
  EXPECT_EQ(var(0).writes, 0);
  EXPECT_FALSE(menu()->isOpen());
}

// itemSelected is called directly with the separator numbers, out-of-range numbers and a string;
// none of them touches the text or raises an error.
TEST_F(MenuTest, SeparatorsAndUnknownNumbersOnlySynchronise) {
  auto f = field("f", Value("abc"), "XXX");
  startForm();
  for (int n : {3, 8, 0, 10, -1}) f->itemSelected(Value(n));
  f->itemSelected(Value("x"));
  EXPECT_EQ(f->text(), "abc");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace xb::test
