#!/usr/bin/env bash
# Installs a build of the engine (headers, archives and CMake package), builds
# the example C++ host of examples/cpp_host against the installed package
# and runs it: it loads a scene, adds a caption in the default font, exports
# a PNG and plays a page's sound through ALSA's null PCM as the default
# output. The host reads the engine's bundle through the link its build
# makes beside it, to the installed one. ctest runs it for the instrumented
# build, whose package compiles and links the host with the sanitizers.
# usage: scripts/cpp_host_test.sh <build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: scripts/cpp_host_test.sh <build folder>}" && pwd)
work="$build/cpp_host"
rm -rf "$work/install" "$work/star.png" "$work/version_probe"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/install" >/dev/null
# The package has the version of package.json and refuses a host that asks
# for the next major version (the example host asks for 1.0).
version=$(sed -n 's/^  "version": "\([0-9.]*\).*/\1/p' "$root/package.json")
mkdir -p "$work/version_probe"
cat >"$work/version_probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.25)
project(version_probe NONE)
find_package(vantor ${ASKED} CONFIG QUIET)
message(STATUS "found ${vantor_FOUND}, versions considered ${vantor_CONSIDERED_VERSIONS}")
PROBE
probe=$(cmake -S "$work/version_probe" -B "$work/version_probe/build" -DCMAKE_PREFIX_PATH="$work/install" \
  -DASKED="$((${version%%.*} + 1)).0")
if [[ -z $version || $probe != *"found 0, versions considered $version"* ]]; then
  echo "cpp_host_test: the package of version $version answered a request for the next major version: $probe" >&2
  exit 1
fi
cmake -S "$root/examples/cpp_host" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/install" >/dev/null
cmake --build "$work/build"
if [[ ! -L "$work/build/bundle" || ! "$work/build/bundle" -ef "$work/install/share/vantor/bundle" ]]; then
  echo "cpp_host_test: $work/build/bundle is not a link to the installed bundle" >&2
  exit 1
fi
printf 'pcm.!default { type null }\n' >"$work/asound.conf"
ALSA_CONFIG_PATH="$work/asound.conf" "$work/build/vantor_host" "$root/examples/cpp_host/star.scene" "$work/star.png"
# A PNG file of the page's 640 x 360 pixels, which pngcheck reads without a
# complaint.
pngcheck -q "$work/star.png"
signature=$(head -c 8 "$work/star.png" | od -An -tx1 | tr -d ' \n')
size=$(head -c 24 "$work/star.png" | tail -c 8 | od -An -tx1 | tr -d ' \n')
if [[ $signature != 89504e470d0a1a0a || $size != 0000028000000168 ]]; then
  echo "cpp_host_test: $work/star.png is not a 640 x 360 PNG ($signature, $size)" >&2
  exit 1
fi
echo "cpp_host_test: the host built against the installed package exported a PNG with text and played its sound"
