// The guide's example runs: its modal read takes keys and ends on Esc, and the table's
// record is there afterwards.
#include <filesystem>

#include "examples/address_form.h"
#include "core/settings.h"
#include "db/db.h"
#include "editfield/xbpget.h"
#include "ui/keys.h"
#include "ui/ui_fixture.h"

namespace xb::test {
namespace {

class AddressFormTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerEditFieldClasses();
    db::resetForTesting();
    dir = std::filesystem::temp_directory_path() / ("xb-example-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "addr.dbf").string();
    ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 20, 0}), arrayValue({"CITY", "C", 20, 0})})));
    ASSERT_TRUE(DbUseArea(true, "", file, "", false));
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", "MEIER");
    FieldPut("CITY", "Bonn");
    DbCloseArea();
  }
  void TearDown() override {
    DbCloseAll();
    db::resetForTesting();
    resetSettings();
    std::filesystem::remove_all(dir);
    UiTest::TearDown();
  }
  std::filesystem::path dir;
  std::string file;
};

TEST_F(AddressFormTest, EditsTheRecordAndEndsOnEsc) {
  std::vector<std::string> focus;
  auto note = [&] {
    auto f = focusHolder();
    focus.push_back(f ? f->className() : "none");
  };
  hb->step(note);
  hb->type("schulz");  // "@!": upper case, over the old name
  hb->key(9);          // leaving the name writes it to the record
  hb->step(note);
  hb->key(9);
  hb->key(9);
  hb->type("1234,5");  // the amount: "," moves to the decimals
  hb->key(9);
  hb->key(27);
  AddressFormResult r = runAddressForm(file);
  ASSERT_TRUE(r.ran) << (errors.empty() ? std::string("no error") : errors.front()->description);
  EXPECT_EQ(r.name.substr(0, 7), "SCHULZ ");
  EXPECT_EQ(r.amount, 1234.5);
  EXPECT_EQ(focus, (std::vector<std::string>{"XbpGet", "XbpGet"}));
  EXPECT_TRUE(errors.empty()) << errors.front()->description;
  // On the disk, and no lock left behind.
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 7), "SCHULZ ");
}

TEST_F(AddressFormTest, AnEmptyNameIsRefusedWithAMessage) {
  hb->answer(1);  // the message box
  hb->key(key::kCtrlY);  // empties the name
  hb->key(9);            // refused: message, tone, the focus stays
  hb->step([&] { EXPECT_EQ(focusHolder() ? focusHolder()->className() : "none", "XbpGet"); });
  hb->key(key::kCtrlU);  // undo, then leave
  hb->key(9);
  hb->key(27);
  AddressFormResult r = runAddressForm(file);
  ASSERT_TRUE(r.ran);
  ASSERT_EQ(hb->dialogs().size(), 1u);
  EXPECT_EQ(hb->dialogs()[0].info.text, "Bitte einen Namen eingeben");
  EXPECT_EQ(r.name.substr(0, 6), "MEIER ");
}

}  // namespace
}  // namespace xb::test
