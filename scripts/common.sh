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
