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
  svg_image)
    # Documents of the fuzzer's own, and the scalable images Debian's
    # packages install (those within the fuzzer's 64 KiB input limit; the
    # icon theme comes with scripts/fuzz.sh).
    QOR_FUZZ_WRITE_SEEDS="$dir" "$binary"
    i=0
    while IFS= read -r file; do
      cp "$file" "$dir/installed-$i.svg"
      i=$((i + 1))
    done < <(find /usr/share/icons /usr/share/pixmaps /usr/share/doc -name '*.svg' -size -65k 2>/dev/null | sort) ;;
  *)
    echo "fuzz_seeds: no seeds for '$name'" >&2; exit 2 ;;
esac
