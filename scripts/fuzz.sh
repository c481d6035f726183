#!/usr/bin/env bash
# Builds the document fuzzer with clang 19 (older clangs cannot compile the
# standard library parts the engine uses), libFuzzer and the sanitizers, and runs
# it for the given number of seconds (default 600) on every core but one.
# Crashing inputs land in build/fuzz/crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
# llvm-19 brings llvm-symbolizer, which names the frames of crash reports.
QOR_EXTRA_PACKAGES="clang-19 libclang-rt-19-dev llvm-19" "$root/scripts/setup.sh"
build="$root/build/fuzz"
jobs=${JOBS:-$(nproc)}
CC=clang-19 CXX=clang++-19 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQOR_SANITIZE=ON -DQOR_TESTS=OFF -DQOR_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target qor_scene_document_fuzzer
mkdir -p "$build/corpus" "$build/crashes"
QOR_FUZZ_WRITE_SEEDS="$build/corpus" "$build/qor_scene_document_fuzzer"
workers=$(( jobs > 1 ? jobs - 1 : 1 ))
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer
export UBSAN_OPTIONS=print_stacktrace=1
# libFuzzer writes a log per job into the working folder: the build's.
cd "$build"
"$build/qor_scene_document_fuzzer" "$build/corpus" -dict="$root/engine/runtime/fuzz/scene_document.dict" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=4096 -artifact_prefix="$build/crashes/" -jobs="$workers" -workers="$workers"
