#!/bin/sh
# Runs the simulated terminal: a fresh copy of the installed tree in a
# temporary platform root, HalvernX started in it with its log on the console.
# Arguments are passed to HalvernX (-Basic, -Cloud or -Velto).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
"$here/build.sh"
root=$(mktemp -d /tmp/hxroot-XXXXXX)
cp -a "$here/../build/root/." "$root/"
mkdir -p "$root/tmp" "$root/var/tmp" "$root/var/log" "$root/sim" "$root/HVX/var"
echo "Platform root: $root"
export HX_ROOT="$root"
export TZ="${TZ:-Asia/Tokyo}"
cd "$root/HVX/app/App"
exec ./HalvernX "$@"
