#!/usr/bin/env bash
# Makes the benchmark corpus from documentation that Debian packages install:
#   CORPUS_DIR/tree/     several thousand HTML and text files, copied with their folders
#   CORPUS_DIR/big.txt   one file of at least 500 MB, the tree's files concatenated as often as needed
#   CORPUS_DIR/small/    100,000 files of 1 KB in one folder, cut from big.txt (for the window)
# Usage: bench/make_corpus.sh [CORPUS_DIR]   (default: bench/corpus beside this script)
# A corpus that is already complete is left as it is.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
corpus=${1:-$here/corpus}
sources=(/usr/share/doc/python3.11 /usr/share/qt5/doc /usr/share/debian-reference)
min_tree_bytes=$((150 * 1000 * 1000))
min_big_bytes=$((500 * 1000 * 1000))

"$here/../scripts/install-deps.sh" python3-doc debian-reference-en qtbase5-doc-html

make_small_files() {
  if [[ -f "$corpus/.small-complete" ]]; then
    return
  fi
  rm -rf "$corpus/small"
  mkdir -p "$corpus/small"
  head -c $((100000 * 1024)) "$corpus/big.txt" | split -b 1024 -a 5 -d - "$corpus/small/s"
  touch "$corpus/.small-complete"
}

if [[ -f "$corpus/.complete" ]]; then
  make_small_files
  exit 0
fi

rm -rf "$corpus/tree" "$corpus/big.txt"
mkdir -p "$corpus/tree"
for source in "${sources[@]}"; do
  name=$(basename "$source")
  mkdir -p "$corpus/tree/$name"
  # Text only: images and compressed files add bytes but no text worth searching.
  (cd "$source" && find . -type f ! -name '*.png' ! -name '*.gif' ! -name '*.jpg' ! -name '*.gz' ! -name '*.qch' \
    -exec cp --parents -p -t "$corpus/tree/$name" {} +)
done

tree_bytes=$(find "$corpus/tree" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
tree_files=$(find "$corpus/tree" -type f | wc -l)
if ((tree_bytes < min_tree_bytes)); then
  echo "make_corpus: the tree holds only $tree_bytes bytes" >&2
  exit 1
fi

# The same file order every time, so that two corpora made on two machines are alike.
find "$corpus/tree" -type f -print0 | LC_ALL=C sort -z >"$corpus/.files"
big_bytes=0
: >"$corpus/big.txt"
while ((big_bytes < min_big_bytes)); do
  xargs -0 cat <"$corpus/.files" >>"$corpus/big.txt"
  big_bytes=$(stat -c %s "$corpus/big.txt")
done
rm -f "$corpus/.files"

echo "corpus: $tree_files files, $tree_bytes bytes in $corpus/tree; $big_bytes bytes in $corpus/big.txt"
touch "$corpus/.complete"
make_small_files
