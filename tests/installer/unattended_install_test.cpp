// The unattended installation: the installation run without a window, the
// command line's choices over the job's, messages to the log file and the
// exit codes.
#include "installer/engine/unattended_install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container/coffer.h"
#include "installer/engine/copy_meter.h"
#include "installer/engine/destination_check.h"
#include "installer/engine/exit_codes.h"
#include "installer/engine/installed_copy.h"
#include "installer/engine/notes.h"
#include "installer/engine/space_needed.h"
#include "installer/engine/uninstall_entry.h"
#include "installer/engine/uninstaller_image.h"
#include "installer/installer_fixture.h"
#include "installer/uninstall_entries.h"
#include "platform/fs.h"

namespace vor {
namespace {

using C = ControlId;
using testing::StoredFile;

// The single path delimiter as a string, joined between path parts so that the expected paths
// match the platform's own.
const std::string kD(1, platform::PathDelimiter());

// Each test runs the installer in silent mode against fake shell services, installed-copy records
// and free-space answers, then checks the files, shortcuts, log file and exit code it produced.
class UnattendedInstallTest : public testing::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // Folders are set here, and again after each reset of fakes_ in the looped tests, because a
    // fresh FakeServices holds none of them.
    SetUpFolders();
  }

  void SetUpFolders() {
    fakes_.shell.programs = "U" + kD + "Programs";
    fakes_.shell.desktop = "U" + kD + "Desktop";
    fakes_.shell.common_programs = dir_;  // writable: the all-users test passes
    fakes_.shell.common_desktop = "A" + kD + "Desktop";
    fakes_.shell.app_data = "U" + kD + "AppData";
    // quick_ is kept as a member so expected shortcut paths and log lines can name the
    // quick-launch folder.
    quick_ =
        "U" + kD + "AppData" + kD + "Microsoft" + kD + "Internet Explorer" + kD + "Quick Launch";
    // Only these three folders are listed in the fake shell's folders; the Start-menu roots are
    // left out.
    fakes_.shell.folders = {"U" + kD + "Desktop", "A" + kD + "Desktop", quick_};
    // The destination holds a space. Every test puts /D= last in the arguments and leaves it
    // unquoted.
    dest_ = Path("Apps") + kD + "T X";
  }

  // Builds an installer for application T with one Start-menu entry pointing at t.exe and two
  // program files, one of them in a subfolder. extra_ini is appended to JOB.INI. Its ProgramDir,
  // Path("Job"), is where the files go when no /D= is given.
  std::string Program(const std::string& extra_ini = "") {
    return MakeInstaller({
        {"\\JOB.INI",
         "Appname=T\r\nExename=t.exe\r\nProgramDir=" + Path("Job") + "\r\n" + extra_ini},
        {"\\MENU.DAT", "Path=T\r\nT=PDIR\\t.exe\r\n"},
        {"\\Programfiles\\t.exe", "program"},
        {"\\Programfiles\\Doc\\read me.txt", "text"},
    });
  }

  // Runs the installer as "<program> <arguments>" would with /S.
  int RunSilent(const std::string& program, const std::string& arguments) {
    // Every argument string used here must switch silent mode on, "/s" in lower case included.
    const InstallerCommandLine command_line = ParseCommandLine(arguments);
    EXPECT_TRUE(command_line.silent);
    // The log is replaced on each run and kept in the fixture, so a test can read both its
    // messages and its /LOG file after the run returns.
    log_ = std::make_unique<SilentLog>(command_line.log_file);
    // The fakes' installed copies and free-space function are passed in, so each test decides what
    // is already installed and how much room a drive has.
    return RunUnattendedInstallation(program, command_line, fakes_.shell, *log_, &fakes_.installed,
                                     fakes_.free_bytes);
  }

  // Returns the saved shortcut files in the order they were saved; tests compare this order
  // exactly.
  std::vector<std::string> LinkFiles() {
    std::vector<std::string> files;
    for (const auto& link : fakes_.shell.FakeLink().saved) files.push_back(link.file);
    return files;
  }

  std::string dest_;
  std::string quick_;
  std::unique_ptr<SilentLog> log_;
};

TEST_F(UnattendedInstallTest, TheCommandLineDecidesWhatTheWizardWouldAsk) {
  // One silent run and what it should produce: where the shortcuts go, which ones are made, and
  // whether t.exe is launched.
  struct Case {
    const char* arguments;  // /D= is added unless the job's folder is meant
    bool job_folder;
    bool common_writable;  // the all-users test passes
    bool all_users;        // the Start-menu and desktop folders used
    bool desktop;
    bool quick;
    bool launch;
  };
  // The fifth case has no switch and an unwritable all-users folder, so it falls back to this
  // user's folders. The sixth shows that /ALLUSERS keeps the all-users folders even then. The
  // third shows that switches match in any case.
  const Case cases[] = {
      {"/S", false, true, true, true, true, false},
      {"/S", true, true, true, true, true, false},
      {"/s /currentuser /nodesktop", false, true, false, false, true, false},
      {"/S /NOQUICKLAUNCH /LAUNCH", false, true, true, true, false, true},
      {"/S", false, false, false, true, true, false},
      {"/S /ALLUSERS", false, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + std::string(c.job_folder ? " (job folder)" : ""));
    // Fresh fakes per case, so that shortcuts and launches from earlier cases do not pile up in
    // the expected lists.
    fakes_ = testing::FakeServices();
    SetUpFolders();
    // A Programs folder under a folder that does not exist makes the all-users writability test
    // fail.
    if (!c.common_writable) fakes_.shell.common_programs = Path("missing") + kD + "Programs";
    const std::string dest = c.job_folder ? Path("Job") : dest_;
    const std::string program = Program();
    // For the job-folder case, /D= is left out and the files must land in the ProgramDir from
    // JOB.INI.
    const std::string arguments = std::string(c.arguments) + (c.job_folder ? "" : " /D=" + dest_);

    EXPECT_EQ(RunSilent(program, arguments), kExitInstalled);
    EXPECT_TRUE(log_->Messages().empty());
    EXPECT_EQ(ReadAll(dest + kD + "t.exe"), "program");
    EXPECT_EQ(ReadAll(dest + kD + "Doc" + kD + "read me.txt"), "text");
    // Without Uninstall= in JOB.INI, no uninstaller is copied.
    EXPECT_FALSE(platform::FileExists(dest + kD + "uninstall.exe"));

    // Expected shortcut order: Start-menu entry in the T subfolder, then desktop, then quick
    // launch.
    std::vector<std::string> links = {
        (c.all_users ? fakes_.shell.common_programs : fakes_.shell.programs) + kD + "T" + kD +
        "T.lnk"};
    if (c.desktop) {
      links.push_back((c.all_users ? fakes_.shell.common_desktop : fakes_.shell.desktop) + kD +
                      "T.lnk");
    }
    if (c.quick) links.push_back(quick_ + kD + "T.lnk");
    EXPECT_EQ(LinkFiles(), links);

    // install.log starts with "*" and the application name, then the program files relative to the
    // destination with backslashes, then each shortcut's full path, all with CRLF endings.
    std::string log = "*T\r\nDoc\\read me.txt\r\nt.exe\r\n";
    for (const std::string& link : links) log += link + "\r\n";
    EXPECT_EQ(ReadAll(dest + kD + "install.log"), log);

    std::vector<std::pair<std::string, std::string>> launches;
    // /LAUNCH opens the installed t.exe with empty arguments.
    if (c.launch) launches.emplace_back(dest + kD + "t.exe", "");
    EXPECT_EQ(fakes_.shell.launched, launches);
    // Removed so that the next case's file checks start from an empty destination.
    platform::RemoveDirectoryTree(dest);
  }
}

// The same choices made through the wizard pages must produce an install.log identical to the one
// written in silent mode.
TEST_F(UnattendedInstallTest, WritesTheSameLogAsTheWizardForTheSameChoices) {
  const std::string program = Program();
  ASSERT_EQ(RunSilent(program, "/S /NODESKTOP /D=" + dest_), kExitInstalled);
  const std::string silent_log = ReadAll(dest_ + kD + "install.log");
  // Cleared so that the wizard run writes into a fresh destination.
  platform::RemoveDirectoryTree(Path("Apps"));

  fakes_ = testing::FakeServices();
  SetUpFolders();
  Show(program);
  form_->SetText(C::eDestDir, dest_);
  form_->Click(C::bNext);
  form_->Click(C::cbAgree);
  form_->Click(C::bNext);
  form_->Click(C::bNext);
  // A single click here matches /NODESKTOP; the equal logs below require that the box started
  // checked.
  form_->Click(C::cbDesktop);
  form_->Click(C::bNext);
  form_->Click(C::bNext);
  ASSERT_EQ(form_->ActivePage(), C::tsComplete);
  EXPECT_EQ(ReadAll(dest_ + kD + "install.log"), silent_log);
  // Guards against both logs being equal only because neither run made any shortcut.
  EXPECT_NE(silent_log.find("T.lnk"), std::string::npos);
}

// Each failure kind gives its exit code, and its message stands at the start of a line in the /LOG
// file.
TEST_F(UnattendedInstallTest, FailuresEndWithTheirCodeAndTheirMessageInTheLogFile) {
  struct Case {
    const char* what;
    int code;
    const char* message_start;  // the first message; the program's path follows when "'"
  };
  // A missing desktop shortcut is the one case that still ends with kExitInstalled; only its
  // message is logged.
  const Case cases[] = {
      {"no container", kExitContainerError, "Cannot open file '"},
      {"a damaged file", kExitCopyError,
       "There was an error in the file copy.  Installation may not be complete\r\n\r\n"
       "Reboot your system and try the installation again.\r\n"},
      {"install.log is a folder", kExitLogWriteError, "Cannot create file \""},
      {"no desktop shortcut", kExitInstalled, "The desktop icon could not be created\r\n\r\n"},
      {"a relative destination", kExitUsage, kDestinationMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes_ = testing::FakeServices();
    SetUpFolders();
    const std::string what = c.what;
    std::string program = Program();
    if (what == "no container") {
      // The bare stub has no container behind it, so opening the job's container fails.
      program = Path("bare.exe");
      ASSERT_TRUE(WriteAll(program, Stub()));
    } else if (what == "a damaged file") {
      // One bit of a stored file's compressed bytes flipped on disk.
      std::string noise;
      // The top byte of each step of a linear congruential sequence fills 12000 bytes. The assert
      // below requires a slice of them to appear verbatim in the built program.
      for (uint32_t x = 7; noise.size() < 12000;) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
      }
      program =
          MakeInstaller({{"\\JOB.INI", "Appname=T\r\n"}, {"\\Programfiles\\b.bin", noise}}, "", 1);
      std::string bytes = ReadAll(program);
      // A 64-byte slice from offset 9000 locates the stored data inside the program's bytes.
      const size_t at = bytes.find(noise.substr(9000, 64));
      ASSERT_NE(at, std::string::npos);
      // Flips one bit ten bytes into that slice. The copy then fails, giving kExitCopyError.
      bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 0x20);
      ASSERT_TRUE(WriteAll(program, bytes));
    } else if (what == "install.log is a folder") {
      // A folder named install.log makes writing the log file fail after the copy.
      ASSERT_TRUE(platform::CreateDirectory(Path("Apps")) && platform::CreateDirectory(dest_) &&
                  platform::CreateDirectory(dest_ + kD + "install.log"));
    } else if (what == "no desktop shortcut") {
      // Makes the fake shell fail only the desktop shortcut.
      fakes_.shell.FakeLink().fail_when_named = "Desktop";
    }
    // Without the Path() prefix the destination is relative, and it is refused as a usage error.
    const std::string dest =
        what == "a relative destination" ? std::string("Apps") + kD + "T X" : dest_;
    // The log file name holds a space, so /LOG= is quoted as a whole in the arguments.
    const std::string log_file = Path("setup log.txt");
    EXPECT_EQ(RunSilent(program, "/S \"/LOG=" + log_file + "\" /D=" + dest), c.code);
    ASSERT_FALSE(log_->Messages().empty());
    // The message stands in the file where it came, among the steps.
    const std::string logged = ReadAll(log_file);
    std::string start = c.message_start;
    // A start ending in a quote is completed with the program's path, the closing quote and CRLF.
    // For example, "Cannot open file '" becomes "Cannot open file '<bare.exe path>'\r\n".
    if (start.back() == '\'') start += program + "'\r\n";
    const size_t at = logged.find(start);
    ASSERT_NE(at, std::string::npos) << logged;
    // The message must begin a line: either at offset 0 or right after a CRLF.
    EXPECT_TRUE(at == 0 || logged.compare(at - 2, 2, "\r\n") == 0) << logged;
    platform::DeleteFile(log_file);
    platform::RemoveDirectoryTree(Path("Apps"));
  }
}

// A /LOG file in a missing folder changes only the exit code: the files are still installed.
TEST_F(UnattendedInstallTest, ALogFileThatCannotBeWrittenFailsACleanRun) {
  const std::string program = Program();
  EXPECT_EQ(RunSilent(program, "/S \"/LOG=" + Path("no folder") + kD + "log.txt\" /D=" + dest_),
            kExitLogWriteError);
  EXPECT_EQ(ReadAll(dest_ + kD + "t.exe"), "program");
  // A clean run's log file holds every step with its result.
  platform::RemoveDirectoryTree(Path("Apps"));
  // The second run writes the log beside the test files. Shortcuts go to the all-users folders,
  // since common_programs is writable here.
  EXPECT_EQ(RunSilent(program, "/S /LOG=" + Path("log.txt") + " /D=" + dest_), kExitInstalled);
  const std::string folder = fakes_.shell.common_programs + kD + "T" + kD;
  // One line per step, in order: destination, copy count (2 files), Start-menu folder, three
  // shortcuts, then install.log.
  EXPECT_EQ(ReadAll(Path("log.txt")), "Destination " + dest_ + ": accepted\r\n" + "Copy into " +
                                          dest_ +
                                          ": 2 files\r\n"
                                          "Start-menu folder " +
                                          folder +
                                          ": ready\r\n"
                                          "Shortcut " +
                                          folder +
                                          "T.lnk: created\r\n"
                                          "Shortcut " +
                                          fakes_.shell.common_desktop + kD +
                                          "T.lnk: created\r\n"
                                          "Shortcut " +
                                          quick_ + kD +
                                          "T.lnk: created\r\n"
                                          "install.log " +
                                          dest_ + kD + "install.log: written\r\n");
}

// Postexec opens only when /POSTEXEC asks for it; its Exec: line records
// that it was opened.
TEST_F(UnattendedInstallTest, PostexecOpensOnlyWithItsSwitch) {
  // A job whose EXECS.DAT names t.exe in the program folder as the file to open after installing.
  const std::string program = MakeInstaller({
      {"\\JOB.INI", "Appname=T\r\nExename=t.exe\r\n"},
      {"\\EXECS.DAT", "Postexec=PDIR\\t.exe\r\n"},
      {"\\Programfiles\\t.exe", "program"},
  });
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "/POSTEXEC" : "without /POSTEXEC");
    fakes_ = testing::FakeServices();
    SetUpFolders();
    const std::string log_file = Path("log.txt");
    EXPECT_EQ(RunSilent(program, std::string("/S ") + (asked ? "/POSTEXEC " : "") +
                                     "/LOG=" + log_file + " /D=" + dest_),
              kExitInstalled);
    // The Exec: line and the step text use a backslash here, whatever the platform delimiter is.
    const std::string post = dest_ + "\\t.exe";
    std::vector<std::pair<std::string, std::string>> launched;
    if (asked) launched.emplace_back(post, "");
    EXPECT_EQ(fakes_.shell.launched, launched);
    // The install.log holds an Exec: line only when /POSTEXEC was given.
    EXPECT_EQ(ReadAll(dest_ + kD + "install.log").find("Exec:" + post) != std::string::npos, asked);
    // The /LOG step line differs between the two cases.
    const std::string step =
        "Postexec " + post + (asked ? ": could not be opened" : ": not opened, not asked for");
    EXPECT_NE(ReadAll(log_file).find(step + "\r\n"), std::string::npos) << ReadAll(log_file);
    platform::RemoveDirectoryTree(Path("Apps"));
  }
}

// The application installed already: its folder without /D=, /D= naming
// it, or /FORCE; another folder ends with exit code 1 and installs nothing.
TEST_F(UnattendedInstallTest, AnInstalledCopyDecidesTheFolderUnlessForced) {
  // The folder recorded for the already installed copy of T.
  const std::string installed = Path("Old") + kD + "T";
  struct Case {
    std::string arguments;
    int code;
    std::string folder;  // where t.exe lands; "" for nowhere
  };
  // A trailing delimiter in /D= still names the installed folder. A different folder is refused
  // with kExitUsage unless /FORCE is given.
  const Case cases[] = {
      {"/S", kExitInstalled, installed},
      {"/S /D=" + installed + kD, kExitInstalled, installed},
      {"/S /D=" + dest_, kExitUsage, ""},
      {"/S /FORCE /D=" + dest_, kExitInstalled, dest_},
  };
  const std::string program = Program();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fakes_ = testing::FakeServices();
    SetUpFolders();
    // Registers T as already installed in the Old folder.
    fakes_.installed.copies["T"] = {installed, false, ""};
    EXPECT_EQ(RunSilent(program, c.arguments), c.code);
    // t.exe must exist in the expected folder and in no other; an empty folder means nothing was
    // installed.
    for (const std::string& folder : {installed, dest_}) {
      EXPECT_EQ(platform::FileExists(folder + kD + "t.exe"), folder == c.folder) << folder;
    }
    if (c.code == kExitUsage) {
      ASSERT_EQ(log_->Messages().size(), 1u);
      EXPECT_EQ(log_->Messages()[0], ReinstallRefusal("T", installed, dest_));
      // A refusal happens before any shortcut is made.
      EXPECT_TRUE(fakes_.shell.FakeLink().saved.empty());
    }
    platform::RemoveDirectoryTree(Path("Old"));
    platform::RemoveDirectoryTree(Path("Apps"));
  }
}

TEST_F(UnattendedInstallTest, UninstallKeyAddsTheUninstallerAndLeavesTheLogAlone) {
  // Removes T's entries in both registry roots before and after this test, since
  // RegistryInstalledPrograms reads the real registry.
  const testing::UninstallEntriesRemoved entries({"T"});
  const std::string plain = Program();
  ASSERT_EQ(RunSilent(plain, "/S /D=" + dest_), kExitInstalled);
  const std::string plain_log = ReadAll(dest_ + kD + "install.log");
  // Without the key no entry is written.
  RegistryInstalledPrograms registry;
  InstalledCopy copy;
  EXPECT_FALSE(registry.Find("T", &copy)) << copy.folder;
  platform::RemoveDirectoryTree(Path("Apps"));

  // Uninstall=1 in JOB.INI asks for the uninstaller and the installed-programs entry.
  const std::string program = Program("Uninstall=1\r\n");
  fakes_ = testing::FakeServices();
  SetUpFolders();
  EXPECT_EQ(RunSilent(program, "/S /D=" + dest_), kExitInstalled);
  EXPECT_TRUE(log_->Messages().empty());
  // install.log is identical with and without the key, so the uninstaller is not listed in it.
  EXPECT_EQ(ReadAll(dest_ + kD + "install.log"), plain_log);
  // The program's own bytes without the container behind them.
  EXPECT_EQ(ReadAll(dest_ + kD + "uninstall.exe"), Stub());
  // The entry names the folder, for all users (their folders are writable
  // here); removed for that folder, it is gone.
  ASSERT_TRUE(registry.Find("T", &copy));
  EXPECT_EQ(copy.folder, dest_);
  // All users, because common_programs points at the writable test folder.
  EXPECT_TRUE(copy.all_users);
  std::string error;
  // Removal names the folder the entry was written for.
  EXPECT_TRUE(RemoveUninstallEntry("T", dest_, &error)) << error;
  EXPECT_FALSE(registry.Find("T", &copy)) << copy.folder;
  platform::RemoveDirectoryTree(Path("Apps"));

  // A job without a name gets no entry: reported, the files stay.
  const std::string nameless =
      MakeInstaller({{"\\JOB.INI", "Uninstall=1\r\n"}, {"\\Programfiles\\t.exe", "program"}});
  fakes_ = testing::FakeServices();
  SetUpFolders();
  // A job with Uninstall=1 but no Appname ends with kExitCopyError and one message, after the
  // files and install.log are already written.
  EXPECT_EQ(RunSilent(nameless, "/S /D=" + dest_), kExitCopyError);
  ASSERT_EQ(log_->Messages().size(), 1u);
  EXPECT_EQ(ReadAll(dest_ + kD + "t.exe"), "program");
  EXPECT_TRUE(platform::FileExists(dest_ + kD + "install.log"));
}

// /S checks the destination as the wizard does before any change: the room
// counts the files, the uninstaller and install.log, and a refusal ends
// with its own code, its reason in the /LOG file and nothing on disk.
TEST_F(UnattendedInstallTest, TheDestinationIsCheckedBeforeAnyChange) {
  // Both programs are made as setup.exe: the first is kept under its own name.
  const std::string with_uninstaller = Path("with-uninstaller.exe");
  // Copied under its own name before the next Program() call builds setup.exe again.
  ASSERT_TRUE(WriteAll(with_uninstaller, ReadAll(Program("Uninstall=1\r\n"))));
  const std::string program = Program();
  uint64_t files = 0;
  uint64_t log_bound = 0;
  {
    const std::unique_ptr<TCoffer> container = OpenJobContainer(program);
    Job job;
    ReadJob(*container, &job);
    const ProgramFilesSizes sizes = MeasureProgramFiles(*container);
    files = sizes.total;
    // An upper bound on install.log's size, from the job and the measured program files.
    log_bound = InstallLogBytes(job, sizes);
    // The uninstaller adds its program, nothing else.
    const std::unique_ptr<TCoffer> other = OpenJobContainer(with_uninstaller);
    Job other_job;
    ReadJob(*other, &other_job);
    // The uninstaller's room is the size of the program image itself.
    EXPECT_EQ(InstallationBytes(*other, other_job, with_uninstaller),
              files + log_bound + static_cast<uint64_t>(ProgramImageSize(with_uninstaller)));
  }
  // 7 bytes for "program" plus 4 for "text".
  ASSERT_EQ(files, 11u);  // "program" and "text"
  const uint64_t image = static_cast<uint64_t>(ProgramImageSize(with_uninstaller));
  ASSERT_TRUE(WriteAll(Path("plain"), "x"));
  // A path below a plain file, so the destination folder cannot be created there.
  const std::string below_file = Path("plain") + kD + "T";
  struct Case {
    const char* what;
    std::string program;
    std::string dest;
    int64_t free;  // -1: the room cannot be told
    int code;
    std::string reason;  // the refusal's second line; "" when accepted
  };
  // Builds the refusal's second line: the destination's root, the needed size as text and in
  // bytes, then the free size.
  const auto no_room = [&](uint64_t needed, int64_t free) {
    return "There is not enough space on " + platform::ExtractRoot(dest_) +
           " for it: " + ByteSizeText(needed) + " (" + std::to_string(needed) +
           " bytes) required, " + ByteSizeText(static_cast<uint64_t>(free)) + " available.";
  };
  const auto free = [](uint64_t bytes) { return static_cast<int64_t>(bytes); };
  // The room needed with the uninstaller: the files, the program image and the log bound.
  const uint64_t all = files + image + log_bound;
  // Free space equal to the need is accepted; one byte short (all - 1) is refused. The plain
  // program needs only files + log_bound.
  const Case cases[] = {
      {"an empty drive", program, dest_, 0, kExitDestinationRefused, no_room(files + log_bound, 0)},
      {"room for the files only", program, dest_, free(files), kExitDestinationRefused,
       no_room(files + log_bound, free(files))},
      {"room for the files and the log", program, dest_, free(files + log_bound), kExitInstalled,
       ""},
      {"the files and the log fit, the uninstaller does not", with_uninstaller, dest_,
       free(files + log_bound), kExitDestinationRefused, no_room(all, free(files + log_bound))},
      {"the uninstaller fits, the log does not", with_uninstaller, dest_, free(all - 1),
       kExitDestinationRefused, no_room(all, free(all - 1))},
      {"a file where the folder would be", program, below_file, -1, kExitDestinationRefused,
       "The folder cannot be created: " + Path("plain") + " is a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes_ = testing::FakeServices();
    SetUpFolders();
    // Every drive reports c.free bytes; -1 means the room cannot be told, and that case is refused
    // for another reason first.
    fakes_.free_bytes = [&c](const std::string&) { return c.free; };
    const std::string log_file = Path("log.txt");
    EXPECT_EQ(RunSilent(c.program, "/S /LOG=" + log_file + " /D=" + c.dest), c.code)
        << ReadAll(log_file);
    if (c.reason.empty()) {
      EXPECT_TRUE(platform::FileExists(c.dest + kD + "t.exe"));
      // The bound holds: install.log is no longer than counted.
      EXPECT_LE(ReadAll(c.dest + kD + "install.log").size(), log_bound);
    } else {
      // The first line and the reason are joined by a lone carriage return.
      const std::string message = "Cannot install into \"" + c.dest + "\".\r" + c.reason;
      EXPECT_EQ(log_->Messages(), std::vector<std::string>{message});
      // The log file holds the message as rewritten by LogLines.
      EXPECT_NE(ReadAll(log_file).find(LogLines(message)), std::string::npos);
      // Nothing was made: no folder, file, shortcut or server.
      EXPECT_FALSE(platform::DirectoryExists(Path("Apps")));
      EXPECT_EQ(ReadAll(Path("plain")), "x");
      EXPECT_TRUE(fakes_.shell.FakeLink().saved.empty());
      EXPECT_TRUE(fakes_.shell.created_folders.empty());
    }
    platform::DeleteFile(log_file);
    platform::RemoveDirectoryTree(Path("Apps"));
  }
}

// Each part between dots is compared as a number, so 10 is newer than 9. Missing parts count as
// zero, as in "2.0" against "2", and surrounding spaces are ignored. Anything else with letters,
// empty parts or a trailing dot gives kUnknown.
TEST(VersionOrderTest, DottedNumbersCompareByTheirParts) {
  const struct {
    const char* version;
    const char* other;
    VersionOrder order;
  } cases[] = {
      {"1.10", "1.9", VersionOrder::kNewer},
      {"1.9", "1.10", VersionOrder::kOlder},
      {"2.0", "2", VersionOrder::kSame},
      {"1.0.1", "1", VersionOrder::kNewer},
      {" 3.2 ", "3.2", VersionOrder::kSame},
      {"1.0", "2.0", VersionOrder::kOlder},
      {"10", "9.99", VersionOrder::kNewer},
      // Not a dotted number: the order is unknown, and refuses nothing.
      {"", "1.0", VersionOrder::kUnknown},
      {"1.0", "", VersionOrder::kUnknown},
      {"1.0 beta", "1.0", VersionOrder::kUnknown},
      {"1..2", "1.2", VersionOrder::kUnknown},
      {"v2", "1", VersionOrder::kUnknown},
      {"1.", "1", VersionOrder::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.version, c.other), c.order) << c.version << " : " << c.other;
  }
}

// Version= against the installed entry's version: an older one is refused
// under /S unless /FORCE, with its own code and a line in the log; the same
// one installs again (a repair), a newer one upgrades, and a version that
// cannot be read refuses nothing.
TEST_F(UnattendedInstallTest, ADowngradeIsRefusedUnlessForced) {
  struct Case {
    const char* installed;
    const char* job;
    bool force;
    int code;
  };
  // Only a readable, strictly older job version without /FORCE is refused. Equal versions
  // reinstall, and an empty or unreadable version on either side installs.
  const Case cases[] = {
      {"2.0", "1.0", false, kExitDowngradeRefused}, {"1.10", "1.9", false, kExitDowngradeRefused},
      {"2.0", "1.0", true, kExitInstalled},         {"1.0", "1.0", false, kExitInstalled},
      {"1.9", "1.10", false, kExitInstalled},       {"", "1.0", false, kExitInstalled},
      {"2.0", "", false, kExitInstalled},           {"2.0 beta", "1.0", false, kExitInstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " installed, job " + c.job +
                 (c.force ? " /FORCE" : ""));
    fakes_ = testing::FakeServices();
    SetUpFolders();
    // T is recorded as installed in dest_ with the case's version.
    fakes_.installed.copies["T"] = {dest_, false, c.installed};
    const std::string program =
        Program(*c.job != '\0' ? "Version=" + std::string(c.job) + "\r\n" : std::string());
    EXPECT_EQ(RunSilent(program, std::string("/S ") + (c.force ? "/FORCE " : "") + "/D=" + dest_),
              c.code);
    if (c.code == kExitDowngradeRefused) {
      EXPECT_EQ(log_->Messages(),
                std::vector<std::string>{DowngradeRefusal("T", c.installed, dest_, c.job)});
      // A refused downgrade leaves no destination folder and no shortcut.
      EXPECT_FALSE(platform::DirectoryExists(dest_));
      EXPECT_TRUE(fakes_.shell.FakeLink().saved.empty());
    } else {
      EXPECT_TRUE(log_->Messages().empty());
      EXPECT_EQ(ReadAll(dest_ + kD + "t.exe"), "program");
    }
    platform::RemoveDirectoryTree(Path("Apps"));
  }
}

}  // namespace
}  // namespace vor
