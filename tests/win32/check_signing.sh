#!/usr/bin/env bash
# The signing path of win32/package/make_packages.sh with a throwaway
# certificate made here: both programs in each zip and each MSI carry a
# signature that osslsigncode verifies against that certificate. The builds
# must have been made first.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ortalvin test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" \
  2>/dev/null
export ORTALVIN_SIGN_PASSWORD="throwaway $RANDOM"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
  -passout env:ORTALVIN_SIGN_PASSWORD -out "$work/signing.p12"
export ORTALVIN_SIGN_PKCS12=$work/signing.p12
signed=()
for preset in mingw-window mingw-window-i686; do
  win32/package/make_packages.sh "$preset" "$work/$preset" >/dev/null
  (cd "$work/$preset" && unzip -q ./*.zip ortalvin.exe ortalvin-render.exe)
  signed+=("$work/$preset/ortalvin.exe" "$work/$preset/ortalvin-render.exe" "$work/$preset"/*.msi)
done
for file in "${signed[@]}"; do
  osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log"
    echo "FAIL $file: its signature does not verify"
    exit 1
  }
  echo "ok   ${file#"$work"/}: signed, and the signature verifies"
done
