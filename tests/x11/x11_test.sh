#!/usr/bin/env bash
# Real windows under Xvfb: starts its own X server on a free display, runs x11_probe (edit
# lines, a push button, a list box, a combo box and a static text shown by a window backend,
# a popup menu and a second dialog), drives it with real X input from xdotool and the
# system clipboard through xclip, and checks what the program received, that the X
# screenshot of its window is exactly its own picture, and that the clipboard works both
# ways. Exits 77 (skipped) only when Xvfb is not installed. The programs use the backend
# that XB_BACKEND names (xcb or sdl), XCB by default, as on any X11 desktop.
#
#   x11_test.sh PATH/TO/x11_probe PATH/TO/x11_close PATH/TO/x11_vanishing_requestor PATH/TO/x11_keymap [PATH/TO/x11_form [PATH/TO/demo]]
set -uo pipefail

usage="usage: x11_test.sh PATH/TO/x11_probe PATH/TO/x11_close PATH/TO/x11_vanishing_requestor PATH/TO/x11_keymap [PATH/TO/x11_form [PATH/TO/demo]]"
probe=${1:?$usage}
close_window=${2:?$usage}
vanishing_requestor=${3:?$usage}
keymap=${4:?$usage}
backend=${XB_BACKEND:-xcb}
# shellcheck source=xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
x11_require_tools Xvfb xdotool xclip import compare convert identify

work=$(mktemp -d "${TMPDIR:-/tmp}/xb-x11.XXXXXX")
xvfb_pid=""
probe_pid=""
cleanup() {
  [[ -n $probe_pid ]] && kill "$probe_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

x11_start_xvfb 90 189 "$work/xvfb.log"
# xdotool needs a UTF-8 locale to type umlauts; the probe reads its characters in it too.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The keys typed that the server's keymap lacks, before any program reads the keymap.
if ! "$keymap" dead_acute adiaeresis EuroSign; then
  echo "FAIL: could not put the typed keys into the keymap"
  exit 1
fi

x11_suppress_library_reports "$work"

logged() { grep -qxF -- "$1" "$work/probe.log"; }
# Waits (at most 20 s: the machine may be busy) for a line in the probe's log.
wait_for() {
  for _ in $(seq 400); do
    logged "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Waits for a number of log lines that start with a text.
wait_for_count() {
  for _ in $(seq 400); do
    (($(grep -c "^$1" "$work/probe.log") >= $2)) && return 0
    sleep 0.05
  done
  return 1
}

"$probe" "$work/probe.log" "$work/own.png" >"$work/probe.out" 2>&1 &
probe_pid=$!
win=""
for _ in $(seq 400); do
  win=$(xdotool search --classname x11_probe 2>/dev/null | head -1)
  [[ -n $win ]] && break
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $win ]]; then
  echo "FAIL: the probe's window did not appear"
  cat "$work/probe.out"
  exit 1
fi
# No window manager: give the window the keyboard ourselves, and wait until the program
# made its dialog the active window.
xdotool windowfocus --sync "$win"
if ! wait_for "focus"; then
  echo "FAIL: the probe's dialog did not become active"
  cat "$work/probe.out"
  exit 1
fi

# Typing: "ä" arrives only as text input and becomes CP850 132.
xdotool type --delay 40 "aä1"
check "typed a, ä, 1 arrive as key codes 97, 132, 49" wait_for "key 49 sle"
check "the edit line holds aä1" logged "text aä1"
check "ä arrived as CP850 132" logged "key 132 sle"
# A character code page 850 cannot hold is refused, not turned into another one.
xdotool type --delay 40 "€"
xdotool key F4
check "F4 is 65651" wait_for "key 65651 sle"
check "€ was not typed" bash -c "! grep -q '^text .*€' '$work/probe.log' && ! grep -q '^text aä1.$' '$work/probe.log'"
xdotool key shift+Tab
check "Shift+Tab is 131081" wait_for "key 131081 sle"
xdotool key ctrl+Home
check "Ctrl+Home is 589860" wait_for "key 589860 sle"
xdotool key Escape
check "Esc is 27" wait_for "key 27 sle"

# Clipboard into the program: Shift+Ins pastes at the caret (Ctrl+Home put it first).
printf 'Grüße' | timeout 5 xclip -selection clipboard -i 2>/dev/null
xdotool key shift+Insert
check "Shift+Ins is 196653" wait_for "key 196653 sle"
check "the clipboard text was pasted as CP850" logged "text Grüßeaä1"
# And out of it: mark all (Ctrl+A), copy (Ctrl+Ins), read back with xclip.
xdotool key ctrl+a ctrl+Insert
wait_for "key 589869 sle" >/dev/null
copied=$(timeout 5 xclip -selection clipboard -o 2>/dev/null)
check "copied text read back with xclip: '$copied'" test "$copied" = "Grüßeaä1"
# Programs that ask for the clipboard or drop something and are gone before the answer
# arrives: every request the program sends to another program's window then names a window
# that is gone (or, from a requestor of the old kind, no property), which must not end it.
# Both run beside a busy machine, where the answers come late; each tool waits until the
# program answered a live request after all of them.
under_load() {  # under_load COMMAND...: two busy loops beside the command
  # The loops stop by themselves when the flag goes: a subshell killed before it dropped
  # the inherited EXIT trap would run cleanup and take the X server with it.
  local flag="$work/load.$BASHPID" pids=() rc
  : >"$flag"
  for _ in 1 2; do
    (while [[ -e $flag ]]; do :; done) &
    pids+=($!)
  done
  "$@"
  rc=$?
  rm -f "$flag"
  wait "${pids[@]}"
  return $rc
}
check "clipboard requestors that vanish: the program answers on" \
  under_load "$vanishing_requestor" selection 10
if [[ $backend == sdl ]]; then
  # SDL asks a drop's source for its text even with drops turned off, then refuses it.
  check "drag sources that vanish: the program answers on" \
    under_load "$vanishing_requestor" dnd "$win" 5
else
  check "drag sources that vanish: the program refuses their drops and answers on" \
    under_load "$vanishing_requestor" dnd-refused "$win" 5
fi
# The program may read an error of its answer only after it answered the next request.
reported() {  # reported PATTERN: waits for a line of the program's output
  for _ in $(seq 400); do
    grep -q "$1" "$work/probe.out" && return 0
    sleep 0.05
  done
  return 1
}
for request in 18 25; do
  check "request $request on a gone window was reported and dropped" \
    reported "^x11: request $request on window .*, which no longer exists, ignored"
done
if [[ $backend == sdl ]]; then
  # SDL answers a requestor of the old kind into property None.
  check "BadAtom from a requestor without property was reported and dropped" \
    reported "^x11: request 18.0 failed: BadAtom .*ignored"
else
  # XCB answers it into the property its target names, as the old convention has it.
  check "a requestor without property got its answer without an error" \
    bash -c "! grep -q BadAtom '$work/probe.out'"
fi
check "the program still runs" kill -0 "$probe_pid"

# Large texts both ways (more than one request holds: they go in pieces): 3 MB from xclip
# into the program, then the program's 2 MB text read back by xclip. SDL 2.26 reads no text
# that comes in pieces (INCR): through it the text in is one that xclip sends whole.
big_lines=200000
[[ $backend == sdl ]] && big_lines=20000
big_text() {  # big_text N: N lines "Zeile I äöüß"
  python3 -c 'import sys
sys.stdout.write("".join(f"Zeile {i} äöüß\n" for i in range(int(sys.argv[1]))))' "$1"
}
fnv() { python3 -c 'import sys
h = 2166136261
for b in sys.stdin.buffer.read(): h = ((h ^ b) * 16777619) & 0xFFFFFFFF
print(h)'; }
big_text "$big_lines" >"$work/big-in.txt"
timeout 20 xclip -selection clipboard -i "$work/big-in.txt" 2>/dev/null
xdotool key F10
big_in="$(python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/big-in.txt") $(fnv <"$work/big-in.txt")"
check "a large clipboard text arrived whole ($(wc -c <"$work/big-in.txt") bytes)" wait_for "big clipboard $big_in"
check "the program put its large text on the clipboard" wait_for_count "big clipboard set " 1
big_text 100000 >"$work/big-out.txt"
timeout 20 xclip -selection clipboard -o >"$work/big-read.txt" 2>/dev/null
check "xclip read the program's large text whole ($(wc -c <"$work/big-read.txt") of $(wc -c <"$work/big-out.txt") bytes)" \
  cmp -s "$work/big-out.txt" "$work/big-read.txt"

# What the window shows is the program's own picture, pixel for pixel.
xdotool key F9
check "F9 wrote the program's picture" wait_for "picture"
# The X server may not have drawn the last of it yet.
for _ in $(seq 200); do
  import -window "$win" "$work/x.png"
  diff_pixels=$(compare -metric AE "$work/x.png" "$work/own.png" null: 2>&1)
  [[ $diff_pixels == 0 ]] && break
  sleep 0.1
done
check "X screenshot matches the program's picture ($diff_pixels pixels differ)" test "$diff_pixels" = "0"

# Mouse. The window shows the drawing area (632 x 288); the list box's lower-left corner
# is at (240, 20), it is 160 x 240 with items 16 high; the button is at (10, 200), 120 x 28.
xdotool mousemove --window "$win" 280 54 click --repeat 2 --delay 80 1
check "a double click on item 2 selects it" wait_for "selected 2"
check "the first click marked it" logged "marked 2"
# Backends agree: the second press of a double click is no press of its own (one itemMarked,
# as headless), and an empty clipboard reads as NIL (F8: what the program reads).
check "a double click marks once ($(grep -c '^marked ' "$work/probe.log"))" test "$(grep -c '^marked ' "$work/probe.log")" = 1
printf '' | timeout 5 xclip -selection clipboard -i 2>/dev/null
xdotool key F8
check "an empty clipboard reads as NIL" wait_for "clipboard NIL"
check "an empty text put on the clipboard reads back as NIL" wait_for "clipboard after empty NIL"
# The wheel scrolls the list under the pointer, three rows a notch (button 5: towards
# the user, button 4: away).
xdotool mousemove --window "$win" 300 150 click 5
check "a wheel notch down scrolls the list to item 4" wait_for "wheel top 4"
xdotool click 4
check "a notch up scrolls it back" wait_for "wheel top 1"
xdotool mousemove --window "$win" 70 74 click 1
check "a click on the button activates it" wait_for "activate"

# The button opened a modal message box in a window of its own. Closing the main window
# (as a window manager's close button does) is refused while the box runs; closing the
# box answers it.
box=""
for _ in $(seq 400); do
  box=$(xdotool search --classname x11_probe 2>/dev/null | grep -vx "$win" | head -1)
  [[ -n $box ]] && break
  sleep 0.05
done
check "the message box has a window of its own" test -n "$box"
"$close_window" "$win"
# The program owns the clipboard: its answer to a request sent after the close request
# says it has taken the close request from the X server; two more let its loop handle it.
for _ in 1 2 3; do "$vanishing_requestor" ping; done
check "closing the main window while the box runs is refused" bash -c "! grep -qx close '$work/probe.log' && ! grep -qx 'msgbox done' '$work/probe.log'"
check "the program still runs" kill -0 "$probe_pid"
[[ -n $box ]] && "$close_window" "$box"
check "closing the box answers it" wait_for "msgbox done"

# The keyboard is back with the main window (the box gave it back). The X server moves the
# focus when the program asks, which under load can be after the box has answered.
focus_on_main() {
  for _ in $(seq 400); do
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$win" ]] && return 0
    sleep 0.05
  done
  return 1
}
check "the main window has the keyboard again" focus_on_main
xdotool key F4
check "keys reach the main window again after the box" wait_for_count "key 65651 " 2

# Clipboard contents the program cannot take paste nothing: an image, and text with a
# character code page 850 cannot hold.
xdotool mousemove --window "$win" 30 36 click 1  # into the edit line
last_text() { grep '^text ' "$work/probe.log" | tail -1; }
# Presses Shift+Ins and waits until the edit line has handled it.
paste_into_line() {
  local before
  before=$(grep -c '^key 196653 sle' "$work/probe.log")
  xdotool key shift+Insert
  for _ in $(seq 400); do
    (($(grep -c '^key 196653 sle' "$work/probe.log") > before)) && return
    sleep 0.05
  done
}
timeout 5 xclip -selection clipboard -t image/png -i "$work/own.png" 2>/dev/null
paste_into_line
check "an image on the clipboard pastes nothing ($(last_text))" test "$(last_text)" = "text Grüßeaä1"
printf '5 €uro' | timeout 5 xclip -selection clipboard -i 2>/dev/null
paste_into_line
check "text with € pastes nothing ($(last_text))" test "$(last_text)" = "text Grüßeaä1"
check "and says why" grep -q "code page 850" "$work/probe.out"

# A drag across the edit line marks its text; typing replaces the marking.
xdotool mousemove --window "$win" 12 37 mousedown 1
xdotool mousemove --window "$win" 120 37 mousemove --window "$win" 226 37 mouseup 1
xdotool type --delay 40 "x"
check "a drag across the edit line marked all of it ($(last_text))" wait_for "text x"
# Dead keys compose through the input method: dead acute, e is é (CP850 130).
xdotool key dead_acute e
check "dead acute then e is é, CP850 130 ($(last_text))" wait_for "text xé"
check "é arrived as one key" logged "key 130 sle"

# --- Edit lines: a click keeps a subclass's caret mark; End keeps the text's end in sight.
# The mark line (lower-left (10, 150), 220 x 22) marks the character at the caret in its
# lbUp before calling the base: a click without movement is no drag, so the mark stays.
xdotool mousemove --window "$win" 40 127 click 1
check "the mark line got the click" wait_for_count "mark " 1
one_char_mark() { grep '^mark ' "$work/probe.log" | tail -1 | awk '{ exit !($2 > 1 && $3 == $2 + 1) }'; }
check "a click on the mark line keeps the one-character mark ($(grep '^mark ' "$work/probe.log" | tail -1))" one_char_mark
# End in the short line (10, 110) and the long line (10, 70), both 220 wide. Log lines:
# "end NAME first F x X of W", X the x of the text's end.
end_line() {  # end_line NAME Y: click into the line, press End, wait for its log line
  xdotool mousemove --window "$win" 100 "$2" click 1
  xdotool key End
  wait_for_count "end $1 " 1
}
end_of() { grep "^end $1 " "$work/probe.log" | tail -1; }
check "End in the short line" end_line short 167
check "a text that fits does not scroll ($(end_of short))" bash -c "grep -q '^end short first 1 ' '$work/probe.log'"
check "End in the long line" end_line long 207
at_right_edge() { end_of long | awk '{ exit !($4 > 1 && $6 <= $8 - 3 && $6 > $8 - 15) }'; }
check "the long text's end stands at the right edge ($(end_of long))" at_right_edge

# A right click on the list opens a popup menu in a window of its own, where the click
# was; its keys work it: Down to the first item and Enter chooses it, Esc leaves it.
xdotool mousemove --window "$win" 300 150 click 3
menu_win=""
for _ in $(seq 400); do
  menu_win=$(xdotool search --classname x11_probe 2>/dev/null | grep -vx "$win" | grep -vx "${box:-none}" | head -1)
  [[ -n $menu_win ]] && break
  sleep 0.05
done
check "the popup menu has a window of its own" test -n "$menu_win"
if [[ -n $menu_win ]]; then
  eval "$(xdotool getwindowgeometry --shell "$menu_win")"
  main_x=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^X=//p')
  check "the menu opens where the click was (x $X = window x $main_x + 300)" test "$X" = $((main_x + 300))
fi
xdotool key Down Return
check "Down and Enter choose item 1" wait_for "menu 1"
xdotool mousemove --window "$win" 300 150 click 3
menu_shown() {
  for _ in $(seq 400); do
    xdotool search --onlyvisible --classname x11_probe 2>/dev/null | grep -vx "$win" | grep -qvx "${box:-none}" && return 0
    sleep 0.05
  done
  return 1
}
check "the popup menu opens again" menu_shown
xdotool key Escape
check "Esc leaves the menu without a choice" wait_for "menu 0"

# A right or middle press outside the open menu (here on the edit line) leaves it too. As
# on common desktops that press is consumed: the edit line sees only the next press.
count() { grep -c "^$1" "$work/probe.log"; }
menu_hidden() {
  for _ in $(seq 400); do
    xdotool search --onlyvisible --classname x11_probe 2>/dev/null | grep -vx "$win" | grep -qvx "${box:-none}" || return 0
    sleep 0.05
  done
  return 1
}
for press in "3 right" "2 middle"; do
  read -r button name <<<"$press"
  left=$(count "menu 0")
  xdotool mousemove --window "$win" 300 150 click 3
  check "the popup menu opens for a $name press outside it" menu_shown
  xdotool mousemove --window "$win" 30 37 click "$button"
  check "a $name press outside the menu leaves it without a choice" wait_for_count "menu 0" $((left + 1))
  check "the menu window is gone after the $name press" menu_hidden
  xdotool click "$button"
  check "the next $name press reaches the edit line" wait_for_count "press $name sle" 1
  check "the $name press that left the menu did not ($(count "press $name sle") presses)" \
    test "$(count "press $name sle")" = 1
done

# The combo box (drawing area (420, 140), 200 x 120: its edit line on top, the list below
# it) and a static text (420, 60), 200 x 22. A left press on a part that takes no focus
# (the static text, the dialog's background) closes the open list, and the focus stays in
# the combo box.
xdotool mousemove --window "$win" 450 39 click 1
xdotool key F4
check "F4 opens the combo box's list" wait_for_count "combo list open" 1
xdotool mousemove --window "$win" 450 217 click 1
check "a click on the static text closes the list" wait_for_count "combo list closed" 1
xdotool key F4
check "F4 opens the list again" wait_for_count "combo list open" 2
xdotool mousemove --window "$win" 600 250 click 1
check "a click on the dialog's background closes the list" wait_for_count "combo list closed" 2
xdotool key q
check "the focus stayed in the combo box" wait_for "key 113 combo"

# A second dialog (F6 opens it, below the first, no part in it). Once the first is active
# again and the edit line has the focus, a click on the second's background makes it the
# active window, and the keys go to it, not to the edit line of the first; a click on the
# first's background brings the keys back to its edit line.
xdotool key F6
check "F6 opened the second dialog" wait_for "second"
second_win=""
for _ in $(seq 400); do
  # xdotool's search by name does not find SDL's windows; their names read back.
  for w in $(xdotool search --classname x11_probe 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == Second ]] && second_win=$w
  done
  [[ -n $second_win ]] && break
  sleep 0.05
done
check "the second dialog has a window" test -n "$second_win"
focus_count() { grep -cx "$1" "$work/probe.log"; }
wait_for_exact() {  # wait_for_exact LINE N: the line logged at least N times
  for _ in $(seq 400); do
    (($(focus_count "$1") >= $2)) && return 0
    sleep 0.05
  done
  return 1
}
if [[ -n $second_win ]]; then
  # The program's new dialog became the active window; a click on the first's background
  # makes that active again.
  check "the new second dialog is active" wait_for_exact "focus second" 1
  active=$(focus_count focus)
  xdotool mousemove --window "$win" 600 250 click 1
  check "a click on the first dialog's background activates it" wait_for_exact focus $((active + 1))
  # Two presses at one spot within the double-click time are a double click, even when the
  # program activated another window in between (F6, once open, brings the second dialog
  # forward): the second press activates the first dialog as a single one does. F7 keeps
  # the program busy meanwhile, so all of it arrives at once: the program must still take
  # one input after the other, the second press after F6 was handled.
  last_active() {  # the dialog whose activation was logged last: focus or focus second
    grep -x 'focus\|focus second' "$work/probe.log" | tail -1
  }
  first_active_again() {
    for _ in $(seq 400); do
      [[ $(last_active) == focus ]] && return 0
      sleep 0.05
    done
    return 1
  }
  activated=$(focus_count "focus second")
  busy=$(focus_count "busy done")
  xdotool key F7 mousemove --window "$win" 600 250 click 1 key F6 click 1
  check "the program was busy while the input came" wait_for_exact "busy done" $((busy + 1))
  check "F6 activated the second dialog between the presses" wait_for_exact "focus second" $((activated + 1))
  check "the second press of the double click activates the first again" first_active_again
  xdotool mousemove --window "$win" 30 37 click 1
  xdotool key k
  check "k reaches the edit line" wait_for_exact "key 107 sle" 1
  lost=$(focus_count "focus lost")
  activated=$(focus_count "focus second")
  xdotool mousemove --window "$second_win" 150 80 click 1
  check "a click on the second dialog's background activates it" wait_for_exact "focus second" $((activated + 1))
  check "and the first is no longer active" wait_for_exact "focus lost" $((lost + 1))
  xdotool key k
  check "k now goes to the second dialog" wait_for "key 107 second"
  check "and not to the first's edit line ($(focus_count "key 107 sle") times)" test "$(focus_count "key 107 sle")" = 1
  active=$(focus_count focus)
  xdotool mousemove --window "$win" 600 250 click 1
  check "a click on the first dialog's background activates it again" wait_for_exact focus $((active + 1))
  xdotool key k
  check "k reaches the first's edit line again" wait_for_exact "key 107 sle" 2
  check "and not the second dialog" test "$(focus_count "key 107 second")" = 1
fi

# Alt+F4 (a key: there is no window manager) is a key first: the focus part's keyboard
# callback gets 327795; as it does not take the key, the dialog gets its close event, once.
xdotool key alt+F4
check "Alt+F4 reaches the focus part as key 327795" wait_for_count "key 327795 " 1
check "Alt+F4 closes the dialog" wait_for "close"
check "the program ended its loop" wait_for "exit"
check "one close event for one Alt+F4" test "$(grep -cx close "$work/probe.log")" = 1
for _ in $(seq 400); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$probe_pid" 2>/dev/null; then
  check "the program exits" false
else
  wait "$probe_pid"
  rc=$?
  probe_pid=""
  check "the program exits with 0 (got $rc)" test "$rc" = 0
fi

# A drop from a source that is gone, and the close request right behind it: the answer to
# the gone source is still unchecked when the program quits, when SDL has put back the
# handler it found at start. Three fresh starts, each beside a busy machine.
quits_after_gone_drop() {  # quits_after_gone_drop N
  local log="$work/drop$1.log" pid w="" rc
  "$probe" "$log" "$work/drop$1.png" >"$work/drop$1.out" 2>&1 &
  pid=$!
  for _ in $(seq 400); do
    w=$(xdotool search --classname x11_probe 2>/dev/null | head -1)
    [[ -n $w ]] && break
    sleep 0.05
  done
  [[ -n $w ]] && under_load "$vanishing_requestor" dnd-close "$w"
  for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid"
  rc=$?
  if [[ -z $w || $rc != 0 ]] || ! grep -qx exit "$log"; then
    echo "probe $1 (window '$w') ended with $rc:"
    cat "$work/drop$1.out"
    return 1
  fi
}
for n in 1 2 3; do
  check "a drop from a gone source, then close: exit 0 (run $n)" quits_after_gone_drop "$n"
done

# Dead keys in a fresh start as an ordinary user. With SDL, Xlib's compose table from its
# cache: a user's first start parses the Compose file and leaves the cache under
# ~/.cache/quorvel/compose, the next start maps it; umlauts and dead keys compose either way.
# Xlib keeps no cache for root, so as root the probe runs as nobody.
home="$work/home"
mkdir -p "$home"
runner=()
if (($(id -u) == 0)); then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chmod 711 "$work"
    chown nobody: "$home"
    runner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  else
    home=""
    echo "note: as root without setpriv the compose cache is not checked"
  fi
fi
cached_start() {  # cached_start N: types dead acute, e and ä into a fresh probe, closes it
  local log="$home/probe$1.log" pid w=""
  "${runner[@]}" env -u XCOMPOSECACHE -u XDG_CACHE_HOME HOME="$home" \
    "$probe" "$log" "$home/own$1.png" >"$work/probe$1.out" 2>&1 &
  pid=$!
  for _ in $(seq 400); do
    w=$(xdotool search --classname x11_probe 2>/dev/null | head -1)
    [[ -n $w ]] && break
    sleep 0.05
  done
  if [[ -n $w ]]; then
    xdotool windowfocus --sync "$w"
    for _ in $(seq 400); do
      grep -qxF "focus" "$log" 2>/dev/null && break
      sleep 0.05
    done
    xdotool key dead_acute e
    xdotool type --delay 40 "ä"
    for _ in $(seq 400); do
      grep -qxF "text éä" "$log" 2>/dev/null && break
      sleep 0.05
    done
    xdotool key alt+F4
  fi
  for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -qxF "text éä" "$log" 2>/dev/null
}
if [[ -n $home && $backend != sdl ]]; then
  # xkbcommon reads the compose table itself, with no cache: a user's start composes.
  check "start as a user: dead acute e and ä compose" cached_start 1
elif [[ -n $home ]]; then
  check "first start of a user: dead acute e and ä compose" cached_start 1
  cache_file=$(find "$home/.cache/quorvel/compose" -type f -size +1k 2>/dev/null | head -1)
  check "Xlib left its compose cache in ~/.cache/quorvel/compose" test -n "$cache_file"
  check "next start with the cache: dead acute e and ä compose" cached_start 2
  # A user's own cache directory is left to Xlib as it is.
  rm -rf "$home/.cache"
  mkdir -m 700 "$home/.compose-cache"
  [[ ${#runner[@]} -gt 0 ]] && chown nobody: "$home/.compose-cache"
  check "with ~/.compose-cache: dead acute e and ä compose" cached_start 3
  check "Xlib cached into ~/.compose-cache, not ours" bash -c \
    "[[ -n \$(find '$home/.compose-cache' -type f -size +1k) && ! -e '$home/.cache/quorvel' ]]"
fi

# A form under a form controller (x11_form, the fifth argument): real Tab, Shift+Tab,
# Ctrl+End, Ctrl+Home and Enter move the focus through three edit fields and a button, the
# controller asks the fields as they are entered and left, and Esc closes the dialog.
form=${5:-}
if [[ -n $form ]]; then
  if [[ -n $probe_pid ]]; then
    kill "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
  fi
  form_log="$work/form.log"
  "$form" "$form_log" >"$work/form.out" 2>&1 &
  probe_pid=$!  # the cleanup stops it
  form_logged() { grep -qxF -- "$1" "$form_log" 2>/dev/null; }
  form_wait() {  # a line in the form's log, at most 20 s
    for _ in $(seq 400); do
      form_logged "$1" && return 0
      kill -0 "$probe_pid" 2>/dev/null || break
      sleep 0.05
    done
    form_logged "$1"
  }
  check "the form starts in its first field" form_wait "start focus a"
  form_win=""
  for _ in $(seq 100); do
    form_win=$(xdotool search --classname x11_form 2>/dev/null | head -1)
    [[ -n $form_win ]] && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.05
  done
  check "the form's window appeared" test -n "$form_win"
  if [[ -n $form_win ]]; then
    xdotool windowfocus --sync "$form_win"
    for _ in $(seq 100); do
      [[ $(xdotool getwindowfocus 2>/dev/null) == "$form_win" ]] && break
      sleep 0.05
    done
    #     xdotool key   code    focus afterwards
    for step in "Tab 9 b" "Tab 9 c" "shift+Tab 131081 b" "ctrl+End 589859 button" \
      "ctrl+Home 589860 a" "Return 13 b"; do
      read -r key code focus <<<"$step"
      xdotool key "$key"
      check "form: $key ($code) moves the focus to $focus" form_wait "key $code focus $focus"
    done
    expected='pre a
start focus a
post a
pre b
key 9 focus b
post b
pre c
key 9 focus c
post c
pre b
key 131081 focus b
post b
key 589859 focus button
pre a
key 589860 focus a
post a
pre b
key 13 focus b'
    check "form: the focus went a b c b button a b, each field asked when entered and left" \
      test "$(cat "$form_log")" = "$expected"

    # The edit field in a real window: typing in overstrike mode, its context menu (a window
    # of its own, worked by its mnemonic keys) and the system clipboard both ways.
    xdotool type --delay 40 "Rom"
    check "form: typing overwrites in the field" form_wait "text b 'Romlin'"
    eval "$(xdotool getwindowgeometry --shell "$form_win")"
    field_x=40 field_y=$((HEIGHT - 131))  # field b: 120..142 above the bottom edge
    form_menu_shown() {
      for _ in $(seq 400); do
        xdotool search --onlyvisible --classname x11_form 2>/dev/null | grep -qvx "$form_win" && return 0
        sleep 0.05
      done
      return 1
    }
    form_menu_gone() {
      for _ in $(seq 400); do
        xdotool search --onlyvisible --classname x11_form 2>/dev/null | grep -qvx "$form_win" || return 0
        sleep 0.05
      done
      return 1
    }
    xdotool mousemove --window "$form_win" "$field_x" "$field_y" click 3
    check "form: a right click on the focused field opens its menu" form_menu_shown
    if [[ -n ${X11_SHOTS:-} ]]; then
      # The menu as the user sees it, for docs/pictures.md.
      menu_id=$(xdotool search --onlyvisible --classname x11_form 2>/dev/null | grep -vx "$form_win" | head -1)
      menu_geo=$(xdotool getwindowgeometry --shell "$menu_id")
      menu_bottom=$(($(sed -n 's/^Y=//p' <<<"$menu_geo") + $(sed -n 's/^HEIGHT=//p' <<<"$menu_geo")))
      import -window root -crop "$((WIDTH + 20))x$((menu_bottom - Y + 20))+$((X - 10))+$((Y - 10))" \
        "$X11_SHOTS/edit-field-menu.png" 2>/dev/null
    fi
    xdotool key m  # "Alles ~markieren"
    check "form: the menu closes after its choice" form_menu_gone
    xdotool mousemove --window "$form_win" "$field_x" "$field_y" click 3
    form_menu_shown
    xdotool key k  # "~Kopieren"
    form_menu_gone
    copied=""
    for _ in $(seq 100); do
      copied=$(timeout 5 xclip -selection clipboard -o 2>/dev/null)
      [[ $copied == Romlin ]] && break
      sleep 0.05
    done
    check "form: \"Kopieren\" put the field's text on the clipboard (got '$copied')" test "$copied" = Romlin
    printf 'Paris' | timeout 5 xclip -selection clipboard -i 2>/dev/null
    xdotool key shift+Insert
    check "form: Shift+Ins pasted the clipboard over the selection" form_wait "text b 'Paris '"
    # A field that may not be left keeps the focus: c refuses while its text starts with X.
    xdotool key Tab
    xdotool type "X"
    check "form: Tab to c, typed into c" form_wait "text c 'X2'"
    lines=$(wc -l <"$form_log")
    form_since() {  # the log after line $lines is exactly $1, waiting at most 20 s
      for _ in $(seq 400); do
        [[ "$(tail -n +$((lines + 1)) "$form_log")" == "$1" ]] && return 0
        sleep 0.05
      done
      return 1
    }
    xdotool key Tab
    check "form: a refused Tab keeps the focus in c, which was asked once and not entered again" \
      form_since "$(printf 'post c\nkey 9 focus c')"
    xdotool key Escape
    check "form: Esc closes the dialog" form_wait "close"
    check "form: the program ended its loop" form_wait "exit"
  fi
  for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$probe_pid" 2>/dev/null; then
    check "form: the program exits" false
  else
    wait "$probe_pid"
    rc=$?
    probe_pid=""
    check "form: the program exits with 0 (got $rc)" test "$rc" = 0
  fi
  if ((failed)); then
    echo "--- form log"
    cat "$form_log"
    echo "--- form output"
    cat "$work/form.out"
  fi
fi

# The demonstration program (the sixth argument) as a user meets it, with real keys: what
# its window shows is compared, part by part, with what the demo shows headless after the
# same keys (both draw with the same painter); the open list is seen by its colours. With
# X11_SHOTS=DIR the start, the open list and the message box are saved for the README.
demo=${6:-}
if [[ -n $demo ]]; then
  if [[ -n $probe_pid ]]; then
    kill "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
  fi
  # The references: the headless demo's window after start, and after F4 Down Enter.
  printf 'screenshot %s main\nclose\n' "$work/demo-ref-start.png" >"$work/ref-start.script"
  printf 'key F4\nscreenshot %s main\nkey Down Enter\nscreenshot %s main\nclose\n' \
    "$work/demo-ref-list.png" "$work/demo-ref-chosen.png" >"$work/ref-keys.script"
  for s in start keys; do
    "$demo" --backend headless --script "$work/ref-$s.script" >>"$work/demo-ref.out" 2>&1 ||
      echo "headless demo with ref-$s.script failed: $(cat "$work/demo-ref.out")"
  done
  "$demo" >"$work/demo.out" 2>&1 &
  probe_pid=$!  # the cleanup stops it
  demo_win=""
  for _ in $(seq 400); do
    for w in $(xdotool search --classname demo 2>/dev/null); do
      [[ $(xdotool getwindowname "$w" 2>/dev/null) == "Test Combo" ]] && demo_win=$w
    done
    [[ -n $demo_win ]] && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.05
  done
  check "demo: its window \"Test Combo\" appeared" test -n "$demo_win"
  if [[ -n $demo_win ]]; then
    eval "$(xdotool getwindowgeometry --shell "$demo_win")"  # WIDTH, HEIGHT: the drawing area
    ref_w=$(identify -format %w "$work/demo-ref-start.png" 2>/dev/null || echo 0)
    ref_h=$(identify -format %h "$work/demo-ref-start.png" 2>/dev/null || echo 0)
    # The headless picture has the dialog's frame and title around the drawing area.
    frame=$(((ref_w - WIDTH) / 2))
    title=$((ref_h - HEIGHT - frame))
    shot() { import -window "$demo_win" "$work/demo-x.png" 2>/dev/null; }
    # crop FILE X Y W H OFFSET-X OFFSET-Y: a part's rectangle, given from the drawing area's
    # lower-left corner, as its own picture (demo-crop-*.png).
    crop() {
      convert "$1" -crop "$4x$5+$(($2 + $6))+$((HEIGHT - $3 - $5 + $7))" +repage "$1.crop.png" 2>/dev/null
    }
    same_part() {  # same_part REF X Y W H: the window's part equals the reference's, pixel for pixel
      crop "$work/demo-x.png" "$2" "$3" "$4" "$5" 0 0 && crop "$1" "$2" "$3" "$4" "$5" "$frame" "$title" &&
        [[ $(compare -metric AE "$work/demo-x.png.crop.png" "$1.crop.png" null: 2>&1) == 0 ]]
    }
    # Light green (colour 10) pixels in the list's rectangle (10, 205), 100 x 80: the list's
    # background while it has the focus.
    list_green() {
      crop "$work/demo-x.png" 10 205 100 80 0 0 &&
        convert "$work/demo-x.png.crop.png" txt:- 2>/dev/null | grep -ci '#55FF55'
    }
    # shows COND...: takes screenshots until COND holds, at most 30 s (a busy machine draws late).
    shows() {
      local end=$((SECONDS + 30))
      while ((SECONDS < end)); do
        shot && "$@" && return 0
        sleep 0.1
      done
      return 1
    }
    list_open() { (($(list_green) > 2000)); }
    list_closed() { (($(list_green) == 0)); }
    field_is() { same_part "$work/demo-ref-$1.png" 10 285 100 20; }
    xdotool windowfocus --sync "$demo_win"
    check "demo: the field shows START through its picture, as headless" shows field_is start
    check "demo: the plain combo box shows 03:30, as headless" shows same_part "$work/demo-ref-start.png" 10 230 100 20
    check "demo: the list is closed at start" list_closed
    [[ -n ${X11_SHOTS:-} ]] && cp "$work/demo-x.png" "$X11_SHOTS/demo.png"

    xdotool key F4
    check "demo: F4 opens the field's list over the button" shows list_open
    check "demo: the open list as headless" shows same_part "$work/demo-ref-list.png" 10 205 100 80
    [[ -n ${X11_SHOTS:-} ]] && cp "$work/demo-x.png" "$X11_SHOTS/demo-list.png"
    xdotool key Down Return
    check "demo: Enter closes the list" shows list_closed
    check "demo: Down and Enter put item 2 into the field, as headless" shows field_is chosen

    # Tab to the button: Enter there opens the message box (in the field it would not).
    demo_box=""
    xdotool key Tab Return
    for _ in $(seq 400); do
      demo_box=$(xdotool search --onlyvisible --classname demo 2>/dev/null | grep -vx "$demo_win" | head -1)
      [[ -n $demo_box ]] && break
      sleep 0.05
    done
    check "demo: Tab to \"Test\" and Enter open the message box, a window of its own" test -n "$demo_box"
    if [[ -n $demo_box ]]; then
      box_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$demo_box" ]]; }
      for _ in $(seq 400); do box_focus && break; sleep 0.05; done
      check "demo: the message box has the keyboard" box_focus
      if [[ -n ${X11_SHOTS:-} ]]; then
        # Both windows as the user sees them.
        main_geo=$(xdotool getwindowgeometry --shell "$demo_win")
        box_geo=$(xdotool getwindowgeometry --shell "$demo_box")
        geo() { sed -n "s/^$2=//p" <<<"$1"; }
        x0=$(geo "$main_geo" X) y0=$(geo "$main_geo" Y)
        x1=$(($(geo "$box_geo" X) + $(geo "$box_geo" WIDTH)))
        y1=$((y0 + HEIGHT))
        ((x1 < x0 + WIDTH)) && x1=$((x0 + WIDTH))
        import -window root -crop "$((x1 - x0 + 20))x$((y1 - y0 + 20))+$((x0 - 10))+$((y0 - 10))" \
          "$X11_SHOTS/demo-msgbox.png" 2>/dev/null
      fi
      xdotool key Return
      box_gone() {
        for _ in $(seq 400); do
          xdotool search --onlyvisible --classname demo 2>/dev/null | grep -qx "$demo_box" || return 0
          sleep 0.05
        done
        return 1
      }
      check "demo: Enter answers the message box, its window is gone" box_gone
      main_focus() {
        for _ in $(seq 400); do
          [[ $(xdotool getwindowfocus 2>/dev/null) == "$demo_win" ]] && return 0
          sleep 0.05
        done
        return 1
      }
      check "demo: the main window has the keyboard again" main_focus
    fi
    # Back to the field; Esc there closes the dialog and the program ends.
    xdotool key shift+Tab Escape
  fi
  end=$((SECONDS + 30))
  while ((SECONDS < end)) && kill -0 "$probe_pid" 2>/dev/null; do sleep 0.05; done
  if kill -0 "$probe_pid" 2>/dev/null; then
    check "demo: Esc in the field ends the program" false
  else
    wait "$probe_pid"
    rc=$?
    probe_pid=""
    check "demo: Esc in the field ends the program with 0 (got $rc)" test "$rc" = 0
  fi
  if ((failed)); then
    echo "--- demo output"
    cat "$work/demo.out" "$work/demo-ref.out" 2>/dev/null
  fi
fi

if ((failed)); then
  echo "--- probe log"
  cat "$work/probe.log"
  echo "--- probe output"
  cat "$work/probe.out"
fi
echo "$passed passed, $failed failed"
((failed == 0))
