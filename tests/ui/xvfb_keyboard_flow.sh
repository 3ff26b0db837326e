#!/usr/bin/env bash
# Drives the window on a real X server (Xvfb with the openbox window manager) as a keyboard user
# does, from a fresh start: New search, Add > Files... and Add > Folders... with typed paths, OK,
# the pass, Ctrl+A, Ctrl+C, Ctrl+S, the Alt keys of the menus and the Find dialog; then once more
# in German. Checks window titles, the clipboard's bytes, the saved report and the Find dialog's
# place. Offscreen tests cannot see these: focus, keyboard grabs, popups and window frames.
#
# Usage: xvfb_keyboard_flow.sh VELMORA LANG_FOLDER [SCREENSHOT_FOLDER]
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xclip is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_support.sh"

velmora=$(realpath "$1")
languages=$(realpath "$2")
shots=${3:-}
require_tools Xvfb openbox xdotool xclip xprop xwininfo

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    shoot failure
    cat "$work/velmora.log" >&2 2>/dev/null || true
    exit 1
}

shoot() {
    if [[ -n "$shots" ]] && command -v import >/dev/null; then
        mkdir -p "$shots"
        import -window root "$shots/$1.png" || true
    fi
}

active_title() { xdotool getactivewindow getwindowname 2>/dev/null; }
title_is() { [[ "$(active_title)" == "$1" ]]; }
wait_title() { eventually title_is "$1" || fail "expected the window \"$1\" to be active, found \"$(active_title)\""; }
key() { xdotool key --delay 80 "$@"; }
typed() { xdotool type --delay 30 "$1"; }

# The frame's top-left corner of the active window, from its client area and the frame the window
# manager reports.
frame_top_left() {
    local id x y extents
    id=$(xdotool getactivewindow)
    x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left _ top _ <<<"$extents"
    echo "$((x - left)),$((y - top))"
}

# The same, once it has stopped moving: the window is first shown before the window manager has
# framed it, and the program moves it into its place a moment later.
settled_frame_top_left() {
    local before now
    now=$(frame_top_left)
    for _ in $(seq 20); do
        sleep 0.2
        before=$now
        now=$(frame_top_left)
        [[ $now == "$before" ]] && break
    done
    echo "$now"
}

start_x_session

# Input: a page with two links, and a folder holding a file whose name is not UTF-8.
data="$work/data"
mkdir -p "$data/latin" "$work/run"
printf 'see http://a.example/ and http://b.example/\n' >"$data/page.htm"
printf 'http://c.example/\n' >"$data/latin/$(printf '\xe9t\xe9').htm"
# The program keeps settings.ini beside itself: a copy of it runs in a folder of its own.
cp "$velmora" "$languages"/*.lng "$work/run/"

start() {
    (cd "$work/run" && LC_ALL=C.UTF-8 exec ./velmora) >"$work/velmora.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_title "Velmora Link Extractor"
}

quit() {
    # File > Exit, the last entry of the File menu.
    key "$1" Up Return
    eventually bash -c "! kill -0 $app" || fail "the program did not end after Exit"
}

# --- English -------------------------------------------------------------------------------
start
key ctrl+n
wait_title "New search"
# The focus is on Add..., so Space opens its menu.
key space Down Return
wait_title "Open"
typed "$data/page.htm"
shoot completion
key Return
wait_title "New search"
key space Down Down Return
wait_title "Choose folder"
typed "$data/latin"
key Return
wait_title "New search"
shoot new-search
# Tab to the list, where Enter presses OK.
key Tab Tab Tab Return
wait_title "Velmora Link Extractor"

key ctrl+a ctrl+c
clipboard_has() { xclip -selection clipboard -o -t "$1" 2>/dev/null | LC_ALL=C grep -qF "$2"; }
eventually clipboard_has text/plain "$data/page.htm" || fail "the clipboard lacks the path of page.htm"
clipboard_has text/plain "$data/latin/$(printf '\xe9t\xe9').htm" || fail "the clipboard changed the bytes of a name that is not UTF-8"
clipboard_has 'text/plain;charset=utf-8' "$(printf '\xef\xbf\xbdt\xef\xbf\xbd')" ||
    fail "the UTF-8 text does not show the name as the list does"

key ctrl+s
wait_title "Save result"
typed "$work/report"
key Return
wait_title "Velmora Link Extractor"
eventually test -s "$work/report.txt" || fail "Ctrl+S wrote no report"
grep -qF "http://a.example/" "$work/report.txt" || fail "the report lacks the matches of page.htm"

# Right after a dialog closed, Alt+F opens the File menu at the first press: Enter then runs its
# first entry, New search.
key alt+f
shoot alt-f
key Return
wait_title "New search"
key Escape
wait_title "Velmora Link Extractor"

# Edit > Find... (the entry before Check links, the last), twice: the dialog's frame goes to the same
# place each time, just below the Find button.
key alt+e Up Up Return
wait_title "Find"
first=$(settled_frame_top_left)
shoot find
key Escape
wait_title "Velmora Link Extractor"
key ctrl+f
wait_title "Find"
second=$(settled_frame_top_left)
[[ "$first" == "$second" ]] || fail "the Find dialog opened at $first, then at $second"
key Escape
wait_title "Velmora Link Extractor"
quit alt+f
grep -qi "LanguageFile=english.lng" "$work/run/settings.ini" || fail "no settings file at exit"

# --- German --------------------------------------------------------------------------------
printf 'LanguageFile=deutsch.lng\r\n' >"$work/run/settings.ini"
start
key alt+d Return
wait_title "Neue Suche"
key Escape
wait_title "Velmora Link Extractor"
key ctrl+s
# The button's caption "Ergebnis &speichern" without its marker.
wait_title "Ergebnis speichern"
shoot german-save
key Escape
wait_title "Velmora Link Extractor"
key alt+b Up Up Return
wait_title "Find"
key Escape
wait_title "Velmora Link Extractor"
quit alt+d
echo "keyboard flow passed"
