#!/usr/bin/env bash
# Runs built fuzzers one after the other, each for the given seconds on every
# core but one (JOBS sets the cores, the processors by default):
#
#   scripts/fuzz_run.sh <build folder> <seconds> engine/<area>/fuzz/<name>_fuzzer.cpp ...
#
# <build folder>/qor_<name>_fuzzer is the fuzzer of each source. Its corpus is
# <build folder>/corpus/<name> (started by scripts/fuzz_seeds.sh), what it
# finds lands in <build folder>/crashes/<name>/ and libFuzzer's logs in
# <build folder>/logs/<name>/. A fuzzer that finds a failing input does not
# stop the run: every fuzzer runs, then the run names those that found one and
# exits with status 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/fuzz_run.sh <build folder> <seconds> <fuzzer sources>}
seconds=${2:?usage: scripts/fuzz_run.sh <build folder> <seconds> <fuzzer sources>}
shift 2
jobs=${JOBS:-$(nproc)}
workers=$(( jobs > 1 ? jobs - 1 : 1 ))
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}
export UBSAN_OPTIONS=print_stacktrace=1
found=()
for source in "$@"; do
  fuzzer=$(basename "$source" _fuzzer.cpp)
  binary="$build/qor_${fuzzer}_fuzzer"
  corpus="$build/corpus/$fuzzer"
  crashes="$build/crashes/$fuzzer"
  mkdir -p "$corpus" "$crashes"
  "$root/scripts/fuzz_seeds.sh" "$fuzzer" "$corpus" "$binary"
  options=(-max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096
           -artifact_prefix="$crashes/" -jobs="$workers" -workers="$workers")
  dict="$root/${source%_fuzzer.cpp}.dict"
  [[ -f $dict ]] && options+=(-dict="$dict")
  own="$root/${source%_fuzzer.cpp}.options"
  if [[ -f $own ]]; then read -ra extra < "$own"; options+=("${extra[@]}"); fi
  echo "fuzz: $fuzzer for ${seconds}s"
  # libFuzzer writes a log per job into the working folder: the build's.
  mkdir -p "$build/logs/$fuzzer"
  if ! (cd "$build/logs/$fuzzer" && "$binary" "$corpus" "${options[@]}"); then
    found+=("$fuzzer")
    echo "fuzz: $fuzzer found a failing input: in $crashes/, its logs in $build/logs/$fuzzer/" >&2
  fi
done
if ((${#found[@]})); then
  echo "fuzz: ${#found[@]} of $# fuzzers found failing inputs: ${found[*]}" >&2
  exit 1
fi
echo "fuzz: $# fuzzers ran for ${seconds}s each and found nothing"
