# Shared by the scripts: where the project is and how it is built.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
