#!/usr/bin/env bash
# Ours against the Qt comparator (../shared/qt-anchor), interleaved: each round runs Qt with
# the offscreen and the xcb plugin, then our benchmarks (headless, and SDL and XCB to the X server
# on $DISPLAY); prints the medians of the rounds.
#   scripts/compare-with-qt.sh tab  QT_ANCHOR CONTROLLER_BENCH [ROUNDS]   one Tab between two fields
#   scripts/compare-with-qt.sh keys QT_ANCHOR EDITFIELD_BENCH  [ROUNDS]   one typed key with repaint
# BEFORE=OTHER_BENCH adds another build's figures to the same rounds.
set -euo pipefail
usage="usage: compare-with-qt.sh tab|keys QT_ANCHOR OUR_BENCH [ROUNDS]"
mode=${1:?$usage}
qt=${2:?$usage}
ours=${3:?$usage}
rounds=${4:-9}
case $mode in
  tab) filter=BM_Tab; qtargs=(--tab 3000); qtkey='tab_us_per_move' ;;
  keys) filter=BM_Key; qtargs=(--keys 3000); qtkey='keys_\(repaint\|eventloop\)_us_per_key' ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
: "${DISPLAY:?needs an X server (Xvfb -noreset) on DISPLAY}"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bench() {  # bench BINARY PREFIX
  "$1" --benchmark_filter="$filter" --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    if not b.get("error_occurred"):
        print(sys.argv[1] + b["name"], b["real_time"], b["cpu_time"])' "$2" >>"$out"
}
for _ in $(seq "$rounds"); do
  for plugin in offscreen xcb; do
    QT_QPA_PLATFORM=$plugin "$qt" "${qtargs[@]}" | sed -n "s/^\($qtkey\)=/qt_${plugin}_\1 /p" >>"$out"
  done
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
    print(f"{k:28s} median {statistics.median(v):6.1f} us  min {min(v):6.1f}  max {max(v):6.1f}{c}  (n={len(v)})")
PY
