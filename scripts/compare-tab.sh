#!/usr/bin/env bash
# One Tab between two edit fields, ours against the Qt comparator, interleaved: each round
# runs Qt's --tab with the offscreen and the xcb plugin, then controller_bench's Tab
# benchmarks (headless, and SDL to the X server on $DISPLAY); prints medians of the rounds.
#   scripts/compare-tab.sh QT_ANCHOR CONTROLLER_BENCH [ROUNDS]
# BEFORE=OTHER_CONTROLLER_BENCH adds another build's figures to the same rounds.
set -euo pipefail
qt=${1:?usage: compare-tab.sh QT_ANCHOR CONTROLLER_BENCH [ROUNDS]}
ours=${2:?usage: compare-tab.sh QT_ANCHOR CONTROLLER_BENCH [ROUNDS]}
rounds=${3:-9}
: "${DISPLAY:?needs an X server (Xvfb -noreset) on DISPLAY}"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bench() {  # bench BINARY PREFIX
  "$1" --benchmark_filter='BM_Tab' --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    print(sys.argv[1] + b["name"], b["real_time"], b["cpu_time"])' "$2" >>"$out"
}
for _ in $(seq "$rounds"); do
  QT_QPA_PLATFORM=offscreen "$qt" --tab 3000 | sed -n 's/^tab_us_per_move=/qt_offscreen /p' >>"$out"
  QT_QPA_PLATFORM=xcb "$qt" --tab 3000 | sed -n 's/^tab_us_per_move=/qt_xcb /p' >>"$out"
  bench "$ours" ""
  [[ -n ${BEFORE:-} ]] && bench "$BEFORE" "before_"
done
python3 - "$out" <<'PY'
import collections, statistics, sys
real, cpu = collections.defaultdict(list), collections.defaultdict(list)
for line in open(sys.argv[1]):
    f = line.split()
    real[f[0]].append(float(f[1]))
    if len(f) > 2:
        cpu[f[0]].append(float(f[2]))
for k in sorted(real):
    v = real[k]
    c = f"  cpu median {statistics.median(cpu[k]):6.1f}" if cpu[k] else ""
    print(f"{k:24s} median {statistics.median(v):6.1f} us  min {min(v):6.1f}  max {max(v):6.1f}{c}  (n={len(v)})")
PY
