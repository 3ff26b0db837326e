# Shared by run.sh, test.sh and the benchmark scripts.

# ConfigureAndBuild DIR [CMAKE OPTIONS...]: configures DIR with Ninja once, then builds it.
ConfigureAndBuild() {
    local dir=$1
    shift
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake -S . -B "$dir" -G Ninja "$@"
    fi
    cmake --build "$dir" -j "$(nproc)"
}

# The checkout these scripts belong to, whatever the current folder.
velmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# BuildRelease DIR TARGET... [-- CMAKE OPTIONS...]: the Release build that a benchmark times, with
# only the targets it runs.
BuildRelease() {
    local dir=$1
    shift
    local targets=()
    while [[ $# -gt 0 && $1 != -- ]]; do
        targets+=("$1")
        shift
    done
    [[ $# -gt 0 ]] && shift
    echo "== Release build in $dir"
    cmake -S "$velmora_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j2 --target "${targets[@]}" >/dev/null
}
