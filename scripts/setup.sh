#!/usr/bin/env bash
# Installs what the build and the tests need. Idempotent and quiet when all is there.
set -euo pipefail

# What the optimised build and the module need (a project that installs the
# package builds with these), then what only the tests and benchmarks use.
build_packages=(
  build-essential cmake ninja-build pkg-config lld patch ccache
  libfmt-dev libzstd-dev zlib1g-dev libcereal-dev rapidjson-dev nlohmann-json3-dev
  libglm-dev libicu-dev libharfbuzz-dev libfreetype-dev
  libcurl4-openssl-dev
  # ZIP archives held whole in memory (scene and block archives).
  libzip-dev
  # The drawing layer: Cairo and pixman, Clipper for path booleans, the image
  # codecs (libdeflate compresses the PNG files the engine writes, and the
  # entries of its archives).
  libcairo2-dev libpixman-1-dev libpolyclipping-dev libpng-dev libjpeg-dev libwebp-dev libstb-dev librsvg2-dev librlottie-dev
  libdeflate-dev
  # Media: GStreamer (1.22 or later) with the plug-ins of the decoder
  # pipelines and its development files; giflib for GIF frames.
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav libgif-dev
  # MP3 decoding of sounds made from MP3 bytes.
  libmpg123-dev
  # ALSA's library, which the output device of a Device audio context loads
  # at run time (nothing links it); its tests play to ALSA's null and file
  # PCMs, which need no sound card.
  libasound2
  # Rendering contexts: EGL with Mesa's software renderer (it works without a
  # display) and GLFW windows.
  libegl-dev libegl-mesa0 libgl1-mesa-dri libglfw3-dev libxcb1-dev
  # The XML reader of the SVG shape parser.
  libxml2-dev
  # qpdf's library, which completes exported PDFs with their inks.
  libqpdf-dev
  # The fonts of the engine's bundle: the default font (Inter SemiBold),
  # colour emoji, the Noto fonts of the scripts the others lack and the
  # fallback font of Han characters, kana and Hangul.
  fonts-inter fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # GStreamer's command-line tools, with which the tests make their videos.
  gstreamer1.0-tools gstreamer1.0-plugins-base-apps
  # Fonts the typeface tests read (a static and a variable one).
  fonts-dejavu-core fonts-inter-variable
  # A virtual X server for the window tests.
  xvfb xauth
  # The zstd tool, which compresses the documents the tests make.
  zstd
  # PDF tools the export tests read exported documents with: poppler's
  # renderer, qpdf's checker and Ghostscript's separation renderer.
  poppler-utils qpdf ghostscript
  # librsvg's renderer, with which the export tests draw the SVGs they get.
  librsvg2-bin
  # Strict readers of the other files the engine writes: pngcheck and
  # libpng's pngfix, libjpeg's djpeg, libwebp's webpinfo and dwebp,
  # libxml2's xmllint, FFmpeg's decoders, SoX's soxi, and unzip.
  pngcheck libpng-tools libjpeg-turbo-progs webp libxml2-utils ffmpeg sox unzip
  # Writers of the photos the image tests read, as users get them: ImageMagick
  # (libjpeg and libpng behind it), exiftool, which tags them as cameras do,
  # and netpbm's pngtopam, libpng's decode they are held to.
  imagemagick libimage-exiftool-perl netpbm
  # Unicode's line and grapheme break test files, which the text tests run.
  unicode-data
  # The definitions and their end lines that scripts/check_function_length.sh
  # measures.
  universal-ctags
)

# scripts/setup.sh [--build] [--list-missing]
#   --build         only what the optimised build needs, not the tests
#   --list-missing  print the Debian packages that are missing, one a line,
#                   and install nothing
build_only=0
list_missing=0
for arg in "$@"; do
  case $arg in
    --build) build_only=1 ;;
    --list-missing) list_missing=1 ;;
    *) echo "setup: unknown option $arg (expected --build or --list-missing)" >&2; exit 2 ;;
  esac
done
packages=("${build_packages[@]}")
((build_only)) || packages+=("${test_packages[@]}")
# Callers may ask for more (the fuzzer needs clang and its runtime).
read -r -a extra <<< "${QOR_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

# One query for all packages (one per package took a second).
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [[ $status == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
# Node.js and npm (they fetch the Yoga layout sources, see below). Checked by
# command rather than by package: some Node.js builds ship npm inside the
# nodejs package and conflict with Debian's separate npm package.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
# Node-API headers for the Node.js module (Debian ships them apart from nodejs).
[[ -f /usr/include/node/node_api.h ]] || missing+=(libnode-dev)

if ((list_missing)); then
  ((${#missing[@]} == 0)) || printf '%s\n' "${missing[@]}"
  exit 0
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The C++ sources of Yoga and node-addon-api come from the npm registry
# (scripts/npm_sources.js).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
node "$root/scripts/npm_sources.js"

# The TypeScript compilers that the tests check index.d.ts with, oldest to
# newest, come from the npm registry too (scripts/typescript_compilers.js),
# looked for again once a week for a newer release. Without the registry
# the tests use what is there (or fetch them themselves).
compilers="$root/build/typescript/compilers.json"
if ((!build_only)) && [[ -f "$root/scripts/typescript_compilers.js" ]] &&
   [[ ! -f $compilers || -n $(find "$compilers" -mtime +6 2>/dev/null) ]]; then
  node "$root/scripts/typescript_compilers.js" || echo "setup: the TypeScript compilers are not updated" >&2
fi
