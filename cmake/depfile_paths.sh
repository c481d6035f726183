#!/usr/bin/env bash
# depfile_paths.sh <checkout> <build folder> <compile command...>
# Runs a compile (through ccache, the rest of the arguments) and rewrites the
# dependency file it wrote (-MF <file>), in which the compiler names the
# files of the checkout and of the build folder by their absolute paths,
# escaped as make escapes a space, '#' and '$' only: Ninja reads a ', &, `
# or ^ of such a path as the end of a name, so it would record names of no
# file and compile the unit again at every build. The paths are written
# relative to the build folder, where Ninja runs the compiles (the files of
# the build folder by their path in it, the checkout's through the path from
# the build folder to the checkout), as they are in a dependency file that
# ccache gives back from its cache. cmake/DepfilePaths.cmake puts this before
# the compiles of a checkout or build folder whose path has such a character.
checkout=$1
build=$2
shift 2
depfile=
previous=
for argument do
  [[ $previous == -MF ]] && depfile=$argument
  previous=$argument
done
"$@" || exit
[[ -n $depfile && -f $depfile ]] || exit 0
# A path as the compiler writes it in a dependency file.
escaped() {
  local path=${1// /\\ }
  path=${path//$'\t'/\\$'\t'}
  path=${path//#/\\#}
  printf '%s' "${path//\$/\$\$}"
}
from_build=$(realpath -m --relative-to="$build" "$checkout")
text=$(<"$depfile")
text=${text//"$(escaped "$build/")"/}
text=${text//"$(escaped "$checkout/")"/"$from_build/"}
printf '%s\n' "$text" >"$depfile"
