#!/bin/sh
# Configures and builds the project in ./build (Ninja): every target, or only
# the targets named on the command line.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
if [ $# -gt 0 ]; then
    for target in "$@"; do set -- "$@" --target "$target"; shift; done
fi
cmake --build "$top/build" "$@"
