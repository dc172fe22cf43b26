/*
 * Checks two steps of choosing a volume part size. ClassifyOSVersion maps a version and platform
 * id to a class number 1 to 8, or throws EVorError for versions it has no row for.
 * PartSizeForFileSystem maps a class, a file-system name and a root to a byte limit. The last test
 * runs GetMaxPartSize on a real temporary path. It compares the answer with the table for class 8
 * and the file system that the platform reports at that path's root.
 */
#include "container/volume/part_size.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/error.h"
#include "platform/fs.h"
#include "platform/test_temp_dir.h"

namespace vor {
namespace {

// Fills only the three fields the cases vary, so each table row can be written as three numbers.
platform::OSVersionInfo Version(uint32_t major, uint32_t minor, uint32_t platform_id) {
  platform::OSVersionInfo v;
  v.major = major;
  v.minor = minor;
  v.platform_id = platform_id;
  return v;
}

constexpr uint32_t k9x = platform::kPlatformWin32Windows;
constexpr uint32_t kNT = platform::kPlatformWin32NT;

TEST(ClassifyOSVersionTest, KnownAndNewerVersions) {
  struct Case {
    uint32_t major, minor, platform_id;
    int os_class;
  };
  // Rows from 5.3 on show that NT versions newer than the last known one fall into class 8 instead
  // of raising.
  const Case cases[] = {
      {3, 51, kNT, 4},
      {4, 0, k9x, 1},
      {4, 0, kNT, 5},
      {4, 10, k9x, 2},
      {4, 90, k9x, 3},
      {5, 0, kNT, 6},
      {5, 1, kNT, 7},
      {5, 2, kNT, 8},
      // Every NT version after 5.2 is the newest class.
      {5, 3, kNT, 8},
      {6, 0, kNT, 8},
      {6, 1, kNT, 8},
      {6, 2, kNT, 8},
      {6, 3, kNT, 8},
      {10, 0, kNT, 8},
      {11, 0, kNT, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyOSVersion(Version(c.major, c.minor, c.platform_id)), c.os_class)
        << c.major << "." << c.minor << " platform " << c.platform_id;
  }
}

TEST(ClassifyOSVersionTest, UnknownVersionsRaise) {
  // None of these has a row in the classifier: an NT 2.0, a 9x minor between the known ones, an NT
  // 4.3, a 9x with major 6, and an all-zero record.
  const platform::OSVersionInfo unknown[] = {
      Version(2, 0, kNT), Version(4, 5, k9x), Version(4, 3, kNT),
      Version(6, 0, k9x), Version(0, 0, 0),
  };
  for (const auto& v : unknown) {
    try {
      ClassifyOSVersion(v);
      // Reached only when no exception was thrown, so a version that is classified quietly fails
      // the test and prints which one.
      ADD_FAILURE() << v.major << "." << v.minor;
    } catch (const EVorError& e) {
      EXPECT_STREQ(e.what(), "Can't Identify OS version");
    }
  }
}

TEST(PartSizeForFileSystemTest, Table) {
  struct Case {
    int os_class;
    const char* fs;
    const char* root;
    int64_t expected;
  };
  // FAT32 gives 4294967295 for classes 6 and 8 but 2147483647 for classes 5 and 1. FAT gives
  // 1457664 on the A: and B: roots and 2147483647 on C:. CDFS, exFAT and a lower-case "ntfs" give
  // 0, and FS_UDF returns the free-byte argument.
  const Case cases[] = {
      {6, "FAT32", "C:\\", 4294967295LL},
      {8, "FAT32", "C:\\", 4294967295LL},
      {5, "FAT32", "C:\\", 2147483647LL},
      {1, "FAT32", "C:\\", 2147483647LL},
      {8, "NTFS", "C:\\", 0x7FFFFFFFFFFFFFFELL},
      {8, "FAT16", "C:\\", 2147483647LL},
      {8, "CDFS", "D:\\", 0},
      {8, "FS_UDF", "E:\\", 123456789LL},
      {8, "FAT", "A:\\", 1457664},
      {8, "FAT", "B:\\", 1457664},
      {8, "FAT", "C:\\", 2147483647LL},
      {8, "ntfs", "C:\\", 0},  // names compare with case
      {8, "exFAT", "C:\\", 0},
  };
  for (const Case& c : cases) {
    // The free-byte argument 123456789 goes to every row; only the FS_UDF row gives it back.
    EXPECT_EQ(PartSizeForFileSystem(c.os_class, c.fs, c.root, 123456789LL), c.expected)
        << c.os_class << " " << c.fs << " " << c.root;
  }
}

class GetMaxPartSizeTest : public vor::testing::TempDirTest {};

TEST_F(GetMaxPartSizeTest, TheTablesAnswerForTheFileSystemThere) {
  // The running system is NT-class (or reports itself so): the part size is
  // the newest class's for the file system the system reports at the root
  // of the path.
  const std::string path = Path("vol.dat");
  const std::optional<int64_t> size = GetMaxPartSize(path);
  ASSERT_TRUE(size.has_value()) << "no file system known for " << path;
  const std::string root = platform::ExtractRoot(path);
  std::string fs_name;
  ASSERT_TRUE(platform::GetVolumeFileSystemName(root, &fs_name)) << root;
  ASSERT_FALSE(fs_name.empty()) << root;
  // UDF's answer depends on free space, so the test reads the same free-byte count the function
  // would use. The other rows ignore the argument, as the table shows, so 0 is passed for them.
  const int64_t udf_free = fs_name == "FS_UDF" ? platform::GetDiskFreeBytesAvailable(root) : 0;
  // Class 8 is fixed here because the test expects the running system to classify as the newest NT
  // class.
  EXPECT_EQ(*size, PartSizeForFileSystem(8, fs_name, root, udf_free)) << fs_name << " at " << root;
}

}  // namespace
}  // namespace vor
