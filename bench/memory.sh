#!/usr/bin/env bash
# Peak memory of velmora-extract when one slow file holds up the rows behind it: the finished rows
# that wait for their turn must stay within a byte budget, whatever -j is. Prints the peak resident
# memory and the time of -j 1 and -j 8 for the text and the CSV report, with ripgrep's for scale.
#
# Usage: bench/memory.sh [WORK_DIR]
#   WORK_DIR (default: a temporary folder, removed at the end) receives the input: slow.txt, SLOW_MB
#   (default 60) megabytes of near-misses that take long to search and match nothing, then rows/,
#   FILES (default 600) hard links to one file of MATCHES (default 100000) links.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
slow_mb=${SLOW_MB:-60}
files=${FILES:-600}
matches=${MATCHES:-100000}
build=$root/build-release

"$root/scripts/install-deps.sh" time ripgrep
if [[ $# -ge 1 ]]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

source "$root/scripts/common.sh"
ReleaseExtractor "$build"

echo "== Input in $work"
if [[ ! -f "$work/slow.txt" ]]; then
  # yes ends by SIGPIPE, which a pipeline under pipefail would count as a failure.
  head -c "${slow_mb}M" < <(yes 'http:/ http:/ http:/ http:/ http:/ http:/ http:/ http:/ http:/ http:/') >"$work/slow.txt"
fi
if [[ ! -d "$work/rows" ]]; then
  mkdir "$work/rows"
  head -n "$matches" < <(yes 'http://a.example/page') >"$work/rows.txt"
  for ((i = 0; i < files; i++)); do ln "$work/rows.txt" "$work/rows/$i.txt"; done
fi

# Prints: label, seconds, peak resident megabytes.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null
  read -r seconds kilobytes <"$work/time.txt"
  printf '| %s | %s s | %d MB |\n' "$label" "$seconds" $((kilobytes / 1024))
}

export LC_ALL=C
echo
echo "slow file of $slow_mb MB, then $files files of $matches matches each"
echo
echo "| command | time | peak memory |"
echo "|---|---:|---:|"
for format in text csv; do
  for jobs in 1 8; do
    measure "velmora-extract -f $format -j $jobs" "$velmora" -f "$format" -j "$jobs" -o /dev/null "$work/slow.txt" "$work/rows"
  done
done
for jobs in 1 8; do
  measure "rg -j $jobs" rg -a -o -i --no-ignore -j "$jobs" 'http://[a-z./]+' "$work/slow.txt" "$work/rows"
done
