#!/usr/bin/env bash
# scripts/test ended while its tests run, by Ctrl+C (INT to its process
# group), a hang-up (HUP to the group) or kill (TERM to it alone), ends soon,
# with the signal's status, and leaves behind no process it started (the
# PulseAudio daemon, the tests) and nothing in /tmp. Run on a copy of the
# scripts with stand-ins for cmake (nothing is built) and ctest (a test that
# waits), in a /tmp of this test's own.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
own_tmp=$(mktemp -d)
trap 'rm -rf "$own_tmp"' EXIT
if ! unshare --mount --propagation private -- mount --bind "$own_tmp" /tmp 2>/dev/null; then
  printf '%s: Skipped\n%s\n\n' "$0" "a /tmp of the test's own needs a mount namespace (root)"
  exit 77
fi

checkout=$own_tmp/checkout
mkdir -p "$checkout/stand-ins"
cp -r "$scripts" "$checkout/scripts"
printf '#!/bin/sh\nexit 0\n' > "$checkout/stand-ins/cmake"
# The tests have started: the daemon is there (or was given up on).
printf '#!/bin/sh\ntouch /tmp/checkout/started\nexec sleep 300\n' > "$checkout/stand-ins/ctest"
chmod +x "$checkout/stand-ins/"*

# In the test's /tmp: <signal> <to the group or the run alone>. Every process
# the run starts inherits a mark of its own in its environment.
end_a_run='
signal=$1 target=$2 mark=$3
set -m
(cd /tmp/checkout && exec env PATH="/tmp/checkout/stand-ins:$PATH" ZORV_ENDED_RUN="$mark" scripts/test) \
  >/tmp/checkout/log 2>&1 &
run=$!
set +m
for _ in $(seq 600); do
  [[ -e /tmp/checkout/started ]] && break
  sleep 0.1
done
if [[ ! -e /tmp/checkout/started ]]; then
  echo "the tests did not start:"; cat /tmp/checkout/log
  kill -KILL -- "-$run"
  exit 1
fi
kill "-$signal" -- "$([[ $target == group ]] && echo "-$run" || echo "$run")"
# Ended once it is gone or a zombie (this shell may have reaped it already).
ended() { local state; state=$(ps -o stat= -p "$run" || true); [[ -z $state || $state == Z* ]]; }
for _ in $(seq 300); do
  ended && break
  sleep 0.1
done
failed=0
ended || { echo "did not end within 30 s"; kill -KILL -- "-$run"; failed=1; }
status=0
wait "$run" || status=$?
wanted=$((128 + $(kill -l "$signal")))
if [[ $status != "$wanted" ]]; then
  echo "ended with status $status, wanted $wanted"; cat /tmp/checkout/log; failed=1
fi
for environment in /proc/[0-9]*/environ; do
  if { tr "\0" "\n" < "$environment"; } 2>/dev/null | grep -qx "ZORV_ENDED_RUN=$mark"; then
    process=${environment%/environ}
    echo "still running: $(tr "\0" " " < "$process/cmdline")"
    kill -KILL "${process#/proc/}" 2>/dev/null || true
    failed=1
  fi
done
rm -f /tmp/checkout/started /tmp/checkout/log
left=$(ls -A /tmp | grep -vx checkout || true)
if [[ -n $left ]]; then
  echo "left in /tmp:"; echo "$left"
  while IFS= read -r entry; do rm -rf "/tmp/$entry"; done <<<"$left"
  failed=1
fi
exit $failed
'

failed=0
for ending in "INT group" "HUP group" "TERM run"; do
  read -r signal target <<<"$ending"
  if ! unshare --mount --propagation private -- bash -c 'mount --bind "$1" /tmp && shift && exec bash -c "$@"' \
    in-own-tmp "$own_tmp" "$end_a_run" end-a-run "$signal" "$target" "$RANDOM$RANDOM" 2>&1 | sed "s/^/$signal: /"; then
    failed=1
  fi
done
exit $failed
