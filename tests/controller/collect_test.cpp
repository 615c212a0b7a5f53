// Collection: which parts land in which list, in which order the slots are taken over, and
// that destroy gives every slot back and clears every back-reference.
#include "controller_fixture.h"

namespace xb::test {
namespace {

// Names a protocol field by its own name, any other object by its class name, and a non-object by
// ValType, so one expected list can mix field names and class names.
std::string nameOf(const Value& v) {
  if (auto f = v.as<ProtocolField>()) return f->name;
  return v.isObject() ? v.object()->className() : ValType(v);
}

// Anything that is not an array, such as a list set to NIL by destroy, gives an empty vector, so
// the comparison fails without indexing into NIL.
std::vector<std::string> names(const Value& list) {
  std::vector<std::string> out;
  if (list.isArray())
    for (auto& v : list.array()->items()) out.push_back(nameOf(v));
  return out;
}

// A form with every kind of part the walk tells apart; each slot the controller may take
// holds a block of its own before, so the restore can be checked by identity.
class CollectTest : public ControllerTest {
 protected:
  // Parts are created in the order the walk is expected to meet them. Then each of the 14 windows
  // gets a logging block in each of the six slots, 84 records in all, and `before` keeps every
  // block so restore and saving can be checked by identity.
  void SetUp() override {
    ControllerTest::SetUp();
    f1 = field("f1");
    button = part<XbpPushButton>();
    combo = part<XbpComboBox>();
    group = part<XbpStatic>();
    // The type is set before f2 and the label are created with this group as their parent.
    group->type = statictype::kGroupBox;
    f2 = field("f2", true, Value(group));
    // The label is created without a tab stop, and it stays out of aControls.
    label = part<XbpStatic>(Value(group), false);
    page = part<XbpTabPage>();
    f3 = field("f3", true, Value(page));
    scroll = part<XbpScrollBar>();
    // f4 has no tab stop: the collect test expects it in aGetList but not in aControls.
    f4 = field("f4", false);
    disp = newPart<XbpDispData>(da, Value(), pointValue(300, 20), pointValue(80, 20));
    disp->create();
    dstat = newPart<XbpDispStatic>(da, Value(), pointValue(300, 50), pointValue(80, 20));
    dstat->create();
    mle = part<qelXbpMle>();
    for (auto& w : std::vector<WindowRef>{dlg, f1, button, combo, group, f2, label, page, f3, scroll, f4, disp, dstat, mle})
      for (Slot s : {Slot::close, Slot::setInputFocus, Slot::setDisplayFocus, Slot::killDisplayFocus, Slot::keyboard,
                     Slot::tabActivate}) {
        Value b = logBlock(log, w->className() + " " + slotName(s));
        w->setSlot(s, b);
        before.push_back({w, s, b});
      }
  }

  // One slot's block as it was before any controller touched it.
  struct Held {
    WindowRef part;
    Slot slot;
    Value block;
  };
  std::vector<Held> before;
  std::shared_ptr<ProtocolField> f1, f2, f3, f4;
  std::shared_ptr<XbpPushButton> button;
  std::shared_ptr<XbpComboBox> combo;
  std::shared_ptr<XbpStatic> group, label;
  std::shared_ptr<XbpTabPage> page;
  std::shared_ptr<XbpScrollBar> scroll;
  std::shared_ptr<XbpDispData> disp;
  std::shared_ptr<XbpDispStatic> dstat;
  std::shared_ptr<qelXbpMle> mle;
};

// The focus list aControls holds the tab-stop parts, including the group box itself, but not the
// label, the tab page, the scroll bar, f4 or the display parts. aGetList holds the edit-like
// parts, including f4 and the combo box, and the display parts go to their own two lists.
TEST_F(CollectTest, ListsFollowTheWalkInPreOrder) {
  // With no controller yet, the display part's link reads as an empty string.
  EXPECT_EQ(disp->dispData.get().str(), "");  // before any controller
  makeController();
  EXPECT_EQ(names(ctrl->aControls),
            (std::vector<std::string>{"f1", "XbpPushButton", "XbpComboBox", "XbpStatic", "f2", "f3", "qelXbpMle"}));
  EXPECT_EQ(names(ctrl->aGetList), (std::vector<std::string>{"f1", "XbpComboBox", "f2", "f3", "f4", "qelXbpMle"}));
  EXPECT_EQ(names(ctrl->aDispList), (std::vector<std::string>{"XbpDispData"}));
  EXPECT_EQ(names(ctrl->aStaticList), (std::vector<std::string>{"XbpDispStatic"}));
  // After create, the first part of the focus list is current.
  EXPECT_EQ(ctrl->current(), 1);
  // Back-references on the parts.
  for (const Value& v : {Value(f1), Value(f4), Value(mle)}) EXPECT_TRUE(exactlyEqual(GetMember(v, "controller"), Value(ctrl)));
  EXPECT_TRUE(exactlyEqual(disp->dispData.get(), Value(ctrl)));
  EXPECT_TRUE(exactlyEqual(dstat->staticData.get(), Value(ctrl)));
}

// Each aCallback record is {accessor, part, earlier block}. The dialog's four slots come first, in
// accessor order 1, 2, 4, 3. Then each focus-list part gets accessor 5, and the tab page gets 6
// between f2 and f3, in walk order.
TEST_F(CollectTest, SlotsAreTakenOverInOrderAndSavedWithWhatTheyHeld) {
  makeController();
  struct Rec {
    int accessor;
    std::string part;
  };
  // Twelve records: four for the dialog, seven keyboard slots for the seven aControls parts, and
  // one tabActivate slot for the page.
  const std::vector<Rec> expected = {{1, "XbpDialog"}, {2, "XbpDialog"},     {4, "XbpDialog"},   {3, "XbpDialog"},
                                     {5, "f1"},        {5, "XbpPushButton"}, {5, "XbpComboBox"}, {5, "XbpStatic"},
                                     {5, "f2"},        {6, "XbpTabPage"},    {5, "f3"},          {5, "qelXbpMle"}};
  ASSERT_EQ(Len(ctrl->aCallback), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& r = ctrl->aCallback.array()->items()[i].array()->items();
    EXPECT_TRUE(exactlyEqual(r[0], ctrl->accessor(expected[i].accessor))) << "record " << i + 1;
    EXPECT_EQ(nameOf(r[1]), expected[i].part) << "record " << i + 1;
    // Element 3 is what the slot held before.
    const Slot s = std::array{Slot::close, Slot::setInputFocus, Slot::setDisplayFocus, Slot::killDisplayFocus,
                              Slot::keyboard, Slot::tabActivate}[static_cast<size_t>(expected[i].accessor) - 1];
    bool found = false;
    for (auto& h : before)
      if (exactlyEqual(Value(h.part), r[1]) && h.slot == s) found = exactlyEqual(h.block, r[2]);
    EXPECT_TRUE(found) << "record " << i + 1 << " does not hold the earlier callback";
  }
  // The slots now hold the redirect callbacks; the scroll bar and the parts off the focus
  // list keep their own.
  EXPECT_TRUE(exactlyEqual(f1->slot(Slot::keyboard), ctrl->redirect(5)));
  EXPECT_TRUE(exactlyEqual(dlg->slot(Slot::killDisplayFocus), ctrl->redirect(4)));
  EXPECT_TRUE(exactlyEqual(page->slot(Slot::tabActivate), ctrl->redirect(6)));
  // The scroll bar and f4 are off the focus list, so their keyboard slots are not redirected and
  // the controller has nothing saved for them.
  EXPECT_FALSE(exactlyEqual(scroll->slot(Slot::keyboard), ctrl->redirect(5)));
  EXPECT_FALSE(exactlyEqual(f4->slot(Slot::keyboard), ctrl->redirect(5)));
  EXPECT_TRUE(ctrl->getCallback(Value(scroll), ctrl->accessor(5)).isNil());
  EXPECT_TRUE(ctrl->getCallback(Value(f1), ctrl->accessor(6)).isNil());
}

// Every one of the 84 slots must hold its original block again, and every back-reference and list
// member must be NIL.
TEST_F(CollectTest, DestroyGivesEverySlotBackAndClearsEveryBackReference) {
  makeController();
  ctrl->destroy();
  for (auto& h : before)
    EXPECT_TRUE(exactlyEqual(h.part->slot(h.slot), h.block)) << h.part->className() << " " << slotName(h.slot);
  for (const Value& v : {Value(f1), Value(f2), Value(f3), Value(f4), Value(mle)}) EXPECT_TRUE(GetMember(v, "controller").isNil());
  EXPECT_TRUE(disp->dispData.get().isNil());
  EXPECT_TRUE(dstat->staticData.get().isNil());
  for (const Value* list : {&ctrl->aCallback, &ctrl->aControls, &ctrl->aGetList, &ctrl->aDispList, &ctrl->aStaticList,
                            &ctrl->aGetSet, &ctrl->aNewCB, &ctrl->thisXbp, &ctrl->lastXbp, &ctrl->oWindow})
    EXPECT_TRUE(list->isNil());
  EXPECT_TRUE(errors.empty());
}

// If the second create saved the slots it had already redirected, destroy would put the redirects
// back. The unchanged counts (7 parts, 12 records) and the restored blocks show that it does not.
TEST_F(CollectTest, ASecondCreateNeverSavesItsOwnRedirects) {
  makeController();
  ctrl->create();
  EXPECT_EQ(Len(ctrl->aControls), 7u);
  EXPECT_EQ(Len(ctrl->aCallback), 12u);
  ctrl->destroy();
  for (auto& h : before) EXPECT_TRUE(exactlyEqual(h.part->slot(h.slot), h.block));
}

// The weak pointer expires once the test's only strong reference goes, so the redirects and
// back-references left on the parts hold the controller weakly.
TEST_F(CollectTest, TheControllerIsNotKeptAliveByItsParts) {
  makeController();
  std::weak_ptr<XbpGetController> weak = ctrl;
  ctrl.reset();
  EXPECT_TRUE(weak.expired());
  // The redirects left in the slots do nothing once the controller is gone.
  hb->key(9);
  hb->runUntilIdle();
  EXPECT_TRUE(errors.empty());
}

// Without a dialog from make or from create's argument, create reports an argument error and
// leaves aCallback and aControls NIL.
TEST_F(ControllerTest, CreateWithoutADialogIsAnErrorAndBuildsNothing) {
  ctrl = XbpGetController::make();
  ctrl->create(Args{Value(3)});
  EXPECT_TRUE(errorWith(gen::kArgument, "no dialog"));
  EXPECT_TRUE(ctrl->aCallback.isNil());
  EXPECT_TRUE(ctrl->aControls.isNil());
  // A number or NIL as argument keeps the dialog given to init.
  auto f = field("a");
  // A non-window argument to create (here 7) is ignored in favour of the dialog given to make.
  ctrl = XbpGetController::make(Value(dlg));
  ctrl->create(Args{Value(7)});
  EXPECT_TRUE(exactlyEqual(ctrl->oWindow, Value(dlg)));
  EXPECT_EQ(Len(ctrl->aControls), 1u);
}

// After destroy, each of these five methods raises a destroyed error. killRead stays allowed and
// only sets readExit.
TEST_F(ControllerTest, AControllerUsedAfterDestroyRaisesAndChangesNothing) {
  auto a = field("a");
  makeController();
  ctrl->destroy();
  for (const char* m : {"read", "down", "keyboard", "setData", "preValidate"}) {
    errors.clear();
    Send(Value(ctrl), m);
    EXPECT_TRUE(errorWith(gen::kDestroyed, "has been destroyed")) << m;
  }
  EXPECT_TRUE(ctrl->aControls.isNil());
  errors.clear();
  ctrl->killRead();  // still allowed: only ends a read
  EXPECT_TRUE(ctrl->readExit.isTrue());
  EXPECT_TRUE(errors.empty());
}

// The accessor sets the slot and returns it when given a block. With only the part, it just reads
// the slot. With an explicit NIL, it empties the slot.
TEST_F(ControllerTest, SlotAccessorsChooseByTheNumberOfArguments) {
  auto a = field("a");
  makeController();
  Value acc = ctrl->accessor(XbpGetController::kKeyboardSlot);
  Value mine = logBlock(log, "mine");
  EXPECT_TRUE(exactlyEqual(Eval(acc, {Value(a), mine}), mine));
  EXPECT_TRUE(exactlyEqual(Eval(acc, {Value(a)}), mine));
  Eval(acc, {Value(a), Value()});  // an explicit NIL empties the slot
  EXPECT_TRUE(a->slot(Slot::keyboard).isNil());
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// A real XbpGet is not redirected. Its keyboard slot is emptied, the earlier block is saved in
// aCallback, and destroy puts it back.
TEST_F(ControllerTest, AnEditFieldHandsItsKeysToTheControllerItself) {
  registerEditFieldClasses();
  auto f = newPart<XbpGet>(da, Value(), pointValue(10, 10), pointValue(120, 22));
  // The data link returns its argument when it is set, and "x" when it is read.
  f->dataLink = Value(makeBlock([](Args a) { return a.size() ? a[0] : Value("x"); }));
  f->create();
  Value earlier = logBlock(log, "earlier key");
  f->setSlot(Slot::keyboard, earlier);
  makeController();
  EXPECT_TRUE(f->slot(Slot::keyboard).isNil());
  EXPECT_TRUE(exactlyEqual(ctrl->getCallback(Value(f), ctrl->accessor(5)), earlier));
  EXPECT_TRUE(exactlyEqual(f->controller.get(), Value(ctrl)));
  EXPECT_EQ(Len(ctrl->aControls), 1u);
  EXPECT_EQ(Len(ctrl->aGetList), 1u);
  ctrl->destroy();
  EXPECT_TRUE(exactlyEqual(f->slot(Slot::keyboard), earlier));
  EXPECT_TRUE(f->controller.isNil());
}

}  // namespace
}  // namespace xb::test
