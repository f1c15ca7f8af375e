#!/usr/bin/env bash
# The scripts build with one job per core, or with CMAKE_BUILD_PARALLEL_LEVEL
# jobs where it is set. A stand-in for cmake on PATH records how the build is
# asked for; nothing is configured or built.
set -euo pipefail
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
cat > "$stand_in/cmake" <<'STUB'
#!/bin/sh
[ "$1" = --build ] && echo "$*" >> "$(dirname "$0")/builds"
exit 0
STUB
chmod +x "$stand_in/cmake"
export PATH=$stand_in:$PATH
source "$(dirname "$0")/../../scripts/lib/common.sh"

failed=0
expect_jobs() { # <jobs wanted> <what>
  local asked
  asked=$(tail -n 1 "$stand_in/builds")
  if [[ " $asked " != *" --parallel $1 "* ]]; then
    echo "$2: asked for '$asked', wanted --parallel $1" >&2
    failed=1
  fi
}

unset CMAKE_BUILD_PARALLEL_LEVEL
configure_and_build "$stand_in/build"
expect_jobs "$(nproc)" "unset"
CMAKE_BUILD_PARALLEL_LEVEL=2 configure_and_build "$stand_in/build"
expect_jobs 2 "set to 2"
exit $failed
