#!/usr/bin/env bash
# Signs copies of a program and an installer package with throw-away certificates made here, for
# the signature tests only (never part of the product; nothing here is committed but this script):
#   root.der               the test root, which the tests put into the prefix's trusted store
#   vendor.exe, vendor.msi signed by "Test Vendor" under that root
#   vendor_renewed.exe     signed by a second certificate of the same subject (a renewal)
#   other.exe              signed by "Other Publisher" under the same root
#   tampered.exe           vendor.exe with one byte of its code changed after signing
#   untrusted.exe          signed by "Test Vendor" under a root nobody trusts
#   unsigned.exe, unsigned.msi
# and for each further NAME=FILE: vendor_NAME, other_NAME and tampered_NAME, made the same way.
# Usage: make_signed_files.sh OUT_DIR PROGRAM.exe PACKAGE.msi [NAME=FILE...]
set -euo pipefail
out=$1 program=$2 package=$3
shift 3
extras=()
for extra in "$@"; do extras+=("${extra%%=*}=$(realpath "${extra#*=}")"); done
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >ext.cnf <<'CNF'
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

root() {  # name subject
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "$2" -keyout "$1.key" -out "$1.pem" \
    -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
}
signer() {  # name subject root
  openssl req -new -newkey rsa:2048 -nodes -subj "$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 3650 \
    -extfile ext.cnf -extensions signer -out "$1.pem" 2>/dev/null
}
sign() {  # signer root input output
  osslsigncode sign -certs <(cat "$1.pem" "$2.pem") -key "$1.key" -h sha256 -n "vel test" \
    -in "$3" -out "$4" >/dev/null
}

root test_root "/CN=Vel Test Root/O=Vel Test/C=RU"
root stray_root "/CN=Vel Stray Root/O=Nobody/C=RU"
signer vendor "/CN=Test Vendor/O=Test Vendor/C=RU" test_root
signer vendor_renewed "/CN=Test Vendor/O=Test Vendor/C=RU" test_root
signer other "/CN=Other Publisher/O=Other Publisher/C=RU" test_root
signer stray_vendor "/CN=Test Vendor/O=Test Vendor/C=RU" stray_root

sign vendor test_root "$program" "$out/vendor.exe"
sign vendor_renewed test_root "$program" "$out/vendor_renewed.exe"
sign other test_root "$program" "$out/other.exe"
sign stray_vendor stray_root "$program" "$out/untrusted.exe"
sign vendor test_root "$package" "$out/vendor.msi"
cp "$program" "$out/unsigned.exe"
cp "$package" "$out/unsigned.msi"
# One byte in the middle of the first section (the code), well inside what the digest covers.
tamper() {  # signed copy
  cp "$1" "$2"
  python3 - "$2" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional_size = struct.unpack_from("<H", data, pe + 20)[0]
section = pe + 24 + optional_size
raw_size, raw_offset = struct.unpack_from("<II", data, section + 16)
data[raw_offset + raw_size // 2] ^= 0xFF
open(sys.argv[1], "wb").write(data)
PY
}
tamper "$out/vendor.exe" "$out/tampered.exe"
for extra in "${extras[@]}"; do
  name=${extra%%=*} file=${extra#*=}
  sign vendor test_root "$file" "$out/vendor_$name"
  sign other test_root "$file" "$out/other_$name"
  tamper "$out/vendor_$name" "$out/tampered_$name"
done
openssl x509 -in test_root.pem -outform DER -out "$out/root.der"
