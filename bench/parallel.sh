#!/usr/bin/env bash
# Times the README's recipe for large runs, GNU parallel cutting a file list into batches that
# velmora-extract --files-from searches in two job slots, against one velmora-extract -j2 run over the
# same tree and one over the same list; then the same recipe over ssh, as parallel reaches other
# machines (an sshd of the script's own on 127.0.0.1 with two job slots, one slot here), for the matches
# and for the unique matches merged with --merge-unique, against one run. Checks that every recipe's
# output is byte for byte that of the run over the list, and prints the medians.
#
# Usage: bench/parallel.sh [CORPUS_DIR]
#   CORPUS_DIR holds tree/; without it bench/corpus is used and made when missing (bench/make_corpus.sh).
#   Environment: RUNS (default 5) timed runs per command, BATCH (default 500) files per batch.
# Outputs and hyperfine's figures land in bench/results-parallel/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
corpus=${1:-$here/corpus}
runs=${RUNS:-5}
batch=${BATCH:-500}
results=$here/results-parallel
build=$root/build-release

"$root/scripts/install-deps.sh" hyperfine parallel openssh-server
if [[ ! -d "$corpus/tree" ]]; then
  "$here/make_corpus.sh" "$corpus"
fi

source "$root/scripts/common.sh"
source "$root/scripts/loopback-sshd.sh"
BuildRelease "$build" velmora-extract
velmora=$build/bin/velmora-extract

export LC_ALL=C
rm -rf "$results"
mkdir -p "$results/ssh"
chmod 700 "$results/ssh"
trap 'StopLoopbackSshd; rm -rf "$results/ssh"' EXIT
StartLoopbackSshd "$results/ssh"
ssh_recipe="parallel --ssh '$LOOPBACK_SSH' --sshlogin 2/$LOOPBACK_HOST,1/: --pipe --recend '\\0' -N $batch --keep-order"
list=$results/files.list
find "$corpus/tree" -type f -print0 >"$list"
files=$(tr -cd '\0' <"$list" | wc -c)

names=("one run -j2 over the tree" "one run -j2 over the list" "parallel -j2, batches of $batch"
  "parallel over ssh, 2 slots there and 1 here" "-f unique: one run -j2 over the list"
  "-f unique: parallel over ssh, then --merge-unique")
commands=(
  "$velmora -f matches -j2 $corpus/tree"
  "$velmora -f matches -j2 --files-from $list -0"
  "parallel --pipe --recend '\\0' -N $batch --keep-order -j 2 $velmora -j1 -f matches --files-from - -0 <$list"
  "$ssh_recipe $velmora -j1 -f matches --files-from - -0 <$list"
  "$velmora -f unique -j2 --files-from $list -0"
  "$ssh_recipe $velmora -j1 -f unique --files-from - -0 <$list | $velmora --merge-unique -"
)
for i in "${!commands[@]}"; do
  sh -c "${commands[$i]}" >"$results/out$i"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$results/time$i.csv" \
    "${commands[$i]} >/dev/null" >/dev/null
done

cmp -s "$results/out1" "$results/out2" || { echo "the recipe's output differs from the run over the list" >&2; exit 1; }
cmp -s "$results/out1" "$results/out3" || { echo "the recipe over ssh differs from the run over the list" >&2; exit 1; }
cmp -s "$results/out4" "$results/out5" || { echo "the merged unique matches differ from one run's" >&2; exit 1; }
cmp -s <(sort "$results/out0") <(sort "$results/out1") || { echo "the runs over the tree and the list differ" >&2; exit 1; }

echo
echo "Tree of $files files, -f matches, $(wc -l <"$results/out0") matches; medians of $runs runs:"
echo
echo "| command | median | relative |"
echo "|---|---:|---:|"
# The median is counted from the end of hyperfine's line: a command may hold commas of its own.
base=$(awk -F, 'NR == 2 {print $(NF - 4)}' "$results/time0.csv")
for i in "${!commands[@]}"; do
  awk -F, -v name="${names[$i]}" -v base="$base" \
    'NR == 2 {printf "| %s | %.3f s | %.2f x |\n", name, $(NF - 4), $(NF - 4) / base}' "$results/time$i.csv"
done
