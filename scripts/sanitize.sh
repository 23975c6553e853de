#!/bin/sh
# Builds everything under a sanitizer and runs the whole test suite there:
#   scripts/sanitize.sh asan   AddressSanitizer with UndefinedBehaviorSanitizer
#                              and LeakSanitizer, in build-asan/
#   scripts/sanitize.sh tsan   ThreadSanitizer, in build-tsan/
# Arguments after the first go to ctest (e.g. -R Vellum). JOBS (or HX_JOBS, as
# for build.sh and test.sh) sets the build's and ctest's parallelism (default:
# the number of cores).
#
# Every program of the run (the tests, and Vellum, the services and the
# stand-ins they start, and the generators run while building) writes its
# reports to <build>/sanitizer-reports/ instead of its standard error, so that
# a report of a child process whose output no test reads is not lost: the run
# is green only when the tests pass and that folder stays empty. A report stops
# the program at once.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
supp="$top/scripts/sanitizers"

case "${1:-}" in
asan) kind=address ;;
tsan) kind=thread ;;
*)
    echo "usage: $0 asan|tsan [ctest arguments...]" >&2
    exit 2
    ;;
esac
build="$top/build-$1"
shift
jobs=${JOBS:-${HX_JOBS:-$(nproc)}}

"$top/scripts/install-deps.sh"

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"

# Common to all: reports to files named after the program and its process,
# with whole stacks.
common="log_path=$reports/report:log_exe_name=1:halt_on_error=1:print_stacktrace=1"
export UBSAN_OPTIONS="$common:print_summary=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"

# Prints every report and fails when there is one.
check_reports() {
    found=$(find "$reports" -type f | sort)
    [ -z "$found" ] && return 0
    for f in $found; do
        echo "==== $f"
        cat "$f"
    done
    echo "sanitize.sh: $(echo "$found" | wc -l) sanitizer report(s) in $reports" >&2
    return 1
}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHX_SANITIZE="$kind" >/dev/null
if ! cmake --build "$build" -j "$jobs"; then
    check_reports || true
    exit 1
fi
check_reports

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
check_reports || status=1
exit $status
