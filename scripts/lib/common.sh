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

# configure_fuzzer <build dir>: the codec fuzzer's build, with clang, libFuzzer
# and the sanitizers (scripts/fuzz runs it; CI compiles it).
configure_fuzzer() {
  cmake -S "$top" -B "$1" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_SANITIZE=ON -DZORV_FUZZ=ON -DZORV_TESTS=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
  cmake --build "$1" --target zorv-codec-fuzzer --parallel "$(build_jobs)"
}
