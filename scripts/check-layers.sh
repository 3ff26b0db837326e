#!/usr/bin/env bash
# Fails when a library includes a header of a layer above it or beside it. The layers, bottom up:
# fileio (descriptors, paths, reading and writing whole files), i18n (the message table, name=value
# files, language and settings), core (patterns, the search, the walk, the reports), then ui and cli
# side by side, and app on top of ui.
# Fails as well when units include each other, however long the way round: a unit is a header with its
# source file (ui/Unit1.h with ui/Unit1.cpp), and the units, ordered by what they include, must sort
# topologically.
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
# One line "unit included-unit" per include between two different units (a unit is a path without its
# extension), then tsort, which names the units of every circle it meets. A source file of its own
# (ui/Unit1Layout.cpp) is a unit that nothing includes, so it can close no circle.
edges=$(
  for layer in "${!allowed[@]}"; do
    [[ -d $layer ]] || continue
    grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$layer" || true
  done | awk -F: '{
    file = $1
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*/, "", target)
    if (target !~ /\//) { folder = file; sub(/\/[^\/]*$/, "", folder); target = folder "/" target }
    from = file; sub(/\.[^.\/]*$/, "", from)
    to = target; sub(/\.[^.\/]*$/, "", to)
    if (from != to && (getline line < target) >= 0) { close(target); print from, to }
  }' | sort -u
)
if ! circles=$(tsort <<<"$edges" 2>&1 >/dev/null); then
  sed -E 's/^tsort: -: input contains a loop:/units that include each other, round a circle:/; s/^tsort: /  /' \
    <<<"$circles" >&2
  status=1
fi
exit $status
