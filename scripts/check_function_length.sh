#!/usr/bin/env bash
# Checks that no function of engine/, api/ or bindings/ runs over 100 lines,
# from the line its definition starts on to its closing brace, as Universal
# Ctags finds the definitions and their ends. A longer function is split
# into named steps (in its file, or in a small file named after the
# concept). Tests, benchmarks and fuzzers are not checked.
#
# Exit status: 0 when every function keeps to the limit, 1 otherwise (each
# longer one listed with its length, file, line and name), 2 without
# Universal Ctags (scripts/setup.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
limit=100

if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "check_function_length: needs Universal Ctags (the universal-ctags package; scripts/setup.sh installs it)" >&2
  exit 2
fi

sources=$(find engine api bindings -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) |
  grep -vE '(^|/)(tests|editing_tests|bench|fuzz)/' | LC_ALL=C sort)
count=$(wc -l <<< "$sources")
# One line per function definition: "<file> <first line> <last line> <name>".
long=$(ctags --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat='%F %n %e %N' -L - <<< "$sources" |
  awk -v limit="$limit" '$3 ~ /^[0-9]+$/ && $3 - $2 + 1 > limit { printf "%s:%s: %s runs %d lines\n", $1, $2, $4, $3 - $2 + 1 }' |
  LC_ALL=C sort)
if [[ -n "$long" ]]; then
  echo "$long"
  echo "check_function_length: a function over $limit lines (split it into named steps)" >&2
  exit 1
fi
echo "check_function_length: every function of the $count sources keeps to $limit lines"
