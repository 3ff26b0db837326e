#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window program in the folder where it was run. The
# program finds english.lng beside itself when the current folder has none, and keeps settings.ini
# there too.
set -euo pipefail
start=$PWD
cd "$(dirname "$0")"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<'TEXT'
Velmora Link Extractor is a desktop program: it needs a graphical desktop, and this session has
none (neither DISPLAY nor WAYLAND_DISPLAY is set).
Ways out:
  xvfb-run ./run.sh             runs it on a virtual screen (package xvfb)
  build/bin/velmora-extract     searches files from the command line, no window needed
                                (./test.sh or ./run.sh on a desktop builds it)
TEXT
    exit 1
fi

source scripts/common.sh
scripts/install-deps.sh
ConfigureAndBuild build
program=$PWD/build/bin/velmora
cd "$start"
exec "$program" "$@"
