#!/bin/sh
# Installs what is missing, builds, and runs every test. HX_JOBS sets the
# number of parallel build jobs and tests (default: the number of cores).
set -eu
case "${HX_JOBS:-1}" in
'' | *[!0-9]* | 0)
    echo "HX_JOBS must be a number of jobs above 0, not '$HX_JOBS'." >&2
    exit 2
    ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/../build"
ctest --output-on-failure -j"${HX_JOBS:-$(nproc)}"
