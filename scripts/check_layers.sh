#!/usr/bin/env bash
# Checks that every project include in engine/, api/ and bindings/ follows the
# order of the areas: a file of an area includes only its own area and areas
# declared before it. The order is the order of the add_subdirectory lines in
# engine/CMakeLists.txt, followed by api, then bindings. An area's tests,
# benchmarks and fuzzers count as the area.
#
# An area built from folders that are themselves ordered (engine/designblocks/
# and engine/gfx/, whose CMakeLists.txt list them in QOR_<AREA>_FOLDERS) is
# checked the same way inside: a file of a folder includes only its own
# folder and the folders listed before it; the area's tests/, bench/ and
# fuzz/, and those inside its folders, come after every folder. A file of
# the area outside the listed folders fails.
#
# Includes that go against the order anyway are listed, area by area (or
# folder by folder: "designblocks/blocks/text -> designblocks/systems"), in
# scripts/check_layers_allowlist.txt with their reason. The list may only
# shrink: an entry that no include needs any more fails the check, and so
# does a list longer than today's.
#
# The binding talks to the facade only: a file of bindings/ includes its
# own files and the public headers of api/ (those of api/include/, included
# by their path below it), never an engine header nor one of the facade's
# own. The public headers stand on
# their own: they include each other and the engine's plain values only
# (engine/result/, engine/types/, the records of engine/model/ and the ids
# of engine/ecs/entity.h); what else a facade method names is declared
# opaquely.
#
# The link dependencies of the area libraries follow the same order: the
# DEPS of an area's qor_add_library name only areas declared before it. A
# folder that is a library of its own (qor_gfx_codec, made by
# engine/gfx/codec/CMakeLists.txt) links only the libraries of the folders
# listed before it; the area's own list above its folders may link them
# all. And
# whatever the order and the allowlist say, the links of all libraries
# (engine/ and api/) form no cycle: a cycle fails the check with its path.
#
# The facade translates (checks arguments, converts, calls one engine
# operation), so each source of api/ (.cpp and .h; its tests aside) includes
# at most api_include_ceiling engine headers ("engine/..."); a header's
# includes count for that header only. The public headers that re-export
# engine records to the binding count the same way: each is one concept
# within the ceiling, so none needs an exemption.
#
# Passes over the whole scene (bringing it up to date, every system once,
# the offscreen pass) are asked for only by operations and the areas above
# them; only the runtime runs the systems directly (see the rule below).
#
# Laid-out frames are read through the witness of the pass outside the
# pass itself (see the rule below).
#
# A pass whose witness its caller drops says why, on the line before (see
# the rule below).
#
# The facade's methods are defined in the sources named for their concern
# (see the rule below).
#
# Exit status: 0 when all includes follow the order, the passes are asked
# for where they may be, each dropped witness has its reason, the frames
# are read where they may be, the facade keeps under its ceiling and its
# methods stand in their concerns' sources, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
allowlist="scripts/check_layers_allowlist.txt"
max_entries=0
# The most engine includes of one api/ source. Only ever lowered.
api_include_ceiling=12
# The facade's public face: the headers a file of bindings/ may include are
# those of api/include/api/ (api/qor.h brings its concern headers,
# api/qor_<concern>_api.h, with it); they are included as "api/<name>.h".
# The folder is the list.
public_folder="api/include"
public_files=$(find "$public_folder" -name '*.h' | LC_ALL=C sort | tr '\n' ' ')

order=$(sed -n 's/^[[:space:]]*add_subdirectory(\([a-z_]*\)).*/\1/p' engine/CMakeLists.txt)
order="$order api bindings"

# The ordered folders of areas that have them: "<area>/<folder>" lowest first.
suborder=$(for list in engine/*/CMakeLists.txt; do
  area=$(basename "$(dirname "$list")")
  sed -n '/^set(QOR_[A-Z_]*_FOLDERS/,/)/p' "$list" | sed 's/#.*//; s/set(QOR_[A-Z_]*_FOLDERS//; s/)//' |
    tr -s ' \t\n' '\n' | sed '/^$/d' | sed "s|^|$area/|"
done | tr '\n' ' ')

# Every project include: "<file>:<line>:<included path>".
includes=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(engine|api|bindings)/' engine api bindings |
  sed -E 's/^([^:]*):([0-9]*):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2:\3/')

# Every link dependency on an area library: "<CMakeLists>:<line>:deps:qor_<area>"
# (or qor_<area>_<folder>, the library of an area's folder).
links=$(for list in engine/*/CMakeLists.txt engine/*/*/CMakeLists.txt; do
  [[ -f "$list" ]] || continue
  awk -v file="$list" '
    /qor_add_library\(/ { inlib = 1; start = NR }
    inlib {
      line = $0; sub(/#.*/, "", line)
      n = split(line, words, /[[:space:]()]+/)
      for (i = 1; i <= n; i++) if (words[i] ~ /^qor_/ && words[i] != "qor_add_library" && words[i] != "qor_yoga") print file ":" start ":deps:" words[i]
      if (line ~ /\)/) inlib = 0
    }' "$list"
done)

allowed=""
if [[ -f "$allowlist" ]]; then
  allowed=$(grep -v '^[[:space:]]*\(#\|$\)' "$allowlist" || true)
fi

awk -v order="$order" -v suborder="$suborder" -v allowed="$allowed" -v max="$max_entries" -v listfile="$allowlist" \
  -v public="$public_files" -v publicfolder="$public_folder" '
function area(path,    parts, n) {
  n = split(path, parts, "/")
  if (parts[1] == "engine") return (n > 2) ? parts[2] : "engine"
  return parts[1]
}
# The ordered folder of a file of an area that has them ("" for other
# areas): "<area>/tests" for its tests, benchmarks and fuzzers, "<area>/?"
# outside every listed folder.
function folder(path, a,    rest, dir) {
  if (!(a in hasfolders)) return ""
  rest = substr(path, length("engine/" a "/") + 1)
  dir = rest
  if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
  if (dir ~ /(^|\/)(tests|bench|fuzz)(\/|$)/) return a "/tests"
  if ((a "/" dir) in subrank) return a "/" dir
  return a "/?"
}
BEGIN {
  n = split(order, names, " ")
  for (i = 1; i <= n; i++) rank[names[i]] = i
  # A public header by its file and by the path it is included by.
  n = split(public, names, /[[:space:]]+/)
  for (i = 1; i <= n; i++) {
    if (names[i] == "") continue
    publicfile[names[i]] = 1
    publicheader[substr(names[i], length(publicfolder "/") + 1)] = 1
  }
  n = split(suborder, names, " ")
  for (i = 1; i <= n; i++) {
    subrank[names[i]] = i
    split(names[i], parts, "/")
    hasfolders[parts[1]] = 1
    subrank[parts[1] "/tests"] = n + 1
    # The library of the folder, qor_<area>_<folder>.
    lib = names[i]; gsub(/\//, "_", lib)
    sublib[lib] = names[i]
  }
  entries = split(allowed, lines, "\n")
  for (i = 1; i <= entries; i++) {
    if (lines[i] == "") continue
    hash = index(lines[i], "#")
    reason = (hash > 0) ? substr(lines[i], hash + 1) : ""
    entry = (hash > 0) ? substr(lines[i], 1, hash - 1) : lines[i]
    gsub(/[[:space:]]+/, " ", entry); sub(/^ /, "", entry); sub(/ $/, "", entry)
    if (reason !~ /[^[:space:]]/) { printf "%s: \"%s\" gives no reason\n", listfile, entry; bad = 1 }
    split(entry, pair, " -> ")
    key = pair[1] " -> " pair[2]
    allow[key] = 1
    listed++
  }
}
{
  split($0, f, ":")
  file = f[1]; line = f[2]; target = f[3]
  from = area(file); to = area(target)
  if (target == "deps") {
    to = f[4]; sub(/^qor_/, "", to)
    tofolder = ""
    if (!(to in rank) && (to in sublib)) { tofolder = sublib[to]; split(tofolder, parts, "/"); to = parts[1] }
    if (from == to) {
      fromfolder = folder(file, from)
      if (tofolder == "" || fromfolder == "" || fromfolder ~ /\/\?$/) next
      if (subrank[tofolder] <= subrank[fromfolder]) next
      key = fromfolder " -> " tofolder
      if (key in allow) { used[key] = 1; next }
      printf "%s:%s: links %s (%s: listed after %s)\n", file, line, f[4], tofolder, fromfolder
      bad = 1
      next
    }
    if (!(to in rank)) next
    if (rank[to] < rank[from]) next
    key = from " -> " to
    if (key in allow) { used[key] = 1; next }
    printf "%s:%s: links qor_%s (declared after %s)\n", file, line, to, from
    bad = 1
    next
  }
  if (file in publicfile && target ~ /^(engine|api)\//) {
    if (target in publicheader || target ~ /^engine\/(result|types|model)\// || target == "engine/ecs/entity.h") next
    printf "%s:%s: includes %s (a public header of the facade includes public headers and plain values only)\n", file, line, target
    bad = 1
    next
  }
  if (from == "bindings" && to != "bindings") {
    if (to != "api") {
      printf "%s:%s: includes %s (%s: the binding includes only the facade, api/)\n", file, line, target, to
      bad = 1
    } else if (!(target in publicheader)) {
      printf "%s:%s: includes %s (api: not a public header of the facade)\n", file, line, target
      bad = 1
    }
    next
  }
  if (from == to) {
    fromfolder = folder(file, from); tofolder = folder(target, to)
    if (fromfolder == "" || fromfolder == tofolder) next
    if (fromfolder ~ /\/\?$/) { printf "%s:%s: file outside every folder listed for %s\n", file, line, from; bad = 1; next }
    if (tofolder ~ /\/\?$/) { printf "%s:%s: includes %s, outside every folder listed for %s\n", file, line, target, to; bad = 1; next }
    if (subrank[tofolder] <= subrank[fromfolder]) next
    key = fromfolder " -> " tofolder
    if (key in allow) { used[key] = 1; next }
    printf "%s:%s: includes %s (%s: listed after %s)\n", file, line, target, tofolder, fromfolder
    bad = 1
    next
  }
  if (!(from in rank)) { printf "%s:%s: file outside every declared area (%s)\n", file, line, from; bad = 1; next }
  if (!(to in rank)) { printf "%s:%s: includes %s, outside every declared area\n", file, line, target; bad = 1; next }
  wrong = ""
  if (rank[to] > rank[from]) wrong = "declared after " from
  if (wrong == "") next
  key = from " -> " to
  if (key in allow) { used[key] = 1; next }
  printf "%s:%s: includes %s (%s: %s)\n", file, line, target, to, wrong
  bad = 1
}
END {
  for (key in allow) {
    if (!(key in used)) { printf "%s: \"%s\" is needed no more; remove it\n", listfile, key; bad = 1 }
  }
  if (listed > max) { printf "%s: %d entries, at most %d allowed\n", listfile, listed, max; bad = 1 }
  exit bad
}' <<< "$includes
$links" || { echo "check_layers: includes against the area order (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: all includes follow the area order"

# Every link of a library built by qor_add_library: "qor_<library> qor_<dep>".
edges=$(for list in engine/*/CMakeLists.txt engine/*/*/CMakeLists.txt api/CMakeLists.txt; do
  [[ -f "$list" ]] || continue
  awk '
    /qor_add_library\(/ { inlib = 1; lib = $0; sub(/.*qor_add_library\([[:space:]]*/, "", lib); sub(/[[:space:])].*/, "", lib); lib = "qor_" lib }
    inlib {
      line = $0; sub(/#.*/, "", line)
      n = split(line, words, /[[:space:]()]+/)
      for (i = 1; i <= n; i++) if (words[i] ~ /^qor_/ && words[i] != "qor_add_library" && words[i] != lib) print lib, words[i]
      if (line ~ /\)/) inlib = 0
    }' "$list"
done)
# The first cycle a depth-first walk of the links meets, as a path.
cycle=$(awk '
function visit(v,    targets, n, i, w, k, path) {
  state[v] = 1; stack[++depth] = v
  n = split(links[v], targets, " ")
  for (i = 1; i <= n && found == ""; i++) {
    w = targets[i]
    if (state[w] == 1) {
      for (k = depth; stack[k] != w; k--) {}
      path = stack[k]
      for (k++; k <= depth; k++) path = path " -> " stack[k]
      found = path " -> " w
    } else if (state[w] == 0) visit(w)
  }
  depth--; state[v] = 2
}
{ links[$1] = links[$1] " " $2; if (!($1 in state)) { state[$1] = 0; order[++count] = $1 } }
END { for (i = 1; i <= count && found == ""; i++) if (state[order[i]] == 0) visit(order[i]); print found }' <<< "$edges")
if [[ -n "$cycle" ]]; then
  echo "library links form a cycle: $cycle"
  echo "check_layers: the library links form a cycle (see docs/architecture.md)" >&2
  exit 1
fi
echo "check_layers: the library links form no cycle"

# Only operations and the areas above it run the whole scene. Below them
# no source names a pass over it (they take the witness entities::UpToDate
# from their callers instead); the entities area declares the passes. And
# only the runtime, which implements the scene passes, runs the systems
# directly (SystemService::runSystems, defined in entities). Tests,
# benchmarks and fuzzers of an area may set up passes of their own.
run_names='bringSceneUpToDate|runEverySystem|runOffscreenPass|bringUpToDate|runSystems'
lowest_runner=operations
runs=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "\b($run_names)\b" engine api bindings |
  grep -vE '^[^:]*/(tests|bench|fuzz)/' | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' || true)
if [[ -n "$runs" ]]; then
  awk -v order="$order" -v lowest="$lowest_runner" '
  BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
  {
    split($0, f, ":"); file = f[1]; line = f[2]
    n = split(file, parts, "/")
    area = (parts[1] == "engine" && n > 2) ? parts[2] : parts[1]
    if (area == "entities" && file ~ /^engine\/entities\/(scene_passes|system_service|up_to_date)\.(h|cpp)$/) next
    if ($0 ~ /runSystems/ && area != "runtime") {
      printf "%s:%s: runs the systems directly (only the runtime does; ask the scene passes)\n", file, line
      bad = 1
    }
    if (rank[area] < rank[lowest]) {
      printf "%s:%s: names a pass over the whole scene (%s is below %s: take an entities::UpToDate)\n", file, line, area, lowest
      bad = 1
    }
  }
  END { exit bad }' <<< "$runs" || { echo "check_layers: a pass over the whole scene below the operations (see docs/architecture.md)" >&2; exit 1; }
fi
echo "check_layers: only operations and the areas above them run the whole scene"

# The hit data (a block's hit geometry, HitTestData, and the alpha coverage
# of its image fill, HitTestAlphaCoverage) is read from the registry only by
# what writes it and by the one reader of the geometry: the hit-test systems
# (with the record of pending geometry and the index of a parent's children
# they search), the block types' geometry builders in designblocks, the
# system that computes the coverage, and engine/hittest/hit_geometry.cpp,
# through which everything else asks (it builds what is pending first).
# Tests, benchmarks and fuzzers of an area may read it.
hit_data_names='HitTestData|HitTestAlphaCoverage'
hit_data_reads='tryGet|get|getOrEmplace|allOf|anyOf|noneOf|view|storage|findStorage|patch|replace|contains'
hit_data_owners='^engine/hittest/(hit_test_system|hit_test_data_systems|selection_hit_test_data_system|pending_hit_test_data|child_hit_index|hit_geometry)\.cpp$'
hit_data_owners="$hit_data_owners|^engine/designblocks/.*hit_test_data[a-z_]*\.cpp\$|^engine/render/alpha_coverage_system\.cpp\$"
hit_reads=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  "\b($hit_data_reads)[[:space:]]*<[^>;]*\b($hit_data_names)\b" engine api bindings |
  grep -vE '^[^:]*/(tests|bench|fuzz)/' | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' || true)
hit_bad=0
while IFS= read -r hit; do
  [[ -z "$hit" ]] && continue
  file=${hit%%:*}
  [[ "$file" =~ $hit_data_owners ]] && continue
  rest=${hit#*:}
  echo "$file:${rest%%:*}: reads hit data from the registry (ask engine/hittest/hit_geometry.h for a block's geometry)"
  hit_bad=1
done <<< "$hit_reads"
(( hit_bad == 0 )) || { echo "check_layers: hit data read outside the systems that write it (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: hit data is read only by the systems that write it and its reader"

# A pass answers with its witness. A caller that drops it (QOR_TRY_VOID,
# a cast to void, a test of hasValue() alone) reads nothing derived after
# the pass through it, and says why on the line before, in a // comment
# (nothing derived is read after it, or what is read is read by a pass of
# its own). The scene passes themselves (engine/entities/, engine/runtime/)
# are left out. A door that answers the witness of the pass it runs, or a
# record holding it (a struct with an entities::UpToDate member, such as
# the frame a laid-out read answers with), counts as a pass: the doors are
# the functions declared with such a result, found by their declarations.
witness_holders=$(grep -rlE --include='*.h' --include='*.cpp' '^[[:space:]]*entities::UpToDate [A-Za-z_]+;' engine api |
  xargs -r awk '/^[[:space:]]*struct [A-Za-z_]+[[:space:]]*\{/ { name = $2 }
    /^[[:space:]]*entities::UpToDate [A-Za-z_]+;/ && name != "" { print name } /^};/ { name = "" }' | sort -u | paste -sd'|' || true)
witness_doors=$(grep -rhoE --include='*.h' --include='*.cpp' \
  "Result<(std::optional<)?((entities::)?UpToDate${witness_holders:+|$witness_holders})>?>[[:space:]]+[A-Za-z_]+\(" engine api |
  sed -E 's/.*[[:space:]]([A-Za-z_]+)\($/\1/' | sort -u | paste -sd'|' || true)
pass_calls=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  "\\b(bringSceneUpToDate|runEverySystem|runOffscreenPass${witness_doors:+|$witness_doors})\\(" engine api bindings |
  grep -vE '^[^:]*/(tests|editing_tests|bench|fuzz)/' | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' |
  grep -vE '^engine/(entities|runtime)/' || true)
drop_bad=0
while IFS= read -r hit; do
  [[ -z "$hit" ]] && continue
  [[ "$hit" =~ QOR_TRY_VOID|\(void\)|\)\.hasValue\(\) ]] || continue
  file=${hit%%:*}
  line=$(cut -d: -f2 <<< "$hit")
  (( line > 1 )) && sed -n "$((line - 1))p" "$file" | grep -qE '^[[:space:]]*//' && continue
  echo "$file:$line: drops the witness of its pass without a reason (say why in a // comment on the line before)"
  drop_bad=1
done <<< "$pass_calls"
(( drop_bad == 0 )) || { echo "check_layers: a pass's witness dropped without a reason (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: every pass that drops its witness says why"

# A block's laid-out frame (designblocks::DesignBlockFrame) is derived by
# the pass over the scene. Outside the pass, code asks a
# designblocks::LaidOutScene, made from the witness entities::UpToDate that
# the pass answered with, and takes no frame from the registry (no get,
# tryGet, view, allOf, anyOf nor a write of the component). The pass reads
# and writes the component directly:
# - the systems: a file named *_system, a file that declares a system (or
#   whose header of the same name does), and engine/designblocks/systems/;
# - the areas the systems are built from (frame_pass_areas): the block types
#   with their model and actions, the layout, the drawing and the
#   interactive editing, but an editor file whose header the facade
#   includes (the facade calls it outside a pass). A file belongs to an area
#   by its folder alone, whatever namespaces its code is in: an editing
#   helper beside the operations reads frames as the operations do;
# - the hit-test systems' own record of the geometry they left to build
#   (frame_pass_files): the data systems note the blocks and the record
#   builds them when the geometry is first asked for, which is the rest of
#   those systems' run, over the frames the pass laid out;
# - the reader itself (frame_reader).
# The view of the pass in progress (LaidOutScene::duringPass), which a
# system hands to a helper that the operations call too, is made only where
# the frame may be read directly, by the runner that schedules the systems
# (engine/runtime/), and by a watcher of the frame's writes (a file that
# connects to onConstruct/onUpdate of DesignBlockFrame).
# Tests, benchmarks and fuzzers of an area may read frames as they like.
frame_pass_areas="designblocks layout render editor"
frame_pass_files="engine/hittest/pending_hit_test_data.cpp"
frame_reader="engine/designblocks/base/laid_out_scene.cpp"
frame_verbs='get|tryGet|view|allOf|anyOf|patch|replace|emplace|emplaceOrReplace|getOrEmplace|remove|storage'
frame_access="\\b($frame_verbs)<[^<>;()]*\\bDesignBlockFrame\\b"
facade_headers=$(grep -rhoE --exclude-dir=tests '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/editor/[^"]*\.h"' api |
  sed -E 's/.*"(engine\/editor\/[^"]*)\.h"/\1/' | sort -u | tr '\n' ' ')
frame_in_pass='\bLaidOutScene::duringPass\('
frame_reads=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$frame_access|$frame_in_pass" engine api bindings |
  grep -vE '^[^:]*/(tests|editing_tests|bench|fuzz)/' | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' || true)
frame_bad=0
while IFS= read -r hit; do
  [[ -z "$hit" ]] && continue
  file=${hit%%:*}
  [[ "$file" == "$frame_reader" ]] && continue
  [[ " $frame_pass_files " == *" $file "* ]] && continue
  [[ "$file" == engine/designblocks/systems/* ]] && continue
  [[ "$file" =~ _system\.(h|hpp|cpp|cc)$ ]] && continue
  stem=${file%.*}
  if grep -qE 'public[[:space:]]+(entities::)?System<' "$file" "$stem.h" 2>/dev/null; then continue; fi
  area=$(awk -F/ '{ print ($1 == "engine" && NF > 2) ? $2 : $1 }' <<< "$file")
  if [[ "$hit" =~ $frame_in_pass ]]; then
    [[ "$area" == runtime ]] && continue
    grep -qE '\bon(Construct|Update)<[^<>;()]*\bDesignBlockFrame>' "$file" && continue
  fi
  if [[ " $frame_pass_areas " == *" $area "* ]]; then
    if [[ "$area" != editor || " $facade_headers " != *" $stem "* ]]; then continue; fi
  fi
  if [[ "$hit" =~ $frame_in_pass ]]; then
    echo "$file:$(cut -d: -f2 <<< "$hit"): makes the view of the pass in progress outside the pass" \
      "(make the designblocks::LaidOutScene from the witness)"
  else
    echo "$file:$(cut -d: -f2 <<< "$hit"): takes DesignBlockFrame from the registry outside the pass" \
      "(ask a designblocks::LaidOutScene made from the witness)"
  fi
  frame_bad=1
done <<< "$frame_reads"
(( frame_bad == 0 )) || { echo "check_layers: a laid-out frame read outside the pass (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: laid-out frames are read through the witness outside the pass"

# The facade's own sources: every source of api/, in its folders by
# concern, but the public headers and the tests.
facade_sources=$(find api \( -path api/include -o -path api/tests \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
  LC_ALL=C sort | tr '\n' ' ')
over=0
for source in $facade_sources $public_files; do
  count=$(grep -cE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/' "$source" || true)
  if (( count > api_include_ceiling )); then
    echo "$source: $count engine includes, at most $api_include_ceiling allowed"
    over=1
  fi
done
(( over == 0 )) || { echo "check_layers: the facade includes too much of the engine (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: every api/ source includes at most $api_include_ceiling engine headers"

# The facade's methods stand in the concern their files name. A concern is
# the class QOR<Concern>Api of api/include/api/qor_<concern>_api.h (its
# name in snake case: QORFillsEffectsApi is fills_effects); a source of api/
# belongs to the longest concern its file name begins with (qor_<concern>.cpp
# or qor_<concern>_<topic>.cpp, in whichever folder of api/ it stands) and
# defines methods of that concern only. A source named for no concern
# defines none.
concerns=$(grep -hoE '^class QOR[A-Za-z]+Api\b' $public_files | sed 's/^class QOR//; s/Api$//' |
  sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z' | LC_ALL=C sort -u | tr '\n' ' ')
definitions=$(grep -nE '^[A-Za-z].*\bQOR[A-Za-z]+Api::[A-Za-z_]+\(' $(tr ' ' '\n' <<< "$facade_sources" | grep '\.cpp$') || true)
awk -v concerns="$concerns" '
function snake(name,    out, i, c) {
  out = ""
  for (i = 1; i <= length(name); i++) {
    c = substr(name, i, 1)
    if (c ~ /[A-Z]/ && i > 1) out = out "_"
    out = out tolower(c)
  }
  return out
}
BEGIN { n = split(concerns, names, " ") }
{
  split($0, f, ":"); file = f[1]; line = f[2]
  match($0, /QOR[A-Za-z]+Api::[A-Za-z_]+\(/)
  qualified = substr($0, RSTART, RLENGTH - 1)
  split(qualified, parts, "::")
  concern = snake(substr(parts[1], 4, length(parts[1]) - 6))
  stem = file; sub(/^.*\//, "", stem); sub(/^qor_/, "", stem); sub(/\.cpp$/, "", stem)
  owner = ""
  for (i = 1; i <= n; i++) {
    if ((stem == names[i] || index(stem, names[i] "_") == 1) && length(names[i]) > length(owner)) owner = names[i]
  }
  if (owner == concern) next
  if (owner == "") printf "%s:%s: defines %s, a method of the %s concern, in a source named for none (api/<folder>/qor_%s_<topic>.cpp)\n", file, line, qualified, concern, concern
  else printf "%s:%s: defines %s, a method of the %s concern, in a source of the %s concern\n", file, line, qualified, concern, owner
  bad = 1
}
END { exit bad }' <<< "$definitions" || { echo "check_layers: a facade method outside the sources of its concern (see docs/architecture.md)" >&2; exit 1; }
echo "check_layers: every facade method stands in a source of its concern"
