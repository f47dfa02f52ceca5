#!/usr/bin/env bash
# The test and bench scripts' own failures: no free X display number, an X
# server that never answers or ends at once, and a C++ file that is not
# clang-format clean. Each must stop the script with a clear message. And
# the bench's tables replacing what stands between their markers, its
# measure of the machine's other work, the documents' link check finding a
# link that leads nowhere, the deb-src entries install-deps writes for the
# machine's own Debian sources, the cache of Debian source builds, and
# package-windows' signing options.
#
# usage: scripts_test.sh <repository root>
set -uo pipefail
root=$1
work=$(mktemp -d /tmp/multiplayer-scripts-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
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

# Starts an X server the way scripts/test does, in a fresh shell, with a
# tool folder first on PATH.
start_x() {
  local tools=$1
  shift
  env "$@" PATH="$tools:$PATH" bash -euo pipefail -c '
    source "$1/scripts/lib/servers.sh"
    trap "servers_stop \"$2\"" EXIT
    servers_start_x "$2"
    echo "started on $DISPLAY"' start_x "$root" "$work"
}

# Every number of the range is taken, by a lock file or by a socket.
locks="$work/locks"
mkdir -p "$locks/.X11-unix"
touch "$locks/.X5-lock" "$locks/.X6-lock" "$locks/.X11-unix/X7"
mkdir -p "$work/none"
expect NoFreeDisplayNumber 1 "No free X display number in 5 7" \
  start_x "$work/none" SERVERS_X_DISPLAYS="5 7" SERVERS_X_LOCK_DIR="$locks"

# An X server that starts and never answers, and one that ends at once.
mkdir -p "$work/silent" "$work/ending"
printf '#!/bin/sh\necho $$ >"%s"\necho "listening, they say" >&2\nexec sleep 600\n' "$work/silent.pid" \
  >"$work/silent/Xvfb"
printf '#!/bin/sh\nexit 1\n' >"$work/silent/xdpyinfo"
printf '#!/bin/sh\necho "Fatal server error: Server is already active for display" >&2\nexit 1\n' \
  >"$work/ending/Xvfb"
cp "$work/silent/xdpyinfo" "$work/ending/xdpyinfo"
chmod +x "$work"/silent/* "$work"/ending/*
expect XServerNeverAnswers 1 "did not answer within 1s:"$'\n'"listening, they say" \
  start_x "$work/silent" SERVERS_X_DISPLAYS="5 7" SERVERS_X_LOCK_DIR="$work/none" SERVERS_X_WAIT=1
expect XServerEndsAtStart 1 "ended at start:"$'\n'"Fatal server error" \
  start_x "$work/ending" SERVERS_X_DISPLAYS="5 7" SERVERS_X_LOCK_DIR="$work/none"
# The silent server was stopped with the script (given a moment to go).
alive() { [ -e "/proc/$1" ] && ! grep -q '^[^)]*) Z' "/proc/$1/stat" 2>/dev/null; }
silent=$(cat "$work/silent.pid")
for _ in $(seq 20); do alive "$silent" || break; sleep 0.1; done
if alive "$silent"; then
  kill "$silent"
  echo "FAILED XServerNeverAnswers: the silent server was left running"
  failures=$((failures + 1))
fi

# A tree with one file clang-format would change.
repo="$work/repo"
mkdir -p "$repo"
cp "$root/.clang-format" "$repo/"
printf 'int f()\n{\n    return 1;\n}\n' >"$repo/clean.cpp"
git -C "$repo" init -q
git -C "$repo" add .
check_format() { bash -c 'source "$1/scripts/lib/format.sh"; format_check "$2"' check_format "$root" "$repo"; }
expect FormattedTreePasses 0 "" check_format
printf 'int  g( ) {return 2 ;}\n' >"$repo/messy.h"
git -C "$repo" add messy.h
expect UnformattedFileFails 1 "messy.h" check_format

# The benchmark's tables go between their markers; every byte outside them
# stays (a CR, trailing blanks, a last line without its newline), and a
# document whose markers are missing, doubled or out of order is left as it
# was, with the marker named.
doc="$work/doc.md"
printf 'Intro  \r\n<!-- bench:first begin -->\nold row\n<!-- bench:first end -->\nmiddle\n<!-- bench:second begin -->\n<!-- bench:second end -->\nend, no newline' >"$doc"
printf '| new | row |\n' >"$work/table.md"
printf '| no newline |' >"$work/bare.md"
replace() { bash -c 'source "$1/scripts/lib/markers.sh"; markers_replace "$2" "$3" "$4"' replace "$root" "$@"; }
expect ReplacesBetweenMarkers 0 "" replace "$doc" first "$work/table.md"
expect ReplacesBetweenEmptyMarkers 0 "" replace "$doc" second "$work/bare.md"
printf 'Intro  \r\n<!-- bench:first begin -->\n| new | row |\n<!-- bench:first end -->\nmiddle\n<!-- bench:second begin -->\n| no newline |\n<!-- bench:second end -->\nend, no newline' >"$work/expected.md"
expect KeepsTextOutsideMarkers 0 "" cmp "$doc" "$work/expected.md"
# Run again with the same tables, the document stays the same.
replace_again() { replace "$doc" first "$work/table.md" && replace "$doc" second "$work/bare.md" && cmp "$doc" "$work/expected.md"; }
expect ReplacingAgainChangesNothing 0 "" replace_again
while IFS='|' read -r name text content; do
  printf '%b' "$content" >"$work/bad.md"
  cp "$work/bad.md" "$work/bad-before.md"
  expect "$name" 1 "$text" replace "$work/bad.md" first "$work/table.md"
  expect "${name}LeavesFileAsItWas" 0 "" cmp "$work/bad.md" "$work/bad-before.md"
done <<'CASES'
MissingBeginMarker|expected one line "<!-- bench:first begin -->", found none|text\n<!-- bench:first end -->\n
MissingEndMarker|expected one line "<!-- bench:first end -->", found none|<!-- bench:first begin -->\nold\n
DoubledMarker|expected one line "<!-- bench:first begin -->", found lines 1 3|<!-- bench:first begin -->\nx\n<!-- bench:first begin -->\n<!-- bench:first end -->\n
MarkersOutOfOrder|"<!-- bench:first begin -->" (line 2) comes after "<!-- bench:first end -->" (line 1)|<!-- bench:first end -->\n<!-- bench:first begin -->\n
CASES

# The bench's measure of other work: the tasks ready to run, less the
# sampling shell, against the limit.
printf '7.10 5.20 3.30 3/250 999\n' >"$work/loadavg"
quiet() { bash -c 'source "$1/scripts/lib/quiet.sh"; "${@:2}"' quiet "$root" "$@"; }
expect OtherWorkLeavesOutTheSampler 0 "2.0" env QUIET_LOADAVG="$work/loadavg" bash -c \
  'source "$1/scripts/lib/quiet.sh"; quiet_other_work 1' quiet "$root"
expect BusyMachineIsNotQuiet 1 "" quiet quiet_enough 2.0 1.0
expect QuietMachineIsQuiet 0 "" quiet quiet_enough 0.4 1.0

# The link check: a link to a file or heading that is not there fails it,
# naming the document and line; links in code, web addresses and headings
# made the way GitHub makes their anchors pass.
site="$work/site"
mkdir -p "$site/docs"
cat >"$site/README.md" <<'DOC'
# Front page
See [the guide](docs/guide.md), [its second part](docs/guide.md#the-second-part-step-2),
[the same heading again](docs/guide.md#twice-1), ![a picture](docs/window.png) and [below](#front-page).
`[not a link](nowhere.md)` and <https://example.org> and [the web](https://example.org/x.md).
```
[nor this](nowhere.md)
```
DOC
cat >"$site/docs/guide.md" <<'DOC'
# Guide
## The second part: `step 2`
## Twice
## Twice
Back to [the front page](../README.md#front-page).
DOC
touch "$site/docs/window.png"
links() { python3 "$root/tests/scripts/doc_links.py" "$site" README.md docs/guide.md; }
expect LinksThatLeadSomewherePass 0 "every link of 2 document(s) leads somewhere" links
cp -r "$site" "$work/site-good"
printf 'A [missing file](docs/missing.md) here.\n' >>"$site/README.md"
expect LinkToAMissingFileFails 1 "README.md:8: docs/missing.md: no such file" links
rm -rf "$site" && cp -r "$work/site-good" "$site"
printf 'A [missing heading](../README.md#no-such-heading).\n' >>"$site/docs/guide.md"
expect LinkToAMissingHeadingFails 1 "docs/guide.md:6: ../README.md#no-such-heading: no heading with that anchor" links
rm -rf "$site" && cp -r "$work/site-good" "$site"
printf 'And [here](#guide).\n' >>"$site/README.md"
expect AnchorOfAnotherDocumentFails 1 "README.md:8: #guide: no heading with that anchor in README.md" links

# install-deps installs by job, and says which jobs there are.
expect InstallDepsNeedsAGroup 2 "groups: run package test bench windows smb screenshot" "$root/scripts/install-deps"
expect InstallDepsRefusesAnUnknownGroup 2 "no group everything" "$root/scripts/install-deps" run everything

# package-windows' signing options, refused before anything is installed or built.
windows=(-DSTORE_DATA_SOURCE='\\fileserver\shared\multiplayer.mdb')
expect PackageWindowsSignNeedsAFile 2 "usage:" "$root/scripts/package-windows" --sign
expect PackageWindowsTimestampNeedsSign 2 "go with --sign FILE.p12" \
  "$root/scripts/package-windows" --timestamp http://127.0.0.1:9/ "${windows[@]}"
expect PackageWindowsPasswordFileNeedsSign 2 "go with --sign FILE.p12" \
  "$root/scripts/package-windows" --sign-password-file "$work/password" "${windows[@]}"
expect PackageWindowsRefusesAnUnknownOption 2 "usage:" "$root/scripts/package-windows" --password secret "${windows[@]}"

# deb-src entries from the machine's own sources, in either of apt's
# formats: every deb entry once as deb-src, the rest of it as it was; an
# entry that is disabled or already deb-src is not copied.
apt_sources() { bash -c 'source "$1/scripts/lib/apt_sources.sh"; apt_etc=$2; shift 2; "$@"' apt_sources "$root" "$@"; }
etc="$work/apt"
mkdir -p "$etc/sources.list.d"
cat >"$etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a mirror's note
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-src-only
Suites: bookworm

Types: deb
Enabled: no
URIs: http://deb.debian.org/disabled
Suites: bookworm

types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
SOURCES
cat >"$work/expected.sources" <<'SOURCES'
Types: deb-src
# a mirror's note
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
SOURCES
deb_src_of() { cmp <(apt_sources "$etc" apt_deb_src_of "$1") "$2"; }
expect DebSrcOfStanzas 0 "" deb_src_of "$etc/sources.list.d/debian.sources" "$work/expected.sources"
printf '# deb http://commented/out bookworm main
deb [arch=amd64] http://deb.debian.org/debian bookworm main
deb-src http://already bookworm main
  deb http://deb.debian.org/debian-security bookworm-security main
' \
  >"$etc/sources.list"
printf 'deb-src [arch=amd64] http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
' \
  >"$work/expected.list"
expect DebSrcOfLines 0 "" deb_src_of "$etc/sources.list" "$work/expected.list"

# Whether one is there: a deb-src line, or a stanza of that type among others.
has_deb_src() { apt_sources "$1" apt_has_deb_src; }
mkdir -p "$work/apt-none/sources.list.d" "$work/apt-line/sources.list.d" "$work/apt-stanza/sources.list.d"
printf 'deb http://a bookworm main
' >"$work/apt-none/sources.list"
printf 'Types: deb
URIs: http://a
' >"$work/apt-none/sources.list.d/debian.sources"
printf 'deb-src http://a bookworm main
' >"$work/apt-line/sources.list.d/other.list"
printf 'Types: deb
URIs: http://a

Types: deb deb-src
URIs: http://b
' >"$work/apt-stanza/sources.list.d/b.sources"
expect NoDebSrc 1 "" has_deb_src "$work/apt-none"
expect DebSrcLine 0 "" has_deb_src "$work/apt-line"
expect DebSrcStanza 0 "" has_deb_src "$work/apt-stanza"

# Written from debian.sources where there is one, else from sources.list,
# into a file of the project's name beside them.
write_deb_src() { apt_sources "$1" apt_write_deb_src; }
expect WritesDebSrcStanzas 0 "" write_deb_src "$etc"
expect WritesDebSrcStanzasAsThey 0 "" cmp <(tail -n +2 "$etc/sources.list.d/multiplayer-deb-src.sources") "$work/expected.sources"
rm "$etc/sources.list.d/debian.sources"
expect WritesDebSrcLines 0 "" write_deb_src "$etc"
expect WritesDebSrcLinesAsThey 0 "" cmp <(tail -n +2 "$etc/sources.list.d/multiplayer-deb-src.list") "$work/expected.list"
mkdir -p "$work/apt-src-only/sources.list.d"
printf 'deb-src http://a bookworm main\n' >"$work/apt-src-only/sources.list"
expect WritesNothingWithoutADebEntry 1 "no deb entry" write_deb_src "$work/apt-src-only"
expect WritesNothingWithoutASourcesList 1 "no $work/apt-line/sources.list" write_deb_src "$work/apt-line"

# A Debian source package built into the cache (scripts/lib/debian-source.sh),
# with apt and dpkg stood in for: the installed binary's source version is
# fetched, built by the command into FOLDER/PREFIX<version>SUFFIX once, and
# found there the next time without building; a failed build is kept aside;
# the options are named, and a missing or unknown one stops it.
stubs="$work/debian-stubs"
mkdir -p "$stubs"
printf '#!/bin/sh\necho "demo 2:1.0-1"\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho "$3" >>"%s"\nmkdir -p demo-1.0 && echo "the source" >demo-1.0/README\n' "$work/fetched.log" \
  >"$stubs/apt-get"
printf '#!/bin/sh\ncp "$2/README" "$1/built"\n' >"$stubs/recipe"
chmod +x "$stubs"/*
source_build() {
  env PATH="$stubs:$PATH" MULTIPLAYER_CACHE="$work/cache" bash -euo pipefail -c \
    'source "$1/scripts/lib/debian-source.sh"; shift; debian_source_build "$@"' source_build "$root" "$@"
}
entry="$work/cache/demo/demo-2_1.0-1-x"
expect BuildsTheInstalledVersion 0 "$entry" \
  source_build --package demo --binary libdemo1 --folder "$work/cache/demo" --prefix demo- --suffix -x -- "$stubs/recipe"
expect BuiltByTheCommand 0 "" cmp "$entry/built" <(echo "the source")
expect FetchedTheInstalledVersion 0 "" cmp "$work/fetched.log" <(echo "demo=2:1.0-1")
expect FoundWithoutBuildingAgain 0 "$entry" \
  source_build --package demo --binary libdemo1 --folder "$work/cache/demo" --prefix demo- --suffix -x -- false
expect FailedBuildStops 1 "Building demo-2_1.0-1 failed" \
  source_build --package demo --binary libdemo1 --folder "$work/cache/other" --prefix demo- -- false
expect FailedBuildIsKept 0 "" test -d "$work/cache/other/.demo-2_1.0-1.failed"
expect FailedBuildMakesNoEntry 1 "" test -e "$work/cache/other/demo-2_1.0-1"
expect SourceBuildNeedsItsOptions 1 "usage: debian_source_build" \
  source_build --package demo --folder "$work/cache/demo" --prefix demo- -- "$stubs/recipe"
expect SourceBuildNeedsACommand 1 "usage: debian_source_build" \
  source_build --package demo --binary libdemo1 --folder "$work/cache/demo" --prefix demo- --
expect SourceBuildRefusesAnUnknownOption 1 "unknown option --pakage" \
  source_build --pakage demo --binary libdemo1 --folder "$work/cache/demo" --prefix demo- -- "$stubs/recipe"
expect SourceBuildOptionNeedsAValue 1 "--prefix needs a value" source_build --package demo --prefix

[ "$failures" -eq 0 ]
