// Running another program, and the library search: what the installer
// program and vorpack ask of the system besides files.
#include "platform/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_mode.h"
#include "platform/fs.h"
#include "platform/library_search.h"
#include "platform/shell.h"
#include "platform/test_temp_dir.h"

namespace vor::testing {
namespace {

bool OnWindows() { return platform::PathDelimiter() == '\\'; }

// The child program (argument_echo.cpp) copied into a folder whose name has
// a blank, as a program in "Program Files" would be: it writes the arguments
// it got into a file and ends with their number as its exit code.
class RunProgramTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const std::string built =
        platform::ExtractFilePath(platform::ExecutablePath()) + VOR_ARGUMENT_ECHO_NAME;
    const std::string bytes = ReadAll(built);
    ASSERT_FALSE(bytes.empty()) << built;
    ASSERT_TRUE(platform::CreateDirectory(Path("a folder")));
    echo_ = Path("a folder") + platform::PathDelimiter() + VOR_ARGUMENT_ECHO_NAME;
    ASSERT_TRUE(WriteAll(echo_, bytes));
    ASSERT_TRUE(platform::MakeExecutable(echo_));
  }

  // The arguments the child received, in order.
  std::vector<std::string> Received(const std::string& file) {
    const std::string bytes = ReadAll(file);
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "the last argument has no end";
    return arguments;
  }

  std::string echo_;
};

TEST_F(RunProgramTest, ArgumentsArriveWholeAndTheExitCodeComesBack) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"plain"},
      {"a b", "  two  blanks ", "", "tab\there"},
      {"\"c\"", "say \"hi\" now", "\"", "\"\""},
      {"back\\slash", "C:\\Program Files\\X\\", "trail\\", "\\\\server\\share"},
      {"\\\"", "x\\\\\"y", "a\\\\b c", "end\\\\"},
  };
  int index = 0;
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // The output file's own path has a blank too.
    const std::string out = Path("received " + std::to_string(index++) + ".txt");
    std::vector<std::string> all = {out};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const platform::ProgramRun run = platform::RunProgram(echo_, all);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.not_found);
    EXPECT_EQ(run.exit_code, static_cast<int>(arguments.size()));
    EXPECT_EQ(Received(out), arguments);
  }
}

TEST(RunProgram, MissingProgramsAreNotStarted) {
  const platform::ProgramRun missing = platform::RunProgram("no-such-program-here", {});
  EXPECT_FALSE(missing.started);
  EXPECT_TRUE(missing.not_found);
  EXPECT_FALSE(missing.error.empty());
}

TEST(LibrarySearch, NarrowedAndSystemPaths) {
  const platform::LibrarySearch search = platform::RestrictLibrarySearch();
  const std::string path = platform::SystemLibraryPath("riched20.dll");
  if (OnWindows()) {
    EXPECT_NE(search, platform::LibrarySearch::kUnchanged);
    ASSERT_GT(path.size(), 13u);
    EXPECT_EQ(path.substr(path.size() - 13), "\\riched20.dll");
    EXPECT_TRUE(platform::FileExists(path)) << path;
  } else {
    EXPECT_EQ(search, platform::LibrarySearch::kUnchanged);
    EXPECT_EQ(path, "riched20.dll");
  }
}

}  // namespace
}  // namespace vor::testing
