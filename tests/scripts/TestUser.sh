#!/usr/bin/env bash
# As root, the tests run as a user id without an account where the checkout
# is open to it, or can be opened in a mount namespace (a checkout in root's
# private home): the id may then write what the tests write outside their
# space (their home, ctest's records, the lock for starting X displays) and
# no more; where the checkout itself is closed, the run says why not.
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
bare=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)

# A checkout with a build as scripts/test leaves it, open to everyone to
# read; a space as make_test_space makes it.
checkout=$work/open/zorv
build=$checkout/build
mkdir -p "$build/tests" "$checkout/scripts/lib" "$work/space"
cp /bin/true "$build/tests/zorv_app_tests"
touch "$checkout/scripts/lib/run-ctest.sh"
chmod -R a+rX "$work/open"
mkdir -m 700 "$work/space/home"
set_test_user_command "$uid" "$checkout" "$build" || expect "an open checkout" "$test_user_refusal" ""
hand_to_test_user "$uid" "$build" "$work/space"
as_user() { "${test_user_command[@]}" "$@"; }
for file in "$work/space/home/take.wav" "$build/Testing/Temporary/LastTest.log"; do
  as_user touch "$file" 2>/dev/null || expect "written as uid $uid" "not $file" "$file"
done
# Opened for writing, as the tests open it to write their process id in it.
as_user bash -c 'exec 9<>"$1" && flock -n 9' take-the-lock "$build/tests/.x-display-start.lock" 2>/dev/null \
  || expect "the displays' lock" "not taken" "taken"
as_user touch "$build/tests/other" 2>/dev/null && expect "the build" "written" "not written"
expect "run as" "$(as_user id -u) $(as_user id -G)" "$uid $uid"

# The same checkout in a private folder (root's home, say): opened in a
# mount namespace where one may be made, and there alone.
touch "$work/open/private.txt"
chmod 700 "$work/open"
if set_test_user_command "$uid" "$checkout" "$build"; then
  as_user test -r "$checkout/scripts/lib/run-ctest.sh" || expect "the checkout, opened" "closed" "open"
  as_user test -e "$work/open/private.txt" && expect "the private folder's other files" "seen" "hidden"
  "${bare[@]}" test -x "$work/open" && expect "the private folder outside the namespace" "open" "closed"
  unshare --mount true 2>/dev/null || expect "opened without a mount namespace" "opened" "refused"
else
  expect "a checkout in a private folder" "$test_user_refusal" \
    "the checkout ($checkout) is closed to that id at $work/open, and no mount namespace may open the way here"
fi
# A checkout closed itself is not opened.
chmod 755 "$work/open"
chmod 700 "$checkout"
set_test_user_command "$uid" "$checkout" "$build" && expect "a closed checkout" "run" "refused"
expect "a closed checkout" "$test_user_refusal" "the checkout ($checkout) is closed to that id at $checkout"
set_test_user_command nobody "$checkout" "$build" && expect "not a user id" "run" "refused"
expect "not a user id" "$test_user_refusal" "nobody is not a user id"
exit $failed
