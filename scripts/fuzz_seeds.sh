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
  scene_document | local_asset_source_document)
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
  font)
    # Small fonts as they are installed (a few dozen of the Noto fonts of
    # single scripts), and subsets of larger ones, which HarfBuzz's
    # subsetter writes: CFF, CID-keyed CFF, variable TrueType and TrueType
    # with hinting, each within the fuzzer's input size.
    mapfile -t small < <(find /usr/share/fonts -type f \( -name '*.ttf' -o -name '*.otf' \) -size -24k | sort)
    for font in "${small[@]:0:40}"; do cp "$font" "$dir/"; done
    latin="Hello World ffi fl 123 $(printf '\xc3\xa9\xce\xa9')"
    subset() { hb-subset --font-file="$1" --text="$2" --output-file="$dir/$3" 2>/dev/null || true; }
    subset /usr/share/fonts/opentype/inter/Inter-Regular.otf "$latin" inter-cff.otf
    subset /usr/share/fonts/opentype/inter/Inter-BoldItalic.otf "$latin" inter-bold-italic-cff.otf
    subset /usr/share/fonts/truetype/inter-vf/Inter.var.ttf "$latin" inter-variable.ttf
    subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$latin" dejavu.ttf
    subset /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf "$latin" dejavu-serif-bold.ttf
    subset /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "Hello $(printf '\xe4\xb8\xad\xe6\x96\x87')" cjk-cid.otf
    subset /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf "$(printf '\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85')" arabic.ttf
    subset /usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf "$(printf '\xe0\xa4\xb8\xe0\xa4\xa4\xe0\xa5\x8d\xe0\xa4\xaf')" devanagari.ttf
    ;;
  text_layout)
    # Eight bytes of layout choices (frame width, flags, letter spacing,
    # fonts, three run cuts, font size), then the text.
    seed() { printf "$1" > "$dir/$2"; cat >> "$dir/$2"; }
    seed '\x30\x01\x00\x00\x40\x80\xc0\x10' latin <<'TEXT'
The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs!
TEXT
    seed '\x10\x01\x00\x00\x00\x00\x00\x08' long_word <<'TEXT'
Supercalifragilisticexpialidociousantidisestablishmentarianismpneumonoultramicroscopicsilicovolcanoconiosis
TEXT
    seed '\x28\x15\x00\x02\x20\x60\xa0\x0c' arabic <<'TEXT'
مرحبا بالعالم، هذا نص عربي طويل مع أرقام 123 و English words في الوسط.
TEXT
    seed '\x20\x0d\xf0\x03\x10\x90\xf0\x14' devanagari <<'TEXT'
नमस्ते दुनिया। यह एक लंबा वाक्य है जिसमें संयुक्ताक्षर क्ष त्र ज्ञ हैं।
TEXT
    seed '\x18\x05\x10\x40\x08\x50\x90\x18' emoji <<'TEXT'
Family 👨‍👩‍👧‍👦 flags 🇩🇪🇫🇷 skin 👍🏽 keycap 1️⃣ text ☺︎ emoji ☺️ zwj 🏳️‍🌈
TEXT
    printf '\x08\x01\xc0\x00\x00\x80\xff\x00a\x00b\tc\rd\r\ne\x0bf\x0cg\xc2\x85h\xe2\x80\xa8i\xef\xbb\xbf\xff\xfe' > "$dir/controls"
    for license in /usr/share/common-licenses/Apache-2.0 /usr/share/common-licenses/GPL-3; do
      if [[ -f $license ]]; then
        { printf '\xa0\x01\x00\x00\x30\x70\xb0\x0c'; head -c 16000 "$license"; } > "$dir/$(basename "$license")"
      fi
    done
    ;;
  zip_stream_reader | archive_load)
    # Archives of the fuzzer's own (the engine's saves for archive_load), and
    # archives Debian's zip tool packs from them: deflated, stored, and
    # written to a pipe, which gives every entry a data descriptor.
    QOR_FUZZ_WRITE_SEEDS="$dir" "$binary"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    printf 'QOR1e30=' > "$work/scene.scene"
    [[ -f $dir/scene.scene ]] && cp "$dir/scene.scene" "$work/scene.scene" && rm "$dir/scene.scene"
    head -c 2000 /usr/share/common-licenses/GPL-3 > "$work/notes.txt"
    mkdir -p "$work/images" && printf '\x89PNG\r\n\x1a\n' > "$work/images/1.png"
    (cd "$work" && zip -q -X "$dir/zip-deflated.zip" scene.scene notes.txt images/1.png)
    (cd "$work" && zip -q -X -0 "$dir/zip-stored.zip" scene.scene images/1.png)
    (cd "$work" && zip -q -X - scene.scene notes.txt | cat > "$dir/zip-descriptors.zip") ;;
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
  mp4_boxes | wav | gif | apng | mp3_index | pcm_decoder)
    # Small files of each kind: made by gst-launch (MP4 with and without
    # B-frames, AAC audio, WAV, MP3) and by the module's tests' writers (GIF,
    # animated PNG).
    root=$(cd "$(dirname "$0")/.." && pwd)
    gst() { gst-launch-1.0 -q "$@" >/dev/null 2>&1 || true; }
    case "$name" in
      mp4_boxes)
        gst videotestsrc num-buffers=12 ! video/x-raw,width=32,height=32,framerate=30/1 ! x264enc bframes=2 \
          key-int-max=4 ! h264parse ! mp4mux ! filesink location="$dir/bframes.mp4"
        gst videotestsrc num-buffers=6 ! video/x-raw,width=16,height=16 ! x264enc bframes=0 ! h264parse ! \
          mp4mux ! filesink location="$dir/plain.mp4"
        gst audiotestsrc num-buffers=8 ! avenc_aac ! aacparse ! mp4mux ! filesink location="$dir/audio.m4a" ;;
      wav)
        gst audiotestsrc num-buffers=2 ! audio/x-raw,format=S16LE ! wavenc ! filesink location="$dir/s16.wav"
        gst audiotestsrc num-buffers=2 ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$dir/f32.wav" ;;
      mp3_index)
        gst audiotestsrc num-buffers=8 ! lamemp3enc ! filesink location="$dir/tone.mp3" ;;
      pcm_decoder)
        # The first byte picks the decoder: even WAV, odd MP3.
        gst audiotestsrc num-buffers=2 ! audio/x-raw,format=S16LE,rate=44100 ! wavenc ! filesink location="$dir/s16.raw"
        gst audiotestsrc num-buffers=4 ! lamemp3enc ! filesink location="$dir/tone.raw"
        [[ -f $dir/s16.raw ]] && { printf '\x00'; cat "$dir/s16.raw"; } > "$dir/s16.wav.seed"
        [[ -f $dir/tone.raw ]] && { printf '\x01'; cat "$dir/tone.raw"; } > "$dir/tone.mp3.seed"
        rm -f "$dir/s16.raw" "$dir/tone.raw" ;;
      gif | apng)
        node -e '
          const m = require(process.argv[1]);
          const fs = require("node:fs");
          const out = (n, b) => fs.writeFileSync(`${process.argv[2]}/${n}`, b);
          out("three.gif", m.animatedGif(4, 4, [0, 1, 2], [[255, 0, 0], [0, 255, 0], [0, 0, 255], [0, 0, 0]]));
          out("screen.gif", m.animatedGif(1, 1, [0], [[1, 2, 3], [0, 0, 0], [0, 0, 0], [0, 0, 0]], [4000, 4000]));
          out("three.png", m.animatedPng(4, 4, [[255, 0, 0, 255], [0, 255, 0, 128], [0, 0, 255, 0]]));
        ' "$root/bindings/node/tests/media_files.js" "$dir" ;;
    esac ;;
  subtitle)
    # A SubRip file with Windows line ends and mark-up, a WebVTT file with
    # cue settings, and the SubRip file as UTF-16 with byte-order marks.
    printf '1\r\n00:00:01,000 --> 00:00:04,000\r\n<i>JOHN: Hello</i> {\\an8}(laughs)\r\nsecond line\r\n\r\n2\r\n00:01:02,345 --> 00:01:03,000\r\n[music]\r\n' > "$dir/cues.srt"
    printf 'WEBVTT\n\nNOTE a note\n\n00:00:01.000 --> 00:00:04.000 align:start\nHello. MARY: Hi\n\nid\n01:02.500 --> 01:03.000\nBye\n' > "$dir/cues.vtt"
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$dir/cues.srt"; } > "$dir/cues-le.srt"
    { printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE "$dir/cues.srt"; } > "$dir/cues-be.srt" ;;
  caption_import)
    # A first byte (the MIME type, and smaller cue and text limits), then
    # the file: the subtitle fuzzer's files, and files near the 4 MiB cap
    # made here: more cues than the import takes, a WebVTT file of style,
    # region and comment blocks, one cue longer than a text may be, lines
    # ended by carriage returns alone, and times whose numbers pass 64 bits.
    "$0" subtitle "$dir/files" "$binary"
    for file in "$dir"/files/*; do
      case "$file" in *.vtt) first='\x01' ;; *) first='\x00' ;; esac
      { printf "$first"; cat "$file"; } > "$dir/$(basename "$file")"
    done
    rm -r "$dir/files"
    node -e '
      const fs = require("node:fs");
      const out = (name, first, text) => fs.writeFileSync(`${process.argv[1]}/${name}`,
        Buffer.concat([Buffer.from([first]), Buffer.from(text)]));
      const cue = (i, text = `Cue <i>${i}</i> JOHN: (laughs) hello`) =>
        `${i}\r\n00:${String(i % 60).padStart(2, "0")}:01,000 --> 00:${String(i % 60).padStart(2, "0")}:02,500\r\n${text}\r\n\r\n`;
      out("many-cues.srt", 0, Array.from({ length: 10050 }, (_, i) => cue(i + 1)).join(""));
      out("many-cues-limited.srt", 0x10, Array.from({ length: 40 }, (_, i) => cue(i + 1)).join(""));
      let vtt = "WEBVTT\n\n";
      for (let i = 0; vtt.length < 4000000; i++) {
        vtt += i % 3 === 0 ? "STYLE\n::cue { color: red; }\n\n" : i % 3 === 1 ? "REGION\nid:r width:40%\n\n" : `NOTE ${i}\n\n`;
        if (i % 997 === 0) vtt += `00:00:${String(i % 60).padStart(2, "0")}.000 --> 00:01:00.000 align:start\nHi ${i}\n\n`;
      }
      out("style-blocks.vtt", 1, vtt);
      out("long-text.srt", 0, `1\n00:00:01,000 --> 00:00:02,000\n${"word ".repeat(240000)}\n`);
      out("long-text-limited.srt", 0x20, `1\n00:00:01,000 --> 00:00:02,000\n${"word ".repeat(20)}\n`);
      out("cr-only.srt", 2, Array.from({ length: 50 }, (_, i) => cue(i + 1)).join("").replace(/\r\n/g, "\r"));
      out("huge-times.srt", 0, "1\n00:99999999999999999999:00,000 --> 2562047788016:00:00,000\nA\n\n" +
        "2\n-00:00:05,000 --> 00:00:00,-9223372036854775808\nB\n\n4294967297\n1:2.3 --> 9:9\nC\n");
    ' "$dir" ;;
  *)
    echo "fuzz_seeds: no seeds for '$name'" >&2; exit 2 ;;
esac
