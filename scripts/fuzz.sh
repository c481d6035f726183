#!/usr/bin/env bash
# Builds the fuzzers with clang 19 (older clangs cannot compile the standard
# library parts the engine uses), libFuzzer and the sanitizers, and runs each
# for the given number of seconds (default 600) on every core but one.
#
#   scripts/fuzz.sh [name] [seconds]
#
# A fuzzer is engine/<area>/fuzz/<name>_fuzzer.cpp; without a name every one
# runs, one after the other. Its starting corpus comes from
# scripts/fuzz_seeds.sh, its dictionary (when there is one) from <name>.dict
# beside it, and <name>.options beside it (when there is one) holds libFuzzer
# options of its own, on one line, that replace the defaults of
# scripts/fuzz_run.sh, which runs them. Crashing inputs land in
# build/fuzz/crashes/<name>/; a fuzzer that finds one does not stop the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=""
if [[ $# -gt 0 && ! $1 =~ ^[0-9]+$ ]]; then name=$1; shift; fi
seconds=${1:-600}
mapfile -t sources < <(cd "$root" && ls engine/*/fuzz/*_fuzzer.cpp)
if [[ -n $name ]]; then
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | grep "/${name}_fuzzer\.cpp$" || true)
  [[ ${#sources[@]} -eq 1 ]] || { echo "fuzz: no fuzzer named '$name'" >&2; exit 2; }
fi
# llvm-19 brings llvm-symbolizer, which names the frames of crash reports;
# the icon theme's scalable icons are seeds of the SVG image fuzzer, and
# libharfbuzz-bin's hb-subset makes the font fuzzer's, zip the archive
# fuzzers'.
QOR_EXTRA_PACKAGES="clang-19 libclang-rt-19-dev llvm-19 adwaita-icon-theme libharfbuzz-bin zip" "$root/scripts/setup.sh"
build="$root/build/fuzz"
jobs=${JOBS:-$(nproc)}
CC=clang-19 CXX=clang++-19 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQOR_SANITIZE=ON -DQOR_TESTS=OFF -DQOR_FUZZ=ON >/dev/null
targets=()
for source in "${sources[@]}"; do targets+=("qor_$(basename "$source" .cpp)"); done
# The bundle (fonts, shaders) that what the fuzzers load and draw reads.
targets+=(qor_bundle)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
JOBS=$jobs exec "$root/scripts/fuzz_run.sh" "$build" "$seconds" "${sources[@]}"
