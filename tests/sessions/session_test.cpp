// Short random sessions of both forms; the long runs are made with tools' random_session.
#include <gtest/gtest.h>

#include "sessions/session.h"

namespace xb::session {
namespace {

struct Case {
  FormKind form;
  uint64_t seed;
  long events;
};

class ShortSession : public ::testing::TestWithParam<Case> {};

TEST_P(ShortSession, KeepsEveryRule) {
  Options o;
  o.form = GetParam().form;
  o.seed = GetParam().seed;
  o.events = GetParam().events;
  const Result r = run(o);
  EXPECT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.events, o.events);
  // The stream reached what it is meant to reach: rebuilt forms, answered boxes, written values.
  EXPECT_GT(r.rebuilds, 1);
  EXPECT_GT(r.writes, 0);
  if (o.form == FormKind::generated) {
    EXPECT_GT(r.boxes, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ShortSession,
                         ::testing::Values(Case{FormKind::demo, 1, 3000}, Case{FormKind::generated, 1, 3000}),
                         [](const auto& info) { return std::string(formName(info.param.form)); });

}  // namespace
}  // namespace xb::session
