#!/usr/bin/env bash
# The tests' part of scripts/test, run in the tests' own /tmp and home
# (test-space.sh): starts the PulseAudio test daemon, runs ctest in the
# build folder with the arguments given after it, and stops the daemon.
# Ends with ctest's status. Given "--program NAME" first, it runs that test
# program of the build (tests/NAME) whole in ctest's place, with the
# arguments after its name, and ends with its status.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$top/scripts/lib/test-pulse.sh"
build=$1; shift

# A runtime folder of the run's own where the session has none; it goes at
# the end with the test daemon.
own_runtime=""
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  own_runtime=$(mktemp -d -t zorv-runtime.XXXXXX)
  export XDG_RUNTIME_DIR=$own_runtime
fi
end_run() {
  stop_test_pulse
  [[ -z "$own_runtime" ]] || rm -rf "$own_runtime"
  own_runtime=""
}
trap end_run EXIT
# Ended by a signal, it stops the daemon all the same.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
start_test_pulse

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
if [[ ${1:-} == --program ]]; then
  program=$build/tests/${2:?"--program needs the name of a test program (zorv_app_tests, say)"}
  shift 2
  "$program" "$@" || status=$?
else
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 \
    --output-junit "$build/Testing/Temporary/LastTest.junit.xml" "$@" || status=$?
fi
end_run || true
exit $status
