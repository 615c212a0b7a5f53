# Shared by the x11 test scripts (sourced): the tools they need, their own Xvfb on a free
# display, and the check counter. The caller keeps its own work directory and cleanup, and
# its cleanup kills $xvfb_pid.

# x11_require_tools TOOL...: exits 77 (skipped) without Xvfb, 1 when another tool is missing.
x11_require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      if [[ $tool == Xvfb ]]; then
        echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs it)"
        exit 77
      fi
      echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 1
    fi
  done
}

# x11_start_xvfb FIRST LAST LOG: starts Xvfb on the first free display from :FIRST to :LAST
# (no lock file and no socket), sets $xvfb_pid and exports DISPLAY; exits 1 when none starts.
x11_start_xvfb() {
  local first=$1 last=$2 log=$3 n
  xvfb_pid=""
  for n in $(seq "$first" "$last"); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  echo "FAIL: could not start Xvfb on any display from :$first to :$last"
  cat "$log"
  exit 1
}

# x11_suppress_library_reports DIR: sanitizer reports that are known to come from inside
# the display libraries are suppressed (the file goes into DIR); any other one still ends the
# program.
#  - Debian's SDL 2.26 reads past the end of a key's text it converted with SDL_iconv_string
#    (then copied with SDL_strlcpy) when a dead key composes.
#  - libxkbcommon-x11 copies the names in the server's keymap reply with strndup(name,
#    length); the last name ends where the reply ends, without a NUL, which strndup allows
#    but strict_string_checks reads past (it checks strlen + 1).
x11_suppress_library_reports() {
  printf 'interceptor_via_lib:libSDL2-2.0.so.0\ninterceptor_via_lib:libxkbcommon-x11.so.0\n' >"$1/asan.supp"
  chmod 644 "$1/asan.supp"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}suppressions=$1/asan.supp"
}

passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
  fi
}
