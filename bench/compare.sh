#!/usr/bin/env bash
# Measures velmora-extract against the tools a user would otherwise pick: pcre2grep, ripgrep, GNU
# grep and, on the tree, ugrep (its own engine and -P), on one big file and on a tree of several
# thousand files, for the http pattern and the phone pattern, and on the big file the phone pattern
# with the places of the matches (-n --column -b), and "Any link" with tidy links on the big file.
# Each case on the big file is also set against reading it (`cat`), the floor. Checks that every
# tool found the same matches and prints one table of medians and the targets, each met or not met.
#
# Usage: bench/compare.sh [CORPUS_DIR]
#   CORPUS_DIR holds tree/ and big.txt; without it bench/corpus is used and made when missing
#   (bench/make_corpus.sh). Environment: RUNS (default 5) timed runs per command, WARMUP (default 0)
#   further untimed runs after the one that measures peak memory, SLOW_SECONDS (default 10): a
#   command whose first run takes longer is timed by that run alone (grep -P needs a minute for some).
# Results, outputs and the table (table.md) land in bench/results/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/common.sh"
corpus=${1:-$here/corpus}
runs=${RUNS:-5}
warmup=${WARMUP:-0}
slow=${SLOW_SECONDS:-10}
results=$here/results
build=$root/build-release

"$root/scripts/install-deps.sh" hyperfine ripgrep ugrep pcre2-utils grep time python3-doc debian-reference-en \
  qtbase5-doc-html
NeedCorpus "$corpus" big.txt tree
ReleaseExtractor "$build"

export LC_ALL=C
big=$corpus/big.txt
tree=$corpus/tree
big_bytes=$(stat -c %s "$big")
tree_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
tree_files=$(find "$tree" -type f | wc -l)

# The program's own patterns for pcre2grep and grep; ripgrep's engine takes the same pattern in its
# ASCII form, where \w and \d mean what they mean under LC_ALL=C.
http_pcre='(http://(?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+)'
http_rg='(?-u)(http://(?:[$+%~/?;:@&=.\-]+|\w+)+)'
phone_pcre='(\d+[\- ]*\d+)'
phone_rg='(?-u)(\d+[\- ]*\d+)'

# Tool commands; the output of each goes to a file. Quoting follows hyperfine's own word splitting.
# ugrep's own engine takes the PCRE form; -U makes both its engines match bytes rather than UTF-8
# characters, as the others do under LC_ALL=C. Its -J is the number of jobs (its -j is smart case).
commands_for() {
  local type=$1 pcre=$2 rg_pattern=$3 target=$4 where=$5
  printf '%s\n' \
    "velmora-extract -j1|$velmora -t $type -f matches -j1 $target" \
    "velmora-extract -j2|$velmora -t $type -f matches -j2 $target" \
    "pcre2grep|pcre2grep -a -i -h -o1 -r --max-buffer-size=64M '$pcre' $target" \
    "rg -j1|rg -a -o -i --no-ignore --hidden --no-filename -j1 '$rg_pattern' $target" \
    "rg -j2|rg -a -o -i --no-ignore --hidden --no-filename -j2 '$rg_pattern' $target" \
    "grep -P|grep -a -o -i -h -P -r '$pcre' $target"
  if [[ $where == tree ]]; then
    printf '%s\n' \
      "ugrep -j2|ugrep -a -o -i -h -r -U -. -J2 '$pcre' $target" \
      "ugrep -P -j2|ugrep -a -o -i -h -r -U -. -J2 -P '$pcre' $target"
  fi
}

# The places of the phone matches: velmora-extract writes them as ripgrep does (no file name).
# "Any link" with tidy links (type 13): no other tool tidies links, so the -j1 and -j2 outputs are
# checked against each other.
anylink_commands() {
  local target=$1
  printf '%s\n' \
    "velmora-extract -j1|$velmora -t 13 --tidy -f matches -j1 $target" \
    "velmora-extract -j2|$velmora -t 13 --tidy -f matches -j2 $target"
}

positions_commands() {
  local target=$1
  printf '%s\n' \
    "velmora-extract -j1|$velmora -t phone -f matches -n --column -b -j1 $target" \
    "rg -j1|rg -a -o -i --no-filename -n --column -b -j1 '$phone_rg' $target"
}

# AlternatingTimes RUNS FIRST SECOND: runs two commands in turn (FIRST SECOND FIRST ...), output to a
# file, and prints the median seconds of each and the median of SECOND's time over FIRST's in each
# pair. A shared machine's speed drifts over seconds and minutes; taking turns lets a drift weigh on
# both alike, where two cases measured apart once set the same two runs 0.7 and once 1.8 apart.
AlternatingTimes() {
  local runs=$1 first=$2 second=$3 out=$results/alternating.out
  local times=() start middle end
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s%N)
    eval "$first" >"$out"
    middle=$(date +%s%N)
    eval "$second" >"$out"
    end=$(date +%s%N)
    times+=("$((middle - start)) $((end - middle))")
  done
  rm -f "$out"
  printf '%s\n' "${times[@]}" | awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { n++; a[n] = $1 / 1e9; b[n] = $2 / 1e9; r[n] = $2 / $1 }
    END { printf "%.3f %.3f %.3f\n", median(a, n), median(b, n), median(r, n) }'
}

rm -rf "$results"
mkdir -p "$results"
echo "== Warming the page cache"
cat "$big" >/dev/null
find "$tree" -type f -print0 | xargs -0 cat >/dev/null

# One line per measured command: case|tool|median seconds|MB/s|peak MB|same matches|matches
rows=$results/rows.txt
: >"$rows"
mismatches=0

# The floor: reading the big file and doing nothing with it.
echo "== floor"
hyperfine -N --style none --warmup "$warmup" --runs "$runs" --output=null --export-csv "$results/floor.csv" \
  "cat $big" >/dev/null
floor=$(awk -F, 'NR == 2 {print $4}' "$results/floor.csv")
awk -v m="$floor" -v b="$big_bytes" 'BEGIN {printf "big http|cat (floor)|%.3f|%.0f|0|-|0\n", m, b / m / 1e6}' >>"$rows"
printf '   %-20s %8.3f s\n' "cat (floor)" "$floor"
for case in "big http" "big phone" "big positions" "tree http" "tree phone" "big anylink"; do
  read -r where kind <<<"$case"
  if [[ $where == big ]]; then target=$big bytes=$big_bytes; else target=$tree bytes=$tree_bytes; fi
  case $kind in
    http) commands=$(commands_for http:// "$http_pcre" "$http_rg" "$target" "$where") ;;
    phone) commands=$(commands_for phone "$phone_pcre" "$phone_rg" "$target" "$where") ;;
    positions) commands=$(positions_commands "$target") ;;
    anylink) commands=$(anylink_commands "$target") ;;
  esac
  dir=$results/${where}-${kind}
  mkdir -p "$dir"
  echo "== $case"
  reference=
  while IFS='|' read -r tool command; do
    name=${tool// /}
    out=$dir/$name.out
    # The first run, untimed, warms up and gives the peak memory (quoted as hyperfine quotes).
    eval "/usr/bin/time -v $command" >"$out" 2>"$dir/$name.time"
    peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/$name.time")
    first=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' \
      "$dir/$name.time")
    if awk -v s="$first" -v slow="$slow" 'BEGIN {exit !(s > slow)}'; then
      # A reference tool that takes this long is far behind whatever the noise: one run tells it.
      median=$first
      tool="$tool (1 run)"
    else
      hyperfine -N --style none --warmup "$warmup" --runs "$runs" --output="$out" \
        --export-csv "$dir/$name.csv" "$command" >/dev/null 2>"$dir/$name.hyperfine.err" || {
        echo "$tool failed; see $dir/$name.hyperfine.err" >&2
        exit 1
      }
      median=$(awk -F, 'NR == 2 {print $4}' "$dir/$name.csv")
    fi
    SameMatches "$out"
    awk -v c="$case" -v t="$tool" -v m="$median" -v b="$bytes" -v k="$peak_kb" -v s="$same" -v n="$matches" \
      'BEGIN {printf "%s|%s|%.3f|%.0f|%.0f|%s|%d\n", c, t, m, b / m / 1e6, k / 1024, s, n}' >>"$rows"
    printf '   %-20s %8.3f s\n' "$tool" "$median"
  done <<<"$commands"
  rm -f "$reference"
done

# The cost of the places, from runs that take turns with the plain run.
echo "== big positions against the plain run, taking turns"
read -r plain_turns places_turns places_ratio < <(AlternatingTimes $((2 * runs + 1)) \
  "$velmora -t phone -f matches -j1 $big" "$velmora -t phone -f matches -n --column -b -j1 $big")
printf '   %-20s %8.3f s\n   %-20s %8.3f s\n   %-20s %8.2f\n' "without places" "$plain_turns" "with places" \
  "$places_turns" "median ratio" "$places_ratio"

# The table: each tool's time against velmora-extract with the same number of jobs (-j1 for tools
# that have no such option), so that a value above 1 means velmora-extract was faster; on the big
# file also against reading it.
table=$results/table.md
{
  echo "Corpus: tree of $tree_files files, $((tree_bytes / 1000000)) MB; big file $((big_bytes / 1000000)) MB." \
    "Medians of $runs runs, page cache warm, LC_ALL=C, output to a file; $(nproc) cores."
  echo
  echo "| case | tool | time (s) | MB/s | time / velmora-extract | time / cat | peak memory (MB) | matches | same matches |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---|"
  awk -F'|' '
    { key = $1 "|" $2; time[key] = $3; line[NR] = $0 }
    END {
      floor = time["big http|cat (floor)"]
      for (i = 1; i <= NR; i++) {
        split(line[i], f, "|")
        jobs = (f[2] ~ /-j2/) ? "-j2" : "-j1"
        ref = time[f[1] "|velmora-extract " jobs]
        to_cat = f[1] ~ /^big/ && floor > 0 ? sprintf("%.2f", f[3] / floor) : "-"
        printf "| %s | %s | %.3f | %d | %.2f | %s | %d | %d | %s |\n", f[1], f[2], f[3], f[4], (ref > 0 ? f[3] / ref : 0),
          to_cat, f[5], f[7], f[6]
      }
    }' "$rows"
} >"$table"

# The targets, all from this one run.
targets=$results/targets.txt
awk -F'|' -v big_mb="$((big_bytes / 1048576))" -v places_ratio="$places_ratio" '
  { time[$1 "|" $2] = $3; peak[$1 "|" $2] = $5 }
  function ratio(a, b) { return (b > 0 ? a / b : 99) }
  function check(text, value, limit) {
    status = value <= limit ? "met" : "not met"
    if (value > limit) missed++
    printf "%-62s %7.2f <= %-7.2f %s\n", text, value, limit, status
    checks++
  }
  END {
    floor = time["big http|cat (floor)"]
    check("big http:   velmora -j1 / cat (floor)", ratio(time["big http|velmora-extract -j1"], floor), 1.15)
    check("big phone:  velmora -j1 / cat (floor)", ratio(time["big phone|velmora-extract -j1"], floor), 3.5)
    if ("big anylink|velmora-extract -j1" in time) {
      check("big any link: velmora -j1 / cat (floor)", ratio(time["big anylink|velmora-extract -j1"], floor), 2.0)
      check("big any link: velmora -j2 / cat (floor)", ratio(time["big anylink|velmora-extract -j2"], floor), 2.0)
    }
    check("big phone:  -n --column -b / without, velmora -j1, taking turns", places_ratio, 1.25)
    check("big http:   velmora -j2 / cat (floor)", ratio(time["big http|velmora-extract -j2"], floor), 1.5)
    check("big http:   velmora -j1 / rg -j1", ratio(time["big http|velmora-extract -j1"], time["big http|rg -j1"]), 0.8)
    check("big http:   velmora -j1 / pcre2grep", ratio(time["big http|velmora-extract -j1"], time["big http|pcre2grep"]), 0.5)
    check("big phone:  velmora -j1 / rg -j1", ratio(time["big phone|velmora-extract -j1"], time["big phone|rg -j1"]), 1.0)
    check("big phone:  velmora -j2 / velmora -j1",
          ratio(time["big phone|velmora-extract -j2"], time["big phone|velmora-extract -j1"]), 0.6)
    for (k = 0; k < 2; k++) {
      c = k == 0 ? "tree http" : "tree phone"
      check(sprintf("%-11s velmora -j1 / rg -j1", c ":"), ratio(time[c "|velmora-extract -j1"], time[c "|rg -j1"]), 1.0)
      for (t = 0; t < 3; t++) {
        other = t == 0 ? "rg -j2" : t == 1 ? "ugrep -j2" : "ugrep -P -j2"
        check(sprintf("%-11s velmora -j2 / %s", c ":", other), ratio(time[c "|velmora-extract -j2"], time[c "|" other]), 0.8)
      }
    }
    split("big http|big phone|tree http|tree phone", cases, "|")
    for (k = 1; k <= 4; k++) {
      check(sprintf("%-11s velmora -j2 / velmora -j1", cases[k] ":"),
            ratio(time[cases[k] "|velmora-extract -j2"], time[cases[k] "|velmora-extract -j1"]), 1.0)
    }
    most = peak["big http|velmora-extract -j1"]
    if (peak["big phone|velmora-extract -j1"] > most) most = peak["big phone|velmora-extract -j1"]
    check("big file:   velmora -j1 peak memory (MB) <= file size + 100 MB", most, big_mb + 100)
    printf "%d of %d targets met\n", checks - missed, checks
    exit missed > 0
  }' "$rows" >"$targets" && targets_met=1 || targets_met=0

# A 10 MB link between ordinary links: every link must come out, the long one whole, at once.
long=$results/long-link.txt
{
  printf 'see http://a.example/one and '
  printf 'http://'
  head -c 10000000 /dev/zero | tr '\0' 'a' | sed 's/a\(.\)/a\//g'
  printf ' then http://b.example/two\n'
} >"$long"
long_start=$(date +%s%N)
"$velmora" -t http:// -f matches -j1 "$long" >"$results/long-link.out"
long_seconds=$(awk -v ns=$(($(date +%s%N) - long_start)) 'BEGIN {print ns / 1e9}')
long_lines=$(awk '{printf "%d ", length($0)}' "$results/long-link.out")
rm -f "$long" "$results/long-link.out"
printf '10 MB link between two others: %.3f s, match lengths %s\n' "$long_seconds" "$long_lines" >>"$targets"

echo
cat "$table"
echo
cat "$targets"
if ((mismatches > 0)); then
  echo "Some tools found other matches than velmora-extract: see the 'same matches' column." >&2
  exit 1
fi
((targets_met)) || exit 1
