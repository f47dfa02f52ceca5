#!/usr/bin/env bash
# The wine harness of the Windows build's tests (scripts/wine-run,
# scripts/wine-prefix): a prefix made on first use, a program's exit code and
# output, what a UNC path and a drive letter reach, a program that is not one,
# and the 32-bit loader on a machine that cannot run it.
#
# usage: wine_test.sh <repository root>
set -uo pipefail
root=$1
work=$(mktemp -d /tmp/multiplayer-wine-test.XXXXXX)
export MULTIPLAYER_WINE_DIR="$work/wine"
trap '"$root/scripts/wine-prefix" stop; rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS TEXT COMMAND...: COMMAND must end with STATUS and say TEXT.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  local output got
  output=$("$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAILED $name: status $got (expected $status), output:"$'\n'"$output"$'\n'"(expected to contain: $text)"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

# file_has NAME FILE TEXT: FILE holds TEXT in UTF-16, as file_writer writes it.
file_has() {
  local name=$1 file=$2 text=$3
  if [ -f "$file" ] && [ "$(iconv -f UTF-16LE -t UTF-8 "$file")" = "$text" ]; then
    echo "ok $name"
  else
    echo "FAILED $name: $file does not hold \"$text\""
    failures=$((failures + 1))
  fi
}

for arch in x86_64 i686; do
  "$arch-w64-mingw32-g++-posix" -std=c++20 -O2 -static -municode \
    "$root/tests/scripts/file_writer.cpp" -o "$work/file_writer_$arch.exe" ||
    { echo "FAILED: cannot build file_writer for $arch (run scripts/install-deps windows)"; exit 1; }
done
wine_run="$root/scripts/wine-run"
prefix="$root/scripts/wine-prefix"

# The first program makes the prefix; the server then stays for the others.
expect RunsInAPrefixMadeOnFirstUse 2 "usage: file_writer PATH TEXT" "$wine_run" "$work/file_writer_x86_64.exe"
expect KeepsTheServer 0 "" "$prefix" keep win64

mkdir -p "$work/share/sub" "$work/drive"
expect MapsAShare 0 "" "$prefix" unc win64 FileServer Shared "$work/share"
expect WritesThroughUncPath 0 "" "$wine_run" "$work/file_writer_x86_64.exe" '\\FILESERVER\shared\sub\unc.txt' "through UNC"
file_has UncPathReachesTheFolder "$work/share/sub/unc.txt" "through UNC"
# Whatever the caller's locale, text reaches the program whole.
expect WritesThroughForwardSlashes 0 "" \
  env LC_ALL=C "$wine_run" "$work/file_writer_x86_64.exe" '//fileserver/Shared/slashes.txt' "grüße"
file_has ForwardSlashesReachTheFolder "$work/share/slashes.txt" "grüße"
expect UnmappedShareFails 3 'cannot create \\otherserver\shared\x.txt' \
  "$wine_run" "$work/file_writer_x86_64.exe" '\\otherserver\shared\x.txt' "lost"

expect MapsADrive 0 "" "$prefix" drive win64 S "$work/drive"
expect WritesThroughDriveLetter 0 "" "$wine_run" "$work/file_writer_x86_64.exe" 'S:\letter.txt' "on S:"
file_has DriveLetterReachesTheFolder "$work/drive/letter.txt" "on S:"
expect RefusesWinesOwnDrive 1 "drive C: is wine's own" "$prefix" drive win64 c "$work/drive"

printf 'MZ but nothing more' >"$work/fake.exe"
expect RefusesANonWindowsFile 1 "is not a Windows program" "$wine_run" "$work/fake.exe"

# A 32-bit program runs where this machine runs wine's 32-bit loader. Where
# it cannot, it is refused with the reason: proven here, on any machine, with
# a loader folder that has no 32-bit loader and one whose loader the kernel
# cannot run, since /usr/bin/wine (Debian's wrapper) must never stand in.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  expect Runs32BitProgram 2 "usage: file_writer PATH TEXT" "$wine_run" "$work/file_writer_i686.exe"
else
  echo "ok Runs32BitProgram: not tried, this machine does not run /usr/lib/wine/wine"
fi
mkdir -p "$work/loaders/none" "$work/loaders/unrunnable"
expect Refuses32BitProgramWithoutItsLoader 1 "loaders/none/wine is not installed (package wine32" \
  env WINE_LOADER_DIR="$work/loaders/none" "$wine_run" "$work/file_writer_i686.exe"
printf '#!/bin/sh\necho "$0: cannot execute binary file: Exec format error" >&2\nexit 126\n' \
  >"$work/loaders/unrunnable/wine"
chmod +x "$work/loaders/unrunnable/wine"
expect Refuses32BitProgramWithTheReason 1 "(Exec format error): its kernel runs no 32-bit programs" \
  env WINE_LOADER_DIR="$work/loaders/unrunnable" "$wine_run" "$work/file_writer_i686.exe"

[ "$failures" -eq 0 ]
