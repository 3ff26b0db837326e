#!/usr/bin/env bash
# What an installation and the Debian package hold, checked from a temporary folder: every file in
# its place and accepted by its validator, both programs working from there with their shipped
# language files, and the window keeping its settings in the user's configuration folder. Nothing is
# installed into this machine.
# Usage: test_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

id=example.velmora.Velmora
expected_files=(
    bin/velmora
    bin/velmora-extract
    lib/velmora/modules/libvelmora_phonenumbers.so
    libexec/velmora/velmora-documents.so
    libexec/velmora/velmora-pdf-reader
    share/velmora/lang/deutsch.lng
    share/velmora/lang/english.lng
    share/applications/$id.desktop
    share/icons/hicolor/scalable/apps/$id.svg
    share/metainfo/$id.metainfo.xml
    share/man/man1/velmora.1
    share/man/man1/velmora-extract.1
    share/bash-completion/completions/velmora-extract
    share/zsh/vendor-completions/_velmora-extract
    share/doc/velmora/copyright
    share/doc/velmora/changelog
)

# A file with one link, searched with the German language file named without a folder, from a folder
# that holds no language file: the report's status word shows which file was applied.
check_german_search() {
    local program=$1 where=$2
    mkdir -p "$where"
    printf 'see http://a.example/x\n' >"$where/page.txt"
    local report
    if ! report=$(cd "$where" && "$program" --language deutsch.lng page.txt); then
        fail "$program failed"
        return
    fi
    grep -q $'^Status: Fertig.\r$' <<<"$report" || fail "$program did not apply the shipped deutsch.lng: $report"
    grep -q $'^http://a.example/x\r$' <<<"$report" || fail "$program found no link: $report"
}

echo "== install into a temporary folder (DESTDIR)"
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
root=$work/root/usr
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected_files[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"
for program in velmora velmora-extract; do
    [[ -x $root/bin/$program ]] || fail "bin/$program is not executable"
done

echo "== validators"
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Exec=velmora %F" "$root/share/applications/$id.desktop" || fail "menu entry does not pass files"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "menu entry names another icon"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q '<screenshot type="default">' "$root/share/metainfo/$id.metainfo.xml" || fail "no screenshot listed"
xmllint_svg=$(head -c 200 "$root/share/icons/hicolor/scalable/apps/$id.svg")
[[ $xmllint_svg == *"<svg"* ]] || fail "the icon is no SVG"

# The tool's man page comes from its --help: every option of the help is in it.
for option in $("$root/bin/velmora-extract" --help | grep -o -- '--[a-z]\+' | sort -u); do
    grep -q -- "${option//-/\\\\-}" "$root/share/man/man1/velmora-extract.1" || fail "man page lacks $option"
done
grep -q '^\.TH VELMORA 1' "$root/share/man/man1/velmora.1" || fail "velmora.1 has no title line"
if command -v groff >/dev/null; then
    for page in velmora velmora-extract; do
        warnings=$(groff -man -Tutf8 -ww -z "$root/share/man/man1/$page.1" 2>&1)
        [[ -z $warnings ]] || fail "groff warns about $page.1: $warnings"
    done
fi

# The completion offers the formats, the options and the shipped language files.
completion() {
    (
        set +eu
        compopt() { :; }
        PATH=$root/bin:$PATH
        source "$root/share/bash-completion/completions/velmora-extract"
        COMP_WORDS=(velmora-extract "$@")
        COMP_CWORD=$#
        _velmora_extract
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    )
}
[[ $(completion --format "") == "csv hits hosts jsonl matches text unique " ]] || fail "completion of --format: $(completion --format "")"
[[ $(completion --lang) == "--language " ]] || fail "completion of --lang: $(completion --lang)"
[[ $(cd "$work" && completion --language deu) == "deutsch.lng " ]] ||
    fail "completion of --language: $(cd "$work" && completion --language deu)"
if command -v zsh >/dev/null; then
    zsh -n "$root/share/zsh/vendor-completions/_velmora-extract" || fail "zsh completion does not parse"
fi

echo "== installed velmora-extract, away from the build"
check_german_search "$root/bin/velmora-extract" "$work/elsewhere"

echo "== installed window, read-only bin folder"
chmod a-w "$root/bin"
mkdir -p "$work/home" "$work/start"
(
    cd "$work/start"
    export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config HOME=$work/home
    exec timeout 120 "$root/bin/velmora"
) &
window=$!
# Closed by SIGTERM once it has put its handler in place (bit 15 of the caught signals), as a session
# that logs out would close it.
velmora_pid=""
for _ in $(seq 1 600); do
    velmora_pid=$(pgrep -P "$window" -x velmora || true)
    if [[ -n $velmora_pid ]] && caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$velmora_pid/status" 2>/dev/null) &&
        (((0x$caught >> 14) & 1)); then
        break
    fi
    sleep 0.1
done
[[ -n $velmora_pid ]] && kill -TERM "$velmora_pid"
status=0
wait "$window" || status=$?
[[ $status -eq 0 ]] || fail "the window ended with status $status"
settings_found=$(find "$work" -name settings.ini | sort)
[[ $settings_found == "$work/config/velmora/settings.ini" ]] ||
    fail "settings written to: ${settings_found:-nowhere}"
[[ -f $work/config/velmora/settings.ini ]] &&
    [[ $(cat "$work/config/velmora/settings.ini") == $'LanguageFile=english.lng\r' ]] ||
    fail "settings hold something else"
chmod u+w "$root/bin"

echo "== Debian package"
(umask 022 && cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
packages=("$work"/package/velmora_*_amd64.deb)
if [[ ${#packages[@]} -ne 1 || ! -f ${packages[0]} ]]; then
    fail "no single velmora_<version>_amd64.deb: ${packages[*]}"
else
    package=${packages[0]}
    listing=$(dpkg-deb -c "$package")
    echo "$listing"
    for file in "${expected_files[@]}"; do
        case $file in
            share/man/*|share/doc/velmora/changelog) file=$file.gz ;;
        esac
        grep -q " \./usr/$file\$" <<<"$listing" || fail "package lacks /usr/$file"
    done
    depends=$(dpkg-deb -f "$package" Depends)
    for dependency in libpcre2-8-0 libqt6widgets6 qt6-qpa-plugins libqt6svg6 libarchive13 libcurl4; do
        [[ $depends == *"$dependency"* ]] || fail "package does not depend on $dependency: $depends"
    done
    lintian_options=(--fail-on error,warning)
    [[ $(id -u) -ne 0 ]] || lintian_options+=(--allow-root)
    lintian "${lintian_options[@]}" "$package" || fail "lintian"
    dpkg -x "$package" "$work/unpacked"
    check_german_search "$work/unpacked/usr/bin/velmora-extract" "$work/elsewhere-package"
fi

[[ $failures -eq 0 ]] || exit 1
echo "all install checks passed"
