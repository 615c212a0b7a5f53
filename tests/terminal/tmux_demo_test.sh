#!/usr/bin/env bash
# The demo in a terminal: started in tmux without a display, driven with send-keys and
# checked with capture-pane, for each terminal type. Then the bad cases: a terminal too
# small (and enlarged), an unknown TERM, Ctrl+C and SIGTERM (the terminal must be given
# back). Every wait polls a condition; none sleeps for a fixed time.
# The error handler's boxes and the default error block's message are checked with ERRTOOL
# (tests/tools/x11_error in its terminal mode).
# usage: tmux_demo_test.sh DEMO ERRTOOL
set -u
demo=$(realpath "$1")
errtool=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux is not installed; skipped"; exit 77; }

sock="xbterm-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; echo "--- screen:"; tm capture-pane -p -t "$pane" 2>/dev/null; failures=$((failures + 1)); }

screen() { tm capture-pane -p -t "$pane"; }
fmt() { tm display-message -p -t "$pane" "$1"; }
# wait_for WHAT CONDITION...: runs the condition until it holds, for at most 20 s.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + 20))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for $what"
      return 1
    fi
    sleep 0.05
  done
}
shows() { screen | grep -qF -- "$1"; }
lacks() { ! screen | grep -qF -- "$1"; }
# The same for a pattern (a button: its caption between brackets).
shows_re() { screen | grep -qE -- "$1"; }
lacks_re() { ! screen | grep -qE -- "$1"; }
# The line of the screen that holds the text (first match), empty when none.
line_of() { screen | grep -F -- "$1" | head -n 1; }
caret_shown() { [[ $(fmt '#{cursor_flag}') == 1 ]]; }
# The caret is shown on the row that holds the text.
caret_on_row_with() {
  caret_shown && screen | sed -n "$(($(fmt '#{cursor_y}') + 1))p" | grep -qF -- "$1"
}
caret_hidden() { [[ $(fmt '#{cursor_flag}') == 0 ]]; }

# The pane runs the demo and then reports its exit, so what the demo left behind (the
# screen, the cursor, mouse reporting) can be read from tmux afterwards.
tmp=$(mktemp -d)
trap 'cleanup; rm -rf "$tmp"' EXIT
cat >"$tmp/run.sh" <<EOF
trap true INT
cd "$tmp"
term=\$1
shift
env -u DISPLAY -u WAYLAND_DISPLAY TERM="\$term" LANG=C.UTF-8 "\$@"
echo "exit=\$?"
exec sleep 600
EOF

# start NAME WIDTH HEIGHT TERM PROGRAM [ARGS]
# Each run gets a session of its own; the previous one is left to end with the server.
runs=0
start() {
  local name=$1 w=$2 h=$3
  shift 3
  runs=$((runs + 1))
  pane="$name-$runs"
  tm new-session -d -s "$pane" -x "$w" -y "$h" "bash $tmp/run.sh $*"
}
ended() { shows "exit="; }
exit_code() { screen | sed -n 's/^exit=\([0-9]*\).*/\1/p' | head -n 1; }
# The terminal as the program must leave it: the normal screen, the cursor shown, no mouse
# reporting.
given_back() {
  local how=$1
  [[ $(fmt '#{alternate_on}') == 0 ]] || fail "the terminal was left on the program's screen ($how)"
  [[ $(fmt '#{cursor_flag}') == 1 ]] || fail "the cursor was left hidden ($how)"
  [[ $(fmt '#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}') == 000 ]] ||
    fail "mouse reporting was left on ($how)"
}

# The keys of the demo's walk: the field, its list, the button's message box, the way out.
walk() {
  local term=$1
  start "walk" 100 40 "$term" "$demo"
  wait_for "the form ($term)" shows "Test Combo" || return
  # START through the field's picture 99:99XXXXXXXXX, the plain combo box's 03:30.
  wait_for "the field's text ($term)" shows "ST:RT" || return
  shows "03:30" || fail "the combo box's text is missing ($term)"
  shows_re '\[ +Test +\]' || fail "the Test button is missing ($term)"
  lacks "01:00" || fail "a list is open before F4 ($term)"

  tm send-keys -t "$pane" F4
  wait_for "the open list ($term)" shows "01:00" || return
  for item in "12:00" "12:30" "01:30" "02:00"; do
    shows "$item" || fail "the open list lacks $item ($term)"
  done
  shows "▲" || fail "the open list has no scroll bar ($term)"

  tm send-keys -t "$pane" Down Enter
  wait_for "the list to close ($term)" lacks "01:00" || return
  # Item 2 in the field, above the button as the field is.
  local fieldRow buttonRow
  fieldRow=$(screen | grep -n -F "12:30" | head -n 1 | cut -d: -f1)
  buttonRow=$(screen | grep -n -E '\[ +Test +\]' | head -n 1 | cut -d: -f1)
  [[ -n $fieldRow && -n $buttonRow && $fieldRow -lt $buttonRow ]] ||
    fail "the field does not show the chosen 12:30 ($term)"
  lacks "ST:RT" || fail "the field still shows START ($term)"
  wait_for "the caret in the field ($term)" caret_on_row_with "12:30" || return

  # Tab to the button (no caret there), Enter: the message box over the form.
  tm send-keys -t "$pane" Tab
  wait_for "the focus on the button ($term)" caret_hidden || return
  tm send-keys -t "$pane" Enter
  wait_for "the message box ($term)" shows_re '\[ +OK +\]' || return
  shows "demo" || fail "the message box has no title ($term)"
  [[ $(line_of "test" | grep -c "│") -ge 1 ]] || fail "the message box's text is not inside a window ($term)"
  tm send-keys -t "$pane" Enter
  wait_for "the message box to close ($term)" lacks_re '\[ +OK +\]' || return

  # Shift+Tab back into the field: its caret is on the field's row again.
  tm send-keys -t "$pane" BTab
  wait_for "the caret back in the field's row ($term)" caret_on_row_with "12:30" || return

  tm send-keys -t "$pane" Escape
  wait_for "the demo's exit ($term)" ended || return
  [[ $(exit_code) == 0 ]] || fail "the demo ended with $(exit_code) ($term)"
  given_back "$term"
}

for term in xterm-256color screen-256color; do walk "$term"; done

# Too small: a clear message; enlarged, the form and its keys work.
start "small" 40 15 xterm-256color "$demo"
wait_for "the too-small message" shows "too small" || true
shows "needs" || fail "the message does not say what is needed"
tm resize-window -t "$pane" -x 100 -y 40
wait_for "the form after enlarging" shows "Test Combo" || true
lacks "too small" || fail "the message stays after enlarging"
tm send-keys -t "$pane" F4
wait_for "the list after enlarging" shows "01:00" || true
tm send-keys -t "$pane" Enter Escape
wait_for "the exit after enlarging" ended || true
[[ $(exit_code) == 0 ]] || fail "the demo ended with $(exit_code) after enlarging"

# An unknown terminal type: one line saying so, exit code 2, nothing drawn.
tm kill-session -t "unknown" 2>/dev/null
tm new-session -d -s "unknown" -x 100 -y 20 \
  "env -u DISPLAY TERM=no-such-terminal $demo --backend terminal; echo \"exit=\$?\"; sleep 600"
pane="unknown"
wait_for "the unknown-TERM message" shows "exit=" || true
shows 'terminal type "no-such-terminal" is unknown' || fail "no clear message for an unknown TERM"
shows "exit=2" || fail "an unknown TERM does not end with code 2"

# Output to a pipe: a clear message and nothing written into the pipe.
piped=$(env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color "$demo" --backend terminal 2>"$tmp/pipe.err" </dev/null
  echo "exit=$?")
[[ $piped == "exit=2" ]] || fail "output to a pipe: '$piped' instead of nothing and exit code 2"
grep -qF "standard output is not a terminal" "$tmp/pipe.err" || fail "no clear message for output to a pipe"

# Ctrl+C and SIGTERM end the program as the signal does and give the terminal back.
for how in ctrl-c sigterm; do
  start "sig-$how" 100 40 xterm-256color "$demo"
  wait_for "the form ($how)" shows "Test Combo" || continue
  [[ $(fmt '#{alternate_on}') == 1 ]] || fail "the program does not use its own screen ($how)"
  if [[ $how == ctrl-c ]]; then
    tm send-keys -t "$pane" C-c
    want=130
  else
    kill -TERM "$(pgrep -P "$(fmt '#{pane_pid}')")"
    want=143
  fi
  wait_for "the end ($how)" ended || continue
  [[ $(exit_code) == "$want" ]] || fail "the program ended with $(exit_code), not $want ($how)"
  given_back "$how"
done

# A click as xterm reports it (SGR), on the first cell of a text on the screen.
click_on() {
  local row col
  row=$(screen | grep -n -F -- "$1" | head -n 1 | cut -d: -f1)
  col=$(screen | grep -F -- "$1" | head -n 1 | awk -v t="$1" '{ print index($0, t) }')
  [[ -n $row && -n $col ]] || { fail "nothing to click: $1"; return 1; }
  tm send-keys -t "$pane" -l $'\e[<0;'"$col;$row"'M'
  tm send-keys -t "$pane" -l $'\e[<0;'"$col;$row"'m'
}

# A fatal run-time error: the error handler's boxes in the terminal, then the end with
# code 1 and the terminal given back. The handler's box is as wide as its longest line (the
# error's description), 103 columns here.
start "error" 130 40 xterm-256color "$errtool" "$tmp/error.log" terminal
wait_for "the error tool's dialog" shows "Buchen" || true
click_on "Buchen"
wait_for "the error handler's box" shows "Routine does not exist: NICHTVORHANDEN" || true
tm send-keys -t "$pane" Enter
wait_for "the box about the log" shows "TRVERROR.LOG" || true
tm send-keys -t "$pane" Enter
wait_for "the end after the error" ended || true
[[ $(exit_code) == 1 ]] || fail "the program ended with $(exit_code) after the error, not 1"
given_back "fatal error"
[[ -s $tmp/TRVERROR.LOG ]] || fail "no error log was written"

# Without an error handler the runtime's default block writes the error to standard error
# and ends the program: the text is shown once the terminal is given back, not lost on the
# program's screen.
start "default-block" 130 40 xterm-256color "$errtool" "$tmp/error.log" terminal plain
wait_for "the error tool's dialog (no handler)" shows "Buchen" || true
click_on "Buchen"
wait_for "the end after the error (no handler)" ended || true
[[ $(exit_code) == 1 ]] || fail "the program ended with $(exit_code) after the error, not 1 (no handler)"
given_back "default error block"
shows "Routine does not exist: NICHTVORHANDEN" || fail "the error's text is lost (no handler)"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
