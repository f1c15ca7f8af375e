# The tests' own /tmp and home for one run of scripts/test, and what the
# tests left in them or in the Trash of the person running them. Source this
# file, then:
#
#     space=$(make_test_space)
#     in_test_space "$space" KEPT COMMAND... # sets test_space_seen_as
#     test_space_leftovers "$space" "$test_space_seen_as"
#     remove_test_space "$space"
#
# What the space is and what it sees: docs/ARCHITECTURE.md, "Run, test, benchmark, fuzz".

# The space's own folders: not leftovers themselves, though what is in
# them is.
test_space_folders=(home .X11-unix)

make_test_space() {
  local space
  # In /tmp, whatever TMPDIR says, and short: as the tests' TMPDIR it is the
  # start of the paths of the sockets they make in folders of their own,
  # which must fit a socket address (108 bytes) with the longest user id in
  # a folder's name (Scripts.SocketRoom).
  space=$(mktemp -d /tmp/zXXXXXX)
  # As /tmp: tests acting as other users make files there too.
  chmod 1777 "$space"
  mkdir -m 700 "$space/home"
  # X servers started in the space keep their sockets there; they want it
  # sticky and writable by everyone, as in /tmp.
  mkdir -m 1777 "$space/.X11-unix"
  echo "$space"
}

# Whether the space can be the tests' /tmp: a mount namespace where it is
# bound over /tmp can be made (it is gone when the probe ends), and
# ZORV_TESTS_IN_TMPDIR does not ask for the ordinary user's mode.
private_tmp_allowed() { # <space>
  [[ -z ${ZORV_TESTS_IN_TMPDIR:-} ]] &&
    unshare --mount --propagation private -- mount --bind "$1" /tmp >/dev/null 2>&1
}

# The folder in /tmp that holds <path>, as "/tmp/NAME"; nothing when the
# path is not under /tmp.
folder_in_tmp() { # <path>
  local path
  path=$(realpath -m "$1")
  [[ $path == /tmp/?* ]] || return 0
  path=${path#/tmp/}
  echo "/tmp/${path%%/*}"
}

# Runs the command in the space, as a process group of its own: as its /tmp
# where private_tmp_allowed (with <kept> in sight), as its TMPDIR otherwise,
# with HOME the space's home and the XDG folders of data (the Trash),
# settings, cache and state in it. test_space_seen_as is then the name the
# command knew the space by. A signal that ends this shell meanwhile (Ctrl+C,
# a hang-up, kill) ends the whole group first, so nothing the command started
# goes on writing in the space or holding a daemon. Returns the command's
# status.
test_space_seen_as=""
in_test_space() { # <space> <kept> <command...>
  local space=$1 kept
  kept=$(folder_in_tmp "$2")
  shift 2
  local own=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u ZORV_TESTS_IN_TMPDIR)
  local run=()
  if [[ -n ${ZORV_TESTS_IN_TMPDIR:-} ]]; then
    echo "test: as asked (ZORV_TESTS_IN_TMPDIR), as for an ordinary user: the tests' temporary folder is" \
      "$space, their TMPDIR" >&2
  elif ! private_tmp_allowed "$space"; then
    echo "test: no mount namespace may be made here (as root it may): the tests' temporary folder is" \
      "$space, their TMPDIR; what they write in /tmp by its name is not seen" >&2
  elif [[ -n $kept && " ${test_space_folders[*]} " == *" ${kept#/tmp/} "* ]]; then
    echo "test: the checkout is in $kept, a name the tests' own /tmp keeps for itself: their temporary" \
      "folder is $space, their TMPDIR; what they write in /tmp by its name is not seen" >&2
  else
    test_space_seen_as=/tmp
    # The folder bound back is the space's own: not a leftover itself, and
    # nothing can be written in it outside the namespace.
    if [[ -n $kept ]]; then
      mkdir "$space/${kept#/tmp/}"
      test_space_folders+=("${kept#/tmp/}")
    fi
    # Mounts made in there (a test's FUSE volume) stay in there.
    run=(unshare --mount --propagation private -- "${own[@]}" TMPDIR=/tmp HOME=/tmp/home
      bash -c 'if [[ -n $2 ]]; then mount --bind "$2" "$1/${2#/tmp/}" || exit; fi
        mount --rbind "$1" /tmp && shift 2 && exec "$@"' in-test-space "$space" "$kept" "$@")
  fi
  if ((${#run[@]} == 0)); then
    test_space_seen_as=$space
    run=("${own[@]}" TMPDIR="$space" HOME="$space/home" "$@")
  fi
  local group status=0
  set -m
  "${run[@]}" &
  group=$!
  set +m
  trap "end_process_group $group; exit 130" INT
  trap "end_process_group $group; exit 143" TERM
  trap "end_process_group $group; exit 129" HUP
  wait "$group" || status=$?
  trap - INT TERM HUP
  return $status
}

# Ends the process group <group> that this shell started (its leader's id):
# TERM for all, then, once its leader has ended, KILL for any that are still
# there after a while.
end_process_group() { # <group>
  kill -TERM -- "-$1" 2>/dev/null || return 0
  wait "$1" 2>/dev/null || true
  local _
  for _ in $(seq 100); do
    kill -0 -- "-$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$1" 2>/dev/null || true
}

# Reads sorted paths and prints those not inside another one read: a folder
# left behind is named, not each file in it.
outermost() {
  awk '{
    path = $0; inside = 0
    for (cut = length(path); cut > 1 && !inside; cut--)
      if (substr(path, cut, 1) == "/" && (substr(path, 1, cut - 1) in kept)) inside = 1
    if (!inside) { kept[path] = 1; print path }
  }'
}

# What the tests left in the space, at any depth, named as they knew it
# (<seen as>/…): everything but the space's own folders.
test_space_leftovers() { # <space> <seen as>
  local space=$1 seen=$2 entry
  local own=()
  for entry in "${test_space_folders[@]}"; do
    own+=(! -path "./$entry")
  done
  # One it cannot read is named all the same.
  (cd "$space" && find . -mindepth 1 "${own[@]}" -print 2>/dev/null || true) | LC_ALL=C sort | outermost |
    while IFS= read -r entry; do
      echo "$seen/${entry#./}"
    done
}

remove_test_space() { # <space>
  rm -rf "$1" 2>/dev/null || echo "test: could not remove the tests' folder $1" >&2
}

# Everything in the Trash of the person running the tests, at any depth.
trash_entries() {
  local trash="${XDG_DATA_HOME:-$HOME/.local/share}/Trash"
  # A Trash that is not there has nothing in it.
  find "$trash" -mindepth 1 2>/dev/null | LC_ALL=C sort || true
}

# What is in the Trash now that was not before, at any depth; a folder that
# is new is named, not each file in it.
new_in_trash() { # <trash_entries before>
  LC_ALL=C comm -13 <(echo "$1") <(trash_entries) | outermost
}
