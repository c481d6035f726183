#!/usr/bin/env bash
# Builds everything once with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the Node.js module's tests against the instrumented module of the same
# build, and every C++ test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The committed type declarations and reference match their sources (the
# build rewrites them, so a stale commit would otherwise pass here).
node "$root/scripts/api_reference.js" --check
build="$root/build/test"
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQOR_SANITIZE=ON -DQOR_TESTS=ON -DQOR_UNITY_TESTS=ON -DQOR_UNITY_LIBRARIES=ON -DQOR_PRECOMPILED_HEADERS=ON >/dev/null
# The module first: the Node.js tests need nothing else of the build, so they
# run while the test executables build. The build then runs at a lower
# priority, taking only the time the test files leave idle while they wait
# (decoder threads, streamed answers, workers), so the files run about as
# they would alone. The heaviest test executables come first: ninja starts
# ready work in the order of its build file, where they would come last and
# leave a core idle at the end. Each part's output is printed whole, the
# C++ part's as it runs and the Node.js part's once it is done; either
# failing fails the script.
cmake --build "$build" -j "$jobs" --target qor_node qor_api_reference
echo "test.sh: the module is built (${SECONDS} s)"

# The instrumented module needs the sanitizer runtimes loaded before anything
# else in the process, so node starts with them preloaded. Leak checking is
# off: node itself keeps memory until exit on purpose; the C++ tests above
# check the engine for leaks. Node installs a SIGSEGV handler of its own,
# which would take a crash before the sanitizer could print its stack.
# Two more test files run at a time than there are jobs: many of them spend
# part of their time waiting.
node_log=$(mktemp)
trap 'rm -f "$node_log"' EXIT
preload="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
LD_PRELOAD="$preload" \
  ASAN_OPTIONS=detect_leaks=0:allow_user_segv_handler=0 UBSAN_OPTIONS=print_stacktrace=1 \
  VANTOR_MODULE="$build/vantor.node" node --test --test-concurrency="$((jobs + 2))" "$root/bindings/node/tests/" \
  >"$node_log" 2>&1 &
node_pid=$!
trap 'kill "$node_pid" 2>/dev/null || true; rm -f "$node_log"' EXIT

cpp_status=0
nice -n 10 cmake --build "$build" -j "$jobs" --target qor_api_tests qor_designblocks_tests qor_runtime_tests &&
  nice -n 10 cmake --build "$build" -j "$jobs" || cpp_status=$?
echo "test.sh: the test executables are built (${SECONDS} s)"
# The C++ tests run once the Node.js files are done, so that each part has
# the cores to itself.
node_status=0
wait "$node_pid" || node_status=$?
echo "test.sh: the Node.js module tests are done (${SECONDS} s)"
if [ "$cpp_status" -eq 0 ]; then
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 || cpp_status=$?
fi
echo "test.sh: the C++ tests are done (${SECONDS} s)"
echo "--- Node.js module tests"
cat "$node_log"
if [ "$cpp_status" -ne 0 ]; then echo "test.sh: the C++ build or tests failed ($cpp_status)" >&2; fi
if [ "$node_status" -ne 0 ]; then echo "test.sh: the Node.js module tests failed ($node_status)" >&2; fi
[ "$cpp_status" -eq 0 ] && [ "$node_status" -eq 0 ]
