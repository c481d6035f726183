#!/usr/bin/env bash
# Configures and builds one of the project's two builds in build/<kind>:
#   release  the optimised build (scripts/run.sh, and the package's install
#            step); any compiler warning of the project's own code is an error
#   test     the instrumented build with the tests (scripts/test.sh)
# Further arguments go to CMake's configure step (-DQOR_TESTS=OFF, ...).
# JOBS sets the parallel jobs (the processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: scripts/build.sh release|test [cmake options]}
shift
case $kind in
  release) options=(-DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_UNITY_LIBRARIES=ON -DQOR_LIBRARY_BATCH_SIZE=32
                    -DQOR_PRECOMPILED_HEADERS=ON) ;;
  test) options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQOR_SANITIZE=ON -DQOR_TESTS=ON
                 -DQOR_UNITY_TESTS=ON -DQOR_UNITY_LIBRARIES=ON -DQOR_PRECOMPILED_HEADERS=ON) ;;
  *) echo "build: unknown build $kind (expected release or test)" >&2; exit 2 ;;
esac
if ! reasons=$("$root/scripts/folder_check.sh" "$root"); then
  {
    echo "build: the checkout's folder $root cannot be built in:"
    sed 's/^/  /' <<< "$reasons"
    echo "Clone or move the checkout to a folder whose path has none of these."
  } >&2
  exit 2
fi
build="$root/build/$kind"
# A build folder configured for another folder (the checkout or the project
# that holds the package was copied or moved) cannot be configured again
# here: it is made afresh.
if [[ -f $build/CMakeCache.txt ]]; then
  configured=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  if [[ $configured != "$root" ]]; then
    echo "build: build/$kind was configured for $configured; configuring it afresh for $root"
    rm -rf "$build"
  fi
fi
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
