#!/usr/bin/env bash
# Measures the main window against velmora-extract -j1: a pass over the corpus tree and over
# 100,000 small files in one folder, and the time the window thread takes to queue those files;
# and how late the Find dialog opens when it is asked for while one large file of dense links (670
# MB, 16 million links) is searched, and how soon the matches window of a row of two million matches
# shows its first screen.
# The window runs on Qt's offscreen platform, driven through its New Search dialog (window_bench).
#
# Usage: bench/window.sh [CORPUS_DIR]   (default bench/corpus, made when missing)
# Environment: RUNS (default 5) runs per figure; the medians are shown. Results land in
# bench/results/window/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=${1:-$here/corpus}
runs=${RUNS:-5}
results=$here/results/window
build=$root/build-release

"$root/scripts/install-deps.sh" hyperfine python3-doc debian-reference-en qtbase5-doc-html
"$here/make_corpus.sh" "$corpus"

source "$root/scripts/common.sh"
BuildRelease "$build" velmora-extract window_bench -- -DVELMORA_BUILD_GUI=ON -DVELMORA_BENCH=ON

export LC_ALL=C
export QT_QPA_PLATFORM=offscreen
rm -rf "$results"
mkdir -p "$results"
echo "== Warming the page cache"
for folder in "$corpus/tree" "$corpus/small"; do
  find "$folder" -type f -print0 | xargs -0 cat >/dev/null
done

# velmora-extract -j1 over each folder, output to a file, median of the runs.
declare -A cli cli_matches
for name in tree small; do
  hyperfine -N --style none --warmup 1 --runs "$runs" --output="$results/$name.out" \
    --export-csv "$results/$name.csv" "$build/bin/velmora-extract -t http:// -f matches -j1 $corpus/$name" >/dev/null
  cli[$name]=$(awk -F, 'NR == 2 {print $4}' "$results/$name.csv")
  cli_matches[$name]=$(wc -l <"$results/$name.out")
  rm -f "$results/$name.out"
done

# The window, from the program's folder so that it finds its language file as the program would.
(cd "$build/bin" && ../bench/window_bench --runs "$runs" "$corpus/tree" "$corpus/small") >"$results/window.txt" \
  2>"$results/window.err"
read -r _ tree_rows tree_matches _ tree_pass < <(grep "/tree " "$results/window.txt")
read -r _ small_rows small_matches small_queue small_pass < <(grep "/small " "$results/window.txt")

# One large file of dense links, made once beside the corpus.
links=$corpus/links.txt
if [[ ! -s $links ]]; then
  head -c 670000000 < <(yes 'see http://www.example.com/page.html and http://example.org/') >"$links"
fi
(cd "$build/bin" && ../bench/window_bench --runs "$runs" --find-during "$links") >"$results/find.txt" \
  2>>"$results/window.err"
read -r _ find_late find_during < "$results/find.txt"

# A row of two million matches: from opening it to the matches window's first screen.
million=$corpus/two-million-links.txt
if [[ ! -s $million ]]; then
  head -n 2000000 < <(yes 'see http://www.example.com/page.html here') >"$million"
fi
(cd "$build/bin" && ../bench/window_bench --runs "$runs" --matches-screen "$million") >"$results/matches.txt" \
  2>>"$results/window.err"
read -r _ matches_screen < "$results/matches.txt"

{
  echo "Medians of $runs runs, page cache warm, http pattern; window offscreen; $(nproc) cores."
  echo
  echo "| what | window (s) | velmora-extract -j1 (s) | window / velmora-extract |"
  echo "|---|---:|---:|---:|"
  awk -v w="$tree_pass" -v c="${cli[tree]}" -v n="$tree_rows" \
    'BEGIN {printf "| pass over the tree (%d files) | %.3f | %.3f | %.2f |\n", n, w, c, w / c}'
  awk -v w="$small_pass" -v c="${cli[small]}" -v n="$small_rows" \
    'BEGIN {printf "| pass over %d small files in one folder | %.3f | %.3f | %.2f |\n", n, w, c, w / c}'
  awk -v w="$small_queue" -v n="$small_rows" \
    'BEGIN {printf "| queueing %d files from one folder (window thread) | %.3f | | |\n", n, w}'
  awk -v w="$find_late" -v d="$find_during" -v r="$runs" \
    'BEGIN {printf "| Find dialog asked for during a 670 MB file: opened late by (%d of %d runs during the search) | %.3f | | |\n", d, r, w}'
  awk -v w="$matches_screen" 'BEGIN {printf "| matches window of a row of 2,000,000 matches: first screen | %.3f | | |\n", w}'
} >"$results/table.md"

# The targets, all from this one run.
awk -v a="$tree_pass" -v b="${cli[tree]}" -v c="$small_pass" -v d="${cli[small]}" -v q="$small_queue" -v f="$find_late" -v m="$matches_screen" \
  'function check(text, value, limit) {
     status = value <= limit ? "met" : "not met"
     if (value > limit) missed++
     printf "%-58s %7.2f <= %-5.2f %s\n", text, value, limit, status
   }
   BEGIN {
     check("pass over the tree: window / velmora-extract -j1", a / b, 1.1)
     check("pass over 100,000 small files: window / velmora-extract -j1", c / d, 1.1)
     check("queueing 100,000 small files: window thread (s)", q, 0.5)
     check("Find dialog during a large file: opened late by (s)", f, 0.1)
     check("matches window, 2,000,000 matches: first screen (s)", m, 0.3)
     exit missed > 0
   }' >"$results/targets.txt" && met=1 || met=0
echo
cat "$results/table.md"
echo
cat "$results/targets.txt"
echo "matches found by the window / by velmora-extract: tree $tree_matches / ${cli_matches[tree]}," \
  "small files $small_matches / ${cli_matches[small]}"
[[ $tree_matches == "${cli_matches[tree]}" && $small_matches == "${cli_matches[small]}" ]] || {
  echo "The window and velmora-extract found different numbers of matches." >&2
  exit 1
}
((met))
