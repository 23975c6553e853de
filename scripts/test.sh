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
# Nearly every test makes a platform root of its own in the temporary folder
# and removes it again; on a disk under load that is most of the suite's
# time, on a tmpfs a fraction of it. Unless TMPDIR is set already, a
# /dev/shm with room to spare (512 MB) takes the roots.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] \
    && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] \
    && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 524288 ]; then
    export TMPDIR=/dev/shm
fi
ctest --output-on-failure -j"${HX_JOBS:-$(nproc)}"
