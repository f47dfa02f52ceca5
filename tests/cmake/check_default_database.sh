#!/usr/bin/env bash
# Which builds make their database file: one on the default Data Source (an
# SQLite file in the build folder) does, when the file is missing; one for
# any other file (a site's share, a path given on the command line) never
# does, nor one for a server. Only configured: build.ninja says what the
# build would run.
#
#   check_default_database.sh <source dir> <scratch dir>
set -euo pipefail
source=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

configure() {
  local name=$1
  shift
  cmake -S "$source" -B "$scratch/$name" -G Ninja -DBUILD_TESTING=OFF "$@" >"$scratch/$name.log" 2>&1 ||
    { echo "configuring $name failed:" >&2; cat "$scratch/$name.log" >&2; exit 1; }
}
# Whether build NAME has a step that makes FILE.
makes() {
  grep -qF -- "/multiplayer_make_database $2 " "$scratch/$1/build.ninja"
}

configure default
makes default "$scratch/default/data/multiplayer.mdb" ||
  { echo "a build on the default Data Source has no step that makes $scratch/default/data/multiplayer.mdb" >&2; exit 1; }

elsewhere="$scratch/share/multiplayer.mdb"
configure elsewhere -DSTORE_DATA_SOURCE="$elsewhere"
if grep -q -- '/multiplayer_make_database ' "$scratch/elsewhere/build.ninja"; then
  echo "a build for $elsewhere makes a database file:" >&2
  grep -- '/multiplayer_make_database ' "$scratch/elsewhere/build.ninja" >&2
  exit 1
fi
echo "the default Data Source is made by the build; $elsewhere is not"
