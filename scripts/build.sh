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
build="$root/build/$kind"
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
