#!/bin/sh
# Stand-in for the platform's network-down script: records the call, then (as
# the interface goes down) removes the network status file and the
# interfaces' name-server lines that the watcher stand-in wrote. A test may
# hold it first, as every stand-in that records a call.
root="${HX_ROOT:-/tmp/hx-sim}"
name="${0##*/}"
line="$name"
for a in "$@"; do line="$line $a"; done
printf '%s\n' "$line" >> "$root/sim/calls.log"
# Held while $HX_ROOT/sim/<name>.hold exists, at most about 30 s.
i=0
while [ -f "$root/sim/$name.hold" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done

rm -f "$root/var/tmp/network.status"
resolv="$root/etc/resolv.conf"
if [ -f "$resolv" ]; then
    grep -v ' # eth0$\| # wlan0$' "$resolv" > "$resolv.tmp"
    mv "$resolv.tmp" "$resolv"
fi
exit 0
