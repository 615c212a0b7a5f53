#!/usr/bin/env bash
# The error handler in a real window under Xvfb: x11_error's button raises a run-time error
# inside its callback; the confirmation box "Quorvel Fehlermeldung" appears (its screenshot
# is checked), OK writes TRVERROR.LOG, a box names the file, and the program exits with 1.
# Exits 77 (skipped) only when Xvfb is not installed.
#
#   x11_error_test.sh PATH/TO/x11_error
set -uo pipefail

program=$(realpath "${1:?usage: x11_error_test.sh PATH/TO/x11_error}")
# shellcheck source=xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
x11_require_tools Xvfb xdotool import identify

work=$(mktemp -d "${TMPDIR:-/tmp}/xb-x11-error.XXXXXX")
xvfb_pid=""
program_pid=""
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

x11_start_xvfb 190 289 "$work/xvfb.log"
x11_suppress_library_reports "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

log="$work/error.log"
logged() { grep -qxF -- "$1" "$log" 2>/dev/null; }
wait_for() {  # a line in the program's log, at most 20 s
  for _ in $(seq 400); do
    logged "$1" && return 0
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.05
  done
  logged "$1"
}
window_named() {  # the id of the program's window with this title, at most 20 s
  local id=""
  for _ in $(seq 400); do
    id=$(xdotool search --classname x11_error 2>/dev/null | while read -r w; do
      [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && echo "$w"
    done | head -1)
    [[ -n $id ]] && break
    sleep 0.05
  done
  echo "$id"
}
press_return_in() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  for _ in $(seq 100); do
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && break
    sleep 0.05
  done
  xdotool key Return
}

mkdir -p "$work/run"
(cd "$work/run" && exec "$program" "$log") >"$work/program.out" 2>&1 &
program_pid=$!
check "the dialog is shown" wait_for "ready"
main=$(window_named Fehlertest)
check "the dialog's window is there" test -n "$main"
if [[ -n $main ]]; then
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" 100 $((HEIGHT - 35)) click 1
  check "the button's callback ran" wait_for "clicked"
  box=$(window_named "Quorvel Fehlermeldung")
  check "the confirmation box appeared" test -n "$box"
  if [[ -n $box ]]; then
    import -window "$box" "$work/box.png" 2>/dev/null
    [[ -n ${X11_SHOTS:-} ]] && cp "$work/box.png" "$X11_SHOTS/error-box.png"
    size=$(identify -format '%wx%h' "$work/box.png" 2>/dev/null)
    colours=$(identify -format '%k' "$work/box.png" 2>/dev/null)
    check "the box's screenshot is a picture of it (${size:-none}, ${colours:-0} colours)" \
      test -n "$size" -a "${colours:-0}" -gt 2
    check "no log before the answer" test ! -e "$work/run/TRVERROR.LOG"
    press_return_in "$box"
    note=$(window_named x11_error)
    check "a box names the log file" test -n "$note"
    [[ -n $note ]] && press_return_in "$note"
  fi
fi
for _ in $(seq 400); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$program_pid" 2>/dev/null; then
  check "the program ends" false
else
  wait "$program_pid"
  rc=$?
  program_pid=""
  check "the program exits with 1 (got $rc)" test "$rc" = 1
fi
check "TRVERROR.LOG was written" test -s "$work/run/TRVERROR.LOG"
check "the log names the routine that failed" grep -q "Aufgerufen von BUCHEN(" "$work/run/TRVERROR.LOG"
check "the log has the error's description" grep -q "NICHTVORHANDEN" "$work/run/TRVERROR.LOG"
if ((failed)); then
  echo "--- program log"
  cat "$log"
  echo "--- program output"
  cat "$work/program.out"
  [[ -e $work/run/TRVERROR.LOG ]] && cat "$work/run/TRVERROR.LOG"
fi
echo "$passed passed, $failed failed"
((failed == 0))
