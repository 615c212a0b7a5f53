#!/usr/bin/env bash
# The demo's start against the Qt comparator (../shared/qt-anchor), interleaved: each round
# starts Qt once for its first frame since exec and once under /usr/bin/time for its peak
# resident memory, then the demo once under startup_timer (first frame since exec, peak
# resident memory), then F4 opening the demo's list (combofield_bench); prints the medians
# of the rounds. Needs an X server on $DISPLAY (Xvfb -noreset). The demo runs with the default
# backend, XCB on X11; XB_BACKEND=sdl measures it through SDL.
#   scripts/compare-start-with-qt.sh QT_ANCHOR STARTUP_TIMER DEMO COMBOFIELD_BENCH [ROUNDS]
set -euo pipefail
usage="usage: compare-start-with-qt.sh QT_ANCHOR STARTUP_TIMER DEMO COMBOFIELD_BENCH [ROUNDS]"
qt=${1:?$usage}
timer=${2:?$usage}
demo=${3:?$usage}
bench=${4:?$usage}
rounds=${5:-9}
: "${DISPLAY:?needs an X server (Xvfb -noreset) on DISPLAY}"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export LANG=${LANG:-C.UTF-8}
out=$(mktemp)
trap 'rm -f "$out" "$out.time"' EXIT
for _ in $(seq "$rounds"); do
  # The time of exec taken by bash without a fork, right before exec of the program.
  QT_QPA_PLATFORM=xcb bash -c 'ANCHOR_T0_US=${EPOCHREALTIME/./} exec "$0" --first-frame' "$qt" |
    sed -n 's/^first_frame_ms_since_exec=/qt_first_frame_ms /p' >>"$out"
  QT_QPA_PLATFORM=xcb /usr/bin/time -v -o "$out.time" "$qt" --first-frame >/dev/null
  awk -F': ' '/Maximum resident set size/ {print "qt_peak_rss_mb", $2 / 1024}' "$out.time" >>"$out"
  "$timer" -n 1 "$demo" |
    sed -n 's/^run 1: first frame \([0-9.]*\) ms, peak RSS \([0-9.]*\) MB, CPU \([0-9.]*\) ms$/demo_first_frame_ms \1\ndemo_peak_rss_mb \2\ndemo_cpu_ms \3/p' >>"$out"
  "$bench" --benchmark_filter=BM_F4List --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    if not b.get("error_occurred"):
        print(b["name"] + "_us", b["real_time"])
        print(b["name"] + "_cpu_us", b["cpu_time"])' >>"$out"
done
python3 - "$out" <<'PY'
import collections, statistics, sys
v = collections.defaultdict(list)
for line in open(sys.argv[1]):
    k, x = line.split()
    v[k].append(float(x))
for k in sorted(v):
    print(f"{k:26s} median {statistics.median(v[k]):8.2f}  min {min(v[k]):8.2f}  max {max(v[k]):8.2f}  (n={len(v[k])})")
PY
