/*
 * Checks that registerEditFieldClasses makes the seven edit-field class names findable through
 * ClassDesc, and that XbpGet derives from XbpSle and InvisibleGet from Get.
 */
#include "support/registry_check.h"

#include "editfield/xbpget.h"

namespace xb {
namespace {

TEST(EditFieldRegistryTest, FieldClassesAreFoundByNameAfterRegistration) {
  test::expectRegistered(registerEditFieldClasses,
                         {"XbpGet", "InvisibleGet", "XbpDispData", "XbpDispStatic", "qelXbpMle", "XbpSle", "Get"});
  EXPECT_TRUE(ClassDesc::find("XbpGet")->isDerivedFrom("XbpSle"));
  EXPECT_TRUE(ClassDesc::find("InvisibleGet")->isDerivedFrom("Get"));
}

}  // namespace
}  // namespace xb
