# Shared by the tests that drive the window on a real X server with a window manager. Sourced; the
# caller defines `fail`, a scratch folder in `work` and an array `pids` of the processes it ends.

# Exits 77 (skipped) unless every tool named is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

# Polls a command for up to 15 seconds.
eventually() {
    for _ in $(seq 150); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Starts Xvfb on a free display and openbox on it, and exports DISPLAY once both answer.
start_x_session() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    eventually test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    eventually xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
}
