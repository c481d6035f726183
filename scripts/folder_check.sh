#!/usr/bin/env bash
# Says whether a build can be made in a folder: the characters of its path
# that CMake, Ninja or the shell of the build's commands cannot take, one
# line each with the reason, and exit status 1; nothing and 0 when there is
# none.
#
#   scripts/folder_check.sh <folder>
#
# scripts/build.sh asks it of the checkout before it configures anything;
# the package's install step (scripts/install.js) asks it of the package's
# folder, and where that cannot be built in, builds in a folder of its own.
set -euo pipefail
folder=${1:?usage: scripts/folder_check.sh <folder>}
found=0
say() {
  found=1
  printf '%s\n' "$1"
}
[[ $folder == *'"'* ]] && say '" (a double quote): CMake writes the path unescaped into the CMake code of its compiler checks'
[[ $folder == *\\* ]] && say '\ (a backslash): CMake reads it in a path as a folder separator'
[[ $folder == *';'* ]] && say '; (a semicolon): CMake reads it as the separator of a list, so the path falls apart'
[[ $folder == *'#'* ]] && say '# (a number sign): CMake refuses it in the files a build command makes'
[[ $folder == *'|'* ]] && say '| (a vertical bar): Ninja reads it in a path as the start of a list of dependencies'
[[ $folder == *'<'* || $folder == *'>'* ]] &&
  say '< > (angle brackets): CMake refuses them in the names of the files it writes, where they would mark its generator expressions'
# CMake reads $ and the characters of a variable's name before a { as the
# start of a variable's reference.
variable='[$][A-Za-z0-9/_.+-]*[{]'
[[ $folder =~ $variable ]] &&
  say '$ before { (as in ${HOME} or $ENV{PATH}): CMake expands it as a variable in the CMake code of its compiler checks'
[[ $folder == *'$('* ]] &&
  say '$( (a dollar sign before a parenthesis): CMake takes it for a variable of make and writes it unescaped into Ninja'"'"'s rule that runs CMake again, which Ninja refuses'
[[ $folder == *'['* || $folder == *'?'* || $folder == *'*'* ]] &&
  say '[ ? * (pattern characters): CMake leaves them unquoted in compile commands, where the shell matches them against the names of other folders (and CMake'"'"'s package search fails below a [)'
[[ $folder == *$'\n'* ]] && say 'a line break: CMake and Ninja take it for the end of a line'
((found == 0))
