#!/usr/bin/env bash
# The sockets the tests make in folders of their own fit a socket address
# with the longest user id in a folder's name, where the run puts them
# deepest: run as an ordinary user's run runs the tests, in a folder made as
# scripts/test makes the run's own, as their TMPDIR (as root the run's /tmp
# is /tmp itself, shorter). The test program makes its folders in it and runs
# the instance channel's test of that user's folder of our own.
# <test program>
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/test-space.sh"
program=$1
test=InstanceChannelFolder.OurOwnFolderHoldsItsSocketsForTheLongestUserId

space=$(make_test_space)
trap 'remove_test_space "$space"' EXIT
status=0
said=$(ZORV_TESTS_IN_TMPDIR=1 in_test_space "$space" "$program" "$program" --gtest_filter="$test" 2>&1) || status=$?
echo "$said"
# A filter that matches nothing passes too.
if ! grep -q "^\[       OK \] $test " <<<"$said"; then
  echo "SocketRoom: $test did not pass in $space (status $status)" >&2
  exit 1
fi
exit $status
