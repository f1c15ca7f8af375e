#!/usr/bin/env bash
# What scripts/test finds the tests left behind: all they write in their /tmp
# and home, at any depth (a folder of their own named, not each file in it),
# and all they add to the Trash of the person running them, deep in a folder
# that was there before too; never what another program makes in /tmp
# meanwhile, nor what the person takes out of their Trash. Once with the
# tests' /tmp a mount of their own, where this process may make one (the
# folder kept in sight, in /tmp as a clone may be, still reached by the
# tests, whether it is one level or three levels under /tmp), and once with
# it as their TMPDIR, as elsewhere.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/test-space.sh"

# The person's Trash, with a take and a folder of slices in it already; in a
# folder under /tmp, which the run keeps in sight (a checkout's, say), as it
# does for a checkout deeper in that folder.
person=$(mktemp -d /tmp/person.XXXXXX)
deep_checkout=$person/clones/zorv
mkdir -p "$deep_checkout"
export XDG_DATA_HOME=$person
trash=$person/Trash
mkdir -p "$trash/files/slices" "$trash/info"
touch "$trash/files/take.wav" "$trash/files/slices/kick-1.wav" "$trash/info/take.wav.trashinfo"
others=""
trap 'rm -rf "$person" "$others"' EXIT

# A run: tests writing deep in a folder of their own through TMPDIR, in
# their home (a compiler cache, their own Trash), in /tmp by name where it is
# theirs, and in the person's Trash by its path; the run's status is the
# last test's.
a_run='
mkdir -p "$TMPDIR/zorv-abc/tmp/deep" && echo > "$TMPDIR/zorv-abc/tmp/deep/take.wav"
mkdir -p "$HOME/.cache/ccache/0" && echo > "$HOME/.cache/ccache/0/stats"
mkdir -p "${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files" && echo > "${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files/cut.wav"
[[ $TMPDIR != /tmp ]] || echo > /tmp/.X11-unix/X5
echo > "$1/files/slices/kick-2.wav"
mkdir -p "$1/files/loops" && echo > "$1/files/loops/a.wav"
exit 3
'

failed=0
expect() { # <what> <said> <wanted>
  if [[ $2 != "$3" ]]; then
    printf '%s: said\n%s\nwanted\n%s\n' "$1" "$2" "$3" >&2
    failed=1
  fi
}

# <mode> <checkout> <seen as: /tmp, or empty for the space's own name>
check_a_run() {
  local space status=0 seen left wanted
  # Each run is scripts/test's only one: the space's own folders start anew.
  local test_space_folders=("${test_space_folders[@]}")
  space=$(make_test_space)
  trash_before=$(trash_entries)
  # Another program's server in /tmp while the run goes, and after it.
  others=$(mktemp -d /tmp/dbus-XXXXXX)
  touch "$others/.X77-lock"
  in_test_space "$space" "$2" bash -c "$a_run" a-run "$trash" || status=$?
  # The person empties the take out of the Trash meanwhile.
  rm "$trash/files/take.wav" "$trash/info/take.wav.trashinfo"
  expect "$1: status" "$status" 3
  seen=$test_space_seen_as
  expect "$1: the space seen as" "$seen" "${3:-$space}"
  left=$(test_space_leftovers "$space" "$seen")
  wanted="$seen/.X11-unix/X5
$seen/home/.cache
$seen/home/.local
$seen/zorv-abc"
  [[ $seen == /tmp ]] || wanted=$(grep -v X11 <<<"$wanted")
  expect "$1: left in the space" "$left" "$wanted"
  expect "$1: new in the Trash" "$(new_in_trash "$trash_before")" "$trash/files/loops
$trash/files/slices/kick-2.wav"
  remove_test_space "$space"
  [[ ! -e $space ]] || { echo "$1: $space is still there" >&2; failed=1; }
  rm -rf "$others" "$trash/files/loops" "$trash/files/slices/kick-2.wav"
  touch "$trash/files/take.wav" "$trash/info/take.wav.trashinfo"
}

if private_tmp_allowed "$PWD"; then
  check_a_run "a /tmp of their own" "$person" /tmp
  check_a_run "a /tmp of their own, the checkout three levels under /tmp" "$deep_checkout" /tmp
else
  echo "no mount namespace here: the tests' /tmp of their own was not tried"
fi
private_tmp_allowed() { return 1; }
check_a_run "TMPDIR" "$person"
exit $failed
