#!/usr/bin/env bash
# Builds one site's program and MSI twice, as the site does for a rollout,
# with scripts/package-windows in one build folder: version 1.0.0, then
# 1.0.1, both signed with a code-signing certificate of a certificate
# authority made here. The first takes the password from a file, the
# second from the terminal (a pseudo-terminal that types it after the
# prompt), and the certificate as an older Windows exports it; the first is
# time-stamped by a time-stamping server of the test's own. Each build's MSI and the files it carries are kept in
# <out>/<version>/, for the upgrade test (msi_upgrade_test.cpp) and the
# signing checks (signed_build_test.sh); so are those of the same build
# unsigned (<out>/unsigned) and of a signed build for a PostgreSQL server,
# which carries the PostgreSQL module (<out>/postgres).
#
# While it signs, every command line of the machine and the signing tool's
# environment are written down (<out>/signing/), so that the checks can look
# for the password there.
#
# usage: site_builds.sh <repository root> <out> <i686|x86_64>
set -euo pipefail
root=$1 out=$2 arch=$3
build=$out/build
pki=$out/pki
record=$out/signing
rm -rf "$pki" "$record" "$out"/1.0.* "$out"/unsigned "$out"/postgres "$out"/*.log
mkdir -p "$build" "$pki" "$record" "$out/shim"

# The site's authority and its code-signing certificate, in a PKCS#12 file
# whose password has a space in it.
password="site pass $(openssl rand -hex 12)"
printf '%s\n' "$password" >"$pki/password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 30 \
  -subj "/CN=multiplayer test site CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$pki/signer.key" -out "$pki/signer.csr" \
  -subj "/CN=multiplayer test site code signing" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$pki/signer.ext"
openssl x509 -req -in "$pki/signer.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
  -out "$pki/signer.pem" -days 30 -extfile "$pki/signer.ext" 2>/dev/null
openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
  -out "$pki/site.p12" -passout fd:3 3< <(printf '%s' "$password")
# The same, as an older Windows exports it (RC2 and 3DES).
openssl pkcs12 -export -legacy -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
  -out "$pki/site-legacy.p12" -passout fd:3 3< <(printf '%s' "$password")

# A time-stamping server of the same authority on loopback (RFC 3161 over
# HTTP, answered by openssl ts), for the first build.
openssl req -newkey rsa:2048 -nodes -keyout "$pki/tsa.key" -out "$pki/tsa.csr" -subj "/CN=multiplayer test TSA" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >"$pki/tsa.ext"
openssl x509 -req -in "$pki/tsa.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
  -out "$pki/tsa.pem" -days 30 -extfile "$pki/tsa.ext" 2>/dev/null
echo 01 >"$pki/tsa.serial"
cat >"$pki/tsa.cnf" <<EOF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $pki/tsa.serial
crypto_device = builtin
signer_cert = $pki/tsa.pem
certs = $pki/ca.pem
signer_key = $pki/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF
python3 - "$pki/tsa.cnf" >"$pki/tsa.port" <<'EOF' &
import http.server, subprocess, sys, tempfile
class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.TemporaryDirectory() as folder:
            open(folder + "/query", "wb").write(query)
            subprocess.run(["openssl", "ts", "-reply", "-config", sys.argv[1], "-queryfile", folder + "/query",
                            "-out", folder + "/reply"], check=True, capture_output=True)
            reply = open(folder + "/reply", "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *arguments):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), TimeStamps)
print(server.server_address[1], flush=True)
server.serve_forever()
EOF
tsa=$!
trap 'kill $tsa 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$pki/tsa.port" ] && break; sleep 0.1; done
[ -s "$pki/tsa.port" ] || { echo "FAILED: the time-stamping server did not start"; exit 1; }
timestamp=http://127.0.0.1:$(cat "$pki/tsa.port")/
# Straight to it, whatever proxy the machine names.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

# The signing tool, as package-windows finds it on the PATH, behind a step
# that writes down what the machine's processes show while it signs.
real=$(command -v osslsigncode)
cat >"$out/shim/osslsigncode" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$record/commands.txt"
for f in /proc/[0-9]*/cmdline; do tr '\0' ' ' 2>/dev/null <"\$f"; echo; done >>"$record/processes.txt"
env >>"$record/environment.txt"
exec "$real" "\$@"
EOF
chmod +x "$out/shim/osslsigncode"

site=(-DSTORE_DATA_SOURCE='\\fileserver\upgrade\multiplayer.mdb')
package() {
  PATH="$out/shim:$PATH" MULTIPLAYER_PACKAGE_BUILD="$build" MULTIPLAYER_WINDOWS_ARCH="$arch" \
    nice -n 10 "$root/scripts/package-windows" "$@"
}
keep() {
  local version=$1
  mkdir -p "$out/$version"
  cp "$build"/multiplayer_msi/multiplayer.exe "$build"/multiplayer-"$version"-*.msi "$out/$version/"
}

if ! package --sign "$pki/site.p12" --sign-password-file "$pki/password" --timestamp "$timestamp" "${site[@]}" \
  -DMULTIPLAYER_VERSION=1.0.0 >"$out/build-1.0.0.log" 2>&1; then
  tail -40 "$out/build-1.0.0.log"
  echo "FAILED: the 1.0.0 build"
  exit 1
fi
keep 1.0.0

# The password typed at the prompt, as a person does: only once it shows
# (read from its file by the typist, so that no command line holds it).
if ! PATH="$out/shim:$PATH" MULTIPLAYER_PACKAGE_BUILD="$build" MULTIPLAYER_WINDOWS_ARCH="$arch" \
  python3 - "$out/build-1.0.1.log" "$pki/password" "$root/scripts/package-windows" --sign "$pki/site-legacy.p12" \
  "${site[@]}" -DMULTIPLAYER_VERSION=1.0.1 <<'EOF'; then
import os, pty, sys
log, argv = sys.argv[1], sys.argv[3:]
password = open(sys.argv[2]).readline().rstrip("\n")
pid, terminal = pty.fork()
if pid == 0:
    os.execvp("nice", ["nice", "-n", "10"] + argv)
seen, typed = b"", False
while True:
    try:
        chunk = os.read(terminal, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    if not typed and b"Password of" in seen:
        os.write(terminal, password.encode() + b"\n")
        typed = True
open(log, "wb").write(seen)
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
EOF
  tail -40 "$out/build-1.0.1.log"
  echo "FAILED: the 1.0.1 build"
  exit 1
fi
keep 1.0.1

# And the same build without a certificate, as a site without one gets it.
if ! package "${site[@]}" -DMULTIPLAYER_VERSION=1.0.1 >"$out/build-unsigned.log" 2>&1; then
  tail -40 "$out/build-unsigned.log"
  echo "FAILED: the unsigned build"
  exit 1
fi
mkdir -p "$out/unsigned"
cp "$build"/multiplayer_msi/multiplayer.exe "$build"/multiplayer-1.0.1-*.msi "$out/unsigned/"
# A build for a server, whose MSI carries the PostgreSQL module: signed too.
if ! package --sign "$pki/site.p12" --sign-password-file "$pki/password" -DSTORE_PROVIDER=PostgreSQL \
  -DSTORE_DATA_SOURCE=postgresql://dbserver/multiplayer -DMULTIPLAYER_VERSION=1.0.1 >"$out/build-postgres.log" 2>&1; then
  tail -40 "$out/build-postgres.log"
  echo "FAILED: the build for a server"
  exit 1
fi
mkdir -p "$out/postgres"
cp "$build"/multiplayer_msi/multiplayer.exe "$build"/multiplayer_msi/multiplayer_postgres.dll \
  "$build"/multiplayer-1.0.1-*.msi "$out/postgres/"
echo "built: $(ls "$out"/1.0.0/* "$out"/1.0.1/* "$out"/postgres/* | tr '\n' ' ')"
