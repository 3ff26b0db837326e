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

# NeedCorpus DIR PATH...: makes the benchmarks' corpus in DIR (bench/make_corpus.sh) unless DIR
# already holds every PATH named (big.txt, tree).
NeedCorpus() {
    local corpus=$1 path
    shift
    for path in "$@"; do
        if [[ ! -e $corpus/$path ]]; then
            "$velmora_root/bench/make_corpus.sh" "$corpus"
            return
        fi
    done
}

# ReleaseExtractor DIR: the Release build of velmora-extract alone in DIR; sets `velmora` to the
# program built.
ReleaseExtractor() {
    BuildRelease "$1" velmora-extract
    velmora=$1/bin/velmora-extract
}

# SameMatches OUT: the benchmarks' check that every tool found the same matches. Sorts OUT into
# OUT.sorted and compares it with the first output of the case, whose sorted copy the variable
# `reference` names (empty for the first); sets `same` (reference, yes or NO) and `matches` (OUT's
# lines), counts a difference in `mismatches`, and removes OUT and, unless it is the reference,
# OUT.sorted.
SameMatches() {
    local out=$1
    sort -S 25% "$out" >"$out.sorted"
    if [[ -z $reference ]]; then
        reference=$out.sorted
        same=reference
    elif cmp -s "$reference" "$out.sorted"; then
        same=yes
    else
        same=NO
        mismatches=$((mismatches + 1))
    fi
    matches=$(wc -l <"$out")
    rm -f "$out"
    [[ $out.sorted == "$reference" ]] || rm -f "$out.sorted"
}
