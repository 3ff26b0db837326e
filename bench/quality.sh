#!/usr/bin/env bash
# How well "Any link" with tidy links finds the links of HTML pages: of the absolute http(s) values of
# every href and src attribute of the benchmark corpus's HTML files, as Python's html.parser decodes
# them (character references read, white space at the ends dropped), the share that velmora-extract
# -t 'Any link' --tidy reports exactly, as many times as the file holds it. Prints the figure, a few
# values it missed, and whether the target of 99.5 % is met (exit 1 when not).
#
# Usage: bench/quality.sh [CORPUS_DIR]
#   CORPUS_DIR holds tree/ (bench/make_corpus.sh makes it when missing; default bench/corpus).
#   VELMORA_EXTRACT: a velmora-extract to use instead of the Release build made here.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/common.sh"
corpus=${1:-$here/corpus}
results=$here/results
mkdir -p "$results"

"$root/scripts/install-deps.sh" python3
NeedCorpus "$corpus" tree
if [[ -n ${VELMORA_EXTRACT:-} ]]; then
  velmora=$VELMORA_EXTRACT
else
  ReleaseExtractor "$root/build-release"
fi

list=$results/quality-files.txt
find "$corpus/tree" -type f \( -name '*.html' -o -name '*.htm' \) -print0 | sort -z >"$list"
"$velmora" -t 'Any link' --tidy -f jsonl --files-from - -0 <"$list" >"$results/quality.jsonl"

python3 - "$list" "$results/quality.jsonl" <<'PYTHON'
import base64
import collections
import html.parser
import json
import sys

list_path, found_path = sys.argv[1], sys.argv[2]


class LinkValues(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.values = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ('href', 'src') and value is not None:
                value = value.strip(' \t\n\r\f')
                if value.lower().startswith(('http://', 'https://')):
                    self.values.append(value)

    handle_startendtag = handle_starttag


def text_of(item):
    return base64.b64decode(item['bytes']).decode('utf-8', 'replace') if isinstance(item, dict) else item


found = {}
with open(found_path, encoding='utf-8') as rows:
    for line in rows:
        row = json.loads(line)
        found[text_of(row['path'])] = collections.Counter(text_of(m) for m in row.get('matches', []))

total = exact = 0
missed = []
with open(list_path, 'rb') as names:
    paths = [p.decode('utf-8', 'surrogateescape') for p in names.read().split(b'\0') if p]
for path in paths:
    parser = LinkValues()
    with open(path, encoding='utf-8', errors='replace') as page:
        parser.feed(page.read())
    parser.close()
    counts = found.get(path, collections.Counter())
    for value in parser.values:
        total += 1
        if counts[value] > 0:
            counts[value] -= 1
            exact += 1
        elif len(missed) < 15:
            missed.append((path, value))

share = 100.0 * exact / total if total else 0.0
print(f'HTML files: {len(paths)}; absolute http(s) href/src values: {total}')
print(f'found exactly by "Any link" with tidy links: {exact} ({share:.2f} %)')
for path, value in missed:
    print(f'  missed: {value!r} in {path}')
met = share >= 99.5
print(f'target >= 99.50 %: {"met" if met else "not met"}')
sys.exit(0 if met else 1)
PYTHON
