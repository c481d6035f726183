#!/usr/bin/env bash
# The main job: an optimised build of the engine and its Node.js module
# (build/release/vantor.node), the table of property keys of docs/api.md made
# from it, then an example that builds a scene and saves it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
"$root/scripts/build.sh" release
echo "Built the engine libraries and the Node.js module in $build"
# The reference's table of property keys comes from the module just built
# (a node test holds the committed table against the module).
node "$root/scripts/property_reference.js"
node "$root/scripts/api_reference.js"
node "$root/examples/save_scene.js"
