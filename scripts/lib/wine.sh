# Sourced by scripts/test, scripts/wine-run and scripts/wine-prefix: wine for
# the Windows build's programs and tests, with one prefix (wine's Windows
# folder tree and registry) per test run, not per test: making one takes
# 15-25 s.
#
#   wine_dir DEFAULT              the folder that holds the run's prefixes:
#                                 $MULTIPLAYER_WINE_DIR when set (scripts/test
#                                 sets it), else DEFAULT
#   wine_arch PROGRAM             win32 or win64, as the program's header says
#   wine_prefix DIR ARCH          makes the prefix DIR/ARCH unless it is there
#                                 whole; prints its path
#   wine_env PREFIX               exports what wine needs to run in PREFIX
#                                 unattended
#   wine_loader ARCH              the wine that runs programs of ARCH; fails with
#                                 the reason when this machine cannot
#   wine_server_keep PREFIX       starts the prefix's wine server and services
#                                 for good, so that each program starts in a
#                                 fraction of a second (until wine_stop)
#   wine_stop DIR                 stops the wine servers of DIR's prefixes and
#                                 every program still running in them
#   wine_unc PREFIX SERVER SHARE FOLDER
#                                 \\SERVER\SHARE\... opens FOLDER/...
#   wine_drive PREFIX LETTER FOLDER
#                                 LETTER:\... opens FOLDER/...
#
# Settings (environment): MULTIPLAYER_WINEDEBUG (wine's WINEDEBUG, -all: no
# messages of wine's own); WINE_LOADER_DIR (/usr/lib/wine, where Debian keeps
# the loaders and servers of both architectures).

wine_fail() {
  echo "$*" >&2
  exit 1
}

wine_dir() {
  local dir=${MULTIPLAYER_WINE_DIR:-$1}
  [ -n "$dir" ] || wine_fail "no folder for wine's prefixes: set MULTIPLAYER_WINE_DIR"
  mkdir -p "$dir"
  (cd "$dir" && pwd)
}

# The machine field of the PE header: 014c for x86, 8664 for x86-64.
wine_arch() {
  local program=$1 offset machine
  [ -f "$program" ] || wine_fail "no such program: $program"
  offset=$(od -An -t u4 -j 60 -N 4 "$program" 2>/dev/null | tr -d ' ' || true)
  [ -n "$offset" ] && [ "$(od -An -c -j "$offset" -N 2 "$program" 2>/dev/null | tr -d ' ' || true)" = PE ] ||
    wine_fail "$program is not a Windows program"
  machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$program" 2>/dev/null | tr -d ' ' || true)
  case $machine in
  014c) echo win32 ;;
  8664) echo win64 ;;
  *) wine_fail "$program is for a machine wine does not run here (PE machine $machine)" ;;
  esac
}

wine_binary() {
  local name=$1 dir=${WINE_LOADER_DIR:-/usr/lib/wine}
  if [ -x "$dir/$name" ]; then
    echo "$dir/$name"
  else
    command -v "$name" || wine_fail "wine's $name not found: run scripts/install-deps windows"
  fi
}

# The 32-bit loader is Debian's /usr/lib/wine/wine (package wine32, of the
# i386 architecture) and nothing else: /usr/bin/wine is a wrapper that runs
# the 64-bit loader when wine32 is missing, so it answers on every machine.
# Whether the loader then runs is the kernel's business (some run no 32-bit
# programs), found here by running it.
wine_loader32() {
  local loader=${WINE_LOADER_DIR:-/usr/lib/wine}/wine why
  [ -x "$loader" ] ||
    wine_fail "wine's 32-bit loader $loader is not installed (package wine32 of the i386 architecture:" \
      "scripts/install-deps windows installs it), so this machine runs no 32-bit programs under wine; the" \
      "64-bit build (cmake --preset windows-x64) runs under wine64"
  if ! why=$("$loader" --version 2>&1); then
    wine_fail "this machine cannot run wine's 32-bit loader $loader ($(tail -n 1 <<<"$why" | sed 's/.*: //')):" \
      "its kernel runs no 32-bit programs, so no 32-bit Windows program runs here; the 64-bit build" \
      "(cmake --preset windows-x64) does"
  fi
  echo "$loader"
}

wine_loader() {
  case $1 in
  win32) wine_loader32 ;;
  win64) wine_binary wine64 ;;
  *) wine_fail "not a wine architecture: $1 (win32 or win64)" ;;
  esac
}

wine_server() {
  local dir=${WINE_LOADER_DIR:-/usr/lib/wine}
  if [ -x "$dir/wineserver64" ]; then
    echo "$dir/wineserver64"
  elif [ -x "$dir/wineserver32" ]; then
    echo "$dir/wineserver32"
  else
    wine_binary wineserver
  fi
}

wine_env() {
  local prefix=$1
  export WINEPREFIX=$prefix
  export WINEARCH=${prefix##*/}
  export WINEDEBUG=${MULTIPLAYER_WINEDEBUG:--all}
  # No offer to install .NET (mono) or a browser engine (gecko).
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # wine turns file names and arguments into Windows' UTF-16 through the
  # locale's character set: UTF-8, whatever the caller's locale.
  export LC_ALL=C.UTF-8
}

# A prefix is whole once .multiplayer-ready is in it; one that is not was
# left by a run that was stopped while making it, and is made again. Two
# runs that ask at once make it once (flock).
wine_prefix() {
  local dir=$1 arch=$2 prefix
  prefix="$dir/$arch"
  [ -f "$prefix/.multiplayer-ready" ] && {
    echo "$prefix"
    return 0
  }
  local loader
  loader=$(wine_loader "$arch") || exit 1
  (
    exec 9>"$dir/.$arch.lock"
    flock 9
    [ -f "$prefix/.multiplayer-ready" ] && exit 0
    rm -rf "$prefix"
    wine_env "$prefix"
    "$loader" wineboot -i >"$dir/$arch-wineboot.log" 2>&1 ||
      wine_fail "wineboot could not make the prefix $prefix:"$'\n'"$(tail -n 20 "$dir/$arch-wineboot.log")"
    # wineboot returns before the server has written the registry.
    "$(wine_server)" -w
    touch "$prefix/.multiplayer-ready"
  ) || exit 1
  echo "$prefix"
}

# A first program in a prefix also starts wine's services (about 10 s on
# a busy machine); they stay while the server does, so it is paid here. The
# server and the services hold no output of the caller's open: whoever reads
# it to its end would wait for them.
wine_server_keep() {
  local prefix=$1 loader
  loader=$(wine_loader "${prefix##*/}") || exit 1
  (
    wine_env "$prefix"
    # Fails when the prefix's server runs already, which is as good.
    "$(wine_server)" -p </dev/null >/dev/null 2>&1 || true
    "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1
  )
}

wine_stop() {
  local dir=$1 prefix
  for prefix in "$dir"/win32 "$dir"/win64; do
    [ -d "$prefix" ] || continue
    (
      wine_env "$prefix"
      "$(wine_server)" -k 2>/dev/null || true
      "$(wine_server)" -w 2>/dev/null || true
    )
  done
}

wine_unc() {
  local prefix=$1 server=$2 share=$3 folder=$4
  [[ "$server" =~ ^[A-Za-z0-9._-]+$ && "$share" =~ ^[A-Za-z0-9._$-]+$ ]] ||
    wine_fail "not a server and share name: $server $share"
  [ -d "$folder" ] || wine_fail "no such folder: $folder"
  # wine looks up \\server\share in dosdevices/unc without regard to case.
  mkdir -p "$prefix/dosdevices/unc/${server,,}"
  ln -sfn "$(cd "$folder" && pwd)" "$prefix/dosdevices/unc/${server,,}/${share,,}"
}

wine_drive() {
  local prefix=$1 letter=$2 folder=$3
  [[ "$letter" =~ ^[A-Za-z]$ ]] || wine_fail "not a drive letter: $letter"
  [[ "${letter,,}" != [cz] ]] || wine_fail "drive ${letter^^}: is wine's own"
  [ -d "$folder" ] || wine_fail "no such folder: $folder"
  ln -sfn "$(cd "$folder" && pwd)" "$prefix/dosdevices/${letter,,}:"
}
