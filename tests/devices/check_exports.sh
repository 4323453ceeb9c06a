#!/usr/bin/env bash
# Checks a device library on its file: built for the arch (the 32-bit deliverable, which no test program
# can load here, or the 64-bit one the tests load) and exporting exactly the given undecorated names.
# Usage: check_exports.sh i686|x86_64 PATH_TO_DLL NAME...
set -euo pipefail
export LC_ALL=C # objdump translates its words in other locales
arch=$1; dll=$2; shift 2
case $arch in
  i686) format="pei-i386" ;;
  x86_64) format="pei-x86-64" ;;
  *) echo "unknown arch: $arch"; exit 2 ;;
esac
[ -f "$dll" ] || { echo "missing: $dll (scripts/build builds the i686 tree)"; exit 1; }
# Read whole before matching: a grep that stops early would break objdump's pipe under pipefail.
header=$($arch-w64-mingw32-objdump -f "$dll" 2>/dev/null || true)
[[ "$header" == *"file format $format"* ]] || { echo "not an $arch DLL: $dll"; exit 1; }
table=$($arch-w64-mingw32-objdump -p "$dll")
actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | grep '^\s\+\[' |
  sed -E 's/^\s*\[ *[0-9]+\] (.*)$/\1/' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  printf 'exports of %s differ\nexpected:\n%s\nactual:\n%s\n' "$dll" "$expected" "$actual"
  exit 1
fi
echo "$(basename "$dll") ($arch): $# exports"
