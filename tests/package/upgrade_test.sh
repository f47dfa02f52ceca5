#!/usr/bin/env bash
# A site rolls out a new build of its Debian package: 1.0.0-1 installed with
# apt, then 1.0.1-1 (built by scripts/package in the same build folder, only
# MULTIPLAYER_VERSION changed) installed over it: apt upgrades it, and every
# file of the new package is in place; then purged: nothing of the package
# is left. The shared database file, at the Data Source the package was
# built for, is byte for byte the same through all of it.
#
# apt and dpkg run for real, in a Debian root of their own so that this
# machine's own packages are left alone: a minimal root of this machine's
# Debian release, made once with debootstrap from this machine's own Debian
# sources, with what the package depends on, and kept in
# ${MULTIPLAYER_CACHE:-~/.cache/multiplayer}/debian-root/; each run works on
# an overlay of it in a mount namespace of its own, which goes with the run.
# chroot, mounts and namespaces need root.
#
# usage: upgrade_test.sh <repository root> <scratch folder>
set -euo pipefail
source_dir=$1 out=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "FAILED: the upgrade test installs the package with apt in a Debian root of its own (chroot, mounts), which needs root"
  exit 1
fi
for tool in debootstrap unshare chroot sqlite3; do
  command -v "$tool" >/dev/null || { echo "FAILED: no $tool here (scripts/install-deps test installs it)"; exit 1; }
done
unshare --mount true 2>/dev/null || { echo "FAILED: this machine makes no mount namespace (unshare --mount)"; exit 1; }

mkdir -p "$out"
build=$out/build
shared=/srv/share/multiplayer.mdb

# The two versions of the site's package.
for version in 1.0.0 1.0.1; do
  if ! MULTIPLAYER_PACKAGE_BUILD="$build" nice -n 10 "$source_dir/scripts/package" \
    "-DSTORE_DATA_SOURCE=$shared" "-DMULTIPLAYER_VERSION=$version" >"$out/package-$version.log" 2>&1; then
    tail -40 "$out/package-$version.log"
    echo "FAILED: the $version package does not build"
    exit 1
  fi
  cp "$(tail -n 1 "$out/package-$version.log")" "$out/"
done
old=$(ls "$out"/multiplayer_1.0.0-1_*.deb)
new=$(ls "$out"/multiplayer_1.0.1-1_*.deb)
rm -rf "$out/new-contents"
dpkg-deb -x "$new" "$out/new-contents"
# The newer package is named for its version, and tells software centres so.
for check in name appstream; do
  "$source_dir/tests/package/check_package.sh" $check "$build" "$out/new-contents" >"$out/check.log" 2>&1 ||
    { cat "$out/check.log"; echo "FAILED: the 1.0.1 package's $check check"; exit 1; }
done

# The root: this machine's release from this machine's own Debian mirror,
# with what the package depends on already installed (so that installing it
# needs no network), made once for each set of dependencies.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=/etc/apt/sources.list.d/debian.sources
if [ -f "$sources" ]; then
  mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' "$sources" | head -n 1)
else
  sources=/etc/apt/sources.list
  mirror=$(sed 's/\[[^]]*\]//' "$sources" | awk -v s="$codename" '$1 == "deb" && $3 == s { print $2; exit }')
fi
[ -n "$mirror" ] || { echo "FAILED: no Debian mirror for $codename in $sources"; exit 1; }
depends=$(dpkg-deb -f "$old" Depends | tr ',' '\n' | sed 's/[[:space:]]*(.*//; s/[[:space:]]//g' | grep . | sort -u | tr '\n' ' ')
cache=${MULTIPLAYER_CACHE:-$HOME/.cache/multiplayer}/debian-root
base=$cache/$codename-$(printf '%s' "$depends" | sha256sum | cut -c 1-12)
mkdir -p "$cache"
(
  flock 9
  if [ ! -f "$base/.made" ]; then
    echo "making a Debian root for the package's dependencies in $base (once)"
    rm -rf "$base.new"
    debootstrap --variant=minbase "$codename" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
      { tail -20 "$cache/debootstrap.log"; echo "FAILED: debootstrap $codename from $mirror"; exit 1; }
    # apt in the root reads this machine's own Debian sources, and no other list.
    rm -f "$base.new/etc/apt/sources.list"
    cp "$sources" "$base.new$sources"
    unshare --mount --fork bash -c '
      set -e
      mount -t proc proc "$1/proc"
      chroot "$1" apt-get update -qq
      DEBIAN_FRONTEND=noninteractive chroot "$1" apt-get install -y -qq --no-install-recommends $2
      chroot "$1" apt-get clean' bash "$base.new" "$depends" >>"$cache/debootstrap.log" 2>&1 ||
      { tail -20 "$cache/debootstrap.log"; echo "FAILED: installing $depends into the root"; exit 1; }
    touch "$base.new/.made"
    mv "$base.new" "$base"
  fi
) 9>"$cache/lock"

# The shared file, with a message in it, where the package's program opens it.
work=$out/overlay
rm -rf "$work"
mkdir -p "$work/upper$(dirname "$shared")" "$work/work" "$work/root" "$work/upper/tmp"
sqlite3 "$work/upper$shared" <"$source_dir/resources/messages.sqlite.sql"
sqlite3 "$work/upper$shared" "INSERT INTO Messages (Username, Message) VALUES ('Admin', 'Before the rollout')"
cp "$old" "$new" "$work/upper/tmp/"

# What runs inside: apt, dpkg and the checks, in the overlay's root.
unshare --mount --fork bash -s "$base" "$work" "$shared" "$(basename "$old")" "$(basename "$new")" \
  "$out/new-contents" <<'EOF'
set -uo pipefail
export LC_ALL=C
base=$1 work=$2 shared=$3 old=$4 new=$5 contents=$6
root=$work/root
mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/work" "$root"
mount -t proc proc "$root/proc"
failures=0
fail() { echo "FAILED $1"; failures=$((failures + 1)); }
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }
version() { in_root dpkg-query -W -f '${db:Status-Status} ${Version}' multiplayer 2>/dev/null; }
before=$(sha256sum <"$root$shared")

in_root apt-get install -y --no-install-recommends "/tmp/$old" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt did not install $old"; }
[ "$(version)" = "installed 1.0.0-1" ] || fail "after installing 1.0.0-1: $(version)"
in_root dpkg -L multiplayer | sort >"$work/files-1.0.0"

in_root apt-get install -y --no-install-recommends "/tmp/$new" >"$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log"; fail "apt did not install $new"; }
grep -q "^1 upgraded, 0 newly installed, 0 to remove" "$work/upgrade.log" ||
  { cat "$work/upgrade.log"; fail "apt did not upgrade the package in place"; }
[ "$(version)" = "installed 1.0.1-1" ] || fail "after the upgrade: $(version)"
in_root dpkg -L multiplayer | sort >"$work/files-1.0.1"
# Every file of the new package is in place, as the package holds it.
while read -r path; do
  [ -f "$contents$path" ] && [ ! -L "$contents$path" ] || continue
  cmp -s "$contents$path" "$root$path" || fail "$path is not the 1.0.1 package's"
done <"$work/files-1.0.1"
# What only the old package had is gone.
comm -23 "$work/files-1.0.0" "$work/files-1.0.1" | while read -r path; do
  [ ! -e "$root$path" ] || [ -d "$root$path" ] || echo "$path"
done >"$work/left"
[ ! -s "$work/left" ] || fail "files of 1.0.0 left after the upgrade: $(tr '\n' ' ' <"$work/left")"
zcat "$root/usr/share/man/man1/multiplayer.1.gz" | grep -q '"multiplayer 1.0.1"' || fail "the manual page is not 1.0.1's"
# The upgraded program finds every library it needs in a plain Debian.
missing=$(in_root ldd /usr/bin/multiplayer | grep "not found" || true)
[ -z "$missing" ] || fail "the upgraded program misses libraries: $missing"
[ "$(sha256sum <"$root$shared")" = "$before" ] || fail "installing or upgrading changed the shared file"

in_root apt-get purge -y multiplayer >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt did not purge the package"; }
[ -z "$(version | grep -v '^not-installed')" ] || fail "after the purge dpkg still knows: $(version)"
while read -r path; do
  [ -e "$root$path" ] || continue
  # A folder that other packages share (/usr/bin, ...) stays.
  if [ -d "$root$path" ]; then
    case $path in *multiplayer*) fail "the folder $path is left" ;; esac
  else
    fail "$path is left"
  fi
done <"$work/files-1.0.1"
[ "$(sha256sum <"$root$shared")" = "$before" ] || fail "the purge changed the shared file"
[ "$failures" -eq 0 ] && echo "ok: 1.0.0-1 installed, upgraded in place to 1.0.1-1, purged; the shared file untouched"
[ "$failures" -eq 0 ]
EOF
