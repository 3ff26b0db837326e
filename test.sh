#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

scripts/install-deps.sh
# Every C++ file formatted as .clang-format says, and no library including a layer above or beside it.
scripts/check-format.sh
scripts/check-layers.sh
ConfigureAndBuild build
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The core and the command-line tool again under the address and undefined-behaviour checks (a report
# fails the test it ends, with an exit status no test expects), then each fuzz target briefly.
ConfigureAndBuild build-asan -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_GUI=OFF
ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
    ctest --test-dir build-asan -L 'core|cli' --output-on-failure -j "$(nproc)"
fuzz/run.sh build-fuzz 5
