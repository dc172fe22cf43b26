#!/usr/bin/env bash
# Fails when a file of the installer includes a header from a folder above
# its own: package <- installer/engine <- installer/wizard <- installer/win32.
# The job package knows nothing of the installer, the engine nothing of the
# wizard or the Win32 view, the wizard nothing of the Win32 view. Each
# folder is read with its subfolders; a folder that is missing or holds no
# source file fails the check, so that a wrong root or a moved tree is never
# passed as clean.
# Usage: layer_check.sh <repository root>
set -uo pipefail
src="$1/src"
status=0
checked=0
# check <folder> <pattern of include paths it must not use>
check() {
  local files hits
  if [ ! -d "$src/$1" ]; then
    echo "no folder $src/$1: the layer cannot be checked"
    status=1
    return
  fi
  mapfile -t files < <(find "$src/$1" -name '*.h' -o -name '*.cpp')
  if [ "${#files[@]}" -eq 0 ]; then
    echo "no source file in $src/$1: the layer cannot be checked"
    status=1
    return
  fi
  checked=$((checked + ${#files[@]}))
  hits=$(grep -nE "#include \"($2)" "${files[@]}")
  if [ -n "$hits" ]; then
    echo "$1 includes a folder above it:"
    echo "$hits"
    status=1
  fi
}
# Every file of the installer lies in one of its three folders.
if [ -d "$src/installer" ]; then
  stray=$(find "$src/installer" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \))
  if [ -n "$stray" ]; then
    echo "files outside engine/, wizard/ and win32/:"
    echo "$stray"
    status=1
  fi
fi
check package "installer/"
check installer/engine "installer/wizard/|installer/win32/|form_window|view_services"
check installer/wizard "installer/win32/|form_window|view_services"
[ "$status" -eq 0 ] && echo "every include of the installer's folders points down ($checked files)"
exit "$status"
