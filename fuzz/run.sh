#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS [TARGET...]: builds the fuzz targets with clang in BUILD_DIR and runs each
# one (or only the TARGETs named, such as containers) for SECONDS on its saved corpus under fuzz/corpus/<target>. New inputs the fuzzer finds go to
# BUILD_DIR/corpus/<target>, never into the repository; a failing input is kept in BUILD_DIR/artifacts.
# Exits non-zero when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
chosen=("$@")

if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets

# The reference matchers assume the C locale.
export LC_ALL=C
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
passed=0
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    if [[ ${#chosen[@]} -gt 0 && ! " ${chosen[*]} " =~ " $target " ]]; then
        continue
    fi
    found="$dir/corpus/$target"
    mkdir -p "$found" "$dir/artifacts"
    echo "fuzzing $target for ${seconds}s"
    if ! "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=0 -artifact_prefix="$dir/artifacts/$target-" "$found" "$corpus" \
        >"$dir/$target.log" 2>&1; then
        tail -n 40 "$dir/$target.log"
        failed+=("$target")
    else
        grep -E '^Done|^#[0-9]+.*DONE' "$dir/$target.log" | tail -n 2 || true
        passed=$((passed + 1))
    fi
done
echo "fuzz: $passed passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]]
