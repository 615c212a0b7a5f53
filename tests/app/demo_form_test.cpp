// The demonstration form as the user meets it: what it shows after start-up, the button's
// message, the field's list over the parts below it, an item chosen from it, its colours,
// and the bound variable that only GetData writes.
#include "app/demo_form.h"
#include "combofield/combobox_get.h"
#include "controller/get_controller.h"
#include "core/system.h"
#include "edit/valfuncs.h"
#include "gra/gra.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/ui_fixture.h"

namespace xb::test {
namespace {

class DemoFormTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerEditFieldClasses();
    registerControllerClasses();
    registerComboFieldClasses();
    registerGraFunctions();
    dlg = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({30, 50}), arrayValue({400, 450}));
    dlg->setTitle("Test Combo");
    dlg->create();
    SetAppWindow(Value(dlg));
    bound = std::make_shared<Value>(Value("START"));
    buildDemoForm(dlg, bound);
    hb->runUntilIdle();
    auto kids = dlg->drawingArea()->children();
    for (auto& k : kids) {
      if (!field) field = std::dynamic_pointer_cast<ComboBoxGet>(k);
      if (!button) button = std::dynamic_pointer_cast<XbpPushButton>(k);
      if (!combo) combo = std::dynamic_pointer_cast<XbpComboBox>(k);
    }
  }
  void TearDown() override {
    Value c = MemVarGetOrNil("oCtrl");
    if (c.isObject()) Send(c, "destroy");
    MemVarRelease("oCtrl");
    UiTest::TearDown();
  }
  void press(int k) {
    hb->key(k);
    hb->runUntilIdle();
  }
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<Value> bound;
  std::shared_ptr<ComboBoxGet> field;
  std::shared_ptr<XbpPushButton> button;
  std::shared_ptr<XbpComboBox> combo;
};

TEST_F(DemoFormTest, AfterStartUpTheFieldShowsStartAndThePlainComboBoxShowsItsText) {
  ASSERT_TRUE(field && button && combo);
  EXPECT_TRUE(MemVarGetOrNil("oCtrl").as<XbpGetController>());
  EXPECT_EQ(focusHolder(), field);
  // The read reloaded the field from its variable: "START", not the "03:00" set before.
  EXPECT_EQ(field->value.str(), "START");
  EXPECT_EQ(field->model().shownText(), Transform(Value("START"), Value("99:99XXXXXXXXX")));
  EXPECT_NE(field->model().shownText().substr(0, 5), "03:00");
  EXPECT_EQ(combo->sle()->text(), "03:30");
  EXPECT_EQ(combo->listBox()->numItems().num(), 12);
  EXPECT_EQ(field->numItems().num(), 12);
  EXPECT_EQ(demoItem(1).str(), "12:00\ttest");
  EXPECT_EQ(demoItem(1).str().size(), 10u);
  EXPECT_EQ(bound->str(), "START");
  EXPECT_TRUE(errors.empty());
}

TEST_F(DemoFormTest, TheButtonShowsTest) {
  hb->answer(1);
  hb->click(button, 20, 10);
  hb->runUntilIdle();
  ASSERT_EQ(hb->dialogs().size(), 1u);
  EXPECT_EQ(hb->dialogs()[0].info.text, "test");
}

TEST_F(DemoFormTest, TheOpenListLiesOverTheButtonAndThePlainComboBox) {
  press(key::kF4);
  auto list = field->list();
  ASSERT_TRUE(list->visibleFlag());
  const Rect r = list->absoluteRect(), b = button->absoluteRect(), c = combo->absoluteRect();
  const Rect area = dlg->drawingArea()->absoluteRect();
  EXPECT_EQ(r.y - area.y, 205);
  EXPECT_EQ(r.y + r.h - area.y, 285);
  EXPECT_LT(r.y, b.y + b.h);  // covers most of the button (250..280)
  EXPECT_LT(r.y, c.y + c.h);  // and the top of the plain combo box (150..250)
  // Brought to the front: the topmost part at a point of the button is the list.
  auto top = dlg->drawingArea()->hitTest({b.x - area.x + 5, b.y - area.y + 5});
  EXPECT_EQ(top, list);
  // While it has the focus: colour 0 on background 10.
  EXPECT_EQ(focusHolder(), list);
  EXPECT_EQ(list->colorFG().num(), 0);
  EXPECT_EQ(list->colorBG().num(), 10);
}

TEST_F(DemoFormTest, ChoosingItemTwoPutsTheWholeItemIntoTheField) {
  press(key::kF4);
  press(key::kDown);
  press(key::kEnter);
  EXPECT_EQ(field->value.str(), "12:30\ttest");
  EXPECT_FALSE(field->list()->visibleFlag());
  EXPECT_EQ(field->text().substr(0, 5), "12:30");
  // Leaving the field writes the bound variable.
  press(key::kTab);
  EXPECT_EQ(focusHolder(), button);
  EXPECT_EQ(bound->str(), "12:30\ttest");
}

TEST_F(DemoFormTest, TheEditPartShowsZeroOnTwelveAndTheProtectedColoursAreOnlyStored) {
  EXPECT_EQ(field->colorFG().num(), 0);
  EXPECT_EQ(field->colorBG().num(), 12);
  EXPECT_EQ(field->ProtectFG.num(), 3);
  EXPECT_EQ(field->ProtectBG.num(), 0);
  EXPECT_EQ(field->SelectedFG.num(), 0);
  EXPECT_EQ(field->SelectedBG.num(), 10);
}

}  // namespace
}  // namespace xb::test
