// The space an installation needs in its destination.
#include "installer/engine/space_needed.h"

#include <string>

#include "installer/engine/uninstaller_image.h"
#include "package/install_error.h"

namespace vor {

uint64_t InstallLogBytes(const Job& job, const ProgramFilesSizes& files) {
  constexpr uint64_t kLineEnd = 2;
  uint64_t bytes = 1 + job.AppName().size() + kLineEnd;
  for (const auto& file : files.files) bytes += file.first.size() + kLineEnd;
  uint64_t other_lines = 2;  // the desktop and Quick Launch shortcuts
  if (job.menu.Count() > 1) other_lines += static_cast<uint64_t>(job.menu.Count() - 1);
  for (int k = 0; k < job_key::kServerKeyCount; ++k) {
    if (!job.ini.Values(job_key::kServerPrefix + std::to_string(k)).empty()) ++other_lines;
  }
  if (!job.execs.Values(job_key::kPostExec).empty()) ++other_lines;
  return bytes + other_lines * kLogLineBound;
}

uint64_t InstallationBytes(TCoffer& container, const Job& job, const std::string& program_path) {
  const ProgramFilesSizes files = MeasureProgramFiles(container);
  uint64_t bytes = files.total + InstallLogBytes(job, files);
  if (job.WantsUninstaller()) {
    // A program that cannot be measured cannot be written either; that
    // failure is the uninstaller's own, reported when it is written.
    try {
      bytes += static_cast<uint64_t>(ProgramImageSize(program_path));
    } catch (const EInstallError&) {
    }
  }
  return bytes;
}

}  // namespace vor
