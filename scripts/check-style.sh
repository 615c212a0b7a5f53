#!/usr/bin/env bash
# Style checks for CI (.ci/run), after a build that wrote compile_commands.json:
#  - clang-format on the lines changed since the merge base with main (on main itself:
#    since the last commit), so old code is not reformatted wholesale;
#  - clang-tidy (.clang-tidy) over the project's own sources.
#   scripts/check-style.sh [BUILD_DIR]     default: build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

for tool in clang-format git-clang-format clang-tidy run-clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-style: $tool is missing; scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done
if [[ ! -f $build/compile_commands.json ]]; then
  echo "check-style: $build/compile_commands.json is missing; configure and build $build first" >&2
  exit 1
fi

head=$(git rev-parse HEAD)
base=$(git merge-base HEAD main 2>/dev/null || true)
if [[ -z $base || $base == "$head" ]]; then
  base=$(git rev-parse --verify -q HEAD~1 || git hash-object -t tree /dev/null)
fi
echo "check-style: formatting of the lines changed since ${base:0:12}"
out=$(git clang-format --binary clang-format --diff --extensions cpp,h "$base" -- 2>&1) || true
if [[ $out != *"no modified files to format"* && $out != *"did not modify any files"* ]]; then
  echo "$out"
  echo "check-style: the lines above are not formatted as .clang-format says (git clang-format $base fixes them)" >&2
  exit 1
fi

echo "check-style: clang-tidy over the sources"
# GCC-only options of the build (the frame-keeping -fno-inline-*) mean nothing to clang.
run-clang-tidy -p "$build" -quiet -j "$(nproc)" \
  -extra-arg=-Wno-ignored-optimization-argument -extra-arg=-Wno-unknown-warning-option \
  "$PWD/(runtime|editfield|combofield|controller|gra|sys|program|app|examples)/.*\.cpp$" >"$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u >&2 || cat "$build/clang-tidy.log" >&2
  echo "check-style: clang-tidy found the problems above (full output: $build/clang-tidy.log)" >&2
  exit 1
}
echo "check-style: all clean"
