# The tests run as another user id, one that may have no account (a
# container's, a directory service's), where scripts/test runs as root:
# through setpriv, with the id given what the tests write outside their
# space. Source this file.

# The command prefix that runs a command as <uid>, its group the same
# number, in no other group and with no session folder of root's.
as_test_user() { # <uid>
  echo setpriv --reuid="$1" --regid="$1" --clear-groups -- env -u XDG_RUNTIME_DIR
}

# Why the tests cannot run as <uid> here; nothing when they can.
test_user_refused() { # <uid> <build>
  local uid=$1 build=$2
  if [[ ! $uid =~ ^[0-9]+$ ]]; then
    echo "$uid is not a user id"
  elif [[ $(id -u) -ne 0 ]]; then
    echo "only root may run them as another user"
  elif ! command -v setpriv >/dev/null; then
    echo "setpriv is not installed"
  elif ! $(as_test_user "$uid") test -x "$build/tests/zorv_app_tests" -a -r "$top/scripts/lib/run-ctest.sh"; then
    echo "the checkout ($top) is closed to that id (a private home above it, say)"
  fi
}

# Gives <uid> what the tests write outside the space <space>: their home in
# it, the build's test records (ctest's log and JUnit file) and the lock file
# for starting X displays beside the test programs (tests/support/XDisplay.cpp).
# The lists of each program's tests, which ctest makes again in the build
# before a run (gtest_discover_tests), are made here, by root.
hand_to_test_user() { # <uid> <build> <space>
  local uid=$1 build=$2 space=$3
  TMPDIR=$space ctest --test-dir "$build" -N >/dev/null
  chown "$uid:$uid" "$space/home"
  mkdir -p "$build/Testing/Temporary"
  chown -R "$uid:$uid" "$build/Testing"
  touch "$build/tests/.x-display-start.lock"
  chown "$uid:$uid" "$build/tests/.x-display-start.lock"
}
