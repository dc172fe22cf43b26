# Shared by the installer's GUI tests under Wine. Sourced after
# scripts/wine-lib.sh, with $stub (the installer program), $tool (the test
# tool), $build (the build folder) and $test_name set. Starts a virtual X
# display and a fresh Wine prefix inside the build folder (both removed on
# exit; the prefix is a copy of one booted once per build) and offers:
#   wait_for <seconds> <command...>   polls every half second
#   wine_call <command...>            a Windows program of the prefix, ended
#                                     when it has not ended in 2 minutes
#   read_controls / read_boxes        the installer window's controls and the
#                                     visible dialog boxes, into $tmp
#   text_of / enabled_of / checked_of <control>, field <control> <n>
#   expect <what> <got> <want>        fails unless equal
#   expect_state <what> <control> <field n> <want>
#                                     polls the controls up to 10 s for it
#   page_is <page>                    reads the controls; true on that page
#   click <control>                   the middle of the control, as read last
#   shoot <n> <name>                  <build>/<$shot_prefix>-<n>-<name>.png
#                                     ($shot_prefix: installer-page by default)
#   wait_exit [code]                  the started installer ends with code (0;
#                                     1602 after Cancel, exit_codes.h)
#   winpath <unix path>               the Windows form of a path
#   unix_of <windows path>            the Unix form of a path
#   type_destination <text>           types text over the destination box's
#                                     and waits until the box holds it
#   press_box_ok                      clicks OK of the first box read last
#   load_shell_folders                the prefix's shell folders, Windows form,
#                                     read by the test tool: $programs,
#                                     $desktop, $common_programs,
#                                     $common_desktop, $app_data, $quick
#   read_only_folder <unix folder>    a folder no program of the walk may
#                                     write to (see below); writable_again
#   check_install_log <unix folder> <header> [<line>...]
#                                     the folder's install.log: there, more
#                                     than its header, holding each line
#
# A walk that sets private_mounts=1 before sourcing this file may mount over
# folders of its prefix (read_only_folder): it runs again, from the start,
# in a mount namespace of its own, so that Wine's server and every program
# of the walk see the mounts and nothing outside the walk does. On the
# emulated route the walk already runs in one (scripts/i386-ns.sh). When no
# namespace can be made here, $mount_ns_refused says why and the walk goes
# on without one.
mount_ns_refused=""
if [ "${private_mounts:-0}" = 1 ] && ! i386_in_namespace && [ "${VOR_WALK_MOUNT_NS:-}" != 1 ]; then
  # The administrator makes a mount namespace alone; any other user makes it
  # inside a user namespace of its own, where it is the administrator.
  if [ "$(id -u)" = 0 ]; then
    mount_ns=(unshare --mount --propagation private)
  else
    mount_ns=(unshare --user --map-root-user --mount --propagation private)
  fi
  if mount_ns_error="$("${mount_ns[@]}" -- true 2>&1)"; then
    export VOR_WALK_MOUNT_NS=1
    exec "${mount_ns[@]}" -- bash "${BASH_SOURCE[1]}" "$@"
  fi
  mount_ns_refused="no mount namespace can be made here (${mount_ns_error:-no reason given})"
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
arch="$(wine_pe_arch "$stub")"
wine_check_program "$stub" "$arch" || exit 1
wine="$(wine_loader "$arch")"
export WINELOADER="$wine"

tmp="$(mktemp -d)"
export WINEPREFIX
WINEPREFIX="$(mktemp -d "$build/$test_name-prefix.XXXXXX")"
xvfb_pid=""
app_pid=""
cleanup_hook=""  # a command a test adds to the clean-up, run first
cleanup() {
  [ -n "$cleanup_hook" ] && eval "$cleanup_hook"
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp" "$WINEPREFIX"
}
trap cleanup EXIT
fail() {
  echo "$test_name: $*" >&2
  [ -s "$tmp/controls" ] && { echo "last controls read:" >&2; cat "$tmp/controls" >&2; }
  exit 1
}

# wait_for <seconds> <command...>: polls every half second.
wait_for() {
  local limit=$(($1 * 2)); shift
  local i
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}

for tool_name in Xvfb xdotool import convert xdpyinfo; do
  command -v "$tool_name" >/dev/null || fail "$tool_name is not installed (scripts/setup.sh installs it)"
done

Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$tmp/display" || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"
wait_for 20 xdpyinfo || fail "display $DISPLAY does not answer"

# Booting a prefix costs about 20 s on the emulated route, and every GUI test
# of a build needs the same freshly booted one: it is booted once, under a
# lock, into a template beside the tests' prefixes, and each test copies it.
# The template's settings: no window manager runs on the virtual display, so
# Wine draws the window frames itself; and a crash ends the program (Wine's
# debugger writes its report to the program's error output and shows no box,
# which would keep a crashed program running, windowless, until a walk's
# wait for it is over).
gui_prefix_settings() {
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
}
gui_template="$build/wine-gui-template-$arch"
WINEPREFIX="$gui_template" wine_prepare_prefix "$arch" gui_prefix_settings ||
  fail "wineboot did not set up $gui_template"
cp -a "$gui_template/." "$WINEPREFIX/" || fail "cannot copy the booted prefix $gui_template"
rm -f "$WINEPREFIX/.vor-prefix-ready"

# wine_call <command...>: runs a Windows program of the prefix. A program
# that hangs (a session in trouble under emulation can leave a new process
# waiting for ever) is ended after 2 minutes, so that the caller's check
# fails with its own message instead of the test running out of time.
wine_call() { timeout -k 10 120 "$wine" "$@"; }

winpath() { wine_call winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# --- Reading the window back.
read_controls() { wine_call "$tool" controls 2>/dev/null | tr -d '\r' >"$tmp/controls"; }
read_boxes() { wine_call "$tool" boxes 2>/dev/null | tr -d '\r' >"$tmp/boxes"; }
# field <control> <n>: field n (1 = name) of the control's line.
field() { awk -F'|' -v c="$1" -v n="$2" '$1 == c { print $n }' "$tmp/controls"; }
text_of() { field "$1" 2; }
enabled_of() { field "$1" 3; }
checked_of() { field "$1" 5; }
# link_of <windows path>: the shortcut as the system's link object reads it
# back ("target|folder|description|icon|index"); fails with the test tool's
# own error output when it reads nothing.
link_of() {
  local got
  got="$(wine_call "$tool" link "$1" 2>"$tmp/link.err" | tr -d '\r')"
  [ -n "$got" ] || fail "the shortcut $1 could not be read: $(tail -c 1500 "$tmp/link.err")"
  echo "$got"
}
expect() { # expect <what> <got> <want>
  [ "$2" = "$3" ] || fail "$1: got '$2', want '$3'"
}
expect_state() {
  local i got=""
  for ((i = 0; i < 20; i++)); do
    read_controls
    got="$(field "$2" "$3")"
    [ "$got" = "$4" ] && return 0
    sleep 0.5
  done
  fail "$1: got '$got', want '$4'"
}
page_is() { read_controls && [ "$(text_of PC1)" = "$1" ]; }
click() { # click <control>: the middle of the control, as read last
  local x y w h
  x="$(field "$1" 6)"; y="$(field "$1" 7)"; w="$(field "$1" 8)"; h="$(field "$1" 9)"
  [ -n "$x" ] || fail "no control $1 to click"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.7
}
shoot() { # shoot <n> <name>: the window as shown now
  local x y w h out="$build/${shot_prefix:-installer-page}-$1-$2.png"
  x="$(field Form1 6)"; y="$(field Form1 7)"; w="$(field Form1 8)"; h="$(field Form1 9)"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" 2>/dev/null || fail "no screenshot $out"
  [ "$(convert "$out" -format '%k' info:)" -gt 50 ] || fail "screenshot $out is nearly uniform"
  echo "screenshot: $out"
}
wait_exit() {
  local expected="${1:-0}"
  wait_for 30 bash -c "! kill -0 $app_pid" || fail "the installer still runs 30 seconds after Cancel"
  wait "$app_pid"
  local status=$?
  app_pid=""
  # A Unix parent sees the low 8 bits of a Windows exit code (1602: 66).
  [ "$status" -eq $((expected & 255)) ] ||
    fail "the installer ended with exit code $status, not $expected (low byte $((expected & 255)))"
}


unix_of() { wine_call winepath -u "$1" 2>/dev/null | tr -d '\r'; }

load_shell_folders() {
  local f
  folder() { wine_call "$tool" folder "$1" 2>/dev/null | tr -d '\r'; }
  programs="$(folder 2)"; desktop="$(folder 16)"
  common_programs="$(folder 23)"; common_desktop="$(folder 25)"; app_data="$(folder 26)"
  for f in "$programs" "$desktop" "$common_programs" "$common_desktop" "$app_data"; do
    [ -n "$f" ] || fail "a shell folder of the prefix is unknown"
  done
  quick="$app_data\\Microsoft\\Internet Explorer\\Quick Launch"
}

type_destination() {
  click eDestDir
  xdotool key End shift+Home BackSpace
  xdotool type --delay 20 "$1"
  expect_state "typed destination" eDestDir 2 "$1"
}

# A box's text may hold "|" itself: the button's place is in the last two
# fields.
press_box_ok() {
  xdotool mousemove "$(awk -F'|' 'NR == 1 { print $(NF - 1) }' "$tmp/boxes")" \
    "$(awk -F'|' 'NR == 1 { print $NF }' "$tmp/boxes")" click 1
}

# read_only_folder <unix folder>: makes the folder one that no program of the
# walk may write to, not even one run by the administrator (a folder without
# write permission would not stop it). The ways, in order:
#   a read-only bind mount of the folder over itself, in the walk's own
#   mount namespace (private_mounts=1): it ends with the walk, even with one
#   that is killed;
#   the immutable attribute (chattr +i), which the file system must support
#   and which the administrator of the host's first user namespace alone
#   may set.
# Each way is checked by creating a file in the folder, which must fail.
# Sets $read_only_way and the clean-up (writable_again undoes it); returns 1
# with $read_only_refused saying why when no way works here.
read_only_folder() {
  local dir="$1" way flags why=()
  for way in "read-only bind mount" "immutable attribute"; do
    read_only_way="$way"
    case "$way" in
      "read-only bind mount")
        if ! i386_in_namespace && [ "${VOR_WALK_MOUNT_NS:-}" != 1 ]; then
          why+=("${mount_ns_refused:-the walk runs in no mount namespace of its own}")
          continue
        fi
        # A bind mount keeps the flags of the mount it comes from; in a user
        # namespace the remount may not clear them, so they are given again.
        flags="$(findmnt -n -o VFS-OPTIONS -T "$dir" 2>/dev/null | tr ',' '\n' |
          grep -xE 'nosuid|nodev|noexec|noatime|nodiratime|relatime|strictatime' | paste -sd, -)"
        if ! { mount --bind "$dir" "$dir" &&
          mount -o "remount,bind,ro${flags:+,$flags}" "$dir"; } 2>"$tmp/way.log"; then
          umount "$dir" 2>/dev/null
          why+=("the read-only bind mount was refused: $(tr '\n' ' ' <"$tmp/way.log")")
          continue
        fi
        cleanup_hook="umount '$dir' 2>/dev/null || umount -l '$dir'"
        ;;
      "immutable attribute")
        if ! chattr +i "$dir" 2>"$tmp/way.log"; then
          why+=("chattr +i was refused: $(tr '\n' ' ' <"$tmp/way.log")")
          continue
        fi
        cleanup_hook="chattr -i '$dir' 2>/dev/null"
        ;;
    esac
    touch "$dir/.vor-write-probe" 2>/dev/null || return 0
    rm -f "$dir/.vor-write-probe"
    writable_again
    why+=("with the $way a file could still be created in the folder")
  done
  read_only_way=""
  read_only_refused="$(printf '%s; ' "${why[@]}")"
  read_only_refused="${read_only_refused%; }"
  return 1
}
writable_again() {
  [ -n "$cleanup_hook" ] && eval "$cleanup_hook"
  cleanup_hook=""
  read_only_way=""
}

# check_install_log <unix folder> <header> [<line>...]: the folder's
# install.log is there, its first line is the header, at least one line
# follows it, and each line given is one of its lines. Leaves the log, CRs
# removed, in $tmp/install.log.
check_install_log() {
  local dir="$1" header="$2" line
  shift 2
  [ -f "$dir/install.log" ] || fail "no install.log in $dir"
  [ -s "$dir/install.log" ] || fail "install.log in $dir is empty"
  tr -d '\r' <"$dir/install.log" >"$tmp/install.log"
  [ "$(head -n1 "$tmp/install.log")" = "$header" ] ||
    fail "install.log in $dir does not start with '$header': $(head -n3 "$tmp/install.log" | paste -sd'|' -)"
  [ "$(awk 'NR > 1 && length' "$tmp/install.log" | wc -l)" -ge 1 ] ||
    fail "install.log in $dir holds its header alone"
  for line in "$@"; do
    grep -qxF -- "$line" "$tmp/install.log" ||
      fail "install.log in $dir lacks the line '$line': $(paste -sd'|' - <"$tmp/install.log")"
  done
}
