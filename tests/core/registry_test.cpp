#include "support/registry_check.h"

#include "core/error.h"

namespace xb {
namespace {

TEST(CoreRegistryTest, CoreClassesAreFoundByNameAfterRegistration) {
  test::expectRegistered(registerCoreClasses, {"Object", "Error"});
}

// A class made at run time is registered with its descriptor and made by name.
TEST(CoreRegistryTest, ApplicationClassIsFoundAndMadeByName) {
  static const ClassDesc d("RegistryCustomer", &Object::staticClass(),
                           [](ClassDesc& c) { c.var("name", "?"); });
  auto* c = ClassDesc::find("registrycustomer");
  ASSERT_EQ(c, &d);
  EXPECT_EQ(GetMember(Value(c->create()), "NAME").str(), "?");
}

}  // namespace
}  // namespace xb
