#!/usr/bin/env bash
# Fails when a library includes a header of a layer above it or beside it. The layers, bottom up:
# fileio (descriptors, paths, reading and writing whole files), i18n (the message table, name=value
# files, language and settings), core (patterns, the search, the walk, the reports), then ui and cli
# side by side, and app on top of ui.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [fileio]="fileio"
  [i18n]="fileio i18n"
  [core]="fileio i18n core"
  [check]="fileio i18n core check"
  [ui]="fileio i18n core check ui"
  [cli]="fileio i18n core check cli"
  [app]="fileio i18n core check ui app"
)

status=0
for layer in "${!allowed[@]}"; do
  [[ -d $layer ]] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^/"]+)\/.*/\1/' <<<"$text")
    [[ $target == "$text" ]] && continue  # an include without a folder: a header of the same folder
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file:$line: $layer must not include $target: $text" >&2
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$layer" || true)
done
exit $status
