#!/usr/bin/env bash
# MULTIPLAYER_VERSION: a version that Windows Installer or Debian would
# misread stops the configure step with a message naming the setting; a good
# one becomes the project's version.
#
#   check_version.sh <source dir> <scratch dir>
set -uo pipefail
source=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
for bad in 1.0 1.0.0.1 v1.0.1 1.0.1-rc1 01.0.0 1.00.0 256.0.0 1.256.0 1.0.65536 "" 1.0.1~site; do
  if cmake -S "$source" -B "$scratch/bad" -G Ninja -DBUILD_TESTING=OFF "-DMULTIPLAYER_VERSION=$bad" >"$scratch/bad.log" 2>&1; then
    echo "FAILED: MULTIPLAYER_VERSION=\"$bad\" was taken"
    failures=$((failures + 1))
  elif ! grep -q "MULTIPLAYER_VERSION is \"$bad\": it must be three numbers" "$scratch/bad.log"; then
    echo "FAILED: MULTIPLAYER_VERSION=\"$bad\" was refused without saying why:"
    cat "$scratch/bad.log"
    failures=$((failures + 1))
  fi
  rm -rf "$scratch/bad"
done
if ! cmake -S "$source" -B "$scratch/good" -G Ninja -DBUILD_TESTING=OFF -DMULTIPLAYER_VERSION=255.255.65535 >"$scratch/good.log" 2>&1; then
  echo "FAILED: MULTIPLAYER_VERSION=255.255.65535 was refused:"
  cat "$scratch/good.log"
  failures=$((failures + 1))
elif ! grep -qx "CMAKE_PROJECT_VERSION:STATIC=255.255.65535" "$scratch/good/CMakeCache.txt"; then
  echo "FAILED: the project's version is not MULTIPLAYER_VERSION"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok: bad versions refused at configure time, a good one taken"
[ "$failures" -eq 0 ]
