/*
 * Builds and reads the installation log. InstallRecord collects the log's lines through its Add
 * methods and writes them after a first line of "*" and the program's name, each line ending in CR
 * LF. ParseInstallLog reads such text back. It splits the text into lines, requires the "*" line
 * and sorts each later line into a server, an exec, a shortcut or a copied file. Every path is
 * checked against the destination folder or the shell folders, and a refused line keeps its text
 * with the reason.
 */
#include "package/install_record.h"

#include <cctype>
#include <cstdint>

#include "common/windows_names.h"
#include "package/install_error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/platform_error.h"

namespace vor {

namespace {

// The record's line marks.
constexpr const char* kAppNamePrefix = "*";
// The three marks are matched by case in ParseInstallLog; ignore_case applies only to the folder
// prefixes.
constexpr const char* kServerPrefix = "REG:";
constexpr const char* kExecPrefix = "Exec:";
constexpr const char* kLineEnd = "\r\n";

// Both slashes separate, so "a/b" and "a\b" split into the same parts.
bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only a part that is exactly ".." becomes kParentFolder; "." and every other fault end as
// kBadName, through the fall-through after the switch.
RefusalReason CheckPart(const std::string& part) {
  switch (CheckWindowsName(part)) {
    case WindowsNameFault::kNone:
      return RefusalReason::kNone;
    case WindowsNameFault::kDotName:
      return part == ".." ? RefusalReason::kParentFolder : RefusalReason::kBadName;
    case WindowsNameFault::kDeviceName:
      return RefusalReason::kDeviceName;
    case WindowsNameFault::kEmpty:
    case WindowsNameFault::kTooLong:
    case WindowsNameFault::kControlCharacter:
    case WindowsNameFault::kReservedCharacter:
    case WindowsNameFault::kTrailingDotOrBlank:
      break;
  }
  return RefusalReason::kBadName;
}

// An empty prefix never matches, so a folder whose lookup gave "" matches no line at all.
bool StartsWith(const std::string& text, const std::string& prefix, bool ignore_case) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  const std::string head = text.substr(0, prefix.size());
  return ignore_case ? Upper(head) == Upper(prefix) : head == prefix;
}

// A folder as the start of the paths in it; "" (a lookup that failed)
// stays "", so that nothing lies in it.
std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || IsDelimiter(folder.back())) return folder;
  return platform::WithTrailingDelimiter(folder);
}

std::string Join(const std::string& base, const std::vector<std::string>& parts) {
  std::string path = base;
  for (const std::string& part : parts) path = platform::JoinDiskPath(path, part);
  return path;
}

// Needs more than the four letters, so a line that is just ".lnk" is no shortcut; ".LnK" matches
// because both sides are upper-cased.
bool EndsWithLnk(const std::string& line) {
  return line.size() > 4 && Upper(line.substr(line.size() - 4)) == ".LNK";
}

// The bases are tried in order and the first that fully fits wins. A refusal from a base whose
// prefix matched replaces kLinkOutside, and a later failing base replaces it again.
void ClassifyLink(const std::string& line, const ShellFolders& folders, bool ignore_case,
                  LogLine* out) {
  const struct {
    const std::string& folder;
    bool programs;
  } bases[] = {{folders.programs, true},
               {folders.common_programs, true},
               {folders.desktop, false},
               {folders.common_desktop, false},
               {folders.quick_launch, false}};
  RefusalReason reason = RefusalReason::kLinkOutside;
  for (const auto& b : bases) {
    const std::string base = FolderPrefix(b.folder);
    if (!StartsWith(line, base, ignore_case)) continue;
    std::vector<std::string> parts;
    const RefusalReason r = CheckRelativePath(line.substr(base.size()), &parts);
    if (r != RefusalReason::kNone) {
      reason = r;
      continue;
    }
    // Desktop and Quick Launch shortcuts lie in the folder itself.
    if (!b.programs && parts.size() != 1) continue;
    out->kind = LogLineKind::kLink;
    out->reason = RefusalReason::kNone;
    out->base = base;
    out->parts = parts;
    out->path = Join(base, parts);
    out->in_programs = b.programs;
    return;
  }
  out->reason = reason;
}

// A library counts only when it lies under the destination folder. Its remainder is checked like a
// copied file's path.
void ClassifyServer(const std::string& library, const std::string& dest_dir, bool ignore_case,
                    LogLine* out) {
  const std::string base = FolderPrefix(dest_dir);
  if (!StartsWith(library, base, ignore_case)) {
    out->reason = RefusalReason::kServerOutside;
    return;
  }
  std::vector<std::string> parts;
  const RefusalReason r = CheckRelativePath(library.substr(base.size()), &parts);
  if (r != RefusalReason::kNone) {
    out->reason = r;
    return;
  }
  out->kind = LogLineKind::kServer;
  out->parts = parts;
  out->path = Join(base, parts);
}

}  // namespace

InstallRecord::InstallRecord() {
  // Duplicates are ignored, so a file copied twice is logged once.
  lines_.SetIgnoreDuplicates(true);
  lines_.SetSorted(true);
}

void InstallRecord::AddCopiedFile(const std::string& relative_path) { lines_.Add(relative_path); }

// Sorting is switched off once the copied files are in, before shortcuts, servers and exec lines
// are added.
void InstallRecord::EndCopy() { lines_.SetSorted(false); }

void InstallRecord::AddShortcut(const std::string& link_path) { lines_.Add(link_path); }

void InstallRecord::AddServer(const std::string& library_path) {
  lines_.Add(kServerPrefix + library_path);
}

void InstallRecord::AddExec(const std::string& program) { lines_.Add(kExecPrefix + program); }

// For app "Foo" with one line "bin\a.exe" this gives "*Foo\r\nbin\a.exe\r\n".
std::string InstallRecord::Text(const std::string& app_name) const {
  std::string text = kAppNamePrefix + app_name + kLineEnd;
  for (int i = 0; i < lines_.Count(); ++i) text += lines_[i] + kLineEnd;
  return text;
}

void InstallRecord::Save(const std::string& path, const std::string& app_name) const {
  const std::string text = Text(app_name);
  // The runtime's texts, each with the reason of the call that failed.
  auto file = platform::FileHandle::Open(path, platform::FileAccess::kReadWrite,
                                         platform::FileShare::kExclusive,
                                         platform::FileDisposition::kCreateAlways, false);
  // The code is read at once, before the throw's string building can change the last error.
  if (file == nullptr) {
    const uint32_t code = platform::LastOsError();
    throw EInstallError(InstallErrorKind::kLogWrite,
                        "Cannot create file \"" + path + "\". " + platform::OsErrorMessage(code));
  }
  const auto size = static_cast<int32_t>(text.size());
  const int32_t written = file->Write(text.data(), size);
  // WriteFailureCode must run straight after Write; a short write that set no code is reported as
  // a full disk.
  if (written != size) {
    const uint32_t code = platform::WriteFailureCode(written);
    throw EInstallError(InstallErrorKind::kLogWrite,
                        "Cannot write file \"" + path + "\". " + platform::OsErrorMessage(code));
  }
}

// Empty paths, a leading separator and any ':' are refused before splitting. Doubled or trailing
// separators give empty parts, which CheckPart refuses as kBadName.
RefusalReason CheckRelativePath(const std::string& path, std::vector<std::string>* parts) {
  parts->clear();
  if (path.empty()) return RefusalReason::kBadName;
  if (IsDelimiter(path[0])) return RefusalReason::kAbsolute;
  if (path.find(':') != std::string::npos) return RefusalReason::kDrive;
  std::string part;
  // Running to i == size flushes the last part; "a\b" gives ["a", "b"].
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsDelimiter(path[i])) {
      part += path[i];
      continue;
    }
    parts->push_back(part);
    part.clear();
  }
  // Reported by the most telling reason: a ".." anywhere before a bad name.
  RefusalReason worst = RefusalReason::kNone;
  for (const std::string& p : *parts) {
    const RefusalReason r = CheckPart(p);
    // The first refusal is kept unless a ".." comes, which overrides it and ends the scan: ["CON",
    // "x", ".."] goes kDeviceName, then kParentFolder.
    if (r == RefusalReason::kParentFolder || worst == RefusalReason::kNone) worst = r;
    if (r == RefusalReason::kParentFolder) break;
  }
  // On refusal no parts are left, so no caller can join a partial path.
  if (worst != RefusalReason::kNone) parts->clear();
  return worst;
}

std::string RefusalText(RefusalReason reason) {
  switch (reason) {
    case RefusalReason::kNone:
      return "Accepted";
    case RefusalReason::kAbsolute:
      return "Refused, a path outside the installation folder";
    case RefusalReason::kDrive:
      return "Refused, a path with a drive or a stream";
    case RefusalReason::kParentFolder:
      return "Refused, a path that climbs out of its folder";
    case RefusalReason::kBadName:
      return "Refused, not a plain file name";
    case RefusalReason::kDeviceName:
      return "Refused, a device name";
    case RefusalReason::kLinkOutside:
      return "Refused, a shortcut outside the Start menu, desktop and Quick Launch folders";
    case RefusalReason::kServerOutside:
      return "Refused, a server library outside the installation folder";
  }
  return "Refused";
}

InstallLog ParseInstallLog(const std::string& bytes, const std::string& dest_dir,
                           const ShellFolders& folders, bool ignore_case) {
  // Lines end at CR, LF or CR LF; a zero byte ends the text.
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  // A zero byte ends the text even when more bytes follow it.
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      // CR LF counts as one break. "a\r\n\r\nb" gives "a", "" and "b", and the empty line is
      // skipped later.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  // A last line without a break is still kept.
  if (pending) lines.push_back(line);

  // The first line needs "*" and at least one more character; "*" alone is refused.
  if (lines.empty() || lines[0].size() < 2 || lines[0][0] != kAppNamePrefix[0]) {
    throw EInstallError(InstallErrorKind::kNotAnInstallLog,
                        "This is not an installation log: the first line must be \"*\" and "
                        "the program's name");
  }
  InstallLog log;
  log.app_name = lines[0].substr(1);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& text = lines[i];
    if (text.empty()) continue;
    LogLine out;
    out.text = text;
    const std::string server = kServerPrefix;
    const std::string exec = kExecPrefix;
    if (text.compare(0, server.size(), server) == 0) {
      ClassifyServer(text.substr(server.size()), dest_dir, ignore_case, &out);
    } else if (text.compare(0, exec.size(), exec) == 0) {
      out.kind = LogLineKind::kExec;
    } else if (EndsWithLnk(text) && (IsDelimiter(text[0]) || text.find(':') != std::string::npos)) {
      // A full path: the shortcuts are the only full paths among the files.
      ClassifyLink(text, folders, ignore_case, &out);
    } else {
      // Any other line is a path relative to the destination, and it is joined under it only when
      // accepted.
      out.reason = CheckRelativePath(text, &out.parts);
      if (out.reason == RefusalReason::kNone) {
        out.kind = LogLineKind::kFile;
        out.path = Join(FolderPrefix(dest_dir), out.parts);
      }
    }
    log.lines.push_back(std::move(out));
  }
  return log;
}

}  // namespace vor
