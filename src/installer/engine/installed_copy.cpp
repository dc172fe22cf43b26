/*
 * Finds where the application is already installed and compares dotted versions, so that the
 * installer can ask or refuse before it replaces a copy. Find reads the uninstall entry under the
 * machine root first, then under the current user's, and reports the first entry with a non-empty
 * InstallLocation. CompareVersions orders two version texts. The remaining functions turn these
 * findings into the questions and refusals.
 */
#include "installer/engine/installed_copy.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/engine/uninstall_entry.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace vor {

namespace {

// Drops trailing delimiters and lowercases ASCII letters, so "C:\App\" and "c:\app" fold to the
// same text.
std::string Folded(const std::string& folder) {
  std::string path = platform::WithoutTrailingDelimiters(folder);
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

// The numbers of a dotted version; false when it is empty or anything but
// digits and single dots between them.
bool VersionNumbers(const std::string& text, std::vector<uint64_t>* numbers) {
  // Blanks and tabs are trimmed at both ends; a text of blanks only is no version.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string version = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  numbers->clear();
  uint64_t number = 0;
  size_t digits = 0;
  // The loop runs one step past the end, so the last part is closed like a part ending in a dot.
  // An empty part fails the text, for example ".1", "1." or "1..2".
  for (size_t i = 0; i <= version.size(); ++i) {
    if (i == version.size() || version[i] == '.') {
      if (digits == 0) return false;
      numbers->push_back(number);
      number = 0;
      digits = 0;
    } else if (std::isdigit(static_cast<unsigned char>(version[i])) && digits < 18) {
      // At most 18 digits per part, so number * 10 cannot overflow uint64_t.
      number = number * 10 + static_cast<uint64_t>(version[i] - '0');
      ++digits;
    } else {
      return false;  // a letter, a blank inside, or a part too long to compare
    }
  }
  // "2.0" and "2" are one version.
  while (numbers->size() > 1 && numbers->back() == 0) numbers->pop_back();
  return true;
}

}  // namespace

VersionOrder CompareVersions(const std::string& version, const std::string& other) {
  std::vector<uint64_t> a;
  std::vector<uint64_t> b;
  // If either text cannot be parsed, the two cannot be ordered.
  if (!VersionNumbers(version, &a) || !VersionNumbers(other, &b)) return VersionOrder::kUnknown;
  if (a == b) return VersionOrder::kSame;
  // Vectors compare element by element. For example, {2,10} is greater than {2,9}, so "2.10" is
  // newer than "2.9". A shorter prefix is smaller, so "1.2" is older than "1.2.1".
  return a < b ? VersionOrder::kOlder : VersionOrder::kNewer;
}

bool RegistryInstalledPrograms::Find(const std::string& app_name, InstalledCopy* copy) {
  if (app_name.empty()) return false;
  for (const platform::RegistryRoot root :
       {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    platform::RegistryError error;
    const std::unique_ptr<platform::RegistryKey> key =
        platform::RegistryKey::Open(root, UninstallKeyPath(app_name), &error);
    std::string location;
    // A key without a usable InstallLocation is passed over, and the search moves on to the user
    // root.
    if (key == nullptr || !key->GetString("InstallLocation", &location) || location.empty()) {
      continue;
    }
    copy->folder = platform::WithoutTrailingDelimiters(location);
    // A copy recorded under both roots is reported as the all-users one, because the machine root
    // is searched first.
    copy->all_users = root == platform::RegistryRoot::kLocalMachine;
    // A missing DisplayVersion leaves an empty version rather than the caller's earlier value.
    if (!key->GetString("DisplayVersion", &copy->version)) copy->version.clear();
    return true;
  }
  return false;
}

bool SameInstallFolder(const std::string& a, const std::string& b) {
  return Folded(a) == Folded(b);
}

std::string InstalledFolderLine(const std::string& app_name, const std::string& folder) {
  return app_name + " is installed in " + folder + "; installing there replaces it.";
}

std::string ReinstallQuestion(const std::string& app_name, const std::string& installed,
                              const std::string& destination) {
  return app_name + " is already installed in " + installed + ".\r\r" +
         "Install another copy into " + destination +
         "? The list of installed programs will then name the new folder only.";
}

std::string DowngradeQuestion(const std::string& app_name, const std::string& installed_version,
                              const std::string& version) {
  return app_name + " " + installed_version + " is installed; version " + version +
         " is older.\r\rReplace the installed version with the older one?";
}

std::string DowngradeRefusal(const std::string& app_name, const std::string& installed_version,
                             const std::string& folder, const std::string& version) {
  return app_name + " " + installed_version + " is installed in " + folder + "; version " +
         version + " is older and was not installed. Give /FORCE to install it anyway.";
}

std::string ReinstallRefusal(const std::string& app_name, const std::string& installed,
                             const std::string& destination) {
  return app_name + " is already installed in " + installed + "; not installed into " +
         destination + ". Give /D= with that folder to replace it, or /FORCE to install " +
         "another copy.";
}

}  // namespace vor
