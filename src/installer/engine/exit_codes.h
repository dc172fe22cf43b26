// The outcomes of a run of the installer program and the exit code each
// stands for: one table for the installation (the wizard and /S alike) and
// the removal (/U, the uninstaller). A program decides its exit code from the
// outcome, never from a message's wording.
//
// Which outcome wins: a run that meets several outcomes ends with the code
// of the first one that is not a success; what comes after it is still
// logged and shown, but does not change the code. A user's Cancel ends the
// run, so it decides only when nothing failed before it (Cancel pressed
// after a failed copy ends with the copy's code, not 1602).
#pragma once

namespace vor {

enum class Outcome {
  kSuccess,             // installed; everything listed removed
  kUsage,               // the command line was refused, or /D= named no full folder path
  kContainerError,      // the container on the program's own file cannot be opened
  kIncomplete,          // installing: a copy error, the application or its uninstaller
                        // is not wholly in place; removing: something in use stays
  kLogWrite,            // install.log or the /LOG file cannot be written
  kLogUnreadable,       // removing: install.log missing, unreadable or not a log
  kRefusedLines,        // removing: unsafe lines of install.log were left alone
  kServerRefused,       // removing: a server refused its unregistration
  kDestinationRefused,  // the destination check refused before any change (no drive,
                        // folder cannot be made or written, not enough space)
  kDowngradeRefused,    // a newer version is installed; nothing changed (/FORCE installs)
  kCancelled,           // the user cancelled or declined
};

// An outcome that one of the programs never meets.
constexpr int kNoExitCode = -1;

struct OutcomeExitCodes {
  Outcome outcome;
  int installer;    // the installation: /S and the wizard's process
  int uninstaller;  // the removal (/U)
};

// 1602 is the code deployment tools read as "cancelled by the user".
constexpr OutcomeExitCodes kOutcomeExitCodes[] = {
    // outcome                    installer    uninstaller
    {Outcome::kSuccess, 0, 0},
    {Outcome::kUsage, 1, 1},
    {Outcome::kContainerError, 2, kNoExitCode},
    {Outcome::kIncomplete, 3, 3},
    {Outcome::kLogWrite, 4, kNoExitCode},
    {Outcome::kLogUnreadable, kNoExitCode, 2},
    {Outcome::kRefusedLines, kNoExitCode, 4},
    {Outcome::kServerRefused, kNoExitCode, 5},
    {Outcome::kDestinationRefused, 5, kNoExitCode},
    {Outcome::kDowngradeRefused, 6, kNoExitCode},
    {Outcome::kCancelled, 1602, 1602},
};

constexpr int InstallerExitCode(Outcome outcome) {
  for (const OutcomeExitCodes& row : kOutcomeExitCodes) {
    if (row.outcome == outcome) return row.installer;
  }
  return kNoExitCode;
}

constexpr int UninstallerExitCode(Outcome outcome) {
  for (const OutcomeExitCodes& row : kOutcomeExitCodes) {
    if (row.outcome == outcome) return row.uninstaller;
  }
  return kNoExitCode;
}

// Every outcome is in the table once, and within one program no two
// outcomes share a code.
constexpr bool OutcomeTableIsOneToOne() {
  constexpr int n = static_cast<int>(sizeof(kOutcomeExitCodes) / sizeof(kOutcomeExitCodes[0]));
  for (int i = 0; i < n; ++i) {
    if (static_cast<int>(kOutcomeExitCodes[i].outcome) != i) return false;
    for (int j = 0; j < i; ++j) {
      const OutcomeExitCodes& a = kOutcomeExitCodes[i];
      const OutcomeExitCodes& b = kOutcomeExitCodes[j];
      if (a.installer != kNoExitCode && a.installer == b.installer) return false;
      if (a.uninstaller != kNoExitCode && a.uninstaller == b.uninstaller) return false;
    }
  }
  return n == static_cast<int>(Outcome::kCancelled) + 1;
}
static_assert(OutcomeTableIsOneToOne(), "one row per outcome, in order, one code each");

// The installation's codes by name.
constexpr int kExitInstalled = InstallerExitCode(Outcome::kSuccess);
constexpr int kExitUsage = InstallerExitCode(Outcome::kUsage);
constexpr int kExitContainerError = InstallerExitCode(Outcome::kContainerError);
constexpr int kExitCopyError = InstallerExitCode(Outcome::kIncomplete);
constexpr int kExitLogWriteError = InstallerExitCode(Outcome::kLogWrite);
constexpr int kExitDestinationRefused = InstallerExitCode(Outcome::kDestinationRefused);
constexpr int kExitDowngradeRefused = InstallerExitCode(Outcome::kDowngradeRefused);
constexpr int kExitCancelled = InstallerExitCode(Outcome::kCancelled);

// The removal's codes by name.
constexpr int kUninstallRemoved = UninstallerExitCode(Outcome::kSuccess);
constexpr int kUninstallUsage = UninstallerExitCode(Outcome::kUsage);
constexpr int kUninstallLogUnreadable = UninstallerExitCode(Outcome::kLogUnreadable);
constexpr int kUninstallIncomplete = UninstallerExitCode(Outcome::kIncomplete);
constexpr int kUninstallRefusedLines = UninstallerExitCode(Outcome::kRefusedLines);
constexpr int kUninstallServerNotUnregistered = UninstallerExitCode(Outcome::kServerRefused);
constexpr int kUninstallCancelled = UninstallerExitCode(Outcome::kCancelled);

}  // namespace vor
