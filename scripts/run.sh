#!/bin/bash
# Runs the simulated terminal: installs the Debian packages it needs, builds
# what the run and the README's tools use (target hx_run: the staged tree,
# the panel, the simulated devices and their tools, the demo data tool), then
# hands over to scripts/terminal.sh, which lays out a fresh platform root
# with the demo data and runs every program of the terminal there.
# Ctrl-C, SIGTERM or closing the window stops everything.
#
#   run.sh [--keep-root] [-Basic | -Cloud | -Velto]
#
# HX_JOBS sets the number of parallel build jobs. An argument it does not
# know is refused with the usage text (exit status 2) before anything is
# installed, built or started.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"

usage() {
    cat <<USAGE
usage: scripts/run.sh [--keep-root] [-Basic | -Cloud | -Velto]
  --keep-root   keep the platform root after the run (its databases, logs, sim/calls.log)
  -Basic        Basic mode (the default)
  -Cloud        Cloud mode, with the fake attendance services
  -Velto        Velto mode, with the fake attendance services
HX_JOBS=<n> sets the number of parallel build jobs.
USAGE
}

mode=""
for arg in "$@"; do
    case "$arg" in
    --keep-root) ;;
    -Basic | -Cloud | -Velto)
        if [ -n "$mode" ] && [ "$mode" != "$arg" ]; then
            echo "run.sh: choose one mode, not $mode and $arg." >&2
            usage >&2
            exit 2
        fi
        mode=$arg
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "run.sh: unknown argument '$arg'." >&2
        usage >&2
        exit 2
        ;;
    esac
done

"$here/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
    echo "First build of the terminal's programs: this takes a few minutes."
fi
"$here/build.sh" hx_run
exec "$here/terminal.sh" --build "$build" "$@"
