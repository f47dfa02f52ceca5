#!/usr/bin/env bash
# check_package.sh <check> <build> <root>
#
# One check of the package that make_package.sh built in <build> and
# unpacked into <root>; prints what the tool said and fails when it found
# fault.
set -euo pipefail
check=$1 build=$2 root=$3
debs=("$build"/multiplayer_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "no package in $build"; exit 1; }

case $check in
name)
  # Debian's name for the file: <package>_<version>_<architecture>.deb
  wanted="$(dpkg-deb -f "$deb" Package)_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb"
  [ "$(basename "$deb")" = "$wanted" ] || { echo "$(basename "$deb") is not named $wanted"; exit 1; }
  ;;
lintian)
  # Errors and warnings fail; the package's own overrides say why a tag
  # does not apply.
  lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2)
  ;;
desktop)
  said=$(desktop-file-validate "$root/usr/share/applications/multiplayer.desktop" 2>&1) || { echo "$said"; exit 1; }
  [ -z "$said" ] || { echo "$said"; exit 1; }
  ;;
appstream)
  # The metainfo file alone, and with what it refers to: the desktop entry
  # it launches and the binary it provides.
  appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml
  appstreamcli validate-tree --no-net "$root"
  # Software centres show the newest release listed: it must be this one.
  version=$(dpkg-deb -f "$deb" Version)
  version=${version%-*}
  newest=$(grep -o '<release version="[^"]*"' "$root"/usr/share/metainfo/*.metainfo.xml | head -n 1)
  [ "$newest" = "<release version=\"$version\"" ] ||
    { echo "the metainfo's newest release is ${newest:-missing}, not $version"; exit 1; }
  ;;
man)
  # No troff warning, and no hyphen that would not copy back (U+2010), at 80
  # columns and at the default width (man's and groff's own).
  page="$root/usr/share/man/man1/multiplayer.1.gz"
  export LC_ALL=C.UTF-8  # else man writes plain ASCII, and no hyphen shows
  for width in 80 ""; do
    warnings=$(MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "at width ${width:-default}: $warnings"; exit 1; }
    if MANWIDTH=$width man -l "$page" 2>/dev/null | grep -n $'\xe2\x80\x90'; then
      echo "at width ${width:-default}, the page hyphenates the lines above"; exit 1
    fi
  done
  warnings=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
  [ -z "$warnings" ] || { echo "groff: $warnings"; exit 1; }
  # It names the database this build was made for: on one line when the line
  # is long enough, and at 80 columns broken only where joining the lines
  # again gives it back.
  source=$(sed -n 's/^STORE_DATA_SOURCE:STRING=//p' "$build/CMakeCache.txt")
  MANWIDTH=200 man -l "$page" 2>/dev/null | grep -qF -- "$source" || { echo "the page does not name $source"; exit 1; }
  shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^ *Data Source$/,/^$/p' | sed '1d;s/^ *//' | tr -d '\n ')
  [ "$shown" = "${source// /}" ] || { echo "at 80 columns the Data Source reads back as $shown"; exit 1; }
  ;;
engine)
  # The PostgreSQL module, and libpq with it, only in a build for a server.
  provider=$(sed -n 's/^STORE_PROVIDER:STRING=//p' "$build/CMakeCache.txt")
  modules=$(find "$root" -name 'libmultiplayer_postgres.so' -printf '%P\n')
  depends=$(dpkg-deb -f "$deb" Depends)
  if [ "${provider,,}" = postgresql ]; then
    [ "$modules" = "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/multiplayer/libmultiplayer_postgres.so" ] ||
      { echo "the module is not where the program looks for it: ${modules:-nowhere}"; exit 1; }
    [[ "$depends" == *libpq5* ]] || { echo "the package does not depend on libpq5: $depends"; exit 1; }
  else
    [ -z "$modules" ] || { echo "a build for $provider carries the PostgreSQL module: $modules"; exit 1; }
    [[ "$depends" != *libpq* ]] || { echo "a build for $provider depends on libpq: $depends"; exit 1; }
  fi
  ;;
*)
  echo "unknown check $check"; exit 2 ;;
esac
