// Checks that a library's registration function makes its classes findable by name, in a
// test program that links that library alone (nothing else has touched its classes).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object.h"

namespace xb::test {

inline void expectRegistered(void (*registerClasses)(), const std::vector<std::string>& names) {
  registerClasses();
  std::vector<const ClassDesc*> first;
  for (const auto& n : names) {
    const ClassDesc* c = ClassDesc::find(cpUpper(n));  // names compare without regard to case
    ASSERT_NE(c, nullptr) << n << " is not registered";
    EXPECT_EQ(c->name(), n);
    first.push_back(c);
  }
  registerClasses();  // a second call changes nothing
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ClassDesc::find(names[i]), first[i]) << names[i];
}

}  // namespace xb::test
