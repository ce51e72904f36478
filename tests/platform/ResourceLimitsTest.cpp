/*
 * Checks that RaiseOpenFileLimit lifts a lowered soft limit on open files up to the hard limit,
 * and puts the original limits back afterwards.
 */
#include "platform/ResourceLimits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace platform {
namespace {

TEST(ResourceLimits, RaiseOpenFileLimitLiftsTheSoftLimitToTheHardOne) {
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  // The soft limit is lowered to 64, which this check keeps clearly below the hard limit, so the
  // raise can be seen.
  if (original.rlim_max < 128) GTEST_SKIP() << "hard limit too low to lower the soft one";
  rlimit lowered = original;
  lowered.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  EXPECT_TRUE(RaiseOpenFileLimit());
  rlimit raised{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
  EXPECT_EQ(raised.rlim_cur, original.rlim_max);
  // Puts the original limits back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &original);
}

}  // namespace
}  // namespace platform
