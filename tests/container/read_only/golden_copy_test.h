// A copy of a stored container in a fresh temporary folder, for tests that
// open it as the installer opens its own and then check that no byte of it
// moved.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/test_temp_dir.h"

namespace vor::testing {

class GoldenCopyTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* data_dir = std::getenv("VOR_TEST_DATA");
    ASSERT_NE(data_dir, nullptr) << "VOR_TEST_DATA names the folder of the stored containers";
    original_ = ReadAll(std::string(data_dir) + "/golden-plain.cfr");
    ASSERT_FALSE(original_.empty());
    ASSERT_TRUE(WriteAll(File(), original_));
  }

  // The copy's path.
  std::string File() const { return Path("job.cfr"); }

  // The stored container's bytes, as copied.
  std::string original_;
};

}  // namespace vor::testing
