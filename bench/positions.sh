#!/usr/bin/env bash
# What the places of the matches cost: velmora-extract -f matches on the big file of the corpus with
# the phone pattern (about two million matches), plain and with -n --column -b, against ripgrep with
# the same options; the extra memory each match takes beyond its text; and the same for -f hits.
#
# Usage: bench/positions.sh [CORPUS_DIR]   (the corpus of bench/compare.sh; made when missing)
# Environment: RUNS (default 5) timed runs per command. Results land in bench/results-positions/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=${1:-$here/corpus}
runs=${RUNS:-5}
results=$here/results-positions
build=$root/build-release

"$root/scripts/install-deps.sh" hyperfine ripgrep time python3-doc debian-reference-en qtbase5-doc-html
if [[ ! -f "$corpus/big.txt" ]]; then
  "$here/make_corpus.sh" "$corpus"
fi
source "$root/scripts/common.sh"
BuildRelease "$build" velmora-extract
velmora=$build/bin/velmora-extract

export LC_ALL=C
big=$corpus/big.txt
rm -rf "$results"
mkdir -p "$results"
cat "$big" >/dev/null

phone_rg='(?-u)(\d+[\- ]*\d+)'
commands=(
  "plain -j1|$velmora -t phone -f matches -j1 $big"
  "-n --column -b -j1|$velmora -t phone -f matches -n --column -b -j1 $big"
  "plain -j2|$velmora -t phone -f matches -j2 $big"
  "-n --column -b -j2|$velmora -t phone -f matches -n --column -b -j2 $big"
  "hits -j1|$velmora -t phone -f hits -j1 $big"
  "rg -o -n --column -b -j1|rg -a -o -i --no-filename -n --column -b -j1 '$phone_rg' $big"
)
rows=$results/rows.txt
: >"$rows"
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  file=$results/${name//[^a-z0-9]/_}
  eval "/usr/bin/time -v $command" >"$file.out" 2>"$file.time"
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$file.time")
  hyperfine -N --style none --runs "$runs" --output="$file.out" --export-csv "$file.csv" "$command" >/dev/null
  median=$(awk -F, 'NR == 2 {print $4}' "$file.csv")
  printf '%s|%.3f|%.0f\n' "$name" "$median" "$((peak_kb / 1024))" >>"$rows"
  printf '   %-28s %8.3f s %6d MB\n' "$name" "$median" "$((peak_kb / 1024))"
done

# ripgrep and velmora-extract write the same lines (ripgrep names no file here, nor does -f matches).
plain=$results/plain__j1.out
placed=$results/_n___column__b__j1.out
if cmp -s "$placed" "$results/rg__o__n___column__b__j1.out"; then same=yes; else same=no; fi
matches=$(wc -l <"$plain")
text_bytes=$(($(stat -c %s "$plain") - matches))

# Memory per match: the peak of a run that holds every match of the file (one row), less the peak
# of a run over the same file that finds nothing, over the matches; less the text's own bytes.
none_kb=$({ /usr/bin/time -f %M "$velmora" -t "Custom Text" -x $'\x01no such text\x01' -f matches -j1 "$big" \
  >/dev/null; } 2>&1 | tail -1)
plain_kb=$(awk -F'|' '$1 == "plain -j1" {print $3 * 1024}' "$rows")
per_match=$(awk -v p="$plain_kb" -v n="$none_kb" -v m="$matches" 'BEGIN {printf "%.1f", (p - n) * 1024 / m}')
text_per_match=$(awk -v t="$text_bytes" -v m="$matches" 'BEGIN {printf "%.1f", t / m}')

{
  echo "Big file $(($(stat -c %s "$big") / 1000000)) MB, phone pattern, $matches matches; medians of $runs runs."
  echo
  echo "| command | time (s) | peak memory (MB) | time / plain |"
  echo "|---|---:|---:|---:|"
  awk -F'|' '{t[$1] = $2; line[NR] = $0}
    END {for (i = 1; i <= NR; i++) {split(line[i], f, "|"); ref = f[1] ~ /-j2/ ? t["plain -j2"] : t["plain -j1"]
      printf "| %s | %.3f | %d | %.2f |\n", f[1], f[2], f[3], f[2] / ref}}' "$rows"
  echo
  echo "-n --column -b output equal to ripgrep's: $same"
  echo "memory per match: $per_match bytes held, of which $text_per_match bytes of text"
  awk -F'|' '{t[$1] = $2} END {r = t["-n --column -b -j1"] / t["plain -j1"];
    printf "-n --column -b -j1 / plain -j1: %.2f <= 1.25 %s\n", r, r <= 1.25 ? "met" : "not met"}' "$rows"
} | tee "$results/table.md"
