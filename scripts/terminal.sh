#!/bin/bash
# Runs the simulated terminal from a build folder (scripts/run.sh builds what
# it needs and then runs this; it installs and builds nothing itself). In a
# fresh temporary platform root, a copy of the installed tree with the demo
# data (sim/demo/demo.json) written into its databases, it starts what the
# terminal's platform starts, in the platform's order:
#
#   the touch panel and the screen (a window when there is a display, PNG
#   snapshots otherwise), the GUI server Vellum, the receipt printer
#   stand-in, the magnetic card reader (a FIFO) and hxcrd, Nfcwatch with its
#   simulated NFC reader, the finger vein sensor simulator and Dactyld, in
#   Cloud and Velto mode the fake attendance services (serving the demo data,
#   with cloud.param and velto.param pointing at them over https), and last
#   HalvernX, once Vellum listens and Dactyld has announced the sensor.
#
#   terminal.sh [--build DIR] [--keep-root] [-Basic | -Cloud | -Velto]
#
# --build names the build folder (default: the project's build/); the mode
# goes to HalvernX (Basic when none is given). Any other argument is refused
# with the usage text (exit status 2) before anything starts. The logs
# of every program go to the console. Ctrl-C, SIGTERM or closing the window
# stops everything the run started (HalvernX first) and removes the platform
# root, unless --keep-root is given. A program that does not end as asked is
# named; so is any other process of the run found afterwards, and stopped.
# As the terminal's start-up scripts do, the run keeps the services running:
# Vellum, the printer stand-in, hxcrd, Nfcwatch, the sensor simulator or
# Dactyld that ends is started again at once, with a line on the console; one
# that ends again after five restarts within a minute is left stopped.
# The run registers its root in build/sim/runs/<process id> while it goes:
# sim/present reaches the newest run that way, and any run by its root
# (--root, printed at the start).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build="$source_dir/build"
keep_root=0
args=()

usage() {
    cat <<USAGE
usage: scripts/terminal.sh [--build DIR] [--keep-root] [-Basic | -Cloud | -Velto]
  --build DIR   the build folder to run (default: the project's build/)
  --keep-root   keep the platform root after the run
  -Basic        Basic mode (the default)
  -Cloud        Cloud mode, with the fake attendance services
  -Velto        Velto mode, with the fake attendance services
USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --keep-root) keep_root=1 ;;
    --build)
        [ $# -ge 2 ] || { echo "terminal.sh: --build needs a folder." >&2; usage >&2; exit 2; }
        build=$2
        shift
        ;;
    --build=*) build=${1#--build=} ;;
    -Basic | -Cloud | -Velto)
        if [ ${#args[@]} -gt 0 ] && [ "${args[0]}" != "$1" ]; then
            echo "terminal.sh: choose one mode, not ${args[0]} and $1." >&2
            usage >&2
            exit 2
        fi
        args=("$1")
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "terminal.sh: unknown argument '$1'." >&2
        usage >&2
        exit 2
        ;;
    esac
    shift
done
if ! build_dir=$(cd "$build" 2>/dev/null && pwd); then
    echo "No build folder: $build" >&2
    exit 2
fi
build=$build_dir
# HalvernX takes its mode from its first argument; the attendance services
# of Cloud and Velto mode run beside it.
service=""
case "${args[0]:-}" in
-Cloud) service=cloud ;;
-Velto) service=velto ;;
esac

panel_program="$build/sim/panel/hx_panel"
sensor_program="$build/sim/fvsensor/hx_fvsensor"
printer_program="$build/sim/printer/hx_printer"
demo_tool="$build/sim/demo/hx_demodata"
demo_data="$source_dir/sim/demo/demo.json"
attendance="$source_dir/sim/attendance/hx_attendance.py"
pki="$build/sim/attendance-pki"
missing=()
# The programs of the run, and the tools the README offers beside it
# (everything the target hx_run builds).
for p in root/HVX/app/App/Vellum root/HVX/app/App/HalvernX root/HVX/app/Service/Nfcwatch \
    root/HVX/app/Service/hxcrd root/HVX/app/Service/Dactyld root/HVX/app/Service/Chirpd \
    root/sim/present root/sim/hx_swipe sim/nfc/hx_nfccard sim/fvsensor/hx_fvfinger sim/hx_fb2png; do
    [ -x "$build/$p" ] || missing+=("$build/$p")
done
for p in "$panel_program" "$sensor_program" "$printer_program" "$demo_tool"; do
    [ -x "$p" ] || missing+=("$p")
done
if [ -n "$service" ] && [ ! -f "$pki/server.pem" ]; then
    missing+=("$pki/server.pem")
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Nothing to run in $build: build the target hx_run first (scripts/run.sh does)." \
        "Missing: ${missing[*]}" >&2
    exit 2
fi

root=$(mktemp -d /tmp/hxroot-XXXXXX)
cp -a "$build/root/." "$root/"
mkdir -p "$root/tmp" "$root/var/tmp" "$root/var/log" "$root/sim" "$root/HVX/var" "$root/dev"
echo "Platform root: $root"
export HX_ROOT="$root"
export TZ="${TZ:-Asia/Tokyo}"
# tslib reads the root's configuration only, never the machine's.
for v in $(env | sed -n 's/^\(TSLIB_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$v"; done
app_dir="$root/HVX/app/App"
service_dir="$root/HVX/app/Service"
runs_dir="$build/sim/runs"
marker="$runs_dir/$$"

# Every program runs in a session of its own (setsid), so stopping its
# process group also ends whatever that program started. `names` holds the
# programs still running, by process id.
declare -A names=()
halvernx=""

# True while the process runs (a child that ended is a zombie until reaped).
running() {
    local state
    { read -r _ _ state _ < "/proc/$1/stat"; } 2>/dev/null || return 1
    [ "$state" != Z ]
}

# start NAME FOLDER PROGRAM [ARGS...]: the program in FOLDER, in its own session.
start() {
    local name=$1 dir=$2
    shift 2
    (cd "$dir" && exec setsid "$@") &
    names[$!]=$name
}

# wait_until TENTHS PID TEST...: up to TENTHS tenths of a second for TEST to
# hold, while the program PID runs.
wait_until() {
    local tenths=$1 pid=$2 i
    shift 2
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        running "$pid" || return 1
        sleep 0.1
    done
    "$@"
}

# Stops the programs given (their process groups), each within 10 s; one
# that does not end by then is killed. A service that has no orderly stop
# ends by the signal itself (status 143), as it does when the terminal goes
# down; any other end is worth a line.
stop_programs() {
    local pid status i
    for pid in "$@"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    for pid in "$@"; do
        for ((i = 0; i < 100; i++)); do running "$pid" || break; sleep 0.1; done
        if running "$pid"; then
            echo "${names[$pid]} did not stop within 10 s: killed." >&2
            kill -KILL -- "-$pid" 2>/dev/null || true
        fi
        status=0
        wait "$pid" 2>/dev/null || status=$?
        case "${names[$pid]}:$status" in
        *:0 | Nfcwatch:143 | hxcrd:143 | Dactyld:143) ;;
        *) echo "${names[$pid]} ended (exit status $status)." >&2 ;;
        esac
        unset "names[$pid]"
    done
}

# Processes of this run that are still there: whatever was started in the
# root (detached players, for one) and left its program's group.
leftovers() {
    grep -lsxzF "HX_ROOT=$root" /proc/[0-9]*/environ 2>/dev/null \
        | sed -n 's#^/proc/\([0-9]*\)/environ$#\1#p'
}

# The finger vein service's two message queues outlive it: they are keyed
# by its key files (ftok), which go with the root.
remove_queues() {
    command -v ipcrm > /dev/null || return 0
    local file proj dev ino
    for file in mq-key-a2s:s mq-key-s2a:a; do
        proj=${file#*:}
        file="$root/tmp/${file%:*}"
        [ -e "$file" ] || continue
        read -r dev ino < <(stat -c '%d %i' "$file")
        proj=$(printf '%d' "'$proj")
        ipcrm -Q "$(printf '0x%08x' $(((proj << 24) | ((dev & 0xff) << 16) | (ino & 0xffff))))" \
            2> /dev/null || true
    done
}

stop_all() {
    trap - INT TERM EXIT
    local pid left=()
    # HalvernX first: it is the client of all the others and must not see
    # them go before it.
    if [ -n "$halvernx" ] && [ -n "${names[$halvernx]:-}" ]; then
        stop_programs "$halvernx"
    fi
    [ ${#names[@]} -eq 0 ] || stop_programs "${!names[@]}"
    # From here on, nothing this script runs may count as the run's.
    export -n HX_ROOT
    # A short-lived helper started just before the stop (a time
    # synchronisation, a sound) may still be finishing: give it a second.
    for _ in $(seq 10); do [ -z "$(leftovers)" ] && break; sleep 0.1; done
    for pid in $(leftovers); do left+=("$pid"); done
    if [ ${#left[@]} -gt 0 ]; then
        echo "Processes of the run still there, stopped:" >&2
        for pid in "${left[@]}"; do
            echo "  $pid $(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null)" >&2
        done
        for pid in "${left[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
        for _ in $(seq 50); do [ -z "$(leftovers)" ] && break; sleep 0.1; done
        for pid in $(leftovers); do kill -KILL "$pid" 2>/dev/null || true; done
    fi
    remove_queues
    rm -f "$marker"
    if [ "$keep_root" = 1 ]; then
        echo "Platform root kept: $root"
    else
        rm -rf "$root"
    fi
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The demo employees, their cards and fingers, the stamp panel and the demo
# settings, before any program reads the databases.
cp "$demo_data" "$root/sim/demo.json"
"$demo_tool" "$root/sim/demo.json"

# The buzzer's I2C device is a FIFO that the panel reads: it records every
# beep in sim/calls.log and, with a window, plays it.
mkfifo -m 600 "$root/dev/i2c-0"
# The backlight is lit when the terminal starts, as its GPIO line 40 shows.
mkdir -p "$root/sys/class/gpio/gpio40"
echo 1 > "$root/sys/class/gpio/gpio40/value"
# The platform's script that counts the connections waiting at the card socket.
install -m 700 "$source_dir/sim/standins/iccard_socket_count.sh" "$service_dir/"

# The touch panel's pseudo-terminal comes first: Vellum opens it at start-up.
device_file="$root/sim/touch-device"
snapshot="$root/sim/screen.png"
# The window's title names the mode and the root: two runs on one display.
mode_name=${args[0]:--Basic}
mode_name=${mode_name#-}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    start panel "$root" "$panel_program" "$device_file" "$snapshot" --mode "$mode_name"
else
    start panel "$root" "$panel_program" "$device_file" "$snapshot" --headless
fi
panel=$!
if ! wait_until 50 "$panel" test -s "$device_file"; then
    echo "The touch panel did not start." >&2
    exit 1
fi

# How each service of the terminal starts; the same again when it is restarted.
touch_device=$(cat "$device_file")
start_Vellum() {
    # Vellum takes tslib's configuration from the root itself; the device is the panel's.
    start Vellum "$app_dir" env TSLIB_TSDEVICE="$touch_device" ./Vellum
}
start_printer() { start printer "$root" "$printer_program"; }
start_hxcrd() { start hxcrd "$service_dir" ./hxcrd; }
start_Nfcwatch() { start Nfcwatch "$service_dir" ./Nfcwatch; }
start_sensor() {
    # Its control socket tells when it is up; an old one would say so too early.
    rm -f "$root/sim/fvsensor.sock"
    start sensor "$root" "$sensor_program"
}
start_Dactyld() { start Dactyld "$service_dir" ./Dactyld; }

# The process id of the running program NAME, if any.
pid_of() {
    local pid
    for pid in "${!names[@]}"; do
        [ "${names[$pid]}" = "$1" ] && { echo "$pid"; return 0; }
    done
    return 1
}

# The platform's start-up scripts keep the terminal's services running: one
# that ends is started again at once, and said so. One that keeps ending is
# not restarted for ever: after restart_limit restarts within restart_window
# seconds it is left stopped, and said so.
restart_limit=5
restart_window=60
declare -A restarted_at=()
restart_service() {
    local name=$1 status=$2 now t recent=() pid
    now=$EPOCHSECONDS
    for t in ${restarted_at[$name]:-}; do
        ((now - t < restart_window)) && recent+=("$t")
    done
    if [ ${#recent[@]} -ge $restart_limit ]; then
        echo "$name ended (exit status $status) and keeps ending: restarted $restart_limit times" \
            "within $restart_window s, so it is left stopped." >&2
        restarted_at[$name]="${recent[*]}"
        return
    fi
    recent+=("$now")
    restarted_at[$name]="${recent[*]}"
    echo "$name ended (exit status $status): restarted." >&2
    if [ "$name" = sensor ]; then
        # Dactyld's link ended with the old sensor: it comes up again after
        # the new one, as at the start.
        if pid=$(pid_of Dactyld); then
            stop_programs "$pid"
        fi
        start_sensor
        wait_until 50 $! test -S "$root/sim/fvsensor.sock" \
            || echo "The finger vein sensor simulator did not start." >&2
        start_Dactyld
        echo "Dactyld restarted after the sensor." >&2
        return
    fi
    "start_$name"
}

start_Vellum
wait_until 50 $! test -S "$root/tmp/vellum.uds" || echo "Vellum is not listening." >&2

# The receipt printer: dev/usb/lp0 and the receipts in sim/printer.
start_printer
wait_until 50 $! test -L "$root/dev/usb/lp0" || echo "The printer stand-in did not start." >&2

# The magnetic card reader's device is a FIFO that swipes are written into.
mkfifo -m 600 "$root/dev/hx_cr"
start_hxcrd
# Nfcwatch opens its (simulated) reader and polls once HalvernX has started.
start_Nfcwatch

# The sensor must be there before Dactyld brings it up; HalvernX looks for
# Dactyld's queues and /tmp/FINGER_OK when it starts.
start_sensor
if wait_until 50 $! test -S "$root/sim/fvsensor.sock"; then
    start_Dactyld
    wait_until 300 $! test -e "$root/tmp/FINGER_OK" \
        || echo "Dactyld did not announce the sensor: HalvernX starts without finger vein identification." >&2
else
    echo "The finger vein sensor simulator did not start." >&2
fi

if [ -n "$service" ]; then
    # Accepts everything and serves the demo data; writes cloud.param and
    # velto.param, pointing at itself over https with the root's test authority.
    start attendance "$root" python3 "$attendance" --state-dir "$root/sim/attendance" \
        --cert "$pki/server.pem" --key "$pki/server.key" --script "$root/sim/demo.json" \
        --write-params "$root"
    wait_until 100 $! test -s "$root/sim/attendance/ports.json" \
        || echo "The fake attendance services did not start." >&2
fi

start HalvernX "$app_dir" ./HalvernX ${args[@]+"${args[@]}"}
halvernx=$!
mkdir -p "$runs_dir" 2>/dev/null && echo "$root" > "$marker" 2>/dev/null || true
echo "Present cards and fingers with sim/present (sim/present list names the demo employees);"
echo "to reach this run by its root, whatever else runs:"
echo "    $source_dir/sim/present --root $root list"

# Until Ctrl-C or the window is closed. A service that ends is restarted;
# any other program that ends on its own (HalvernX, the fake attendance
# services) is reported and the screen stays, to be looked at.
while :; do
    status=0
    unset ended
    wait -n -p ended 2>/dev/null || status=$?
    [ -z "${ended:-}" ] && break
    name=${names[$ended]}
    unset "names[$ended]"
    if [ "$ended" = "$panel" ]; then
        echo "$name ended (exit status $status)." >&2
        break
    fi
    if declare -F "start_$name" > /dev/null; then
        restart_service "$name" "$status"
    else
        echo "$name ended (exit status $status)." >&2
    fi
done
