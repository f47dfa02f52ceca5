#!/usr/bin/env bash
# The program sites get: the preset `windows` (scripts/package-windows's
# build) makes a 32-bit Windows GUI program that needs no DLL beyond the
# system's own, carries its manifest and its icon MAINICON, and an MSI that
# installs that same program for every user under Program Files (x86). Read
# here, not run: the windows tests run the 32-bit build wherever this
# machine runs 32-bit programs.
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

# resources PROGRAM: the manifest and MAINICON in PROGRAM are the ones the
# build made (app/win32/CMakeLists.txt), and the manifest asks for what the
# program must have: version 6 of the common controls, the user's own rights.
resources() {
  local program=$1 out
  out=$(mktemp -d "$build/resources.XXXXXX")
  if ! wrestool -x --raw --type=24 --name=1 "$program" -o "$out/manifest.xml" 2>/dev/null || [ ! -s "$out/manifest.xml" ]; then
    fail "$program carries no application manifest"
  else
    cmp -s "$out/manifest.xml" "$build/app/win32/multiplayer.manifest" || fail "$program carries another manifest than the build's"
    grep -Eq 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$out/manifest.xml" ||
      fail "$program's manifest does not ask for version 6 of the common controls"
    grep -Eq 'level="asInvoker" uiAccess="false"' "$out/manifest.xml" ||
      fail "$program's manifest does not run it with the user's own rights"
  fi
  if ! wrestool -x --type=14 --name=MAINICON "$program" -o "$out/mainicon.ico" 2>/dev/null || [ ! -s "$out/mainicon.ico" ]; then
    fail "$program carries no icon MAINICON"
  else
    # The same pictures in the same sizes: the resource compiler lays the
    # file out anew, so the images are compared, not the files.
    mkdir "$out/shipped" "$out/built"
    icotool -x -o "$out/shipped" "$out/mainicon.ico" && icotool -x -o "$out/built" "$build/app/win32/mainicon.ico" ||
      fail "cannot read the icons"
    (cd "$out/shipped" && ls) | sed 's/^mainicon_//' >"$out/shipped.list"
    (cd "$out/built" && ls) | sed 's/^mainicon_//' >"$out/built.list"
    cmp -s "$out/shipped.list" "$out/built.list" || fail "$program's MAINICON has other sizes: $(tr '\n' ' ' <"$out/shipped.list")"
    while read -r image; do
      cmp -s "$out/shipped/mainicon_$image" "$out/built/mainicon_$image" || fail "$program's MAINICON differs at $image"
    done <"$out/built.list"
    grep -q '^1_64x64x32.png$' "$out/built.list" || fail "MAINICON lacks its 64-pixel picture"
  fi
  rm -rf "$out"
}
resources "$program"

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
  # What it installs is the program read above, stripped of its symbols,
  # resources and all.
  unpacked=$(mktemp -d "$build/msi.XXXXXX")
  (cd "$unpacked" && msiextract "$msi" >/dev/null) || fail "msiextract cannot unpack $msi"
  copy=$(find "$unpacked" -name multiplayer.exe | head -1)
  if [ -z "$copy" ]; then
    fail "no multiplayer.exe unpacked from the MSI"
  else
    cmp -s "$copy" "$build/multiplayer_msi/multiplayer.exe" || fail "the MSI's multiplayer.exe is not the program staged for it"
    resources "$copy"
  fi
  rm -rf "$unpacked"
fi
[ "$failures" -eq 0 ] && echo "ok: $program, $msi"
[ "$failures" -eq 0 ]
