#!/usr/bin/env bash
# Installs what the build and the tests need. Idempotent and quiet when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld patch ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libzstd-dev zlib1g-dev libcereal-dev rapidjson-dev nlohmann-json3-dev
  libglm-dev libicu-dev libharfbuzz-dev libfreetype-dev
  libcurl4-openssl-dev
  # ZIP archives held whole in memory (scene and block archives).
  libzip-dev
  # The drawing layer: Cairo and pixman, Clipper for path booleans, the image
  # codecs.
  libcairo2-dev libpixman-1-dev libpolyclipping-dev libpng-dev libjpeg-dev libwebp-dev libstb-dev librsvg2-dev librlottie-dev
  # Media: GStreamer (1.22 or later) with the plug-ins of the decoder
  # pipelines, its development files, and its command-line tools, with which
  # the tests make their videos; giflib for GIF frames.
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  gstreamer1.0-plugins-base-apps libgif-dev
  # MP3 decoding of sounds made from MP3 bytes.
  libmpg123-dev
  # Fonts the typeface tests read (a static and a variable one).
  fonts-dejavu-core fonts-inter-variable
  # Rendering contexts: EGL with Mesa's software renderer (it works without a
  # display), GLFW windows, and a virtual X server for the window tests.
  libegl-dev libegl-mesa0 libgl1-mesa-dri libglfw3-dev libxcb1-dev xvfb xauth
  # The XML reader of the SVG shape parser.
  libxml2-dev
  # PDF tools the export tests read exported documents with: poppler's
  # renderer, qpdf's checker and Ghostscript's separation renderer.
  poppler-utils qpdf ghostscript
  # qpdf's library, which completes exported PDFs with their inks.
  libqpdf-dev
  # The TypeScript compiler: the tests compile a sample against index.d.ts.
  node-typescript
  # Fonts the text tests shape and draw: colour emoji and the Noto fonts of
  # the scripts the other fonts lack.
  fonts-noto-color-emoji fonts-noto-core
  # The default font of the engine's bundle (Inter SemiBold).
  fonts-inter
  # The fallback font of Han characters, kana and Hangul.
  fonts-noto-cjk
)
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

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm dependencies: the Yoga layout engine's C++ sources come from the
# yoga-layout package (built by cmake/Yoga.cmake) and the C++ wrapper of
# Node-API from node-addon-api (used by the Node.js module). Install scripts
# would build yoga-layout's own Node.js binding, which is not used, so they
# are skipped.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
yoga_version=1.9.3
yoga_package="$root/node_modules/yoga-layout/package.json"
addon_api_header="$root/node_modules/node-addon-api/napi.h"
if [[ ! -f "$yoga_package" ]] ||
   [[ "$(node -p "require(process.argv[1]).version" "$yoga_package" 2>/dev/null)" != "$yoga_version" ]] ||
   [[ ! -f "$addon_api_header" ]]; then
  echo "setup: installing npm packages (yoga-layout $yoga_version, node-addon-api)"
  # Packages already in npm's cache are taken from it without asking the
  # registry again.
  (cd "$root" && npm install --no-audit --no-fund --ignore-scripts --prefer-offline --loglevel=error >/dev/null)
fi
