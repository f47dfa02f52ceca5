#!/usr/bin/env bash
# A machine without libpq's development files: a program for an SQLite file
# (without tests) configures and builds nothing that needs libpq; one for a
# PostgreSQL server stops at configure time, naming the package to install.
#
#   check_without_libpq.sh <source dir> <scratch dir>
set -euo pipefail
source=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
# pkg-config is where the build looks for libpq: here it finds nothing.
export PKG_CONFIG_LIBDIR="$scratch/no-pkgconfig"

if ! cmake -S "$source" -B "$scratch/sqlite" -G Ninja -DBUILD_TESTING=OFF >"$scratch/sqlite.log" 2>&1; then
  echo "an SQLite build without tests failed to configure without libpq:" >&2
  cat "$scratch/sqlite.log" >&2
  exit 1
fi
if grep -q 'libmultiplayer_postgres\.so\|libpq\.so\|-lpq\b' "$scratch/sqlite/build.ninja"; then
  echo "an SQLite build without tests still builds the PostgreSQL engine or links libpq" >&2
  exit 1
fi

if cmake -S "$source" -B "$scratch/postgres" -G Ninja -DBUILD_TESTING=OFF -DSTORE_PROVIDER=PostgreSQL \
  -DSTORE_DATA_SOURCE=postgresql://db/multiplayer >"$scratch/postgres.log" 2>&1; then
  echo "a PostgreSQL build configured without libpq" >&2
  exit 1
fi
if ! grep -q 'needs libpq: install the package libpq-dev' "$scratch/postgres.log"; then
  echo "a PostgreSQL build without libpq failed without saying what to install:" >&2
  cat "$scratch/postgres.log" >&2
  exit 1
fi
echo "without libpq: the SQLite build configures without the engine; the PostgreSQL build names libpq-dev"
