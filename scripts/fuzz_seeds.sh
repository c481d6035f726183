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
  raster_image)
    # Images under /usr/share: a PNG of each bit depth, colour type and
    # interlacing found, a few GIFs, every BMP and JPEG; then the fuzzer
    # writes WebP, JPEG (baseline and progressive) and TGA files from some of
    # the PNGs, and the module's tests' generator the small image bombs and a
    # valid baseline JPEG that decodes reduced.
    root=$(cd "$(dirname "$0")/.." && pwd)
    n=0
    while IFS= read -r file; do
      n=$((n + 1)); cp "$file" "$dir/shipped_$n.png"
    done < <(find /usr/share -type f -iname '*.png' -size -64k 2>/dev/null | sort | while IFS= read -r file; do
               printf '%s %s\n' "$(od -An -tu1 -j24 -N5 "$file" | awk '{print $1 "-" $2 "-" $5}')" "$file"
             done | sort -s -u -k1,1 | cut -d' ' -f2-)
    for ext in gif bmp jpg; do
      n=0
      while IFS= read -r file; do
        n=$((n + 1)); cp "$file" "$dir/shipped_$n.$ext"
      done < <(find /usr/share -type f -iname "*.$ext" -size -64k 2>/dev/null | sort | head -n 8)
    done
    QOR_FUZZ_WRITE_SEEDS="$dir" "$binary"
    node -e '
      const fs = require("node:fs");
      const bombs = require(process.argv[1]);
      const out = (name, bytes) => fs.writeFileSync(`${process.argv[2]}/${name}`, bytes);
      out("bomb_screen.gif", bombs.gifScreenBomb());
      out("bomb_bits.png", bombs.pngBitBomb());
      out("bomb_header.bmp", bombs.bmpHeaderBomb());
      out("bomb_progressive.jpg", bombs.progressiveJpegBomb());
      out("baseline_2048.jpg", bombs.largeBaselineJpeg(2048, 2048));
    ' "$root/bindings/node/tests/fixtures/image_bombs.js" "$dir" ;;
  *)
    echo "fuzz_seeds: no seeds for '$name'" >&2; exit 2 ;;
esac
