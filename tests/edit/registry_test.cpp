/*
 * Checks that registering the edit classes makes "Get" findable by name.
 */
#include "support/registry_check.h"

#include "edit/get.h"

namespace xb {
namespace {

TEST(EditRegistryTest, EngineClassIsFoundByNameAfterRegistration) {
  test::expectRegistered(registerEditClasses, {"Get"});
}

}  // namespace
}  // namespace xb
