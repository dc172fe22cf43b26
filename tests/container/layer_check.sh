#!/usr/bin/env bash
# Fails when a file of the container engine includes a header of a layer
# above its own: volume <- store <- stream <- facade (src/container/*.h).
# Each layer's folder is read with its subfolders; a layer folder that is
# missing or holds no source file fails the check, so that a wrong root or
# a moved tree is never passed as clean.
# Usage: layer_check.sh <repository root>
set -uo pipefail
src="$1/src/container"
status=0
checked=0
# check <layer folder> <pattern of include paths it must not use>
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
    echo "$1 includes a layer above it:"
    echo "$hits"
    status=1
  fi
}
facade='container/[a-z_]+\.h'
check volume "container/store/|container/stream/|$facade"
check store "container/stream/|$facade"
check stream "$facade"
[ "$status" -eq 0 ] && echo "every include of the container layers points down ($checked files)"
exit "$status"
