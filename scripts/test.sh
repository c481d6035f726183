#!/usr/bin/env bash
# Builds everything once with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every C++ test, then runs the Node.js module's tests against the
# instrumented module of the same build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The committed type declarations and reference match their sources (the
# build rewrites them, so a stale commit would otherwise pass here).
node "$root/scripts/api_reference.js" --check
build="$root/build/test"
jobs=${JOBS:-$(nproc)}
JOBS=$jobs "$root/scripts/build.sh" test
echo "test.sh: built (${SECONDS} s)"
# Both builds compile in batches, where a file that lacks an include still
# compiles: the files changed since the main branch (on the main branch
# itself, by its last commit), and those that reach a header whose includes
# changed, are compiled on their own.
JOBS=$jobs node "$root/scripts/check_includes.js" --build "$build"
# One more test executable runs at a time than there are jobs: some of them
# spend seconds waiting (time-outs of fetches, sound played in real time, the
# install of the package for the C++ host). On two cores the tests took 83 s
# with one a job and 77 to 78 s this way (in three runs, 150 to 154
# CPU-seconds either way).
ctest --test-dir "$build" -j "$((jobs + 1))" --output-on-failure --timeout 300
echo "test.sh: the C++ tests are done (${SECONDS} s)"

# The instrumented module needs the sanitizer runtimes loaded before anything
# else in the process, so node starts with them preloaded. Leak checking is
# off: node itself keeps memory until exit on purpose; the C++ tests above
# check the engine for leaks. Node installs a SIGSEGV handler of its own,
# which would take a crash before the sanitizer could print its stack.
# The files run as `node --test` runs them, those that name the most
# seconds first (scripts/node_tests.js), so that the run ends on short files
# with every core busy to the end. Two more test files run at a time than
# there are jobs: many of them spend
# part of their time waiting (decoder threads, streamed answers, workers).
# On two cores the files took 277 and 281 s this way in two runs (about 460
# CPU-seconds that their processes count, and the outside tools they start
# besides, with both cores busy to the last seconds), and 272 and 291 s with
# four more files than jobs (when the suite was half its size, one file a
# job took 150 s against 129 this way). Running them beside the build of the
# test executables, at a lower priority for the build, took as long in all.
# The test processes run at the priority of the engine's decode threads
# (nice 10, below the thread that calls the engine): several hosts share the
# cores here, and at nice 0 each one's main thread took nine tenths of a core
# from the others' decodes (a 48-megapixel decode waited 108 s instead of 16,
# and a test's 30-s wait for an export ran out).
# Node reads the certificate authorities that NODE_EXTRA_CA_CERTS names, where
# the machine sets it, as it starts: under the sanitizer's allocator that took
# 0.2 s of each of the suite's node processes (about 170 of them; the whole
# suite on two cores 185 s with it, 173 s without). The tests make no TLS
# connection of their own, so their processes go without it; the tools they
# start get it back (bindings/node/tests/tool_environment.js).
tool_certs=()
if [[ -n ${NODE_EXTRA_CA_CERTS:-} ]]; then tool_certs=(VANTOR_TOOL_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS"); fi
# The address checker records the stack of every allocation and release, for
# its reports: ten frames of them (its default is thirty) name the engine's
# caller as well, and the stack of a bad access itself is whole either way.
# Recording thirty took 3 % of the suite's processor time (447 CPU-seconds
# against 434 on two cores) and up to 8 % of the C++ tests'.
preload="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
env -u NODE_EXTRA_CA_CERTS "${tool_certs[@]}" LD_PRELOAD="$preload" \
  ASAN_OPTIONS=detect_leaks=0:allow_user_segv_handler=0:malloc_context_size=10 UBSAN_OPTIONS=print_stacktrace=1 \
  VANTOR_MODULE="$build/vantor.node" nice -n 10 node "$root/scripts/node_tests.js" --concurrency "$((jobs + 2))" "$root/bindings/node/tests"
