#!/bin/sh
# Stand-in for the platform's script that tells Nfcwatch, by its exit code,
# how many connections already wait at the application's card socket. The
# application reads each connection as it comes, so in the simulated
# terminal none waits. (Test roots leave it out: Nfcwatch's tests give their
# own.)
exit 0
