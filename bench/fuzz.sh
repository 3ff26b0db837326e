#!/usr/bin/env bash
# bench/fuzz.sh [SECONDS [TARGET...]]: runs every fuzz target (or the TARGETs named) for SECONDS (default 1200,
# 20 minutes) on its saved corpus plus what earlier runs found (kept in build-fuzz/corpus). Failing inputs land
# in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
exec fuzz/run.sh build-fuzz "${1:-1200}" "${@:2}"
