#!/usr/bin/env bash
# Makes the starting corpus of one fuzzer afresh and feeds each of its files
# to the fuzzer once (the test build's fuzzers replay what they are given,
# see cmake/fuzz_replay_driver.cpp):
#
#   scripts/fuzz_replay.sh <name> <fuzzer binary> <folder>
set -euo pipefail
name=$1 binary=$2 dir=$3
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir"
"$root/scripts/fuzz_seeds.sh" "$name" "$dir" "$binary"
"$binary" "$dir"
