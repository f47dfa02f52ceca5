# Sourced by scripts/windows-deps: Debian's source packages, fetched with
# apt-get source and built once into a cache folder named after the source
# version, so that a later build finds them ready.
#
#   debian_source_cache
#       the cache's root: $MULTIPLAYER_CACHE, else $XDG_CACHE_HOME/multiplayer,
#       else ~/.cache/multiplayer
#   debian_source_build --package PACKAGE --binary BINARY --folder FOLDER
#                       --prefix PREFIX [--suffix SUFFIX] -- COMMAND...
#       prints FOLDER/PREFIX<version>SUFFIX, made by "COMMAND... DEST SOURCE"
#       unless it is there already. DEST is the empty folder the command fills,
#       SOURCE the unpacked source package (the command's working folder). The
#       command is a program of its own, not a function: a function called
#       where its failure is tested would run on past a failing step. The
#       version is that of the source of the installed binary package BINARY
#       (so that Windows gets what the Linux build links), else the newest the
#       deb-src lists know; when its files cannot be fetched (a security
#       suite's pool may answer 404), each older version they list in turn.
#
# A cache entry is whole or absent: the command fills a temporary folder that
# is renamed to the entry's name only when it succeeded, under a lock
# (flock) that a second build of the same entry waits for. A failed build is
# kept as FOLDER/.NAME.failed, with its log, for a look; nothing uses it.
# A version whose files could not be fetched is not asked for again for a
# day (a marker in the cache's debian-source folder).

# What debian_source_make answers besides 0 (the entry is there).
debian_source_build_failed=1
debian_source_not_fetched=2

debian_source_cache() {
  echo "${MULTIPLAYER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/multiplayer}"
}

debian_source_fail() {
  echo "$*" >&2
  exit 1
}

# The source version of the installed binary package, when it comes from
# that source package.
debian_source_installed() {
  local package=$1 binary=$2 installed
  installed=$(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary" 2>/dev/null | head -n 1 || true)
  [ "${installed%% *}" != "$package" ] || echo "${installed#* }"
}

# Every version the source lists know, newest first.
debian_source_listed() {
  local package=$1 listed v sorted=()
  listed=$(apt-cache showsrc "$package" 2>/dev/null | sed -n "/^Package: $package\$/,/^\$/s/^Version: //p" | sort -u)
  # Newest first, in Debian's own order of versions.
  for v in $listed; do
    local i=${#sorted[@]}
    sorted+=("$v")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i - 1]}" lt "$v"; do
      sorted[i]=${sorted[i - 1]}
      i=$((i - 1))
    done
    sorted[i]=$v
  done
  [ ${#sorted[@]} -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

debian_source_check_apt() {
  local package=$1
  if ! grep -Eqs '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    debian_source_fail "no deb-src entry in apt's sources, so $package's source cannot be fetched: run scripts/install-deps windows"
  fi
  [ -n "$(debian_source_listed "$package")" ] ||
    debian_source_fail "apt knows no source package $package: run scripts/install-deps windows (it runs apt-get update)"
}

# Downloads and unpacks PACKAGE=VERSION into DIR; prints the unpacked folder.
debian_source_fetch() {
  local package=$1 version=$2 dir=$3
  (cd "$dir" && apt-get source -q "$package=$version") >"$dir/fetch.log" 2>&1 || return 1
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

debian_source_build() {
  local package="" binary="" folder="" prefix="" suffix=""
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ $# -ge 2 ] || debian_source_fail "debian_source_build: $1 needs a value"
    case $1 in
    --package) package=$2 ;;
    --binary) binary=$2 ;;
    --folder) folder=$2 ;;
    --prefix) prefix=$2 ;;
    --suffix) suffix=$2 ;;
    *) debian_source_fail "debian_source_build: unknown option $1" ;;
    esac
    shift 2
  done
  [ $# -ge 2 ] && [ -n "$package" ] && [ -n "$binary" ] && [ -n "$folder" ] && [ -n "$prefix" ] ||
    debian_source_fail "usage: debian_source_build --package P --binary B --folder F --prefix P [--suffix S] -- COMMAND..."
  shift  # the --
  mkdir -p "$folder" "$(debian_source_cache)/debian-source"
  # The installed version first, without asking apt's lists: a cached run
  # needs nothing more than this, or than the marker of a version that could
  # not be fetched, which names the version built in its place.
  local versions version instead listed_added=false tried=() unavailable=()
  versions=$(debian_source_installed "$package" "$binary")
  if [ -n "$versions" ] && debian_source_marked "$package" "$versions"; then
    instead=$(cat "$(debian_source_marker "$package" "$versions")")
    if [ -n "$instead" ] && [ -d "$folder/$prefix${instead//:/_}$suffix" ]; then
      echo "$folder/$prefix${instead//:/_}$suffix"
      return 0
    fi
  fi
  while :; do
    for version in $versions; do
      [[ " ${tried[*]} " == *" $version "* ]] && continue
      tried+=("$version")
      local name="$prefix${version//:/_}$suffix" status=0
      if [ ! -d "$folder/$name" ]; then
        if debian_source_marked "$package" "$version"; then
          unavailable+=("$version")
          continue
        fi
        debian_source_make "$package" "$version" "$folder" "$name" "$@" || status=$?
      fi
      case $status in
      0)
        for instead in "${unavailable[@]}"; do
          debian_source_mark "$package" "$instead" "$version"
        done
        echo "$folder/$name"
        return 0
        ;;
      "$debian_source_not_fetched")
        unavailable+=("$version")
        touch "$(debian_source_marker "$package" "$version")"
        ;;
      *) exit 1 ;;
      esac
    done
    $listed_added && break
    listed_added=true
    debian_source_check_apt "$package"
    versions=$(debian_source_listed "$package")
  done
  debian_source_fail "none of the versions of $package that apt lists could be fetched (tried ${tried[*]})"
}

debian_source_marker() {
  echo "$(debian_source_cache)/debian-source/${1}_${2//:/_}.unavailable"
}

# Names INSTEAD in the marker of VERSION of PACKAGE, keeping the time it
# was fetched last.
debian_source_mark() {
  local marker
  marker=$(debian_source_marker "$1" "$2")
  echo "$3" >"$marker.$$"
  touch -r "$marker" "$marker.$$"
  mv "$marker.$$" "$marker"
}

# Whether VERSION of PACKAGE could not be fetched within the last day.
debian_source_marked() {
  [ -n "$(find "$(debian_source_marker "$1" "$2")" -mtime -1 2>/dev/null)" ]
}

# Makes one entry under its lock. Returns $debian_source_not_fetched when the
# source could not be fetched, $debian_source_build_failed when the build
# failed.
debian_source_make() {
  local package=$1 version=$2 folder=$3 name=$4
  shift 4
  (
    exec 9>"$folder/.$name.lock"
    flock -n 9 || {
      echo "Waiting for another build of $name ..." >&2
      flock 9
    }
    # Made by another build while this one waited.
    [ -d "$folder/$name" ] && exit 0
    local work="$folder/.$name.tmp.$$"
    rm -rf "$folder/.$name".tmp.* # left by a build that was stopped
    mkdir -p "$work/source" "$work/dest"
    local start=$SECONDS source
    echo "Fetching Debian's $package $version ..." >&2
    if ! source=$(debian_source_fetch "$package" "$version" "$work/source") || [ -z "$source" ]; then
      echo "  could not fetch $package $version:" >&2
      grep -E '^(E|W): ' "$work/source/fetch.log" | grep -v unsandboxed | sed 's/^/  /' >&2 || true
      rm -rf "$work"
      exit "$debian_source_not_fetched"
    fi
    local fetched=$((SECONDS - start))
    echo "Building $name (fetched in ${fetched}s; log: $work/build.log) ..." >&2
    if ! (cd "$source" && "$@" "$work/dest" "$source") >"$work/build.log" 2>&1; then
      rm -rf "$folder/.$name.failed"
      mv "$work" "$folder/.$name.failed"
      tail -n 30 "$folder/.$name.failed/build.log" >&2
      echo "Building $name failed; its log: $folder/.$name.failed/build.log" >&2
      exit "$debian_source_build_failed"
    fi
    printf 'package=%s\nversion=%s\nfetch_seconds=%s\nbuild_seconds=%s\n' \
      "$package" "$version" "$fetched" "$((SECONDS - start - fetched))" >"$work/dest/debian-source.txt"
    cp "$work/build.log" "$work/dest/build.log"
    rm -rf "$folder/.$name.failed"
    mv -T "$work/dest" "$folder/$name"
    rm -rf "$work"
    echo "Built $name in $((SECONDS - start))s" >&2
  )
}
