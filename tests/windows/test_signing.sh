#!/usr/bin/env bash
# The code-signing step (scripts/sign-windows.sh), off by default and on for a maintainer with a
# certificate: with a throw-away self-signed certificate, scripts/package-windows.sh must sign
# every exe it ships (the installer, the uninstaller inside it, the program in the zip and the
# 32-bit program), each signature valid for osslsigncode against that certificate; the downloads
# made without one (out/windows) carry no signature at all.
#   test_signing.sh [OUT]      OUT: the unsigned downloads (default out/windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
unsigned=${1:-out/windows}
version=$(bash scripts/version.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
command -v osslsigncode >/dev/null && command -v openssl >/dev/null || bash scripts/setup.sh --only osslsigncode openssl >/dev/null

# The downloads of the default build have no certificate table.
python3 - "$unsigned" "$version" <<'PY' || failed=1
import os, sys
sys.path.insert(0, os.path.join("tests", "windows"))
from check_exe import PeFile
out, version = sys.argv[1:]
bad = []
for name in ("NejiKikaku-%s-x64-setup.exe" % version, "NejiKikaku-%s-x86.exe" % version):
    with open(os.path.join(out, name), "rb") as f:
        if PeFile(f.read()).directories[4][1]:
            bad.append(name)
print("FAIL unsigned by default: %s carry a signature" % bad if bad else "unsigned by default: no signature in the downloads")
sys.exit(1 if bad else 0)
PY

# A self-signed code-signing certificate, and its PKCS#12 file with a password.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=NejiKikaku test signing" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" 2>/dev/null
echo "test-password" >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/sign.p12" \
  -passout "file:$work/password"

NEJI_SIGN_PKCS12=$work/sign.p12 NEJI_SIGN_PASSWORD_FILE=$work/password \
  bash scripts/package-windows.sh --out "$work/out" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; echo "FAIL package-windows.sh with signing on" >&2; exit 1; }

# The exes to verify: the downloads, the program in the zip, the uninstaller in the installer.
python3 - "$work/out" "$version" "$work" <<'PY' || failed=1
import os, sys, zipfile
sys.path.insert(0, os.path.join("tests", "windows"))
from test_installer import nsis_blocks
out, version, work = sys.argv[1:]
with zipfile.ZipFile(os.path.join(out, "NejiKikaku-%s-x64-portable.zip" % version)) as z:
    data = z.read("NejiKikaku-%s/NejiKikaku.exe" % version)
with open(os.path.join(work, "zip-NejiKikaku.exe"), "wb") as f:
    f.write(data)
with open(os.path.join(out, "NejiKikaku-%s-x64-setup.exe" % version), "rb") as f:
    blocks = nsis_blocks(f.read()) or []
uninstallers = [b for b in blocks[1:] if b[:2] == b"MZ" and b"\xef\xbe\xad\xdeNullsoftInst" in b]
programs = [b for b in blocks[1:] if b == data]
with open(os.path.join(work, "setup-Uninstall.exe"), "wb") as f:
    f.write(uninstallers[0] if len(uninstallers) == 1 else b"")
print("the installer holds the signed program of the zip" if programs else "FAIL the installer holds another program than the zip")
sys.exit(0 if programs else 1)
PY
for file in "$work/out/NejiKikaku-$version-x64-setup.exe" "$work/setup-Uninstall.exe" \
            "$work/zip-NejiKikaku.exe" "$work/out/NejiKikaku-$version-x86.exe"; do
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.log" 2>&1; then
    echo "signed: $(basename "$file"), the signature verifies"
  else
    echo "FAIL $(basename "$file"): no valid signature" >&2
    tail -n 15 "$work/verify.log" >&2
    failed=1
  fi
done
exit $failed
