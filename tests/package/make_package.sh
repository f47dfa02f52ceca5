#!/usr/bin/env bash
# make_package.sh <source> <build> <root> <cmake arguments...>
#
# Builds the package the way a site does (scripts/package), in <build>, and
# unpacks its contents into <root>, where the checks and the program's run
# find them.
set -euo pipefail
source=$1 build=$2 root=$3
shift 3
mkdir -p "$build"
log="$build/package.log"
if ! MULTIPLAYER_PACKAGE_BUILD="$build" nice -n 10 "$source/scripts/package" "$@" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
deb=$(tail -n 1 "$log")
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
echo "$deb"
