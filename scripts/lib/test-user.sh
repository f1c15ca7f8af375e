# The tests run as another user id, one that may have no account (a
# container's, a directory service's), where scripts/test runs as root:
# through setpriv, with the id given what the tests write outside their
# space. Source this file, then:
#
#     if set_test_user_command UID TOP BUILD; then
#       hand_to_test_user UID BUILD SPACE
#       "${test_user_command[@]}" COMMAND...
#     else
#       echo "$test_user_refusal"
#     fi

# The outermost folder on the way to <path> (<path> itself too) that <uid>
# may not pass through; nothing where it may pass them all.
closed_folder() { # <uid> <path>
  local uid=$1 folder="" part parts
  IFS=/ read -ra parts <<<"${2#/}"
  for part in "${parts[@]}"; do
    folder=$folder/$part
    if ! setpriv --reuid="$uid" --regid="$uid" --clear-groups -- test -x "$folder"; then
      echo "$folder"
      return
    fi
  done
}

# Run with <closed> <top> <command...> in a mount namespace of its own:
# <closed> becomes an empty folder anyone may pass through, holding only the
# way to <top>, which is the real <top> again (reached through a descriptor
# of the folder hidden), then the command runs there.
open_the_way='exec 3<"$1" && mount -t tmpfs -o mode=755 tmpfs "$1" && mkdir -p "$2" &&
  mount --no-canonicalize --bind "/proc/self/fd/3/${2#"$1"/}" "$2" && exec 3<&- && shift 2 && exec "$@"'

# Sets test_user_command to the command prefix that runs a command as <uid>,
# its group the same number, in no other group and with no session folder of
# root's, with the checkout <top> open to it: where a private folder above
# <top> (root's home, say) closes it, in a mount namespace where that folder
# holds nothing but the way to <top>. Where it cannot be, returns 1 with
# test_user_refusal saying why.
test_user_command=()
test_user_refusal=""
set_test_user_command() { # <uid> <top> <build>
  local uid=$1 top=$2 build=$3 closed
  test_user_command=()
  test_user_refusal=""
  if [[ ! $uid =~ ^[0-9]+$ ]]; then
    test_user_refusal="$uid is not a user id"
  elif [[ $(id -u) -ne 0 ]]; then
    test_user_refusal="only root may run them as another user"
  elif ! command -v setpriv >/dev/null; then
    test_user_refusal="setpriv is not installed"
  fi
  [[ -z $test_user_refusal ]] || return 1
  test_user_command=(setpriv --reuid="$uid" --regid="$uid" --clear-groups -- env -u XDG_RUNTIME_DIR)
  closed=$(closed_folder "$uid" "$top")
  if [[ -n $closed && $closed != "$top" ]]; then
    test_user_command=(unshare --mount --propagation private -- bash -c "$open_the_way" open-the-way
      "$closed" "$top" "${test_user_command[@]}")
  fi
  if ! "${test_user_command[@]}" test -x "$build/tests/zorv_app_tests" -a -r "$top/scripts/lib/run-ctest.sh" \
    2>/dev/null; then
    test_user_refusal="the checkout ($top) is closed to that id${closed:+ at $closed}"
    [[ -z $closed || $closed == "$top" ]] || test_user_refusal+=", and no mount namespace may open the way here"
    test_user_command=()
    return 1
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
