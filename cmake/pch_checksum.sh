#!/bin/sh
# pch_checksum.sh <ccache> <compile command...>
# Runs the compile of a precompiled header (through ccache, the rest of the
# arguments) and writes the checksum of the header it made beside it, as
# <header>.gch.sum. ccache hashes that small file in place of the header
# itself for every unit that takes the header (pch_external_checksum): the
# headers are 90 to 180 MB in the instrumented build, and a unit's hit
# hashed its header twice: an instrumented build of the package from the
# cache read and hashed 11 GB for it (15 CPU-seconds of its compiles, 7 with
# the checksums). The checksum is removed before the compile and written
# whole after it, so a unit never finds one of another header; where none
# is found (a ccache without --checksum-file), ccache hashes the header
# itself.
ccache=$1
shift
header=
previous=
for argument do
  [ "$previous" = -o ] && header=$argument
  previous=$argument
done
case $header in
  *.gch) sum=$header.sum ;;
  *) exec "$@" ;;
esac
rm -f "$sum"
"$@" || exit
if "$ccache" --checksum-file "$header" > "$sum.partial" 2> /dev/null; then
  mv -f "$sum.partial" "$sum"
else
  rm -f "$sum.partial"
fi
