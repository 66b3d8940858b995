#!/usr/bin/env bash
# Signs Windows programs in place (Authenticode, SHA-256) with osslsigncode, for a maintainer
# who has a code-signing certificate; without one it does nothing. scripts/package-windows.sh
# signs with it everything it ships: the program in the zip and in the installer, the 32-bit
# program, the installer's uninstaller and the installer itself.
#
#   sign-windows.sh FILE...
#
# Off unless NEJI_SIGN_PKCS12 names the certificate with its private key (a PKCS#12 file, .pfx
# or .p12):
#   NEJI_SIGN_PASSWORD_FILE  a file whose first line is that file's password (default: none)
#   NEJI_SIGN_TIMESTAMP      the URL of an RFC 3161 time-stamping server, so that the signature
#                            stays valid after the certificate expires (default: none)
# The signing time is SOURCE_DATE_EPOCH when that is set, so that a signed build can be made
# again byte for byte without a time stamp.
set -euo pipefail
[[ -n ${NEJI_SIGN_PKCS12:-} ]] || exit 0
(($#)) || { echo "usage: $0 FILE..." >&2; exit 2; }
[[ -r $NEJI_SIGN_PKCS12 ]] || { echo "sign-windows: cannot read NEJI_SIGN_PKCS12=$NEJI_SIGN_PKCS12" >&2; exit 2; }
command -v osslsigncode >/dev/null || bash "$(dirname "$0")/setup.sh" --only osslsigncode >/dev/null

options=(-pkcs12 "$NEJI_SIGN_PKCS12" -h sha256 -n "ネジ規格" -i "https://nejikikaku.jp/")
if [[ -n ${NEJI_SIGN_PASSWORD_FILE:-} ]]; then options+=(-readpass "$NEJI_SIGN_PASSWORD_FILE"); fi
if [[ -n ${NEJI_SIGN_TIMESTAMP:-} ]]; then options+=(-ts "$NEJI_SIGN_TIMESTAMP"); fi
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then options+=(-time "$SOURCE_DATE_EPOCH"); fi
for file in "$@"; do
  rm -f "$file.signed"
  osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >/dev/null ||
    { rm -f "$file.signed"; echo "sign-windows: $file could not be signed" >&2; exit 1; }
  mv -f "$file.signed" "$file"
  echo "sign-windows: signed $file"
done
