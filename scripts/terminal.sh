#!/bin/bash
# Runs the simulated terminal from a build folder that holds the staged tree
# and the panel (targets hx_stage and hx_panel; scripts/run.sh builds them and
# then runs this): a fresh copy of the installed tree in a temporary platform
# root, the touch panel and the screen (a window when there is a display, PNG
# snapshots otherwise), the GUI server Vellum, and HalvernX, with their logs on
# the console. Installs and builds nothing.
#
#   terminal.sh [--build DIR] [--keep-root] [-Basic | -Cloud | -Velto]
#
# --build names the build folder (default: the project's build/). Other
# arguments are passed to HalvernX. Ctrl-C, SIGTERM or closing the window
# stops everything it started; the platform root is removed then, unless
# --keep-root is given.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
keep_root=0
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --keep-root) keep_root=1 ;;
    --build)
        [ $# -ge 2 ] || { echo "--build needs a folder" >&2; exit 2; }
        build=$2
        shift
        ;;
    --build=*) build=${1#--build=} ;;
    *) args+=("$1") ;;
    esac
    shift
done
if ! build_dir=$(cd "$build" 2>/dev/null && pwd); then
    echo "No build folder: $build" >&2
    exit 2
fi
build=$build_dir
panel_program="$build/sim/panel/hx_panel"
if [ ! -x "$build/root/HVX/app/App/Vellum" ] || [ ! -x "$build/root/HVX/app/App/HalvernX" ] \
    || [ ! -x "$panel_program" ]; then
    echo "Nothing to run in $build: build the targets hx_stage and hx_panel first" \
        "(scripts/run.sh does)." >&2
    exit 2
fi

root=$(mktemp -d /tmp/hxroot-XXXXXX)
cp -a "$build/root/." "$root/"
mkdir -p "$root/tmp" "$root/var/tmp" "$root/var/log" "$root/sim" "$root/HVX/var"
echo "Platform root: $root"
export HX_ROOT="$root"
export TZ="${TZ:-Asia/Tokyo}"
# tslib reads the root's configuration only, never the machine's.
for v in $(env | sed -n 's/^\(TSLIB_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$v"; done

# Every program runs in a process group of its own (setsid), so stopping its
# group also ends whatever that program started. `names` holds the programs
# still running, by process id.
declare -A names=()
stop_all() {
    trap - INT TERM EXIT
    local pid status
    for pid in "${!names[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    # Each program leaves with status 0 when asked to stop: any other end is
    # worth a line.
    for pid in "${!names[@]}"; do
        status=0
        wait "$pid" 2>/dev/null || status=$?
        [ "$status" = 0 ] || echo "${names[$pid]} ended (exit status $status)." >&2
    done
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
    setsid "$panel_program" "$device_file" "$snapshot" &
else
    setsid "$panel_program" "$device_file" "$snapshot" --headless &
fi
panel=$!
names[$panel]=panel
for _ in $(seq 50); do [ -s "$device_file" ] && break; sleep 0.1; done
if [ ! -s "$device_file" ]; then
    echo "The touch panel did not start." >&2
    exit 1
fi

cd "$root/HVX/app/App"
# It takes tslib's configuration from the root itself; the device is the panel's.
TSLIB_TSDEVICE=$(cat "$device_file") setsid ./Vellum &
names[$!]=Vellum
# HalvernX's first screen goes to Vellum's socket.
for _ in $(seq 50); do [ -S "$root/tmp/vellum.uds" ] && break; sleep 0.1; done

setsid ./HalvernX ${args[@]+"${args[@]}"} &
names[$!]=HalvernX

# Until Ctrl-C or the window is closed. A program that ends on its own is
# reported and the screen stays, to be looked at.
while :; do
    status=0
    unset ended
    wait -n -p ended || status=$?
    [ -z "${ended:-}" ] && break
    echo "${names[$ended]} ended (exit status $status)." >&2
    unset "names[$ended]"
    [ "$ended" = "$panel" ] && break
done
