// The install record: its writer's bytes, and its parser's rules for the
// lines a removal may act on.
#include "package/install_record.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "package/install_error.h"
#include "platform/fs.h"
#include "platform/test_temp_dir.h"

namespace vor {
namespace {

// Turns '/' into the platform's delimiter, so each expected path is written once for every system.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::PathDelimiter();
  }
  return path;
}

// Copied files are sorted without regard to case and kept once: "a.TXT" is dropped as a repeat of
// "A.txt", and "b.txt" sorts before "Sub\c.dll" although 'S' comes before 'b' in ASCII.
TEST(InstallRecordWriter, CopiedFilesSortedOnceThenTheRestInItsOrder) {
  InstallRecord record;
  // The copy reports each non-empty file twice, in the container's order.
  for (const char* file : {"b.txt", "b.txt", "A.txt", "Sub\\c.dll", "a.TXT", "zero.dat"}) {
    record.AddCopiedFile(file);
  }
  // Ends the copied-file list; shortcuts, servers and execs added afterwards keep their order
  // (Z.lnk before A.lnk).
  record.EndCopy();
  record.AddShortcut("P\\App\\Z.lnk");
  record.AddShortcut("P\\App\\A.lnk");
  record.AddServer("D\\s.dll");
  record.AddExec("D\\after.exe");
  // The text starts with "*" and the name, and each entry ends with CRLF; servers carry "REG:" and
  // execs "Exec:".
  EXPECT_EQ(record.Text("My App"),
            "*My App\r\nA.txt\r\nb.txt\r\nSub\\c.dll\r\nzero.dat\r\nP\\App\\Z.lnk\r\n"
            "P\\App\\A.lnk\r\nREG:D\\s.dll\r\nExec:D\\after.exe\r\n");
}

class InstallRecordFileTest : public testing::TempDirTest {};

// A relative file, a desktop shortcut, and a server and an exec inside dest are each read back as
// their own kind, in the order they were written.
TEST_F(InstallRecordFileTest, WhatTheWriterSavesTheParserReadsBack) {
  const std::string dest = Path("App");
  ASSERT_TRUE(platform::CreateDirectory(dest));
  ShellFolders folders;
  folders.desktop = Path("Desktop");
  InstallRecord record;
  record.AddCopiedFile("Sub" + std::string(1, platform::PathDelimiter()) + "x.bin");
  record.EndCopy();
  record.AddShortcut(platform::JoinDiskPath(folders.desktop, "App.lnk"));
  record.AddServer(platform::JoinDiskPath(dest, "s.dll"));
  record.AddExec(platform::JoinDiskPath(dest, "x.exe"));
  const std::string path = platform::JoinDiskPath(dest, kInstallLogName);
  record.Save(path, "App");

  // The last argument false compares paths with case; the classification test shows true ignoring
  // it.
  const InstallLog log = ParseInstallLog(ReadAll(path), dest, folders, false);
  EXPECT_EQ(log.app_name, "App");
  const LogLineKind kinds[] = {LogLineKind::kFile, LogLineKind::kLink, LogLineKind::kServer,
                               LogLineKind::kExec};
  ASSERT_EQ(log.lines.size(), std::size(kinds));
  for (size_t i = 0; i < log.lines.size(); ++i) {
    EXPECT_EQ(log.lines[i].kind, kinds[i]) << log.lines[i].text;
  }

  // A record that cannot be written says so with its kind.
  const std::string unwritable = platform::JoinDiskPath(Path("missing"), kInstallLogName);
  try {
    record.Save(unwritable, "App");
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const EInstallError& e) {
    EXPECT_EQ(e.Kind(), InstallErrorKind::kLogWrite);
    // The runtime's text with the reason of the call that failed.
    const std::string start = "Cannot create file \"" + unwritable + "\". ";
    const std::string text = e.what();
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_GT(text.size(), start.size()) << "no reason given";
  }
}

// Each path gets its refusal reason and the number of parts it splits into; a refused path leaves
// parts empty.
TEST(InstallLogPaths, RelativePathRules) {
  const struct {
    const char* path;
    RefusalReason reason;
    size_t parts;
  } cases[] = {
      {"a.txt", RefusalReason::kNone, 1},
      {"Sub\\Data.bin", RefusalReason::kNone, 2},
      {"Sub/Deeper/x.y.z", RefusalReason::kNone, 3},
      {"console.txt", RefusalReason::kNone, 1},
      {"com10", RefusalReason::kNone, 1},
      {"..\\..\\x", RefusalReason::kParentFolder, 0},
      {"a\\..", RefusalReason::kParentFolder, 0},
      {"x.\\..\\y", RefusalReason::kParentFolder, 0},
      {"\\x", RefusalReason::kAbsolute, 0},
      {"\\\\server\\share\\x", RefusalReason::kAbsolute, 0},
      {"/etc/passwd", RefusalReason::kAbsolute, 0},
      {"C:\\x", RefusalReason::kDrive, 0},
      {"C:x", RefusalReason::kDrive, 0},
      {"a.txt:stream", RefusalReason::kDrive, 0},
      {"CON", RefusalReason::kDeviceName, 0},
      {"nul.txt", RefusalReason::kDeviceName, 0},
      {"Sub\\Lpt9", RefusalReason::kDeviceName, 0},
      {"aux .log", RefusalReason::kDeviceName, 0},
      {"CONIN$", RefusalReason::kDeviceName, 0},
      {"Sub\\conout$.txt", RefusalReason::kDeviceName, 0},
      {"", RefusalReason::kBadName, 0},
      {"a\\\\b", RefusalReason::kBadName, 0},
      {"a\\", RefusalReason::kBadName, 0},
      {".\\a", RefusalReason::kBadName, 0},
      {"a\\...", RefusalReason::kBadName, 0},
      {"x ", RefusalReason::kBadName, 0},
      {"*.*", RefusalReason::kBadName, 0},
      {"a?b", RefusalReason::kBadName, 0},
      {"tab\there", RefusalReason::kBadName, 0},
  };
  // "Sub/Deeper/x.y.z" gives 3 parts, so both '/' and '\' separate; "console.txt" and "com10" are
  // not device names, while "nul.txt" and "aux .log" are.
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(CheckRelativePath(c.path, &parts), c.reason) << c.path;
    EXPECT_EQ(parts.size(), c.parts) << c.path;
  }
}

// Quick Launch is empty, so "/q/My App.lnk" is refused instead of matching an empty prefix; a
// desktop shortcut counts only directly in the folder ("/k/x/..." is refused), while one in
// Programs may sit in subfolders.
TEST(InstallLogPaths, LinesClassified) {
  ShellFolders folders;
  folders.programs = Native("/p");
  folders.desktop = Native("/k/");
  folders.quick_launch = "";  // a failed lookup holds nothing
  const std::string bytes =
      "*My App\r\nREADME\r\n" + Native("/p/S/T/My App.lnk") + "\r\n" + Native("/k/My App.lnk") +
      "\r\n" + Native("/k/x/My App.lnk") + "\r\n" + Native("/q/My App.lnk") + "\r\ndoc.lnk\r\n" +
      "REG:" + Native("/d/s.dll") + "\r\nREG:" + Native("/dx/s.dll") + "\r\nExec:C:\\anything\r\n";
  // A "REG:" line outside "/d" is refused even when its path starts with "/d", as "/dx/s.dll"
  // shows; the Exec line is accepted with an empty path.
  const InstallLog log = ParseInstallLog(bytes, Native("/d"), folders, false);
  EXPECT_EQ(log.app_name, "My App");
  const struct {
    LogLineKind kind;
    RefusalReason reason;
    const char* path;
  } expected[] = {
      {LogLineKind::kFile, RefusalReason::kNone, "/d/README"},
      {LogLineKind::kLink, RefusalReason::kNone, "/p/S/T/My App.lnk"},
      {LogLineKind::kLink, RefusalReason::kNone, "/k/My App.lnk"},
      {LogLineKind::kRefused, RefusalReason::kLinkOutside, ""},
      {LogLineKind::kRefused, RefusalReason::kLinkOutside, ""},
      {LogLineKind::kFile, RefusalReason::kNone, "/d/doc.lnk"},
      {LogLineKind::kServer, RefusalReason::kNone, "/d/s.dll"},
      {LogLineKind::kRefused, RefusalReason::kServerOutside, ""},
      {LogLineKind::kExec, RefusalReason::kNone, ""},
  };
  ASSERT_EQ(log.lines.size(), std::size(expected));
  for (size_t i = 0; i < log.lines.size(); ++i) {
    EXPECT_EQ(log.lines[i].kind, expected[i].kind) << log.lines[i].text;
    EXPECT_EQ(log.lines[i].reason, expected[i].reason) << log.lines[i].text;
    EXPECT_EQ(log.lines[i].path, Native(expected[i].path)) << log.lines[i].text;
  }
  // in_programs marks only the shortcut found under the Programs folder.
  EXPECT_TRUE(log.lines[1].in_programs);
  EXPECT_FALSE(log.lines[2].in_programs);

  // Paths compare without regard to case where the system does so.
  const InstallLog windows =
      ParseInstallLog("*A\r\n" + Native("/K/a.lnk") + "\r\n", Native("/d"), folders, true);
  EXPECT_EQ(windows.lines[0].kind, LogLineKind::kLink);
  // "/K/a.lnk" matches the desktop "/k/" only when case is ignored; otherwise it is refused as
  // lying outside.
  const InstallLog posix =
      ParseInstallLog("*A\r\n" + Native("/K/a.lnk") + "\r\n", Native("/d"), folders, false);
  EXPECT_EQ(posix.lines[0].kind, LogLineKind::kRefused);
}

TEST(InstallLogPaths, NotALogIsRefusedWithItsKind) {
  // Empty bytes, a first line without "*", and "*" with no name are each rejected as not an
  // install log.
  for (const char* bytes : {"", "App\r\n", "*\r\nx\r\n"}) {
    SCOPED_TRACE(bytes);
    try {
      ParseInstallLog(bytes, "d", ShellFolders(), false);
      ADD_FAILURE() << "accepted";
    } catch (const EInstallError& e) {
      EXPECT_EQ(e.Kind(), InstallErrorKind::kNotAnInstallLog);
    }
  }
}

}  // namespace
}  // namespace vor
