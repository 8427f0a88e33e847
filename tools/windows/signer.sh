#!/usr/bin/env bash
# Signs Windows files (.exe, .msi) in place with osslsigncode (Authenticode, SHA-256)
# when a code-signing certificate and key are given; otherwise says "unsigned" and
# leaves them as they are. Never keep the certificate or key in the repository.
#   QUELT_SIGNATURE_CERTIFICAT  the certificate, PEM, with its chain after it
#   QUELT_SIGNATURE_CLE         its private key, PEM
#   QUELT_SIGNATURE_MOT_DE_PASSE the key's password, when it has one
#   QUELT_SIGNATURE_HORODATAGE  an RFC 3161 timestamp server's URL (the signer's choice),
#                               so that signatures outlive the certificate
# Usage: signer.sh FILE...
set -euo pipefail
certificat=${QUELT_SIGNATURE_CERTIFICAT:-}
cle=${QUELT_SIGNATURE_CLE:-}
if [ -z "$certificat" ] && [ -z "$cle" ]; then
  echo "windows: unsigned (no QUELT_SIGNATURE_CERTIFICAT and QUELT_SIGNATURE_CLE): $*"
  exit 0
fi
if [ -z "$certificat" ] || [ -z "$cle" ]; then
  echo "windows: QUELT_SIGNATURE_CERTIFICAT and QUELT_SIGNATURE_CLE go together" >&2
  exit 2
fi
options=(-h sha256 -n "Configurateur QUELT" -certs "$certificat" -key "$cle")
if [ -n "${QUELT_SIGNATURE_MOT_DE_PASSE:-}" ]; then
  # From a file descriptor, not the command line other users can read.
  options+=(-readpass /dev/fd/3)
fi
[ -n "${QUELT_SIGNATURE_HORODATAGE:-}" ] && options+=(-ts "$QUELT_SIGNATURE_HORODATAGE")
for fichier in "$@"; do
  osslsigncode sign "${options[@]}" -in "$fichier" -out "$fichier.signe" >/dev/null \
    3< <(printf '%s' "${QUELT_SIGNATURE_MOT_DE_PASSE:-}") \
    || { rm -f "$fichier.signe"; echo "windows: signing $fichier failed" >&2; exit 1; }
  mv "$fichier.signe" "$fichier"
  echo "windows: signed $fichier"
done
