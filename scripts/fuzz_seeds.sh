#!/usr/bin/env bash
# Writes the starting corpus of one fuzzer into a folder:
#
#   scripts/fuzz_seeds.sh <name> <folder> <fuzzer binary>
#
# Seeds are made here, from what the fuzzer itself writes or from files that
# Debian's packages install, never committed.
set -euo pipefail
name=$1 dir=$2 binary=$3
mkdir -p "$dir"
case "$name" in
  scene_document)
    # The fuzzer writes a few valid documents of its own and exits.
    QOR_FUZZ_WRITE_SEEDS="$dir" "$binary" ;;
  *)
    echo "fuzz_seeds: no seeds for '$name'" >&2; exit 2 ;;
esac
