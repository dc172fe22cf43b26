// Deletions at the next start: a file written again after its deletion was
// requested (a reinstallation after a removal) is withdrawn from the list,
// and only that one. Where the system keeps no list, every request is
// refused and nothing is ever pending.
#include "platform/restart_delete.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform_error.h"
#include "test_temp_dir.h"

namespace vor::platform {
namespace {

class RestartDeleteTest : public vor::testing::TempDirTest {};

TEST_F(RestartDeleteTest, CancelWithdrawsOnlyTheNamedPendingDeletions) {
  const std::string kept = Path("uninstall.exe");
  const std::string other = Path("other.txt");
  ASSERT_TRUE(WriteAll(kept, "new copy"));
  ASSERT_TRUE(WriteAll(other, "still to go"));
  if (!KeepsDeleteAtRestartList()) {
    GTEST_SKIP() << "this system keeps no list of deletions for its next start";
  }
  ASSERT_TRUE(DeleteAtRestart(kept)) << OsErrorMessage(LastOsError());
  ASSERT_TRUE(DeleteAtRestart(other)) << OsErrorMessage(LastOsError());
  ASSERT_TRUE(DeleteAtRestartPending(kept));
  ASSERT_TRUE(DeleteAtRestartPending(other));

  EXPECT_TRUE(CancelDeleteAtRestart({kept, Path("never-requested.txt")}));
  EXPECT_FALSE(DeleteAtRestartPending(kept));
  EXPECT_TRUE(DeleteAtRestartPending(other));
  // Nothing pending for them any more: cancelling again changes nothing.
  EXPECT_TRUE(CancelDeleteAtRestart({kept}));
  EXPECT_TRUE(CancelDeleteAtRestart({other}));
  EXPECT_FALSE(DeleteAtRestartPending(other));
}

TEST_F(RestartDeleteTest, WithoutAListEveryRequestIsRefused) {
  if (KeepsDeleteAtRestartList()) {
    GTEST_SKIP() << "this system keeps a list of deletions for its next start";
  }
  const std::string file = Path("uninstall.exe");
  ASSERT_TRUE(WriteAll(file, "program"));
  EXPECT_FALSE(DeleteAtRestart(file));
  EXPECT_FALSE(DeleteAtRestartPending(file));
  EXPECT_TRUE(CancelDeleteAtRestart({file}));
  EXPECT_TRUE(FileExists(file));
}

TEST(RestartDeleteNoListTest, NothingToCancelIsNoFailure) {
  EXPECT_TRUE(CancelDeleteAtRestart({}));
}

}  // namespace
}  // namespace vor::platform
