/*
 * Checks that registerUiClasses makes each listed window and helper class findable by name, and
 * that the description of XbpSle reports XbpWindow among its ancestors.
 */
#include "support/registry_check.h"

#include "ui/events.h"

namespace xb {
namespace {

TEST(UiRegistryTest, WindowClassesAreFoundByNameAfterRegistration) {
  test::expectRegistered(registerUiClasses,
                         {"Object", "XbpWindow", "XbpIWindow", "XbpDialog", "XbpCrt", "XbpEditBase", "XbpSle",
                          "XbpMle", "XbpStatic", "XbpPushButton", "XbpTabPage", "XbpScrollBar", "XbpListBox",
                          "XbpComboBox", "XbpMenu", "XbpClipboard", "XbpPresSpace"});
  EXPECT_TRUE(ClassDesc::find("XbpSle")->isDerivedFrom("XbpWindow"));
}

}  // namespace
}  // namespace xb
