# Shared by the layer checks (tests/*/layer_check.sh); sourced. Each check
# reads a folder with its subfolders and fails when one of its files
# includes a header it must not; a folder that is missing or holds no source
# file fails too, so that a wrong root or a moved tree is never passed as
# clean. Sets $status (0 while clean) and $checked (files read).
status=0
checked=0

# check_layer <folder> <pattern of include paths it must not use> <words>:
# <words> say what was found ("a layer above it").
check_layer() {
  local dir="$1" files hits
  if [ ! -d "$dir" ]; then
    echo "no folder $dir: it cannot be checked"
    status=1
    return
  fi
  mapfile -t files < <(find "$dir" -name '*.h' -o -name '*.cpp')
  if [ "${#files[@]}" -eq 0 ]; then
    echo "no source file in $dir: it cannot be checked"
    status=1
    return
  fi
  checked=$((checked + ${#files[@]}))
  hits=$(grep -nE "#include \"($2)" "${files[@]}")
  if [ -n "$hits" ]; then
    echo "$dir includes $3:"
    echo "$hits"
    status=1
  fi
}
