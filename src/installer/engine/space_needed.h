// The bytes an installation writes into its destination folder, counted
// before it starts so that a destination without room is refused before
// any change: the application's files, the uninstaller's program when the
// job writes one, and install.log.
#pragma once

#include <cstdint>
#include <string>

#include "installer/engine/copy_meter.h"
#include "package/job.h"

namespace vor {

// The longest line install.log may get for a shortcut, a server or the
// program run afterwards: a Windows path (MAX_PATH) with its prefix and
// line end.
constexpr uint64_t kLogLineBound = 260 + 5 + 2;

// install.log's size at most: the program's line, a line per file, and
// kLogLineBound for every shortcut, server and program line the job may
// add (every Start-menu line, the desktop and Quick Launch shortcuts, the
// servers pregister0-9, Postexec).
uint64_t InstallLogBytes(const Job& job, const ProgramFilesSizes& files);

// The files' unpacked sizes, the uninstaller's program (the installer's
// program bytes at program_path, when the job asks for an uninstaller; 0
// when that file holds none) and install.log. Raises what measuring the
// container raises.
uint64_t InstallationBytes(TCoffer& container, const Job& job, const std::string& program_path);

}  // namespace vor
