// The unattended installation: the job and the command line's choices, the
// installation run, its notes logged.
#include "installer/engine/unattended_install.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "container/coffer.h"
#include "installer/engine/destination_check.h"
#include "installer/engine/exit_codes.h"
#include "installer/engine/space_needed.h"
#include "platform/fs.h"

namespace vor {

namespace {

// Every note to the log with the exit code its kind stands for.
class LoggedProgress : public IInstallProgress {
 public:
  explicit LoggedProgress(SilentLog& log) : log_(log) {}
  void Noted(const Note& note) override { log_.Add(note.text, InstallExitCode(note.kind)); }
  void Step(const std::string& line) override { log_.Step(line); }

 private:
  SilentLog& log_;
};

// False (and said in log) when the run must not go on: the installed
// version is newer than the job's, or the application is installed in
// another folder than /D= names, and /FORCE is not given. Without /D= the
// run goes into the installed folder; the same version installs again over
// it as a repair.
bool CheckInstalledCopy(const Job& job, const InstallerCommandLine& command_line,
                        IInstalledPrograms& installed, InstallOptions* options, SilentLog& log) {
  InstalledCopy copy;
  if (!installed.Find(job.AppName(), &copy)) return true;
  const std::string version = job.Value(job_key::kVersion);
  switch (CompareVersions(version, copy.version)) {
    case VersionOrder::kOlder:
      if (!command_line.force) {
        log.Add(DowngradeRefusal(job.AppName(), copy.version, copy.folder, version),
                kExitDowngradeRefused);
        return false;
      }
      log.Step("Installed version " + copy.version + " is newer than " + version +
               ": /FORCE given, installing the older one");
      break;
    case VersionOrder::kSame:
      log.Step("Installed version " + copy.version + ": the same, installing it again");
      break;
    case VersionOrder::kNewer:
      log.Step("Installed version " + copy.version + ": upgrading to " + version);
      break;
    case VersionOrder::kUnknown:
      break;  // a version that cannot be read refuses nothing
  }
  if (!command_line.has_dest_dir) {
    options->destination = copy.folder;
    log.Step("Installed already in " + copy.folder + ": installing there");
    return true;
  }
  if (SameInstallFolder(options->destination, copy.folder)) {
    log.Step("Installed already in " + copy.folder + ": replacing it");
    return true;
  }
  if (command_line.force) {
    log.Step("Installed already in " + copy.folder + ": another copy, /FORCE given");
    return true;
  }
  log.Add(ReinstallRefusal(job.AppName(), copy.folder, options->destination), kExitUsage);
  return false;
}

// The wizard's check when leaving Options, made before anything is
// written: the drive, the folder, a file written in it, and room for the
// files, the uninstaller and install.log. False (and said in log) when the
// destination is refused; the check leaves nothing behind.
bool DestinationAccepted(TCoffer& container, const Job& job, const InstallOptions& options,
                         const FreeBytesQuery& free_bytes, SilentLog& log) {
  uint64_t needed = 0;
  try {
    needed = InstallationBytes(container, job, options.program_path);
  } catch (const std::exception& e) {
    // A package that cannot be measured needs nothing here, as in the
    // wizard; the copy then meets and reports what is wrong with it.
    log.Step(std::string("Space needed: not measured: ") + e.what());
  }
  const DestinationCheck check = CheckDestination(options.destination, needed, free_bytes);
  if (check.fault != DestinationFault::kNone) {
    log.Add(check.message, kExitDestinationRefused);
    log.Step("The installation stopped before any change");
    return false;
  }
  log.Step("Destination " + platform::WithoutTrailingDelimiters(options.destination) +
           ": accepted");
  return true;
}

void Run(const std::string& program_path, const InstallerCommandLine& command_line,
         IShellServices& shell, SilentLog& log, IInstalledPrograms& installed,
         const FreeBytesQuery& free_bytes) {
  std::unique_ptr<TCoffer> container;
  try {
    container = OpenJobContainer(program_path);
  } catch (...) {
    // Without its container the run could only fail to copy.
    log.Add(ContainerNotOpenedMessage(program_path),
            InstallExitCode(NoteKind::kContainerNotOpened));
    return;
  }
  Job job;
  try {
    ReadJob(*container, &job);
  } catch (const std::exception& e) {
    // The job could not be read.
    log.Add(e.what(), kExitContainerError);
    return;
  }
  const bool writable = command_line.users == UserScope::kDefault &&
                        AllUsersFolderWritable(shell, [] { return std::string(); });
  InstallOptions options = UnattendedOptions(job, command_line, writable);
  options.program_path = program_path;
  if (!CheckInstalledCopy(job, command_line, installed, &options, log)) return;
  if (!platform::IsAbsolutePath(options.destination)) {
    log.Add(kDestinationMessage, InstallExitCode(NoteKind::kDestination));
    log.Add("The installation stopped before the page tsinstall", kExitCopyError);
    return;
  }
  if (!DestinationAccepted(*container, job, options, free_bytes, log)) return;
  LoggedProgress progress(log);
  try {
    RunInstallation(job, container.get(), options, shell, progress);
  } catch (const std::exception& e) {
    log.Add(e.what(), RaisedInstallExitCode());
  }
}

}  // namespace

InstallOptions UnattendedOptions(const Job& job, const InstallerCommandLine& command_line,
                                 bool all_users_writable) {
  InstallOptions options;
  options.destination =
      command_line.has_dest_dir ? command_line.dest_dir : job.Value(job_key::kProgramDir);
  switch (command_line.users) {
    case UserScope::kDefault:
      options.all_users = all_users_writable;
      break;
    case UserScope::kAllUsers:
      options.all_users = true;
      break;
    case UserScope::kCurrentUser:
      options.all_users = false;
      break;
  }
  options.desktop = !command_line.no_desktop;
  options.quick_launch = !command_line.no_quick_launch;
  options.launch = command_line.launch;
  // Nothing opens in front of an unattended run unless it is asked for.
  options.post_exec = command_line.post_exec;
  return options;
}

int RunUnattendedInstallation(const std::string& program_path,
                              const InstallerCommandLine& command_line, IShellServices& shell,
                              SilentLog& log, IInstalledPrograms* installed,
                              const FreeBytesQuery& free_bytes) {
  log.Start();
  RegistryInstalledPrograms registry;
  Run(program_path, command_line, shell, log, installed != nullptr ? *installed : registry,
      free_bytes ? free_bytes : FreeBytesQuery(FreeBytesAt));
  return log.ExitCode();
}

}  // namespace vor
