#!/bin/sh
# Configures and builds the project in ./build (Ninja): every target, or only
# the targets named on the command line. HX_JOBS sets the number of parallel
# build jobs (default: Ninja's own choice, from the number of cores).
set -eu
case "${HX_JOBS:-1}" in
'' | *[!0-9]* | 0)
    echo "HX_JOBS must be a number of jobs above 0, not '$HX_JOBS'." >&2
    exit 2
    ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
if [ $# -gt 0 ]; then
    for target in "$@"; do set -- "$@" --target "$target"; shift; done
fi
if [ -n "${HX_JOBS:-}" ]; then
    set -- "$@" --parallel "$HX_JOBS"
fi
cmake --build "$top/build" "$@"
