#!/usr/bin/env bash
# Installs a build of the engine (headers, archives and CMake package), builds
# the example C++ host of examples/cpp_host against the installed package
# and runs it: it loads a scene, adds a caption in the default font (and the
# CJK fallback font) and a picture named relative to the scene's folder,
# exports a PNG and a PDF and plays a page's sound through ALSA's null PCM
# as the default output. The host reads the engine's bundle through the
# link its build makes beside it, to the installed one. Then it runs the
# host from folders named with each character a URI does not hold as
# itself (and one beyond ASCII), each holding the scene, the picture, a link
# to the bundle and the host, with a default output that does not open; and
# builds and runs the C++ hosts that the README and docs/ show.
# ctest runs it for the instrumented build, whose package compiles and
# links the host with the sanitizers: every run then ends with the leak
# check a host has, without suppressions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: scripts/cpp_host_test.sh <build folder>}" && pwd)
work="$build/cpp_host"
# The package is installed into a folder named with characters a checkout
# takes ('%' among them, which llvm-ar reads as a pattern in the name of the
# temporary file it writes an archive through).
install="$work/install 100% ü'(&)\$x,@=+"
rm -rf "$work"/install* "$work/star.png" "$work/star.pdf" "$work/version_probe"
mkdir -p "$work"
cmake --install "$build" --prefix "$install" >/dev/null
for library in qor_api qor_runtime; do
  if [[ ! -s $install/lib/lib$library.a ]]; then
    echo "cpp_host_test: the install made no $install/lib/lib$library.a" >&2
    exit 1
  fi
done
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
probe=$(cmake -S "$work/version_probe" -B "$work/version_probe/build" -DCMAKE_PREFIX_PATH="$install" \
  -DASKED="$((${version%%.*} + 1)).0")
if [[ -z $version || $probe != *"found 0, versions considered $version"* ]]; then
  echo "cpp_host_test: the package of version $version answered a request for the next major version: $probe" >&2
  exit 1
fi
cmake -S "$root/examples/cpp_host" -B "$work/build" -G Ninja -Uvantor_DIR -DCMAKE_PREFIX_PATH="$install" >/dev/null
cmake --build "$work/build"
if [[ ! -L "$work/build/bundle" || ! "$work/build/bundle" -ef "$install/share/vantor/bundle" ]]; then
  echo "cpp_host_test: $work/build/bundle is not a link to the installed bundle" >&2
  exit 1
fi
printf 'pcm.!default { type null }\n' >"$work/asound.conf"
# A default output that does not open, as on a machine without a sound
# card: the system's configuration (without the hooks that read the
# machine's and the user's own) with a card that does not exist as the
# default card.
{
  sed '/^@hooks \[/,/^\]/d' /usr/share/alsa/alsa.conf
  printf 'defaults.ctl.card 31\ndefaults.pcm.card 31\n'
} >"$work/no_device.conf"
# The leak check of a host: no suppressions of the checkout's.
host=(env -u LSAN_OPTIONS "ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}")
cp "$root/examples/cpp_host/star.scene" "$root/examples/cpp_host/logo.png" "$work/"
"${host[@]}" ALSA_CONFIG_PATH="$work/asound.conf" "$work/build/vantor_host" "$work/star.scene" "$work/star.png" \
  "$work/star.pdf" >"$work/host.out"
cat "$work/host.out"
if ! grep -q "played the page's sound" "$work/host.out"; then
  echo "cpp_host_test: the host did not play its sound through the null PCM" >&2
  exit 1
fi
# A PNG file of the page's 640 x 360 pixels, which pngcheck reads without a
# complaint, and a PDF that qpdf checks, embedding the CJK font.
pngcheck -q "$work/star.png"
signature=$(head -c 8 "$work/star.png" | od -An -tx1 | tr -d ' \n')
size=$(head -c 24 "$work/star.png" | tail -c 8 | od -An -tx1 | tr -d ' \n')
if [[ $signature != 89504e470d0a1a0a || $size != 0000028000000168 ]]; then
  echo "cpp_host_test: $work/star.png is not a 640 x 360 PNG ($signature, $size)" >&2
  exit 1
fi
qpdf --check "$work/star.pdf" >/dev/null
qpdf --qdf --object-streams=disable "$work/star.pdf" "$work/star_qdf.pdf"
if ! grep -aq '/CIDFontType0C' "$work/star_qdf.pdf"; then
  echo "cpp_host_test: $work/star.pdf embeds no CID-keyed font for its Han text" >&2
  exit 1
fi
# The C++ hosts of the README and docs/, as written (their code blocks,
# bindings/node/tests/docs_cpp_host.js), each built against the installed
# package with the bundle linked beside it and run, the leak check with it.
rm -rf "$work/docs_hosts"
mapfile -t docs_hosts < <(node "$root/bindings/node/tests/docs_cpp_host.js" "$work/docs_hosts")
if ((${#docs_hosts[@]} == 0)); then
  echo "cpp_host_test: the README and docs/ show no C++ host" >&2
  exit 1
fi
for folder in "${docs_hosts[@]}"; do
  if ! { cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_PREFIX_PATH="$install" && cmake --build "$folder/build" &&
    ln -s "$install/share/vantor/bundle" "$folder/build/bundle" &&
    "${host[@]}" ALSA_CONFIG_PATH="$work/asound.conf" "$folder/build/my_host"; } >"$folder/run.out" 2>&1; then
    echo "cpp_host_test: $(cat "$folder/source") did not build and run as written:" >&2
    tail -n 30 "$folder/run.out" >&2
    exit 1
  fi
done
# The folders of any name, each run at once, without sound.
rm -rf "$work/folders"
pids=()
names=('[' '{' '|' '"' '`' '^' '<' '\' $'\t' 'ü' '#' '?' ' ')
for i in "${!names[@]}"; do
  folder="$work/folders/host${names[$i]}1"
  mkdir -p "$folder"
  ln "$work/build/vantor_host" "$folder/vantor_host"
  ln -s "$install/share/vantor/bundle" "$folder/bundle"
  cp "$work/star.scene" "$work/logo.png" "$folder/"
  "${host[@]}" ALSA_CONFIG_PATH="$work/no_device.conf" "$folder/vantor_host" "$folder/star.scene" "$folder/star.png" \
    >"$work/folders/$i.out" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  if ! wait "${pids[$i]}" || ! grep -q 'no sound output: .*Initializing audio device failed' "$work/folders/$i.out" ||
    ! pngcheck -q "$work/folders/host${names[$i]}1/star.png" >/dev/null; then
    echo "cpp_host_test: the host in the folder host${names[$i]}1 failed:" >&2
    cat "$work/folders/$i.out" >&2
    failed=1
  fi
done
if ((failed)); then exit 1; fi
echo "cpp_host_test: the host built against the installed package exported a PNG and a PDF with text and a" \
  "picture, played its sound and did so in folders of any name, the docs' hosts ran as written, and the leak checks passed"
