/*
 * Checks that registering the combo-field classes makes ComboBoxGet and its part classes findable
 * by name, with ComboBoxGet derived from XbpGet and XbpSle.
 */
#include "support/registry_check.h"

#include "combofield/combobox_get.h"

namespace xb {
namespace {

TEST(ComboFieldRegistryTest, TheFieldClassIsFoundByNameAfterRegistration) {
  test::expectRegistered(registerComboFieldClasses, {"ComboBoxGet", "XbpGet", "XbpListBox", "XbpPushButton"});
  EXPECT_TRUE(ClassDesc::find("ComboBoxGet")->isDerivedFrom("XbpGet"));
  EXPECT_TRUE(ClassDesc::find("ComboBoxGet")->isDerivedFrom("XbpSle"));
}

}  // namespace
}  // namespace xb
