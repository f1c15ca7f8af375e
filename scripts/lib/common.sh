# Shared by the scripts: where the project is and how it is built.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# How many compile jobs a build runs: CMAKE_BUILD_PARALLEL_LEVEL where it is
# set (a machine shared with others), one per core otherwise.
build_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(build_jobs)"
}
