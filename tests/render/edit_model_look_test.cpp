// The painter shows what an edit part's model holds, also a model that takes over.
#include <gtest/gtest.h>

#include "render/looks.h"
#include "render/scene.h"
#include "tests/ui/mask_model.h"
#include "tests/ui/ui_fixture.h"
#include "ui/sle.h"

namespace xb::render {
namespace {

class EditModelLook : public test::UiTest {
 protected:
  // Scans the draw list that partLook builds for the part and returns its first TextOp. If there
  // is none, it records a failure and returns an empty op.
  TextOp textOf(XbpWindow& part) {
    for (const auto& op : partLook(part, false))
      if (auto* t = std::get_if<TextOp>(&op)) return *t;
    ADD_FAILURE() << "no text drawn for " << part.describe();
    return {};
  }
};

TEST_F(EditModelLook, ThePainterShowsTheModelsTextCaretAndMarking) {
  auto d = dialog();
  auto sle = newPart<XbpSle>(area(d), Value(), pointValue(10, 10), pointValue(200, 22));
  sle->create();
  SetAppFocus(Value(sle));
  hb->runUntilIdle();
  // The model is installed after focus and before typing, so the keys go through it. "1203"
  // becomes "12.03.____" with the caret at 6, and Shift+Home then marks from 0 to the caret. Once
  // the line is unreadable, it shows one '*' for each of the model's 10 shown characters.
  sle->setModel(std::make_unique<test::MaskModel>());
  hb->type("1203");
  hb->runUntilIdle();
  TextOp t = textOf(*sle);
  EXPECT_EQ(t.text, "12.03.____") << "the model's shown text, not what was typed";
  EXPECT_EQ(t.caret, 6) << "0-based: after the dot the model stepped over";
  EXPECT_DOUBLE_EQ(t.box.x, kEditTextInset) << "drawn from where the part measures the caret";
  hb->key("Shift+Home");
  hb->runUntilIdle();
  t = textOf(*sle);
  EXPECT_EQ(std::make_pair(t.selStart, t.selEnd), std::make_pair(0, 6));
  sle->unReadable = true;
  EXPECT_EQ(textOf(*sle).text, "**********");
}

TEST_F(EditModelLook, APlainEditLineShowsItsText) {
  auto d = dialog();
  auto sle = newPart<XbpSle>(area(d), Value(), pointValue(10, 10), pointValue(200, 22));
  sle->create();
  sle->setData({Value("abc")});
  EXPECT_EQ(textOf(*sle).text, "abc");
}

}  // namespace
}  // namespace xb::render
