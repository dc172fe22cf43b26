#!/usr/bin/env bash
# Fails when a file of the installer includes a header from a folder above
# its own: package <- installer/engine <- installer/wizard <- installer/win32.
# The job package knows nothing of the installer, the engine nothing of the
# wizard or the Win32 view, the wizard nothing of the Win32 view. Each
# folder is read with its subfolders (tests/support/layer_check_lib.sh); a
# missing or empty one fails.
# Usage: layer_check.sh <repository root>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/layer_check_lib.sh"
src="$1/src"
# Every file of the installer lies in one of its three folders.
if [ -d "$src/installer" ]; then
  stray=$(find "$src/installer" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \))
  if [ -n "$stray" ]; then
    echo "files outside engine/, wizard/ and win32/:"
    echo "$stray"
    status=1
  fi
fi
check_layer "$src/package" "installer/" "a folder above it"
check_layer "$src/installer/engine" "installer/wizard/|installer/win32/|form_window|view_services" \
  "a folder above it"
check_layer "$src/installer/wizard" "installer/win32/|form_window|view_services" "a folder above it"
[ "$status" -eq 0 ] && echo "every include of the installer's folders points down ($checked files)"
exit "$status"
