#!/usr/bin/env bash
# The window ends when a signal tells it to (a session that logs out sends SIGTERM), on a real X
# server with a window manager: also when its settings cannot be written (settings.ini is a folder)
# and when a message box is open (settings.ini that cannot be read shows one at start-up). The
# settings are written where they can be, a failure goes to standard error.
#
# Usage: xvfb_signal_end.sh VELMORA LANG_FOLDER
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_support.sh"

velmora=$(realpath "$1")
languages=$(realpath "$2")
require_tools Xvfb openbox xdotool xprop

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_x_session

# Starts a copy of the program in a folder of its own, with settings.ini made by the given command,
# waits until a window with the given title is shown, sends the signal and checks how the program
# ended: its status ("any" when it only has to end) and what it wrote to standard error.
run_case() {
    local name=$1 make_settings=$2 title=$3 signal=$4 status=$5 message=$6
    echo "== $name"
    local run="$work/$name"
    mkdir -p "$run"
    cp "$velmora" "$languages"/*.lng "$run/"
    (cd "$run" && eval "$make_settings")
    (cd "$run" && exec ./velmora 2>"$run/stderr") &
    local app=$!
    pids+=("$app")
    eventually xdotool search --pid "$app" --name "^$title\$" ||
        fail "$name: no window \"$title\"; standard error: $(cat "$run/stderr")"
    sleep 0.5
    kill "-$signal" "$app"
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app" 2>/dev/null && fail "$name: still running 10 seconds after SIG$signal"
    local ended=0
    wait "$app" || ended=$?
    [[ $status == any || $ended -eq $status ]] || fail "$name: ended with status $ended, expected $status"
    grep -q -- "$message" "$run/stderr" || fail "$name: standard error holds \"$(cat "$run/stderr")\""
}

run_case writable "true" "Velmora Link Extractor" TERM 0 ""
[[ $(cat "$work/writable/settings.ini") == $'LanguageFile=english.lng\r' ]] || fail "writable: settings not written"
run_case folder "mkdir settings.ini" "Velmora Link Extractor" TERM 1 "velmora: Cannot create file .*settings.ini"
# The box about the unreadable file comes while the window is made: the program ends there too.
run_case unreadable "ln -s /dev/zero settings.ini" "Velmora Link Extractor" HUP any ""
echo "PASS"
