#!/usr/bin/env bash
# Signs Windows executables in place with osslsigncode (Authenticode, SHA-256):
#   scripts/sign-windows.sh FILE...
# The certificate comes from the environment:
#   TALVEX_SIGN_PKCS12     the PKCS#12 file holding the certificate and its private key
#   TALVEX_SIGN_PASSWORD   its password (may be empty)
#   TALVEX_SIGN_TIMESTAMP  optional: the address of an RFC 3161 time-stamping service, so that the
#                          signature stays valid after the certificate expires
# Without TALVEX_SIGN_PKCS12 it signs nothing and succeeds: an unsigned build.
# scripts/build-windows.sh and the packaging (cmake/windows_package.cmake, the NSIS template) call it.
set -euo pipefail
[ -n "${TALVEX_SIGN_PKCS12:-}" ] || exit 0
[ -r "$TALVEX_SIGN_PKCS12" ] || { echo "sign-windows.sh: cannot read $TALVEX_SIGN_PKCS12" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign-windows.sh: osslsigncode is not installed" >&2; exit 1; }
# The password through a pipe rather than the command line, where other users' ps would see it.
for file in "$@"; do
    signed=$file.signing
    rm -f "$signed"
    args=(sign -pkcs12 "$TALVEX_SIGN_PKCS12" -readpass /dev/stdin -h sha256 -n Talvex
          -i https://talvex.example/ -in "$file" -out "$signed")
    if [ -n "${TALVEX_SIGN_TIMESTAMP:-}" ]; then
        args+=(-ts "$TALVEX_SIGN_TIMESTAMP")
    fi
    if ! printf '%s' "${TALVEX_SIGN_PASSWORD:-}" | osslsigncode "${args[@]}" >"$signed.log" 2>&1; then
        cat "$signed.log" >&2
        rm -f "$signed" "$signed.log"
        echo "sign-windows.sh: signing $file failed" >&2
        exit 1
    fi
    rm -f "$signed.log"
    mv -f "$signed" "$file"
done
