/*
 * Checks that registering the controller classes makes XbpGetController and XbpDialog findable by
 * name, with a getCallback method on the controller.
 */
#include "support/registry_check.h"

#include "controller/get_controller.h"

namespace xb {
namespace {

TEST(ControllerRegistryTest, TheControllerIsFoundByNameAfterRegistration) {
  test::expectRegistered(registerControllerClasses, {"XbpGetController", "XbpDialog"});
  EXPECT_NE(ClassDesc::find("XbpGetController")->findMethod("getCallback"), nullptr);
}

}  // namespace
}  // namespace xb
