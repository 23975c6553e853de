#!/bin/bash
# Runs the simulated terminal: a fresh copy of the installed tree in a
# temporary platform root, the touch panel and the screen (a window when there
# is a display, PNG snapshots otherwise), the GUI server Vellum, and HalvernX
# with its log on the console. Arguments are passed to HalvernX (-Basic, -Cloud
# or -Velto). Ctrl-C, SIGTERM or closing the window stops everything it
# started; the platform root is removed then, unless --keep-root is given.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
keep_root=0
args=()
for a in "$@"; do
    case "$a" in
    --keep-root) keep_root=1 ;;
    *) args+=("$a") ;;
    esac
done
"$here/install-deps.sh"
# Only what the run needs: the staged tree (the programs, databases, pictures
# and stand-ins) and the panel, not the tests, fuzzers and benchmarks.
if [ ! -f "$build/build.ninja" ]; then
    echo "First build of the terminal's programs: this takes a few minutes."
fi
"$here/build.sh" hx_stage hx_panel

root=$(mktemp -d /tmp/hxroot-XXXXXX)
cp -a "$build/root/." "$root/"
mkdir -p "$root/tmp" "$root/var/tmp" "$root/var/log" "$root/sim" "$root/HVX/var"
echo "Platform root: $root"
export HX_ROOT="$root"
export TZ="${TZ:-Asia/Tokyo}"
# tslib reads the root's configuration only, never the machine's.
for v in $(env | sed -n 's/^\(TSLIB_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$v"; done

# Every program runs in a process group of its own (setsid), so stopping its
# group also ends whatever that program started.
pgroups=()
stop_all() {
    trap - INT TERM EXIT
    for g in "${pgroups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$keep_root" = 1 ]; then
        echo "Platform root kept: $root"
    else
        rm -rf "$root"
    fi
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The touch panel's pseudo-terminal comes first: Vellum opens it at start-up.
device_file="$root/sim/touch-device"
snapshot="$root/sim/screen.png"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    setsid "$build/sim/panel/hx_panel" "$device_file" "$snapshot" &
else
    setsid "$build/sim/panel/hx_panel" "$device_file" "$snapshot" --headless &
fi
panel=$!
pgroups+=("$panel")
for _ in $(seq 50); do [ -s "$device_file" ] && break; sleep 0.1; done
if [ ! -s "$device_file" ]; then
    echo "The touch panel did not start." >&2
    exit 1
fi

cd "$root/HVX/app/App"
# It takes tslib's configuration from the root itself; the device is the panel's.
TSLIB_TSDEVICE=$(cat "$device_file") setsid ./Vellum &
pgroups+=($!)
declare -A names=([$panel]=panel [$!]=Vellum)
# HalvernX's first screen goes to Vellum's socket.
for _ in $(seq 50); do [ -S "$root/tmp/vellum.uds" ] && break; sleep 0.1; done

setsid ./HalvernX ${args[@]+"${args[@]}"} &
pgroups+=($!)
names[$!]=HalvernX

# Until Ctrl-C or the window is closed. A program that ends on its own is
# reported and the screen stays, to be looked at.
while :; do
    status=0
    unset ended
    wait -n -p ended || status=$?
    [ -z "${ended:-}" ] && break
    echo "${names[$ended]} ended (exit status $status)." >&2
    [ "$ended" = "$panel" ] && break
done
