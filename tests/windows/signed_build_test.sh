#!/usr/bin/env bash
# The signed builds of site_builds.sh: osslsigncode accepts the program, the
# PostgreSQL module and the MSI against the site's own authority (and the
# program and module inside the MSI, signed before they were packed), refuses them against another
# authority and once one byte of them has changed; the build without a
# certificate says so and carries no signature. The password is nowhere in
# the build folder, the builds' output, the signing tool's command lines or
# environment, or the command lines of the machine while it signed; the
# certificate and its key are not in the build folder. A wrong password, no
# password and no terminal, or no certificate stop the script before it
# builds. The first build's signatures carry the time-stamp of the test's
# time-stamping server.
#
# usage: signed_build_test.sh <repository root> <out of site_builds.sh>
set -uo pipefail
root=$1
out=$(cd "$2" && pwd)
pki=$out/pki
scratch=$out/checks
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
  echo "FAILED $1"
  failures=$((failures + 1))
}
# The authority given for both the signer and the time-stamping server.
verifies() { osslsigncode verify -CAfile "$2" -TSA-CAfile "$2" -in "$1" >"$scratch/verify.log" 2>&1; }

# Another authority, which signed nothing here.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch/other.key" -out "$scratch/other.pem" -days 30 \
  -subj "/CN=another CA" -addext "basicConstraints=critical,CA:TRUE" 2>/dev/null

# One byte of a file's signed contents changed: in a program, a byte in the
# middle of its code and data; in an MSI, one inside the cabinet that holds
# the program (an MSI's signature covers its streams, not the file's unused
# sectors).
changed() {
  local file=$1 copy=$2 at
  cp "$file" "$copy"
  case $file in
  *.msi) at=$(($(grep -obUaP 'MSCF\x00\x00\x00\x00' "$copy" | head -n 1 | cut -d: -f1) + 200)) ;;
  *) at=$(($(stat -c %s "$copy") / 2)) ;;
  esac
  local byte
  byte=$(od -An -tu1 -j "$at" -N 1 "$copy" | tr -d ' ')
  printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$copy" bs=1 seek="$at" conv=notrunc 2>/dev/null
  cmp -s "$file" "$copy" && fail "could not change a byte of $file"
}

for version in 1.0.0 1.0.1 postgres; do
  for file in "$out/$version"/*.exe "$out/$version"/*.dll "$out/$version"/multiplayer-*.msi; do
    [ -e "$file" ] || continue
    name="$version/$(basename "$file")"
    verifies "$file" "$pki/ca.pem" || { cat "$scratch/verify.log"; fail "$name does not verify against the site's CA"; }
    grep -Eq "^Message digest algorithm +: SHA256" "$scratch/verify.log" || fail "$name is not signed with SHA-256"
    if [ "$version" = 1.0.0 ]; then
      grep -q "^Timestamp Server Signature verification: ok" "$scratch/verify.log" ||
        { cat "$scratch/verify.log"; fail "$name carries no time-stamp of the site's server"; }
    fi
    verifies "$file" "$scratch/other.pem" && fail "$name verifies against another CA"
    changed "$file" "$scratch/changed"
    verifies "$scratch/changed" "$pki/ca.pem" && fail "$name verifies with one byte changed"
  done
  # What the MSI installs is the signed program.
  rm -rf "$scratch/extracted"
  mkdir -p "$scratch/extracted"
  (cd "$scratch/extracted" && msiextract "$out/$version"/multiplayer-*.msi >/dev/null)
  packed=$(find "$scratch/extracted" -name multiplayer.exe | head -n 1)
  if [ -z "$packed" ]; then
    fail "$version: no multiplayer.exe in the MSI"
  else
    cmp -s "$packed" "$out/$version/multiplayer.exe" || fail "$version: the MSI carries another program than the one signed"
    verifies "$packed" "$pki/ca.pem" || fail "$version: the program inside the MSI is not signed"
  fi
done
[ -f "$out/postgres/multiplayer_postgres.dll" ] || fail "the build for a server made no PostgreSQL module"
module=$(find "$scratch/extracted" -name multiplayer_postgres.dll | head -n 1)
if [ -z "$module" ]; then
  fail "the server build's MSI carries no PostgreSQL module"
else
  verifies "$module" "$pki/ca.pem" || fail "the PostgreSQL module inside the MSI is not signed"
fi

# Without a certificate: unsigned, and said so in the last lines.
tail -n 4 "$out/build-unsigned.log" | grep -q "^Not signed" || fail "the unsigned build does not say so in its last lines"
for file in "$out"/unsigned/*; do
  verifies "$file" "$pki/ca.pem" && fail "the unsigned build's $(basename "$file") carries a signature"
done
tail -n 4 "$out/build-1.0.0.log" | grep -q "^Signed with .*(SHA-256, time-stamped by http://127.0.0.1:" ||
  fail "the 1.0.0 build does not say it was time-stamped"
for log in "$out/build-1.0.0.log" "$out/build-1.0.1.log" "$out/build-postgres.log"; do
  tail -n 4 "$log" | grep -q "^Signed with the certificate of .*\.p12 (SHA-256" ||
    fail "$(basename "$log") does not say it signed in its last lines"
done

# A wrong password, or none and no terminal to ask on, stops the script
# before it configures anything.
printf 'not the password\n' >"$scratch/wrong"
refused() {
  local name=$1 text=$2
  shift 2
  "$@" >"$scratch/refused.log" 2>&1 </dev/null
  local status=$?
  [ "$status" -eq 1 ] && grep -qF -- "$text" "$scratch/refused.log" ||
    { cat "$scratch/refused.log"; fail "$name: status $status, not 1 with \"$text\""; }
  [ ! -e "$scratch/never" ] || fail "$name: the build went ahead"
}
site=(-DSTORE_DATA_SOURCE='\\fileserver\upgrade\multiplayer.mdb')
export MULTIPLAYER_PACKAGE_BUILD=$scratch/never
refused "a wrong password" "site.p12 does not open with this password" \
  "$root/scripts/package-windows" --sign "$pki/site.p12" --sign-password-file "$scratch/wrong" "${site[@]}"
refused "no terminal" "no terminal to ask for the password of $pki/site.p12: give --sign-password-file FILE" \
  setsid -w "$root/scripts/package-windows" --sign "$pki/site.p12" "${site[@]}"
refused "no certificate" "cannot read the certificate $scratch/missing.p12" \
  "$root/scripts/package-windows" --sign "$scratch/missing.p12" --sign-password-file "$pki/password" "${site[@]}"
unset MULTIPLAYER_PACKAGE_BUILD

# The password, the certificate and the key: none of them where they must
# not be. The key is looked for as its private exponent's bytes, which no
# signature carries.
password=$(head -n 1 "$pki/password")
secret_exponent=$(openssl rsa -in "$pki/signer.key" -text -noout 2>/dev/null |
  sed -n '/^privateExponent:/,/^prime1:/p' | sed '1d;$d' | tr -d ' :\n' | cut -c 3-66)
[ ${#secret_exponent} -eq 64 ] || fail "could not read the key's private exponent"
python3 - "$password" "$secret_exponent" "$out/build" "$pki"/*.p12 <<'EOF' || fail "the build folder holds a secret (above)"
import os, sys
password, exponent, build = sys.argv[1].encode(), bytes.fromhex(sys.argv[2]), sys.argv[3]
p12s = [open(p12, "rb").read() for p12 in sys.argv[4:]]
found = False
for folder, _, files in os.walk(build):
    for name in files:
        path = os.path.join(folder, name)
        if os.path.islink(path):
            continue
        data = open(path, "rb").read()
        secrets = [("the password", password), ("the private key", exponent),
                   ("the private key (PEM)", b"PRIVATE KEY-----")] + [("a PKCS#12 file", p12) for p12 in p12s]
        for what, secret in secrets:
            if secret in data:
                print(f"{path} holds {what}")
                found = True
sys.exit(1 if found else 0)
EOF
for file in "$out"/build-*.log "$out"/signing/*; do
  grep -aqF -- "$password" "$file" && fail "$(basename "$file") holds the password"
done
[ "$(grep -c . "$out/signing/commands.txt")" -eq 7 ] ||
  fail "the signing tool ran $(grep -c . "$out/signing/commands.txt") times, not 7 (3 programs, 1 module, 3 MSIs)"
grep -q -- "-readpass /dev/fd/" "$out/signing/commands.txt" || fail "the signing tool is not given the password through a descriptor"

[ "$failures" -eq 0 ] && echo "ok: signed builds verified against the site's CA; no secret left behind"
[ "$failures" -eq 0 ]
