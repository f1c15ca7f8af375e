# The tests' own /tmp and home for one run of scripts/test, and what the
# tests left in them or in the Trash of the person running them. Source this
# file, then:
#
#     space=$(make_test_space)
#     in_test_space "$space" COMMAND...      # sets test_space_seen_as
#     test_space_leftovers "$space" "$test_space_seen_as"
#     remove_test_space "$space"
#
# What the space is and what it sees: docs/ARCHITECTURE.md, "Run, test, benchmark, fuzz".

# The space's own folders: not leftovers themselves, though what is in
# them is.
test_space_folders=(home .X11-unix)

make_test_space() {
  local space
  space=$(mktemp -d /tmp/zorv-run.XXXXXX)
  # As /tmp: tests acting as other users make files there too.
  chmod 1777 "$space"
  mkdir -m 700 "$space/home"
  # X servers started in the space keep their sockets there; they want it
  # sticky and writable by everyone, as in /tmp.
  mkdir -m 1777 "$space/.X11-unix"
  echo "$space"
}

# Whether the space can be the tests' /tmp: a mount namespace where it is
# bound over /tmp can be made (it is gone when the probe ends).
private_tmp_allowed() { # <space>
  unshare --mount --propagation private -- mount --bind "$1" /tmp >/dev/null 2>&1
}

# Runs the command in the space: as its /tmp where private_tmp_allowed, as
# its TMPDIR otherwise, with HOME the space's home and the XDG folders of
# data (the Trash), settings, cache and state in it. test_space_seen_as is
# then the name the command knew the space by.
test_space_seen_as=""
in_test_space() { # <space> <command...>
  local space=$1; shift
  local own=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME)
  if private_tmp_allowed "$space"; then
    test_space_seen_as=/tmp
    # Mounts made in there (a test's FUSE volume) stay in there.
    unshare --mount --propagation private -- "${own[@]}" TMPDIR=/tmp HOME=/tmp/home \
      bash -c 'mount --bind "$1" /tmp && shift && exec "$@"' in-test-space "$space" "$@"
  else
    test_space_seen_as=$space
    "${own[@]}" TMPDIR="$space" HOME="$space/home" "$@"
  fi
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
