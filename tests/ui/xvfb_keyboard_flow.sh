#!/usr/bin/env bash
# Drives the window on a real X server (Xvfb with the openbox window manager) as a keyboard user
# does, from a fresh start: New search, Add > Files... and Add > Folders... with typed paths, OK,
# the pass, Ctrl+A, Ctrl+C, Ctrl+S, the Alt keys of the menus and the Find dialog; then once more
# in German; then Ctrl+F and F5 while a large file is searched. Checks window titles, the
# clipboard's bytes, the saved report, the Find dialog's place, the program's icon on the windows
# and that dialogs and boxes are owned by the main window. Offscreen tests cannot see these: focus,
# keyboard grabs, popups, window frames and the properties the window manager reads.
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
    (cd "$work/run" && LC_ALL=C.UTF-8 exec ./velmora "$@") >"$work/velmora.log" 2>&1 &
    app=$!
    pids+=("$app")
    eventually xdotool search --name '^Velmora Link Extractor$' || fail "the window did not open"
    main_window=$(xdotool search --name '^Velmora Link Extractor$' | sed -n 1p)
    # A box the start-up shows takes the focus at once.
    [[ ${first_title:-} ]] || wait_title "Velmora Link Extractor"
}

# The active window carries the program's icon (_NET_WM_ICON, 32-bit ARGB images).
has_icon() { xprop -id "$(xdotool getactivewindow)" _NET_WM_ICON | grep -q 'Icon ('; }
check_icon() { eventually has_icon || fail "the window \"$(active_title)\" carries no icon"; }
# The active window is owned by (transient for) the main window and asks for neither minimise nor
# maximise (_MOTIF_WM_HINTS: no such function, no such button; openbox draws its buttons anyway).
check_owned() {
    local id functions decorations
    id=$(xdotool getactivewindow)
    xprop -id "$id" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main_window")" ||
        fail "the window \"$(active_title)\" is not owned by the main window: $(xprop -id "$id" WM_TRANSIENT_FOR)"
    read -r _ functions decorations _ < <(xprop -id "$id" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
    [[ -n $functions ]] && (((functions & 0x19) == 0 && (decorations & 0x61) == 0)) ||
        fail "the window \"$(active_title)\" asks for minimise or maximise: $(xprop -id "$id" _MOTIF_WM_HINTS)"
    check_icon
}

quit() {
    # File > Exit, the last entry of the File menu.
    key "$1" Up Return
    eventually bash -c "! kill -0 $app" || fail "the program did not end after Exit"
}

# --- English -------------------------------------------------------------------------------
start
check_icon
xprop -id "$main_window" WM_CLASS | grep -qi velmora || fail "the window's class does not name the program"
key ctrl+n
wait_title "New search"
check_owned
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

# Edit > Find... (by its access key), twice: the dialog's frame goes to the same place each time,
# just below the Find button.
key alt+e f
wait_title "Find"
check_owned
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
# The Find dialog's texts follow the interface language of the language file (Locale=de).
key alt+b s
wait_title "Suchen"
shoot german-find
key Escape
wait_title "Velmora Link Extractor"
quit alt+d

# --- A large file, and a box -------------------------------------------------------------------
printf 'LanguageFile=english.lng\r\n' >"$work/run/settings.ini"
# A path that does not exist gives the error summary box, owned by the window.
first_title=box start "$data/missing.txt"
wait_title "Summary of errors"
check_owned
shoot owned-box
key Return
wait_title "Velmora Link Extractor"
quit alt+f

# Dense links, so that its search takes a while: the window answers meanwhile.
big="$data/big.htm"
head -c 250M < <(yes 'see http://big.example/a/b/c and http://big.example/d') >"$big"
start "$big"
# The pass starts a tick after the path is queued; Ctrl+F comes while the file is searched.
sleep 0.3
key ctrl+f
wait_title "Find"
key Escape ctrl+a ctrl+c
shoot find-during-big-file
eventually clipboard_has text/plain "$big" || fail "Ctrl+C during the search put nothing on the clipboard"
clipboard_has text/plain "Status: Extracting..." ||
    fail "the large file was already searched: the test proves nothing (make it larger)"
# F5 is Stop: the row in flight is finished, and the pass then ends.
key F5
copy_shows_done() { key ctrl+a ctrl+c && sleep 0.3 && clipboard_has text/plain "Status: Done."; }
eventually copy_shows_done || fail "the large file was not finished after Stop"
shoot big-file-done
quit alt+f
rm -f "$big"
echo "keyboard flow passed"
