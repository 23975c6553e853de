#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/../build"
ctest --output-on-failure -j"$(nproc)"
