/*
 * Checks that registering the db classes makes both session classes findable by name.
 */
#include "support/registry_check.h"

#include "db/session.h"

namespace xb {
namespace {

TEST(DbRegistryTest, SessionClassesAreFoundByNameAfterRegistration) {
  test::expectRegistered(db::registerDbClasses, {"DacSession", "DacSessionClass"});
}

}  // namespace
}  // namespace xb
