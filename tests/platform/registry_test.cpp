// The registry: keys written, read back and deleted with their subkeys, with
// the same rules on every system (the real registry under Wine, the
// process's own elsewhere).
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform_error.h"

namespace vor::platform {
namespace {

constexpr const char* kTestKey = "Software\\VOR tests\\Registry";
constexpr RegistryRoot kRoots[] = {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine};

const char* RootName(RegistryRoot root) {
  return root == RegistryRoot::kCurrentUser ? "current user" : "local machine";
}

std::string Below(const std::string& subkeys) { return std::string(kTestKey) + "\\" + subkeys; }

// Each test starts and ends without the test key in either root.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTestKey(); }
  void TearDown() override { RemoveTestKey(); }

  static void RemoveTestKey() {
    for (const RegistryRoot root : kRoots) {
      RegistryError error;
      ASSERT_TRUE(DeleteRegistryKey(root, kTestKey, &error)) << RootName(root) << error.message;
    }
  }

  static void ExpectMissing(RegistryRoot root, const std::string& path) {
    RegistryError error;
    EXPECT_EQ(RegistryKey::Open(root, path, &error), nullptr) << path;
    EXPECT_EQ(ClassifyOsError(error.code), OsErrorClass::kNotFound) << path << " " << error.code;
    EXPECT_FALSE(error.message.empty()) << path;
  }
};

TEST_F(RegistryTest, WrittenValuesReadBackAndDeletedWithSubkeys) {
  for (const RegistryRoot root : kRoots) {
    SCOPED_TRACE(RootName(root));
    RegistryError error;
    ExpectMissing(root, kTestKey);
    {
      // The missing parents are made with the key.
      auto key = RegistryKey::Create(root, Below("Sub\\Deeper"), &error);
      ASSERT_NE(key, nullptr) << error.message;
      EXPECT_TRUE(key->SetString("Text", "C:\\Program Files\\X y", &error)) << error.message;
      EXPECT_TRUE(key->SetString("Empty", "", &error)) << error.message;
      EXPECT_TRUE(key->SetNumber("One", 1, &error)) << error.message;
      EXPECT_TRUE(key->SetNumber("Big", 0xFFFFFFFEu, &error)) << error.message;
    }
    auto parent = RegistryKey::Create(root, kTestKey, &error);
    ASSERT_NE(parent, nullptr) << error.message;
    EXPECT_TRUE(parent->SetString("Top", "value", &error)) << error.message;
    parent.reset();

    auto read = RegistryKey::Open(root, Below("Sub\\Deeper"), &error);
    ASSERT_NE(read, nullptr) << error.message;
    std::string text;
    uint32_t number = 0;
    EXPECT_TRUE(read->GetString("Text", &text));
    EXPECT_EQ(text, "C:\\Program Files\\X y");
    EXPECT_TRUE(read->GetString("Empty", &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(read->GetNumber("One", &number));
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(read->GetNumber("Big", &number));
    EXPECT_EQ(number, 0xFFFFFFFEu);
    // Missing values and values of the other type are not found, and leave
    // the output alone.
    text = "before";
    number = 7;
    EXPECT_FALSE(read->GetString("One", &text));
    EXPECT_FALSE(read->GetNumber("Text", &number));
    EXPECT_FALSE(read->GetString("Missing", &text));
    EXPECT_FALSE(read->GetString("Top", &text));  // the parent's, not this key's
    EXPECT_EQ(text, "before");
    EXPECT_EQ(number, 7u);
    auto top = RegistryKey::Open(root, kTestKey, &error);
    ASSERT_NE(top, nullptr) << error.message;
    EXPECT_TRUE(top->GetString("Top", &text));
    EXPECT_EQ(text, "value");
    top.reset();

    // Deleting the parent takes the subkeys; a handle still open on one
    // neither reads nor writes, and a second deletion finds nothing.
    auto write = RegistryKey::Create(root, Below("Sub\\Deeper"), &error);
    ASSERT_NE(write, nullptr) << error.message;
    EXPECT_TRUE(DeleteRegistryKey(root, kTestKey, &error)) << error.message;
    ExpectMissing(root, kTestKey);
    ExpectMissing(root, Below("Sub\\Deeper"));
    EXPECT_FALSE(read->GetString("Text", &text));
    EXPECT_FALSE(write->GetString("Text", &text));
    error = RegistryError();
    EXPECT_FALSE(write->SetString("Text", "again", &error));
    EXPECT_NE(error.code, 0u);
    EXPECT_FALSE(error.message.empty());
    read.reset();
    write.reset();
    ExpectMissing(root, kTestKey);
    EXPECT_TRUE(DeleteRegistryKey(root, kTestKey, &error)) << error.message;
  }
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndAValueTakesItsLastType) {
  RegistryError error;
  auto key = RegistryKey::Create(RegistryRoot::kCurrentUser, Below("MixedCase"), &error);
  ASSERT_NE(key, nullptr) << error.message;
  ASSERT_TRUE(key->SetString("Location", "first", &error)) << error.message;
  key.reset();

  // Another spelling opens the same key, and its Create adds no second one.
  key = RegistryKey::Create(RegistryRoot::kCurrentUser, "SOFTWARE\\vor TESTS\\registry\\mixedCASE",
                            &error);
  ASSERT_NE(key, nullptr) << error.message;
  std::string text;
  EXPECT_TRUE(key->GetString("LOCATION", &text));
  EXPECT_EQ(text, "first");
  ASSERT_TRUE(key->SetString("location", "second", &error)) << error.message;
  key.reset();

  key = RegistryKey::Open(RegistryRoot::kCurrentUser, Below("MIXEDCASE"), &error);
  ASSERT_NE(key, nullptr) << error.message;
  EXPECT_TRUE(key->GetString("Location", &text));
  EXPECT_EQ(text, "second");
  // Opened for reading, the key refuses writes.
  error = RegistryError();
  EXPECT_FALSE(key->SetString("Location", "third", &error));
  EXPECT_EQ(ClassifyOsError(error.code), OsErrorClass::kAccessDenied) << error.code;
  EXPECT_FALSE(error.message.empty());
  EXPECT_TRUE(key->GetString("Location", &text));
  EXPECT_EQ(text, "second");

  // Written again as a number, the value is a number only.
  key = RegistryKey::Create(RegistryRoot::kCurrentUser, Below("MIXEDCASE"), &error);
  ASSERT_NE(key, nullptr) << error.message;
  ASSERT_TRUE(key->SetNumber("LoCaTiOn", 5, &error)) << error.message;
  uint32_t number = 0;
  EXPECT_TRUE(key->GetNumber("Location", &number));
  EXPECT_EQ(number, 5u);
  EXPECT_FALSE(key->GetString("Location", &text));
  key.reset();

  // Deleted under another spelling, it is gone for every spelling.
  EXPECT_TRUE(DeleteRegistryKey(RegistryRoot::kCurrentUser, Below("mixedcase"), &error))
      << error.message;
  ExpectMissing(RegistryRoot::kCurrentUser, Below("MixedCase"));
}

TEST_F(RegistryTest, TheRootsAreSeparate) {
  for (const RegistryRoot root : kRoots) {
    SCOPED_TRACE(RootName(root));
    const RegistryRoot other = root == RegistryRoot::kCurrentUser ? RegistryRoot::kLocalMachine
                                                                  : RegistryRoot::kCurrentUser;
    RegistryError error;
    auto key = RegistryKey::Create(root, Below("OneRoot"), &error);
    ASSERT_NE(key, nullptr) << error.message;
    ASSERT_TRUE(key->SetString("Where", RootName(root), &error)) << error.message;
    key.reset();
    ExpectMissing(other, Below("OneRoot"));
    // Deleting it from the other root leaves it.
    EXPECT_TRUE(DeleteRegistryKey(other, Below("OneRoot"), &error)) << error.message;
    key = RegistryKey::Open(root, Below("OneRoot"), &error);
    ASSERT_NE(key, nullptr) << error.message;
    std::string text;
    EXPECT_TRUE(key->GetString("Where", &text));
    EXPECT_EQ(text, RootName(root));
    key.reset();
    EXPECT_TRUE(DeleteRegistryKey(root, Below("OneRoot"), &error)) << error.message;
  }
}

}  // namespace
}  // namespace vor::platform
