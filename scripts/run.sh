#!/usr/bin/env bash
# The main job: an optimised build of the engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
echo "Built the engine libraries in $build"
