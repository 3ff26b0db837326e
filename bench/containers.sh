#!/usr/bin/env bash
# Measures velmora-extract at extract depth 1 on compressed copies of the benchmark tree against the
# tools a user would otherwise pick: the tree gzipped file by file (zgrep, rg -z), and the tree as
# one .tar.xz and one .zip (rg -z, and bsdtar -xOf piped into rg). Checks that every tool found the
# same links and prints one table of medians.
#
# Usage: bench/containers.sh [CORPUS_DIR]
#   CORPUS_DIR holds tree/ (bench/make_corpus.sh makes it); the compressed copies go to
#   CORPUS_DIR/packed/ and are kept. Environment: RUNS (default 5) timed runs per command.
# Results and the table (containers.md) land in bench/results/containers/. Then times, once each
# with its peak memory, the archives that used to cost most: 2,000 encrypted members in a zip,
# 10,000 truncated .gz members in a .tar.gz at depth 2, and one line of 900 MB in a .gz
# (faults.md beside the table). Last, documents.md: a mailbox of 10,000 messages, a PDF file of
# 1,000 pages, a web archive of 100 MB (gzipped record by record) and a message of 400,000 nested
# parts (23 MB), each against the pipeline a user would write (rg on the mailbox and the message,
# pdftotext into rg, zcat into rg), with peak memory.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/common.sh"
corpus=${1:-$here/corpus}
runs=${RUNS:-5}
results=$here/results/containers
build=$root/build-release

"$root/scripts/install-deps.sh" hyperfine ripgrep libarchive-tools gzip xz-utils zip time python3 python3-doc \
  debian-reference-en qtbase5-doc-html python3-cairo poppler-utils
NeedCorpus "$corpus" tree

packed=$corpus/packed
if [[ ! -f "$packed/.complete" ]]; then
  echo "== Packing the tree into $packed"
  rm -rf "$packed"
  mkdir -p "$packed"
  cp -r "$corpus/tree" "$packed/gz"
  gzip -r -n -6 "$packed/gz"
  (cd "$corpus" && tar -cf - tree | xz -6 -T0 >"$packed/tree.tar.xz")
  (cd "$corpus" && zip -q -r -6 "$packed/tree.zip" tree)
  touch "$packed/.complete"
fi

ReleaseExtractor "$build"

export LC_ALL=C
tree_bytes=$(find "$corpus/tree" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
http_pcre='(http://(?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+)'
http_rg='(?-u)(http://(?:[$+%~/?;:@&=.\-]+|\w+)+)'
rg_opts="-a -o -i --no-ignore --hidden --no-filename --no-line-number"

# case|tool|command (run by bash, so that pipes work)
commands=$(
  printf '%s\n' \
    "gz files|velmora-extract -d 1 -j1|$velmora -d 1 -f matches -j1 $packed/gz" \
    "gz files|velmora-extract -d 1 -j2|$velmora -d 1 -f matches -j2 $packed/gz" \
    "gz files|rg -z -j1|rg -z $rg_opts -j1 '$http_rg' $packed/gz" \
    "gz files|rg -z -j2|rg -z $rg_opts -j2 '$http_rg' $packed/gz" \
    "gz files|zgrep -o -i -P|find $packed/gz -type f -exec zgrep -a -o -i -h -P '$http_pcre' {} +" \
    "tar.xz|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $packed/tree.tar.xz" \
    "tar.xz|rg -z|rg -z $rg_opts '$http_rg' $packed/tree.tar.xz" \
    "tar.xz|bsdtar -xOf, rg|bsdtar -xOf $packed/tree.tar.xz | rg $rg_opts '$http_rg'" \
    "zip|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $packed/tree.zip" \
    "zip|bsdtar -xOf, rg|bsdtar -xOf $packed/tree.zip | rg $rg_opts '$http_rg'"
)

rm -rf "$results"
mkdir -p "$results"
find "$packed" -type f -print0 | xargs -0 cat >/dev/null

# TimeCase: runs `command` of `case` and `tool` once (with its peak memory in peak_kilobytes) and
# then with hyperfine; sets `median` and, through SameMatches, `matches` and `same`.
TimeCase() {
  local name out
  name=$(echo "$case-$tool" | tr -c 'a-zA-Z0-9\n' '_')
  out=$results/$name.out
  echo "== $case: $tool"
  /usr/bin/time -f '%M' -o "$results/$name.memory" bash -c "$command" >"$out"
  peak_kilobytes=$(tail -n 1 "$results/$name.memory")
  hyperfine --shell=bash --style none --runs "$runs" --export-csv "$results/$name.csv" "$command" \
    >/dev/null 2>"$results/$name.err" || {
    echo "$tool failed; see $results/$name.err" >&2
    exit 1
  }
  median=$(awk -F, 'NR == 2 {print $4}' "$results/$name.csv")
  SameMatches "$out"
}

rows=$results/rows.txt
: >"$rows"
mismatches=0
reference=
while IFS='|' read -r case tool command; do
  TimeCase
  packed_bytes=$(case $case in "gz files") du -sb "$packed/gz" | cut -f1 ;; tar.xz) stat -c %s "$packed/tree.tar.xz" ;;
    zip) stat -c %s "$packed/tree.zip" ;; esac)
  printf '%s|%s|%.3f|%d|%d|%d|%s\n' "$case" "$tool" "$median" "$((packed_bytes / 1000000))" \
    "$(awk -v b="$tree_bytes" -v m="$median" 'BEGIN {printf "%d", b / m / 1e6}')" "$matches" "$same" >>"$rows"
  printf '   %8.3f s\n' "$median"
done <<<"$commands"

table=$results/containers.md
{
  echo "Tree of $((tree_bytes / 1000000)) MB unpacked. Medians of $runs runs, page cache warm, LC_ALL=C," \
    "output to a file; $(nproc) cores. MB/s counts unpacked bytes."
  echo
  echo "| case | tool | time (s) | packed MB | MB/s | matches | same matches |"
  echo "|---|---|---:|---:|---:|---:|---|"
  awk -F'|' '{printf "| %s | %s | %.3f | %d | %d | %d | %s |\n", $1, $2, $3, $4, $5, $6, $7}' "$rows"
} >"$table"
echo
cat "$table"
# The faults: made here, timed once each, with the rows and errors they gave.
faults=$results/faults
mkdir -p "$faults"
(
  cd "$faults"
  mkdir -p enc && for i in $(seq 1 2000); do echo "see http://e$i.example/" >"enc/m$i.txt"; done
  (cd enc && zip -q -P pass ../encrypted.zip ./*.txt)
  python3 - <<'PY'
import gzip, io, random, tarfile
with tarfile.open("truncated.tar.gz", "w:gz") as tar:
    for i in range(10000):
        data = gzip.compress(b"see http://t%d.example/ " % i + bytes(range(256)) * 8)
        data = data[: len(data) // 2]
        info = tarfile.TarInfo("m%05d.gz" % i)
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
# One line of JSON records, a link in each, of text that compresses as text does (about 40 times).
random.seed(1)
words = [b"alpha", b"beta", b"gamma", b"delta", b"lorem", b"ipsum", b"dolor", b"sit", b"amet", b"value"]
pool = b" ".join(random.choice(words) for _ in range(4000))[:16000]
with gzip.open("line.gz", "wb", compresslevel=6) as out:
    written, record, parts = 0, 0, []
    while written < 900 * (1 << 20):
        text = pool[random.randrange(8) * 1000:][:900]
        parts.append(b'{"id":%d,"text":"%s","url":"http://a.example/%d"},' % (record, text, record))
        written += len(parts[-1])
        record += 1
        if len(parts) == 1000:
            out.write(b"".join(parts))
            parts = []
    out.write(b"".join(parts))
PY
)
fault_table=$results/faults.md
{
  echo "| case | options | time (s) | peak memory (MB) | rows | failing rows |"
  echo "|---|---|---:|---:|---:|---:|"
} >"$fault_table"
while IFS='|' read -r case options file; do
  echo "== $case"
  # shellcheck disable=SC2086 # options and files are lists of words
  /usr/bin/time -f '%e %M' -o "$faults/time.txt" "$velmora" $options -f jsonl $(printf "$faults/%s " $file) \
    >"$faults/out.jsonl" 2>"$faults/err.txt" || true
  read -r seconds kilobytes < <(tail -n 1 "$faults/time.txt")
  printf '| %s | %s | %.2f | %d | %d | %d |\n' "$case" "$options" "$seconds" "$((kilobytes / 1024))" \
    "$(grep -c '' "$faults/out.jsonl")" "$(grep -c '^Cannot' "$faults/err.txt" || true)" >>"$fault_table"
done <<'CASES'
2,000 encrypted members|-d 1 -j1|encrypted.zip
10,000 truncated .gz members|-d 2 -j1|truncated.tar.gz
one line of 900 MB in a .gz|-d 1 -j1|line.gz
two of them|-d 1 -j2|line.gz line.gz
CASES
echo
cat "$fault_table"
# The documents: made once and kept beside the packed tree.
documents=$corpus/documents
if [[ ! -f "$documents/.complete" || ! -f "$documents/nested.eml" ]]; then
  echo "== Writing the documents into $documents"
  rm -rf "$documents"
  mkdir -p "$documents"
  /usr/bin/python3 "$here/make_documents.py" "$documents"
  touch "$documents/.complete"
fi
document_rows=$results/document_rows.txt
: >"$document_rows"
reference=
last_case=
while IFS='|' read -r case tool command; do
  if [[ $case != "$last_case" ]]; then
    reference=  # each document has links of its own
    last_case=$case
  fi
  TimeCase
  printf '%s|%s|%.3f|%d|%d|%s\n' "$case" "$tool" "$median" "$((peak_kilobytes / 1024))" \
    "$matches" "$same" >>"$document_rows"
  printf '   %8.3f s\n' "$median"
done <<DOCUMENTS
mailbox of 10,000 messages|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $documents/messages.mbox
mailbox of 10,000 messages|rg|rg $rg_opts '$http_rg' $documents/messages.mbox
PDF of 1,000 pages|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $documents/pages.pdf
PDF of 1,000 pages|pdftotext, rg|pdftotext $documents/pages.pdf - | rg $rg_opts '$http_rg'
web archive of 100 MB|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $documents/site.warc.gz
web archive of 100 MB|zcat, rg|zcat $documents/site.warc.gz | rg $rg_opts '$http_rg'
message of 400,000 nested parts|velmora-extract -d 1|$velmora -d 1 -f matches -j1 $documents/nested.eml
message of 400,000 nested parts|rg|rg $rg_opts '$http_rg' $documents/nested.eml
DOCUMENTS
document_table=$results/documents.md
{
  echo "Medians of $runs runs, page cache warm, LC_ALL=C, output to a file; $(nproc) cores. Peak memory" \
    "of one run, of the last command of a pipeline."
  echo
  echo "| document | tool | time (s) | peak memory (MB) | matches | same matches |"
  echo "|---|---|---:|---:|---:|---|"
  awk -F'|' '{printf "| %s | %s | %.3f | %d | %d | %s |\n", $1, $2, $3, $4, $5, $6}' "$document_rows"
} >"$document_table"
echo
cat "$document_table"
if ((mismatches > 0)); then
  echo "Some tools found other matches than velmora-extract: see the 'same matches' column." >&2
  exit 1
fi
