#!/usr/bin/env bash
# The program sites get: the preset `windows` (scripts/package-windows's
# build) makes a 32-bit Windows GUI program that needs no DLL beyond the
# system's own, and an MSI that installs it for every user under Program
# Files (x86). This machine may run no 32-bit code, so the program is read,
# not run: the 64-bit build of the same sources runs in the windows tests.
#
# usage: shipped_program_test.sh <repository root> <build folder>
set -uo pipefail
root=$1
build=$2
failures=0
fail() {
  echo "FAILED $1"
  failures=$((failures + 1))
}

rm -f "$build/CMakeCache.txt" "$build"/multiplayer-*.msi
cmake -S "$root" --preset windows -B "$build" -DSTORE_DATA_SOURCE='\\fileserver\shared\multiplayer.mdb' >/dev/null ||
  { echo "FAILED: the preset windows does not configure"; exit 1; }
cmake --build "$build" --target multiplayer multiplayer_msi -j 2 >"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; echo "FAILED: the preset windows does not build"; exit 1; }

program="$build/multiplayer.exe"
headers=$(i686-w64-mingw32-objdump -p "$program")
grep -q "file format pei-i386" <<<"$headers" || fail "the program is not a 32-bit (i386) PE file"
grep -Eq "^Subsystem[[:space:]]+0+2[[:space:]]" <<<"$headers" || fail "the program is not a Windows GUI program"

# Every DLL it imports is one of the system's: nothing of MinGW's runtime
# (libgcc, libstdc++, libwinpthread) or of SQLite's has to travel with it.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|ole32|oleaut32|shell32|shlwapi|advapi32|msvcrt|ws2_32|secur32|crypt32|bcrypt|imm32|uxtheme|version|winmm|msftedit|api-ms-win-.*)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports read from the program"
while read -r dll; do
  [ -z "$dll" ] || grep -Eq "$system_dlls" <<<"$dll" || fail "the program needs $dll beside it"
done <<<"$imports"

# The MSI: 32-bit, per machine, the program under Program Files.
msi=$(ls "$build"/multiplayer-*-x86.msi 2>/dev/null | head -1)
if [ -z "$msi" ]; then
  fail "no MSI multiplayer-<version>-x86.msi was made"
else
  summary=$(msiinfo suminfo "$msi")
  grep -q "Template: Intel;" <<<"$summary" || fail "the MSI is not for 32-bit Windows: $summary"
  files=$(msiinfo export "$msi" File)
  grep -q "multiplayer.exe" <<<"$files" || fail "the MSI carries no multiplayer.exe"
  directories=$(msiinfo export "$msi" Directory)
  grep -q "ProgramFilesFolder" <<<"$directories" || fail "the MSI does not install under Program Files"
  grep -q "ProgramFiles64Folder" <<<"$directories" && fail "the 32-bit MSI installs under the 64-bit Program Files"
fi
[ "$failures" -eq 0 ] && echo "ok: $program, $msi"
[ "$failures" -eq 0 ]
