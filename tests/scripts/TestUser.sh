#!/usr/bin/env bash
# As root, the tests run as a user id without an account where the build is
# open to it: it may then write what the tests write outside their space
# (their home, ctest's records, the lock for starting X displays) and no
# more; where a private folder holds the build, the run says why not.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"
source "$top/scripts/lib/test-user.sh"
if [[ $(id -u) -ne 0 ]] || ! command -v setpriv >/dev/null; then
  printf '%s: Skipped\n%s\n\n' "$0" "acting as another user id takes root and setpriv"
  exit 77
fi
uid=1000000123
while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

failed=0
expect() { # <what> <said> <wanted>
  if [[ $2 != "$3" ]]; then
    printf '%s: said\n%s\nwanted\n%s\n' "$1" "$2" "$3" >&2
    failed=1
  fi
}
as_user() { $(as_test_user "$uid") "$@"; }
if ! as_user test -r "$top/scripts/lib/run-ctest.sh"; then
  printf '%s: Skipped\n%s\n\n' "$0" "the checkout ($top) is closed to uid $uid"
  exit 77
fi

# A build as scripts/test leaves it, open to everyone to read; a space as
# make_test_space makes it.
build=$work/open/build
mkdir -p "$build/tests" "$work/space"
cp /bin/true "$build/tests/zorv_app_tests"
chmod -R a+rX "$work/open"
mkdir -m 700 "$work/space/home"
expect "an open build" "$(test_user_refused "$uid" "$build")" ""
hand_to_test_user "$uid" "$build" "$work/space"
for file in "$work/space/home/take.wav" "$build/Testing/Temporary/LastTest.log"; do
  as_user touch "$file" 2>/dev/null || expect "written as uid $uid" "not $file" "$file"
done
as_user flock -n "$build/tests/.x-display-start.lock" true || expect "the displays' lock" "not taken" "taken"
as_user touch "$build/tests/other" 2>/dev/null && expect "the build" "written" "not written"
expect "run as" "$(as_user id -u) $(as_user id -G)" "$uid $uid"

# The same build in a private folder (root's home, say).
mkdir -m 700 "$work/private"
mv "$work/open" "$work/private/"
said=$(test_user_refused "$uid" "$work/private/open/build")
[[ $said == *"closed to that id"* ]] || expect "a build in a private folder" "$said" "…closed to that id…"
expect "not a user id" "$(test_user_refused nobody "$build")" "nobody is not a user id"
exit $failed
