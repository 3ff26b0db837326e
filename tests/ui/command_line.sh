#!/usr/bin/env bash
# The window program's command line as a shell sees it: --help and --version answer on standard
# output with exit 0 and need no display; an unknown option is a usage error on standard error,
# exit 2, and opens no window.
#
# Usage: command_line.sh VELMORA
set -euo pipefail
velmora=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$out" "$err" >&2; exit 1; }

for option in --help --version; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$velmora" "$option" >"$out" 2>"$err" || status=$?
  [[ $status == 0 ]] || fail "$option without a display exited $status"
  [[ ! -s $err ]] || fail "$option wrote to standard error"
done
env -u DISPLAY "$velmora" --version >"$out"
grep -qx 'velmora [0-9][0-9.]*' "$out" || fail "--version printed $(cat "$out")"
env -u DISPLAY "$velmora" --help >"$out"
grep -q '^Usage: velmora ' "$out" || fail "--help printed no usage line"

status=0
QT_QPA_PLATFORM=offscreen timeout 20 "$velmora" --foo a.txt >"$out" 2>"$err" || status=$?
[[ $status == 2 ]] || fail "an unknown option exited $status, not 2"
grep -qF 'unknown option "--foo"' "$err" || fail "the usage error does not name the option"
[[ ! -s $out ]] || fail "the usage error wrote to standard output"
echo "command line: ok"
