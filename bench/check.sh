#!/usr/bin/env bash
# bench/check.sh [LINKS] [PORTS] [DELAY_MS]: times velmora-extract --check over LINKS distinct links
# (default 5,000) on a loopback test server that answers after DELAY_MS (20) on PORTS ports (50),
# with the default limits (2 per host, 32 in all), and prints the time and the peak memory. For
# reference, curl's own parallel mode asks the same links with the same number of requests at once.
# Nothing is asked anywhere but 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
links=${1:-5000}
ports=${2:-50}
delay_ms=${3:-20}
extract=build/bin/velmora-extract
[[ -x $extract ]] || { echo "build velmora-extract first (cmake --build build --target velmora-extract)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export no_proxy='*' NO_PROXY='*' XDG_CACHE_HOME=$work/cache

# A fresh server for each tool, so that its count of requests (and the most at once) is that tool's.
start_server() {
    : >"$work/ports"
    python3 bench/check_server.py "$ports" "$(awk "BEGIN{print $delay_ms/1000}")" >"$work/ports" 2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 200); do [[ -s $work/ports ]] && break; sleep 0.05; done
    read -r -a port_list <"$work/ports"
}
stop_server() {
    kill "$server_pid" && wait "$server_pid" || true
    server_pid=
    echo "  server: $(cat "$work/server.log")"
}

# One link per line, spread round-robin over the ports; the ports change from server to server.
make_links() {
    for ((i = 0; i < links; i++)); do
        echo "http://127.0.0.1:${port_list[i % ports]}/page/$i"
    done >"$work/links.txt"
}

start_server
make_links
echo "velmora-extract --check: $links links, $ports hosts, ${delay_ms} ms per answer, default limits"
/usr/bin/time -f "%e s (%U s user, %S s system), peak memory %M KB" "$extract" --check --check-private --cache-age 0 "$work/links.txt" \
    >"$work/report.jsonl" 2>"$work/time.txt" || true
tail -n 1 "$work/time.txt"
judged=$(grep -c '"status": "ok"' "$work/report.jsonl" || true)
echo "links judged ok: $judged of $links"
stop_server

if command -v curl >/dev/null; then
    start_server
    make_links
    sed 's/^/url = /' "$work/links.txt" >"$work/curl.config"
    echo "curl --parallel --parallel-max 32 -I (no per-host limit):"
    /usr/bin/time -f "%e s, peak memory %M KB" curl -s --parallel --parallel-max 32 -I -o /dev/null \
        -K "$work/curl.config" 2>&1 | tail -n 1
    stop_server
fi
