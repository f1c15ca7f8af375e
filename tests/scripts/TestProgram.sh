#!/usr/bin/env bash
# scripts/test --program NAME runs the test program build/asan/tests/NAME
# whole, with the arguments after its name, in the environment scripts/test
# gives ctest, and ends with its status. Run on a copy of the scripts with
# stand-ins for setup and cmake (nothing is built), and for ctest and the
# program, which both write down their arguments and environment and end
# with status 3.
set -euo pipefail
checkout=$(mktemp -d)
trap 'rm -rf "$checkout"' EXIT
cp -r "$(dirname "$0")/../../scripts" "$checkout/scripts"
mkdir -p "$checkout/stand-ins" "$checkout/build/asan/tests"
printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$checkout/stand-ins/cmake"
chmod +x "$checkout/stand-ins/cmake"
for stand_in in stand-ins/ctest build/asan/tests/zorv_stand_in_tests; do
  printf '#!%s\n%s\n' "$BASH" '{ printf "%s\n" "$@"; echo ---; env | grep -v "^\(_\|PWD\|OLDPWD\|SHLVL\)=" | sort; } \
    >"$0.said"
exit 3' >"$checkout/$stand_in"
  chmod +x "$checkout/$stand_in"
done

failed=0
fail() { echo "$*" >&2; failed=1; }
# <arguments for scripts/test...>: its status, what it said in $checkout/log.
run() {
  local status=0
  (cd "$checkout" && PATH="$checkout/stand-ins:$PATH" scripts/test "$@") >"$checkout/log" 2>&1 || status=$?
  echo $status
}
# An environment written down, without the names its run drew at random (its
# folder, the sound daemon's), and without its arguments.
environment() { # <said>
  sed -e '1,/^---$/d' -e 's#/tmp/z[A-Za-z0-9]\{6\}#/tmp/zXXXXXX#g' -e 's#\.[A-Za-z0-9]\{6\}\(/\|$\)#.XXXXXX\1#g' "$1"
}

status=$(run -R Anything)
[[ $status == 3 ]] || fail "ctest's run ended with $status, not its 3:$(cat "$checkout/log")"
status=$(run --program zorv_stand_in_tests '--gtest_filter=A.*' 'two words')
[[ $status == 3 ]] || fail "the program's run ended with $status, not its 3:$(cat "$checkout/log")"
said=$checkout/build/asan/tests/zorv_stand_in_tests.said
if [[ ! -f $said ]]; then
  fail "the program did not run:$(cat "$checkout/log")"
else
  arguments=$(sed '/^---$/,$d' "$said")
  [[ $arguments == $'--gtest_filter=A.*\ntwo words' ]] || fail "the program was given"$'\n'"$arguments"
  if ! difference=$(diff <(environment "$checkout/stand-ins/ctest.said") <(environment "$said")); then
    fail "the program's environment differs from ctest's (<):"$'\n'"$difference"
  fi
fi
exit $failed
