#!/usr/bin/env bash
# The editor's setup as a person meets it: the built dist/ZelvoMapSetup runs as
# its own process on its own X server with a window manager, in a sandbox.
# The test finds its windows through the X server, drives them with X input
# only (xdotool), judges by the exit code and what the run leaves on disk, and
# keeps a screenshot of the root window at every page.
#
#   wizard-flow.sh FLOW DIST SHOTS
#
# FLOW: install-keyboard | progress | repair | uninstall-launcher | cancel |
#       disk-full | no-display | close-box | launchers | no-space | not-admin
# DIST: build/dist; SHOTS: the folder for this flow's screenshots.
# Exit 0 passed, 1 failed, 77 skipped (no X server could start).
set -uo pipefail

flow="$1" dist=$(cd "$2" && pwd) shots="$3"
readonly PAGE="ZelvoMap Setup" QUESTION="ZelvoMap - Ostrel Wizard" CHOOSER="Browse for Folder"
readonly NO_DISPLAY_EXIT=17

work=$(mktemp -d /tmp/zelvo-e2e.XXXXXX)
sandbox="$work/sandbox"
mkdir -p "$sandbox" "$shots"
rm -f "$shots"/*.png
xvfb_pid="" wm_pid="" setup_pid="" mounted=""

cleanup() {
  [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  # The server is gone before the next flow starts one of its own.
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($flow): $*" >&2
  # What the screen showed when it failed, next to the flow's own shots.
  [ -n "${DISPLAY:-}" ] && import -window root "$shots/failed.png" 2>/dev/null && echo "-- the screen: $shots/failed.png" >&2
  [ -n "${DISPLAY:-}" ] && { echo "-- windows:" >&2; xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do echo "   $w $(xdotool getwindowname "$w" 2>/dev/null)" >&2; done; }
  [ -n "${DISPLAY:-}" ] && echo "-- focus $(xdotool getwindowfocus 2>/dev/null), $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null)" >&2
  [ -s "$work/setup.out" ] && { echo "-- the setup said:" >&2; tail -n 20 "$work/setup.out" >&2; }
  [ -s "$work/openbox.log" ] && { echo "-- the window manager said:" >&2; tail -n 10 "$work/openbox.log" >&2; }
  [ -n "$wm_pid" ] && ! kill -0 "$wm_pid" 2>/dev/null && echo "-- the window manager is gone" >&2
  [ -s "$work/xvfb.log" ] && { echo "-- the X server said:" >&2; tail -n 10 "$work/xvfb.log" >&2; }
  exit 1
}
skip() { echo "SKIP ($flow): $*"; exit 77; }
note() { echo "-- $*"; }

# --- the display -------------------------------------------------------------

start_display() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  command -v xdotool >/dev/null || skip "xdotool is not installed"
  command -v openbox >/dev/null || skip "openbox is not installed"
  exec 5>"$work/displayfd"
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n=""
  for _ in $(seq 100); do
    n=$(head -n1 "$work/displayfd" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  exec 5>&-
  [ -n "$n" ] || skip "no X server could start: $(tail -n2 "$work/xvfb.log")"
  export DISPLAY=":$n"
  # The server takes connections, then the window manager comes; on a busy
  # machine it may fail to come up the first time, and is started again.
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  for _ in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { settle_keyboard; return 0; }
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$wm_pid" 2>/dev/null && break
    note "the window manager ended at its start ($(tail -n1 "$work/openbox.log")); starting it again"
  done
  note "the window manager did not announce itself; going on"
}

# The first key xdotool sends on a new display changes the keyboard map, and
# the window manager then takes its key bindings away and back. A key of its
# own (Alt+F4) sent as that first key can fall into the gap and be lost; so a
# key that nothing acts on goes first, and the window manager has a moment.
settle_keyboard() {
  xdotool key Shift_L 2>/dev/null
  sleep 0.5
}

# The frame the window manager drew around window $1: "left right top
# bottom" from _NET_FRAME_EXTENTS, empty while it has none (not yet framed,
# or never: then its parent is still the root window).
frame_of() {
  xwininfo -id "$1" -tree 2>/dev/null | grep -q '^ *Parent window id: .*(the root window)' && return 0
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}
framed() { local f; f=$(frame_of "$1"); [ -n "$f" ] && [ "$(echo "$f" | cut -d' ' -f3)" -gt 0 ]; }

# A pixel of screenshot $1 at (x, y) of the screen, as hex RGB.
shot_pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n1
}

# Screenshot $1 shows the frame of window $2: its title bar (the middle of
# the frame's top edge) differs from the screen just above the frame.
expect_frame_shown() {
  local left right top bottom title outside
  read -r left right top bottom <<<"$(frame_of "$2")"
  [ -n "${top:-}" ] && [ "$top" -gt 0 ] || fail "$(basename "$1"): window $2 has no frame"
  client_geometry "$2"
  title=$(shot_pixel "$1" $((X + WIDTH / 2)) $((Y - top / 2)))
  outside=$(shot_pixel "$1" $((X + WIDTH / 2)) $((Y - top - 4)))
  [ -n "$title" ] && [ "$title" != "$outside" ] || fail "$(basename "$1"): no title bar drawn above window $2 ($title)"
}

# Every page of the wizard has one size: the first is centred on the screen
# with its frame, and each next one takes its place, so every page must sit
# in the middle, frame included (to a pixel of rounding). A page is put
# right once the window manager has framed it, which on a busy machine can
# come late: it has a few seconds to get there.
expect_centred() {
  local left right top bottom dx dy sw sh
  read -r sw sh <<<"$(xdotool getdisplaygeometry)"
  for _ in $(seq 50); do
    read -r left right top bottom <<<"$(frame_of "$1")"
    client_geometry "$1"
    dx=$(( (X - left) + (WIDTH + left + right) / 2 - sw / 2 ))
    dy=$(( (Y - top) + (HEIGHT + top + bottom) / 2 - sh / 2 ))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] && return 0
    sleep 0.1
  done
  fail "$2: the framed page is off the screen's centre by ($dx, $dy) (client at $X,$Y, frame $left $right $top $bottom)"
}

# A screenshot of the root window; the window in WIN, when it is still up,
# must show its frame there, and a page must sit in the middle.
shot() {
  local up=""
  if [ -n "$WIN" ] && xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$WIN"; then
    up=1
    [ "$(xdotool getwindowname "$WIN" 2>/dev/null)" = "$PAGE" ] && expect_centred "$WIN" "$1"
  fi
  import -window root "$shots/$1.png" || fail "no screenshot $1"
  [ -z "$up" ] || expect_frame_shown "$shots/$1.png" "$WIN"
  return 0
}

# Visible windows named exactly $1, newest last.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

# The window manager itself takes window $1 for the active one: only then do
# its own keys (Alt+F4) act on it.
wm_active() {
  [ "$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')" = "$(printf '0x%x' "$1")" ]
}

# Waits until a visible window named $1 other than $2 is up and the window
# manager has framed (its frame extents set, its parent a frame) and focused
# it; its id goes to WIN.
WIN=""
wait_window() {
  local name="$1" other="${2:-none}" id=""
  for _ in $(seq 300); do
    setup_alive || fail "the setup ended (exit $(setup_exit)) while waiting for \"$name\""
    for id in $(visible "$name"); do
      [ "$id" != "$other" ] || continue
      if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && wm_active "$id" && framed "$id"; then
        sleep 0.3 # let it paint
        WIN="$id"
        return 0
      fi
      xdotool windowactivate "$id" 2>/dev/null
    done
    sleep 0.1
  done
  fail "no window \"$name\" (other than $other) appeared"
}

wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window \"$1\" stayed"
}

# The client area of window $1 on the screen: X, Y, WIDTH, HEIGHT, as the X
# server gives them (xdotool's own geometry adds the window's offset in its
# frame once more).
client_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# A pixel of window $1 at (x, y) of its client area, as hex RGB.
pixel() {
  client_geometry "$1"
  import -window root -crop "1x1+$((X + $2))+$((Y + $3))" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n1
}

# The welcome and finish pages carry the blue band on the left; the others a white header.
has_side_band() { local got; got=$(pixel "$1" 20 200); [ "${got,,}" = "1f4e79" ]; }
expect_band() {
  case "$2" in
    side) has_side_band "$1" || fail "page $1 should be a welcome or finish page";;
    header) has_side_band "$1" && fail "page $1 should be an interview or progress page";;
  esac
  return 0
}

key() { xdotool key --clearmodifiers "$@"; sleep 0.15; }

# --- the setup ---------------------------------------------------------------

setup_start() {
  ( cd "$work" && env OSTREL_SANDBOX="$sandbox" "$@" >"$work/setup.out" 2>&1; echo $? >"$work/setup.exit" ) &
  setup_pid=$!
}
setup_alive() { [ ! -f "$work/setup.exit" ]; }
setup_exit() { cat "$work/setup.exit" 2>/dev/null || echo "running"; }
setup_wait() {
  for _ in $(seq 300); do
    setup_alive || { setup_pid=""; return 0; }
    sleep 0.1
  done
  fail "the setup did not end"
}
expect_exit() {
  setup_wait
  local code; code=$(setup_exit)
  [ "$code" = "$1" ] || { cat "$work/setup.out" >&2; fail "exit code $code, expected $1"; }
}

home="$sandbox/home"
mkdir -p "$home" # a user has a home before any setup runs
target="$home/.local/opt/Tervanis/ZelvoMap"
menu="$home/.local/share/applications"

installed() { [ -x "$target/ZelvoMap" ]; }

silent_install() {
  env OSTREL_SANDBOX="$sandbox" DISPLAY= "$dist/ZelvoMapSetup" /s ALLUSERS=FALSE >"$work/silent.out" 2>&1 ||
    fail "the silent install failed: $(cat "$work/silent.out")"
  installed || fail "the silent install left no editor"
}

# What the sandbox holds, the temporary folder left aside, and the machine's
# registry store, which any run seeds with the machine's own values; that no
# run left the product registered there is checked apart (registered).
listing() {
  (cd "$sandbox" && find . \( -path ./tmp -o -path ./var/lib/ostrel/registry \) -prune -o -print | sort |
     grep -vx -e ./var -e ./var/lib -e ./var/lib/ostrel)
}
registered() { grep -rqs ZelvoMap "$sandbox/var/lib/ostrel/registry" "$home/.local/share/ostrel/registry"; }

# --- the flows ---------------------------------------------------------------

flow_install_keyboard() {
  start_display
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE
  local welcome ready progress finish
  wait_window "$PAGE"; welcome=$WIN; shot 01-welcome; expect_band "$welcome" side
  key space                       # the licence box has the focus: accept
  shot 02-welcome-accepted
  key Return                      # Next
  wait_window "$PAGE" "$welcome"; ready=$WIN; shot 03-ready; expect_band "$ready" header
  key Tab; shot 04-ready-tab      # from the folder on to Browse
  key alt+r                       # Browse...
  wait_window "$CHOOSER"; shot 04b-folder-chooser
  key Escape
  wait_gone "$CHOOSER"
  wait_window "$PAGE" "$welcome"
  [ "$WIN" = "$ready" ] || fail "the chooser did not return to the ready page"
  key alt+i                       # Install
  wait_window "$PAGE" "$ready"; progress=$WIN; shot 05-progress; expect_band "$progress" header
  wait_window "$PAGE" "$progress"; finish=$WIN; shot 06-finish; expect_band "$finish" side
  key Return                      # Finish
  expect_exit 0
  installed || fail "no editor in $target"
  grep -q '^Name=ZelvoMap$' "$menu"/*.desktop "$menu"/*/*.desktop 2>/dev/null || fail "no menu entry named ZelvoMap"
}

# How far the progress bar of page $1 is filled in screenshot $2, in pixels
# of its 452: the last column of its fill colour along a row near the bar's
# top edge (the percentage text sits in its middle).
bar_fill() {
  client_geometry "$1"
  convert "$2" -crop "452x1+$((X + 24))+$((Y + 129))" -depth 8 txt:- 2>/dev/null | awk -F'[,:() ]+' '
    /^[0-9]/ { if ($4 > 120 && $3 < 100 && $5 < 100) last = $1 + 1 }
    END { print last + 0 }'
}

# An installation slowed by the test hook (each step of the installer's work
# takes a little longer), watched on the display once a second: the bar shows
# the installer's position as it goes, not only at its end.
flow_progress() {
  start_display
  OSTREL_STEP_DELAY_MS=300 setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE
  local welcome ready progress fills=() f i start
  wait_window "$PAGE"; welcome=$WIN
  key space; key Return
  wait_window "$PAGE" "$welcome"; ready=$WIN
  key alt+i
  wait_window "$PAGE" "$ready"; progress=$WIN
  for i in $(seq -w 30); do
    start=$(date +%s%N)
    shot "progress-$i"
    [ "$(visible "$PAGE")" = "$progress" ] || { rm -f "$shots/progress-$i.png"; break; }
    f=$(bar_fill "$progress" "$shots/progress-$i.png")
    fills+=("$f")
    sleep "$(awk -v s="$start" -v n="$(date +%s%N)" 'BEGIN { d = 1 - (n - s) / 1e9; print (d > 0 ? d : 0) }')"
  done
  note "bar fill (px of 452), one look a second: ${fills[*]}"
  wait_window "$PAGE" "$progress"
  expect_band "$WIN" side
  key Return
  expect_exit 0
  installed || fail "no editor in $target"
  # The worker starts at the page's first tick. From the first look that
  # shows a fill until the bar is full, every look shows it further on.
  local n=${#fills[@]} first=-1 partway=0
  for ((i = 0; i < n; i++)); do [ "${fills[i]}" -gt 0 ] && { first=$i; break; }; done
  [ "$first" -ge 0 ] || fail "the bar never showed a fill: ${fills[*]}"
  for ((i = first; i < n; i++)); do
    [ "${fills[i]}" -lt 440 ] && partway=$((partway + 1))
    ((i == first)) && continue
    [ "${fills[i - 1]}" -ge 440 ] && break
    [ "${fills[i]}" -gt "${fills[i - 1]}" ] || fail "the bar stood still for a second: ${fills[*]}"
  done
  [ "$partway" -ge 3 ] || fail "the bar was seen part-way only $partway times: ${fills[*]}"
  return 0
}

flow_repair() {
  silent_install
  rm -f "$target/ZelvoMap"        # the damage a repair mends
  start_display
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE
  local maintenance progress finish
  wait_window "$PAGE"; maintenance=$WIN; shot 01-maintenance; expect_band "$maintenance" header
  key alt+p                       # Repair
  shot 02-repair-chosen
  key Return
  wait_window "$PAGE" "$maintenance"; progress=$WIN; shot 03-repairing
  wait_window "$PAGE" "$progress"; finish=$WIN; shot 04-finish; expect_band "$finish" side
  key Return
  expect_exit 0
  installed || fail "the repair did not bring the editor back"
}

flow_uninstall_launcher() {
  silent_install
  local entry exec
  entry=$(grep -l '^Name=Uninstall ZelvoMap$' "$menu"/*.desktop "$menu"/*/*.desktop 2>/dev/null | head -n1)
  [ -n "$entry" ] || fail "no \"Uninstall ZelvoMap\" launcher"
  exec=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
  [ -n "$exec" ] || fail "the launcher has no command"
  start_display
  # The launcher's command as the desktop runs it (no field codes in it).
  eval "set -- $exec"
  setup_start "$@"
  local maintenance progress finish
  wait_window "$PAGE"; maintenance=$WIN; shot 01-maintenance-remove
  key Return                      # Remove is chosen: Next removes
  wait_window "$PAGE" "$maintenance"; progress=$WIN; shot 02-removing
  wait_window "$PAGE" "$progress"; finish=$WIN; shot 03-removed
  expect_band "$finish" side
  key Return
  expect_exit 0
  installed && fail "the editor is still installed"
  [ -e "$entry" ] && fail "the launcher $entry is still there"
  return 0
}

flow_cancel() {
  start_display
  local before; before=$(listing)
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE
  local welcome question
  wait_window "$PAGE"; welcome=$WIN; shot 01-welcome
  key Escape
  wait_window "$QUESTION"; question=$WIN; shot 02-cancel-question
  key Return                      # No is the default
  wait_gone "$QUESTION"
  setup_alive || fail "the setup ended on No"
  wait_window "$PAGE"; shot 03-welcome-again
  key Escape
  wait_window "$QUESTION"; question=$WIN
  key alt+y                       # Yes
  expect_exit 2
  installed && fail "a cancelled setup installed the editor"
  registered && fail "a cancelled setup registered the editor"
  [ "$(listing)" = "$before" ] || fail "a cancelled setup changed the sandbox: $(diff <(echo "$before") <(listing))"
}

flow_close_box() {
  start_display
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE
  local welcome
  wait_window "$PAGE"; welcome=$WIN
  key alt+F4                      # the window manager closes the page
  wait_window "$QUESTION"; shot 01-close-asks
  key y
  expect_exit 2
  installed && fail "a closed setup installed the editor"
  return 0
}

# A target on a file system that fills up during the installation: a small
# tmpfs where this test may mount one (it is filled once the ready page has
# measured it), else a target below a plain file, which no one can create.
flow_disk_full() {
  local where="$work/small" override
  mkdir -p "$where"
  if mount -t tmpfs -o size=24m tmpfs "$where" 2>/dev/null; then
    mounted="$where"
    override="$where/ZelvoMap"
  else
    note "cannot mount a tmpfs here: the target lies below a plain file instead"
    : >"$where/file"
    override="$where/file/ZelvoMap"
  fi
  start_display
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE "TARGETDIR=$override"
  local welcome ready next
  wait_window "$PAGE"; welcome=$WIN
  key space; key Return
  wait_window "$PAGE" "$welcome"; ready=$WIN; shot 01-ready
  if [ -n "$mounted" ]; then
    dd if=/dev/zero of="$mounted/filler" bs=64k 2>/dev/null # until it is full
  fi
  key alt+i
  wait_window "$PAGE" "$ready"; next=$WIN
  # Past the progress page to the last one.
  local last="$next"
  for _ in $(seq 100); do
    has_side_band "$last" && break
    wait_window "$PAGE" "$last"; last=$WIN
  done
  shot 02-failure; expect_band "$last" side
  key Return
  expect_exit 1
  installed && fail "the editor counts as installed"
  return 0
}

# The icon theme's lookup (hicolor, the theme every desktop falls back to):
# the first NAME.png/.svg/.xpm in a directory the theme lists, under the
# user's data folder and then the system's.
theme_lookup() {
  local name="$1" index=/usr/share/icons/hicolor/index.theme base dir ext
  [ -f "$index" ] || { echo "no hicolor index" >&2; return 1; }
  for base in "$home/.local/share/icons" /usr/local/share/icons /usr/share/icons; do
    for dir in $(sed -n 's/^Directories=//p' "$index" | tr ',' ' '); do
      for ext in png svg xpm; do
        [ -f "$base/hicolor/$dir/$name.$ext" ] && { echo "$base/hicolor/$dir/$name.$ext"; return 0; }
      done
    done
  done
  return 1
}

# The launchers a silent install leaves, as a desktop reads them; the
# Uninstall launcher's command with /s takes everything away again.
flow_launchers() {
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
  silent_install
  local entries=() e names
  while IFS= read -r e; do entries+=("$e"); done < <(find "$menu" "$home/Desktop" -name '*.desktop' | sort)
  [ "${#entries[@]}" -eq 3 ] || fail "expected two menu entries and one desktop launcher: ${entries[*]}"
  desktop-file-validate "${entries[@]}" || fail "desktop-file-validate found faults"
  names=$(find "$menu" -name '*.desktop' -exec sed -n 's/^Name=//p' {} \; | sort | tr '\n' '|')
  [ "$names" = "Uninstall ZelvoMap|ZelvoMap|" ] || fail "menu entries named $names"
  for e in "${entries[@]}"; do
    grep -qx 'Categories=AudioVideo;Audio;' "$e" || fail "$e: no Categories=AudioVideo;Audio;"
    local icon; icon=$(sed -n 's/^Icon=//p' "$e")
    [ -n "$icon" ] || fail "$e names no icon"
    theme_lookup "$icon" >/dev/null || fail "$e: the icon $icon does not resolve in the icon theme"
  done
  local uninstall exec
  uninstall=$(grep -l '^Name=Uninstall ZelvoMap$' "${entries[@]}")
  exec=$(sed -n 's/^Exec=//p' "$uninstall")
  eval "set -- $exec"
  env OSTREL_SANDBOX="$sandbox" DISPLAY= "$@" /s >"$work/remove.out" 2>&1 || fail "the silent removal failed: $(cat "$work/remove.out")"
  installed && fail "the silent form of the Uninstall launcher left the editor"
  [ -z "$(find "$menu" "$home/Desktop" -name '*.desktop' 2>/dev/null)" ] || fail "launchers stayed after the removal"
  theme_lookup zelvomap >/dev/null && fail "the icon stayed after the removal"
  return 0
}

# A destination whose file system is smaller than the editor: the ready page
# offers no Install and says why; Alt+I does nothing there.
flow_no_space() {
  local where="$work/tiny"
  mkdir -p "$where"
  mount -t tmpfs -o size=1m tmpfs "$where" 2>/dev/null || skip "cannot mount a small tmpfs here"
  mounted="$where"
  start_display
  setup_start "$dist/ZelvoMapSetup" ALLUSERS=FALSE "TARGETDIR=$where/ZelvoMap"
  local welcome ready
  wait_window "$PAGE"; welcome=$WIN
  key space; key Return
  wait_window "$PAGE" "$welcome"; ready=$WIN; shot 01-ready-short
  # The Install button (left of Cancel in the footer) is greyed: its face is
  # the disabled one, not the enabled button face.
  local face; face=$(pixel "$ready" 320 326)
  [ "${face,,}" != "e1e1e1" ] || fail "Install looks enabled ($face)"
  key alt+i
  sleep 1
  [ "$(visible "$PAGE")" = "$ready" ] || fail "Install went on without space"
  key Escape
  wait_window "$QUESTION"
  key alt+y
  expect_exit 2
  installed && fail "installed without space"
  return 0
}

# An installation for all users, and a normal user (nobody) who runs the
# setup: silent, one line on standard error; with the wizard, a message box.
# Both say why, exit 1 and change nothing.
flow_not_admin() {
  [ "$(id -u)" = 0 ] || skip "only root can make the installation for all users this flow starts from"
  command -v setpriv >/dev/null || skip "setpriv is not installed"
  local user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  env OSTREL_SANDBOX="$sandbox" DISPLAY= "$dist/ZelvoMapSetup" /s ALLUSERS=TRUE >"$work/silent.out" 2>&1 ||
    fail "the all-users install failed: $(cat "$work/silent.out")"
  [ -x "$sandbox/opt/Tervanis/ZelvoMap/ZelvoMap" ] || fail "the all-users install left no editor"
  # The user's own home and temporary folder; the rest stays root's.
  chmod 755 "$work" "$sandbox"
  mkdir -p "$sandbox/tmp" && chmod 1777 "$sandbox/tmp"
  chown -R 65534:65534 "$home"
  local said expected="ZelvoMap is installed for all users of this computer: only an administrator can change or remove it. Run the setup again as root."
  local before; before=$(listing)
  for args in "/s" "/s REMOVE=TRUE MODIFY=FALSE"; do
    # shellcheck disable=SC2086
    env OSTREL_SANDBOX="$sandbox" DISPLAY= "${user[@]}" "$dist/ZelvoMapSetup" $args >"$work/out" 2>"$work/err"
    local code=$?
    [ "$code" = 1 ] || fail "$args as a normal user: exit $code, expected 1"
    said=$(cat "$work/err")
    [ "$said" = "$expected" ] || fail "$args as a normal user said \"$said\""
    [ "$(listing)" = "$before" ] || fail "$args as a normal user changed the sandbox: $(diff <(echo "$before") <(listing))"
  done
  start_display
  setup_start "${user[@]}" "$dist/ZelvoMapSetup"
  wait_window "$QUESTION"; shot 01-needs-administrator
  [ -z "$(visible "$PAGE")" ] || fail "a page showed before the message"
  key Return
  expect_exit 1
  [ "$(listing)" = "$before" ] || fail "the wizard as a normal user changed the sandbox: $(diff <(echo "$before") <(listing))"
  [ -x "$sandbox/opt/Tervanis/ZelvoMap/ZelvoMap" ] || fail "the installation for all users is gone"
  return 0
}

flow_no_display() {
  local before; before=$(listing)
  for display in "" ":nowhere"; do
    unset DISPLAY
    [ -n "$display" ] && export DISPLAY="$display"
    env OSTREL_SANDBOX="$sandbox" "$dist/ZelvoMapSetup" ALLUSERS=FALSE >"$work/out" 2>"$work/err"
    local code=$?
    [ "$code" = "$NO_DISPLAY_EXIT" ] || fail "DISPLAY='$display': exit $code, expected $NO_DISPLAY_EXIT"
    [ "$(cat "$work/err")" = "no display: run with /s for a silent installation" ] ||
      fail "DISPLAY='$display': said \"$(cat "$work/err")\""
    installed && fail "DISPLAY='$display': the editor was installed"
    registered && fail "DISPLAY='$display': the editor was registered"
    [ "$(listing)" = "$before" ] || fail "DISPLAY='$display': the sandbox changed: $(diff <(echo "$before") <(listing))"
  done
  return 0
}

case "$flow" in
  install-keyboard) flow_install_keyboard;;
  progress) flow_progress;;
  repair) flow_repair;;
  uninstall-launcher) flow_uninstall_launcher;;
  cancel) flow_cancel;;
  close-box) flow_close_box;;
  disk-full) flow_disk_full;;
  no-display) flow_no_display;;
  launchers) flow_launchers;;
  no-space) flow_no_space;;
  not-admin) flow_not_admin;;
  *) echo "unknown flow $flow" >&2; exit 2;;
esac
echo "PASS ($flow)"
