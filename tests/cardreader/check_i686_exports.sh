#!/usr/bin/env bash
# Checks the 32-bit Tobrin.dll, the deliverable, which no test program can load here: exactly the seven
# undecorated names, each with its ordinal (ordinal base 1, so the table's index is ordinal - 1).
# Usage: check_i686_exports.sh PATH_TO_TOBRIN_DLL
set -euo pipefail
export LC_ALL=C # objdump translates its words in other locales
dll=$1
[ -f "$dll" ] || { echo "missing: $dll (scripts/build builds the i686 tree)"; exit 1; }
# Read whole before matching: a grep that stops early would break objdump's pipe under pipefail.
header=$(i686-w64-mingw32-objdump -f "$dll" 2>/dev/null || true)
[[ "$header" == *"file format pei-i386"* ]] || { echo "not a 32-bit DLL: $dll"; exit 1; }
table=$(i686-w64-mingw32-objdump -p "$dll")
actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | grep '^\s\+\[' |
  sed -E 's/^\s*\[ *([0-9]+)\] (.*)$/\1 \2/')
expected=$(printf '%s\n' "0 CreateUsbHid" "1 FindDev" "2 ReadCardKey" "3 ReadCardVol" "4 RemoveUsbHid" \
  "5 SetRunMode" "6 SetUpdateMode")
if [ "$actual" != "$expected" ]; then
  printf 'exports of %s differ\nexpected:\n%s\nactual:\n%s\n' "$dll" "$expected" "$actual"
  exit 1
fi
[[ "$table" == *"Ordinal Base 1"* ]] || { echo "ordinal base is not 1"; exit 1; }
echo "Tobrin.dll (i686): 7 exports with their ordinals"
