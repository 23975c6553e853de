#!/bin/bash
# Runs the simulated terminal: installs the Debian packages it needs, builds
# only what the run uses (the staged tree and the panel), then hands over to
# scripts/terminal.sh, which lays out a fresh platform root and runs the
# panel, Vellum and HalvernX there. Arguments are terminal.sh's: --keep-root,
# and HalvernX's mode (-Basic, -Cloud or -Velto). Ctrl-C, SIGTERM or closing
# the window stops everything.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
"$here/install-deps.sh"
# Only what the run needs: the staged tree (the programs, databases, pictures
# and stand-ins) and the panel, not the tests, fuzzers and benchmarks.
if [ ! -f "$build/build.ninja" ]; then
    echo "First build of the terminal's programs: this takes a few minutes."
fi
"$here/build.sh" hx_stage hx_panel
exec "$here/terminal.sh" --build "$build" "$@"
