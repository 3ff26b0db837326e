#!/usr/bin/env bash
# Measures Delete in the main window: every other row of 10,000, 20,000 and 100,000 searched rows
# selected (Invert selection on the even rows) and deleted with the confirmation answered OK. The
# window runs on Qt's offscreen platform (delete_bench); the time of Invert selection is shown beside.
#
# Usage: bench/delete.sh
# Environment: RUNS (default 5) runs per row count; the medians are shown. Results land in
# bench/results/delete/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-5}
results=$here/results/delete
build=$root/build-release

source "$root/scripts/common.sh"
BuildRelease "$build" delete_bench -- -DVELMORA_BUILD_GUI=ON -DVELMORA_BENCH=ON

export QT_QPA_PLATFORM=offscreen
rm -rf "$results"
mkdir -p "$results"
"$build/bench/delete_bench" --runs "$runs" 10000 20000 100000 >"$results/delete.txt" 2>"$results/delete.err" || {
  cat "$results/delete.err" >&2
  exit 1
}

{
  echo "Medians of $runs runs; every other row selected by Invert selection, then Delete with OK;"
  echo "window offscreen; $(nproc) cores."
  echo
  echo "| rows | rows deleted | Invert selection (s) | Delete (s) | target |"
  echo "|---:|---:|---:|---:|---|"
  awk '{
    target = $1 == 100000 ? ($4 < 1.0 ? "< 1 s: met" : "< 1 s: not met") : ""
    printf "| %d | %d | %.3f | %.3f | %s |\n", $1, $2, $3, $4, target
  }' "$results/delete.txt"
} >"$results/table.md"

echo
cat "$results/table.md"
echo
awk '$1 == 100000 {
  printf "every other row of 100,000 within 1 s: %.3f s, %s\n", $4, ($4 < 1.0 ? "met" : "not met")
  exit !($4 < 1.0)
}' "$results/delete.txt"
