#!/usr/bin/env bash
# The README's recipe for more files than one machine holds, over ssh as GNU parallel reaches other
# machines: an sshd of the test's own on 127.0.0.1 takes two job slots, this machine one. The joined
# jsonl output (times left out) and the merged unique and hosts reports must equal one run.
# Exit 77 (skipped) only where no sshd can run here.
#
# Usage: ssh_recipe.sh VELMORA_EXTRACT
set -euo pipefail
extract=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/loopback-sshd.sh"

work=$(mktemp -d)
trap 'StopLoopbackSshd; rm -rf "$work"' EXIT
mkdir "$work/ssh"
chmod 700 "$work/ssh"
status=0
StartLoopbackSshd "$work/ssh" || status=$?
[[ $status -eq 0 ]] || exit "$status"

# A tree of 90 files: links to a dozen hosts in several spellings, names with a blank, a line end and
# a byte that is no UTF-8, and files without any link.
tree=$work/tree
for i in $(seq 0 89); do
  dir=$tree/d$((i % 5))
  mkdir -p "$dir"
  name=$dir/f$i
  case $((i % 10)) in
    3) name="$dir/with blank $i" ;;
    6) name="$dir/line"$'\n'"end $i" ;;
    8) name="$dir/latin"$'\xe9'"$i" ;;
  esac
  {
    for k in $(seq 0 $((i % 6))); do
      printf 'x http://User@H%d.Example:80%d/p%d?q=%d y\n' $(((i * 7 + k) % 12)) "$k" "$i" "$k"
    done
    [[ $((i % 4)) -eq 0 ]] && printf 'mailto:a@h%d.example ftp://f.example/\n' "$i"
    true
  } >"$name"
done
list=$work/files.list
find "$tree" -type f -print0 >"$list"

logins="2/$LOOPBACK_HOST,1/:"
Recipe() {  # FORMAT...: the recipe's joined output on standard output
  parallel --ssh "$LOOPBACK_SSH" --sshlogin "$logins" --pipe --recend '\0' -N 7 --keep-order \
    "$extract" -j1 --files-from - -0 "$@" <"$list"
}
WithoutTimes() {
  sed -E 's/"elapsed": "[0-9:]+", "elapsed_ms": [0-9]+/"elapsed": T/'
}

failed=0
Check() {  # NAME EXPECTED-FILE ACTUAL-FILE
  if cmp -s "$2" "$3"; then
    echo "ok: $1"
  else
    echo "FAILED: $1" >&2
    diff <(head -c 2000 "$2") <(head -c 2000 "$3") >&2 || true
    failed=1
  fi
}

# ssh reaches the test's own sshd, on the loopback address.
remote=$($LOOPBACK_SSH "$LOOPBACK_HOST" 'echo "$SSH_CONNECTION"')
[[ $remote == 127.0.0.1\ * ]] || { echo "ssh did not reach the loopback sshd: '$remote'" >&2; exit 1; }

"$extract" -j1 --files-from "$list" -0 -f jsonl | WithoutTimes >"$work/one.jsonl"
Recipe -f jsonl | WithoutTimes >"$work/recipe.jsonl"
[[ $(wc -l <"$work/one.jsonl") -eq 90 ]] || { echo "the one run gave no 90 rows" >&2; exit 1; }
Check "jsonl joined in batch order" "$work/one.jsonl" "$work/recipe.jsonl"

for format in unique hosts; do
  "$extract" -j1 --files-from "$list" -0 -f "$format" >"$work/one.$format"
  Recipe -f "$format" | "$extract" --merge-unique - >"$work/recipe.$format"
  [[ -s $work/one.$format ]] || { echo "the one run's $format report is empty" >&2; exit 1; }
  Check "$format merged" "$work/one.$format" "$work/recipe.$format"
done
[[ $(wc -l <"$work/one.hosts") -eq 12 ]] || { echo "not 12 hosts:" >&2; cat "$work/one.hosts" >&2; exit 1; }

# Each batch's report in a file of its own, given to the merge in batch order.
parallel --ssh "$LOOPBACK_SSH" --sshlogin "$logins" --pipe --recend '\0' -N 7 \
  "$extract -j1 --files-from - -0 -f unique > $work/batch.{#}" <"$list"
batches=$(find "$work" -maxdepth 1 -name 'batch.*' | wc -l)
mapfile -t reports < <(seq 1 "$batches" | sed "s|^|$work/batch.|")
"$extract" --merge-unique "${reports[@]}" >"$work/files.unique"
Check "unique merged from $batches files" "$work/one.unique" "$work/files.unique"

exit "$failed"
