#!/usr/bin/env bash
# Signing of the Windows files with a throw-away certificate authority and code-signing
# certificate made here: tools/windows/signer.sh signs copies of the .exe and the MSI,
# osslsigncode verifies both against that authority (and refuses them against another
# one, or once a byte changed); without a certificate the files stay as they are.
# Usage: signature.sh EXE MSI
set -u
racine=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "$1")
msi=$(realpath "$2")
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
. "$racine/tools/lib/compte.sh"
cd "$travail" || exit 1
autorite() { # name: a self-signed authority name.crt, name.key
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" -keyout "$1.key" -out "$1.crt" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
autorite "Autorite jetable" && autorite "Autre autorite"
openssl req -newkey rsa:2048 -nodes -subj "/O=Calvenor/CN=Calvenor signature de test" -keyout signature.key \
  -out signature.csr 2>/dev/null
printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >extensions
openssl x509 -req -in signature.csr -CA "Autorite jetable.crt" -CAkey "Autorite jetable.key" -CAcreateserial \
  -days 2 -extfile extensions -out signature.crt 2>/dev/null
cat signature.crt "Autorite jetable.crt" >chaine.pem
# The key under a password, as a signer's usually is.
openssl pkey -in signature.key -aes256 -passout pass:'m0t de passe' -out signature-chiffree.key

cp "$exe" programme.exe && cp "$msi" installeur.msi
cp "$exe" nu.exe
sortie=$(QUELT_SIGNATURE_CERTIFICAT="" QUELT_SIGNATURE_CLE="" bash "$racine/tools/windows/signer.sh" nu.exe)
verifier "no certificate: the script says unsigned and goes on" grep -q unsigned <<<"$sortie"
verifier "no certificate: the file is left as it was" cmp -s "$exe" nu.exe
verifier "no certificate: no signature" test "$(osslsigncode verify -CAfile "Autorite jetable.crt" -in nu.exe >/dev/null 2>&1; echo $?)" != 0

QUELT_SIGNATURE_CERTIFICAT=chaine.pem QUELT_SIGNATURE_CLE=signature-chiffree.key \
  QUELT_SIGNATURE_MOT_DE_PASSE='m0t de passe' bash "$racine/tools/windows/signer.sh" programme.exe installeur.msi
verifier "signing: the script succeeds" test $? = 0
for f in programme.exe installeur.msi; do
  osslsigncode verify -CAfile "Autorite jetable.crt" -in "$f" >"$f.verif" 2>&1
  verifier "$f: signature valid for the throw-away authority" test $? = 0
  verifier "$f: … \"Signature verification: ok\"" grep -q "Signature verification: ok" "$f.verif"
  verifier "$f: … signed by the certificate given" grep -q "Subject: .*CN *= *Calvenor signature de test" "$f.verif"
  verifier "$f: … with SHA-256" grep -qi "Message digest algorithm *: SHA256" "$f.verif"
  osslsigncode verify -CAfile "Autre autorite.crt" -in "$f" >/dev/null 2>&1
  verifier "$f: refused against another authority" test $? != 0
done
# A changed byte in the code breaks the signature.
cp programme.exe altere.exe
printf 'X' | dd of=altere.exe bs=1 seek=1024 conv=notrunc 2>/dev/null
osslsigncode verify -CAfile "Autorite jetable.crt" -in altere.exe >/dev/null 2>&1
verifier "programme.exe: refused once a byte changed" test $? != 0

bilan
