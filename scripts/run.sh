#!/bin/bash
# Runs the simulated terminal: installs the Debian packages it needs, builds
# only what the run uses (the staged tree, the panel and the simulated
# devices), then hands over to scripts/terminal.sh, which lays out a fresh
# platform root with the demo data and runs every program of the terminal
# there. Arguments are terminal.sh's: --keep-root and HalvernX's mode
# (-Basic, -Cloud or -Velto). Ctrl-C, SIGTERM or closing the window stops
# everything.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
"$here/install-deps.sh"
# Only what the run needs: the staged tree (the programs, databases, pictures
# and stand-ins), the panel, the finger vein sensor, the printer and the demo
# data tool, not the tests, fuzzers and benchmarks.
if [ ! -f "$build/build.ninja" ]; then
    echo "First build of the terminal's programs: this takes a few minutes."
fi
"$here/build.sh" hx_stage hx_panel hx_fvsensor hx_printer hx_demodata
exec "$here/terminal.sh" --build "$build" "$@"
