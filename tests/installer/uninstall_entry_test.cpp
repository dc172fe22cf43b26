// The list-of-installed-programs entry: its values, and the key written,
// read back and removed only for its own installation folder.
#include "installer/engine/uninstall_entry.h"

#include <gtest/gtest.h>

#include "installer/uninstall_entries.h"
#include "package/install_error.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace vor {
namespace {

// The single path delimiter as a string, used to build expected paths.
const std::string kD(1, platform::PathDelimiter());

// An entry for a fixed application name installed in C:\Apps\T X, with t.exe as its program. Only
// the scope varies.
UninstallEntry Entry(bool all_users) {
  UninstallEntry entry;
  entry.app_name = "VOR Test App";
  entry.dest_dir = "C:" + kD + "Apps" + kD + "T X";
  entry.program_path = entry.dest_dir + kD + "t.exe";
  entry.all_users = all_users;
  return entry;
}

// The seven base values, in a fixed order. The uninstall strings quote uninstall.exe's path and
// add /U, plus /S for the quiet one. NoModify and NoRepair are numbers set to 1.
TEST(UninstallEntry, Values) {
  const std::vector<UninstallEntryValue> values = UninstallEntryValues(Entry(false));
  const std::string dest = "C:" + kD + "Apps" + kD + "T X";
  const struct {
    const char* name;
    bool is_number;
    std::string text;
    uint32_t number;
  } expected[] = {
      {"DisplayName", false, "VOR Test App", 0},
      {"DisplayIcon", false, dest + kD + "t.exe", 0},
      {"InstallLocation", false, dest, 0},
      {"UninstallString", false, "\"" + dest + kD + "uninstall.exe\" /U", 0},
      {"QuietUninstallString", false, "\"" + dest + kD + "uninstall.exe\" /U /S", 0},
      {"NoModify", true, "", 1},
      {"NoRepair", true, "", 1},
  };
  ASSERT_EQ(values.size(), std::size(expected));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].is_number, expected[i].is_number) << expected[i].name;
    if (expected[i].is_number) {
      EXPECT_EQ(values[i].number, expected[i].number) << expected[i].name;
    } else {
      EXPECT_EQ(values[i].text, expected[i].text) << expected[i].name;
    }
  }
  // A backslash in the name becomes an underscore, so "A\B" stays one key below Uninstall.
  EXPECT_EQ(UninstallKeyPath("A\\B"),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A_B");
}

// The job's version and publisher and the installed size follow, each only
// when there is one.
TEST(UninstallEntry, VersionPublisherAndSizeWhereKnown) {
  // Version, publisher and size follow NoRepair in that order: 7 base values plus 3 gives 10.
  UninstallEntry entry = Entry(true);
  entry.display_version = "2.0.1";
  entry.publisher = "Example Ltd";
  entry.estimated_size_kb = 1536;
  std::vector<UninstallEntryValue> values = UninstallEntryValues(entry);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[6].name, "NoRepair");
  EXPECT_EQ(values[7].name, "DisplayVersion");
  EXPECT_EQ(values[7].text, "2.0.1");
  EXPECT_EQ(values[8].name, "Publisher");
  EXPECT_EQ(values[8].text, "Example Ltd");
  EXPECT_EQ(values[9].name, "EstimatedSize");
  EXPECT_TRUE(values[9].is_number);
  EXPECT_EQ(values[9].number, 1536u);
  // An empty version and a zero size count as absent, so only Publisher is added: 7 + 1 gives 8,
  // with Publisher at index 7.
  entry.display_version.clear();
  entry.estimated_size_kb = 0;
  values = UninstallEntryValues(entry);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[7].name, "Publisher");
}

// Each test starts and ends without the test application's entries.
class UninstallEntryTest : public ::testing::Test {
 protected:
  // Constructed before each test and destroyed after it, deleting the test application's key in
  // both roots.
  const testing::UninstallEntriesRemoved entries_{{"VOR Test App"}};
};

// The values of the entry under root, compared with what it was written
// from.
void ExpectEntry(platform::RegistryRoot root, const UninstallEntry& entry) {
  platform::RegistryError error;
  // Open returns null when the key is missing; the ASSERT then leaves only this helper.
  auto key = platform::RegistryKey::Open(root, UninstallKeyPath(entry.app_name), &error);
  ASSERT_NE(key, nullptr) << error.message;
  for (const UninstallEntryValue& value : UninstallEntryValues(entry)) {
    std::string text;
    uint32_t number = 0;
    if (value.is_number) {
      EXPECT_TRUE(key->GetNumber(value.name, &number)) << value.name;
      EXPECT_EQ(number, value.number) << value.name;
    } else {
      EXPECT_TRUE(key->GetString(value.name, &text)) << value.name;
      EXPECT_EQ(text, value.text) << value.name;
    }
  }
}

// True when the entry's key can be opened under root.
bool EntryExists(platform::RegistryRoot root, const std::string& app_name) {
  platform::RegistryError error;
  return platform::RegistryKey::Open(root, UninstallKeyPath(app_name), &error) != nullptr;
}

TEST_F(UninstallEntryTest, WrittenReadBackAndRemovedForItsOwnFolderOnly) {
  for (const bool all_users : {false, true}) {
    SCOPED_TRACE(all_users ? "all users" : "this user");
    const UninstallEntry entry = Entry(all_users);
    const platform::RegistryRoot root =
        all_users ? platform::RegistryRoot::kLocalMachine : platform::RegistryRoot::kCurrentUser;
    // An entry is written to one root only; the other must stay empty.
    const platform::RegistryRoot other =
        all_users ? platform::RegistryRoot::kCurrentUser : platform::RegistryRoot::kLocalMachine;
    ASSERT_NO_THROW(WriteUninstallEntry(entry));
    ExpectEntry(root, entry);
    EXPECT_FALSE(EntryExists(other, entry.app_name));

    // Another installation's folder (of the same name) leaves it alone.
    std::string error_text;
    // A different folder counts as success but leaves the entry in place.
    EXPECT_TRUE(RemoveUninstallEntry(entry.app_name, "C:" + kD + "Elsewhere", &error_text));
    ExpectEntry(root, entry);
    // The folder matches without regard to case or a trailing delimiter.
    std::string upper = entry.dest_dir + kD;
    // Upper-cases the whole path and adds a trailing delimiter; removal must still match it.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(RemoveUninstallEntry(entry.app_name, upper, &error_text)) << error_text;
    EXPECT_FALSE(EntryExists(root, entry.app_name));
  }
}

// Written for the other scope, the same installation keeps one entry: the
// new one; another installation's entry there stays.
TEST_F(UninstallEntryTest, TheOtherScopesEntryGoesForTheSameFolderOnly) {
  const UninstallEntry mine = Entry(false);
  ASSERT_NO_THROW(WriteUninstallEntry(mine));
  const UninstallEntry everyone = Entry(true);
  // Writing the all-users entry for the same folder removes this user's entry.
  ASSERT_NO_THROW(WriteUninstallEntry(everyone));
  ExpectEntry(platform::RegistryRoot::kLocalMachine, everyone);
  EXPECT_FALSE(EntryExists(platform::RegistryRoot::kCurrentUser, mine.app_name));

  UninstallEntry elsewhere = Entry(false);
  elsewhere.dest_dir = "C:" + kD + "Other";
  // An entry for another folder stays in this user's root beside the all-users one.
  ASSERT_NO_THROW(WriteUninstallEntry(elsewhere));
  ExpectEntry(platform::RegistryRoot::kCurrentUser, elsewhere);
  ExpectEntry(platform::RegistryRoot::kLocalMachine, everyone);
}

TEST(UninstallEntry, ProgramWithoutANameIsRefused) {
  UninstallEntry entry = Entry(false);
  entry.app_name = "";
  // ADD_FAILURE is reached only if the write does not throw.
  try {
    WriteUninstallEntry(entry);
    ADD_FAILURE();
  } catch (const EInstallError& e) {
    // An empty name fails as a registry error with a fixed message.
    EXPECT_EQ(e.Kind(), InstallErrorKind::kRegistry);
    EXPECT_STREQ(e.what(), "The program has no name for the list of installed programs");
  }
}

}  // namespace
}  // namespace vor
