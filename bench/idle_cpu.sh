#!/bin/bash
# CPU used by each program of the simulated terminal while nobody touches it:
# starts scripts/terminal.sh from a built tree, lets the clock screen settle,
# then reads every program's CPU time from /proc over a quiet period.
#
#   bench/idle_cpu.sh [--build DIR] [--settle SECONDS] [--seconds SECONDS] [-Basic | -Cloud | -Velto]
#
# With xvfb-run installed (Debian package xvfb) the panel runs in a window on
# a virtual display, as on a desktop; without it the panel runs headless and
# only saves its snapshots, and the line for hx_panel says so.
# Goal: the panel under 2 % of a CPU while the screen does not change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build="$source_dir/build"
settle=20
seconds=30
mode=-Basic
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift ;;
    --settle) settle=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    -Basic | -Cloud | -Velto) mode=$1 ;;
    *) echo "usage: $0 [--build DIR] [--settle S] [--seconds S] [-Basic|-Cloud|-Velto]" >&2; exit 2 ;;
    esac
    shift
done

log=$(mktemp /tmp/hx-idle-XXXXXX.log)
# The run's terminal.sh writes its process id here before it starts, so that
# it alone is stopped, by that id, also when xvfb-run stands between.
pidfile=$(mktemp /tmp/hx-idle-XXXXXX.pid)
unset DISPLAY WAYLAND_DISPLAY
terminal=(bash -c 'echo $$ > "$0" && exec "$@"' "$pidfile"
    "$source_dir/scripts/terminal.sh" --build "$build" "$mode")
if command -v xvfb-run > /dev/null; then
    display="window on a virtual X display"
    xvfb-run -a -s "-screen 0 1024x768x24" "${terminal[@]}" > "$log" 2>&1 &
else
    display="headless (no xvfb-run): snapshots only"
    "${terminal[@]}" > "$log" 2>&1 &
fi
run=$!
stop() {
    trap - EXIT INT TERM
    local pid
    pid=$(cat "$pidfile" 2> /dev/null || true)
    # terminal.sh stops every program of the run on SIGTERM; without its id
    # yet, what this script started itself is stopped.
    # A run that has ended already (xvfb-run gone) leaves nothing to stop.
    if kill -0 "$run" 2> /dev/null; then
        kill -TERM "${pid:-$run}" 2> /dev/null || true
    fi
    # xvfb-run ends once its command has, and takes its X server with it.
    wait "$run" 2> /dev/null || true
    rm -f "$log" "$pidfile"
}
trap stop EXIT
trap 'exit 130' INT TERM

root=""
for _ in $(seq 300); do
    root=$(sed -n 's/^Platform root: //p' "$log" | head -n 1)
    [ -n "$root" ] && pgrep -f "$root/HVX/app/App/HalvernX" > /dev/null && break
    kill -0 "$run" 2> /dev/null || { cat "$log" >&2; echo "The run ended before HalvernX started." >&2; exit 1; }
    sleep 0.2
done
[ -n "$root" ] || { echo "No platform root in the run's output." >&2; exit 1; }
sleep "$settle"

# pid -> "name ticks" for every process of the run.
sample() {
    local environ pid
    for environ in $(grep -lsxzF "HX_ROOT=$root" /proc/[0-9]*/environ 2> /dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        awk -v pid="$pid" '{ sub(/^[0-9]+ \(/, ""); n = index($0, ") "); name = substr($0, 1, n - 1);
            split(substr($0, n + 2), f, " "); print pid, name, f[12] + f[13] }' "/proc/$pid/stat" 2> /dev/null || true
    done
}
# The panel itself runs without HX_ROOT's environment only when started by
# hand; here it is one of the run's processes like the others.
before=$(sample)
sleep "$seconds"
after=$(sample)
tck=$(getconf CLK_TCK)

echo "Idle CPU over $seconds s after $settle s of settling, $mode, panel: $display"
join <(echo "$before" | sort -k1,1) <(echo "$after" | sort -k1,1) \
    | awk -v s="$seconds" -v t="$tck" '{ used = ($5 - $3) / t; printf "  %-14s %6.2f %% of a CPU\n", $2, 100 * used / s }' \
    | sort -k2 -n -r
