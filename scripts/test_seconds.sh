#!/usr/bin/env bash
# Writes cmake/test_seconds.txt, how long each ctest test ran, from ctest's
# record of the last run in a build folder (build/test by default):
#   ./scripts/test.sh && ./scripts/test_seconds.sh
# ctest starts the longest tests first in a build folder that has no record
# of its own (cmake/QorTargets.cmake). ctest's record averages the runs of
# its folder: write the list from a folder of one run, on the two cores of
# the continuous integration's run, as scripts/test.sh runs it there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
record="$build/Testing/Temporary/CTestCostData.txt"
[[ -f $record ]] || { echo "test_seconds: no ctest record in $build (run ctest there first)" >&2; exit 1; }
{
  echo "# How long each ctest test ran, in seconds, as ctest recorded it in the"
  echo "# instrumented build; written by scripts/test_seconds.sh, longest first."
  # The record: "<test> <runs> <seconds>" lines, then "---" and the failed tests.
  awk '$0 == "---" { exit } NF == 3 { printf "%s %.1f\n", $1, $3 }' "$record" | sort -k2,2rn -k1,1
} > "$root/cmake/test_seconds.txt"
echo "test_seconds: wrote $(grep -vc '^#' "$root/cmake/test_seconds.txt") tests to cmake/test_seconds.txt"
