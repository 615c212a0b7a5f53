#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz/, clang) and runs each for SECONDS on a copy of
# its seed corpus; the repository's corpus is only read. Fails when any target finds a
# crash, a leak, a sanitizer report or an input that runs too long, and prints the
# reproducer's path.
#   scripts/run-fuzz.sh SECONDS [TARGET...]
# Environment: FUZZ_JOBS (build jobs, default 2), FUZZ_WORK (run directory, default
# build-fuzz/runs), FUZZ_TIMEOUT (seconds one input may take, default 25).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/run-fuzz.sh SECONDS [TARGET...]}
shift
bash scripts/install-deps.sh

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

dir=build-fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DXB_FUZZ=ON \
  -DXB_BUILD_TESTS=OFF -DXB_BUILD_BENCH=OFF -DXB_SANITIZE=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "${FUZZ_JOBS:-2}" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=${FUZZ_WORK:-$dir/runs}
failed=()
for t in "${targets[@]}"; do
  corpus=$work/$t/corpus
  artifacts=$work/$t/artifacts
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  log=$work/$t/fuzz.log
  echo "== $t: ${seconds}s"
  if "$dir/fuzz/$t" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-25}" -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || tail -1 "$log"
  else
    failed+=("$t")
    tail -n 60 "$log"
    echo "== $t FAILED; reproducer(s):"
    grep -Eo "(Test unit|artifact_prefix='[^']*'; Test unit) written to [^ ]+" "$log" | sed 's/.* written to /  /' || true
    echo "   run again with: $dir/fuzz/$t <reproducer>"
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz targets with findings: ${failed[*]}" >&2
  exit 1
fi
