#!/usr/bin/python3
"""Makes the certificates of the Windows TLS test in a folder: a private certificate
authority (ca.crt, and ca.reg, the registry file that adds it to a Wine prefix's
trusted roots), and, each with its key (RSA: Wine checks ECDSA signatures unreliably), server certificates for a sandbox on
localhost: bon (issued by the authority for localhost), autre-nom (issued by it for
another name), expire (issued by it, expired yesterday), auto-signe (for localhost,
issued by nobody the prefix trusts).

Usage: certificats.py FOLDER
"""
import datetime
import ipaddress
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

dossier = sys.argv[1]
maintenant = datetime.datetime.now(datetime.timezone.utc)
jour = datetime.timedelta(days=1)


def nom(commun):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Essai Quelt"),
                      x509.NameAttribute(NameOID.COMMON_NAME, commun)])


def ecrire(fichier, certificat, cle):
    with open(f"{dossier}/{fichier}.crt", "wb") as f:
        f.write(certificat.public_bytes(serialization.Encoding.PEM))
    with open(f"{dossier}/{fichier}.key", "wb") as f:
        f.write(cle.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def certificat(sujet, cle_publique, emetteur, cle_emetteur, debut, fin, autorite=False, noms=()):
    c = (x509.CertificateBuilder().subject_name(sujet).issuer_name(emetteur).public_key(cle_publique)
         .serial_number(x509.random_serial_number()).not_valid_before(debut).not_valid_after(fin)
         .add_extension(x509.BasicConstraints(ca=autorite, path_length=None), critical=True)
         .add_extension(x509.SubjectKeyIdentifier.from_public_key(cle_publique), critical=False))
    if autorite:
        c = c.add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                          content_commitment=False, key_encipherment=False,
                                          data_encipherment=False, key_agreement=False, encipher_only=False,
                                          decipher_only=False), critical=True)
    else:
        c = c.add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        c = c.add_extension(x509.SubjectAlternativeName(list(noms)), critical=False)
    return c.sign(cle_emetteur, hashes.SHA256())


cle_ca = rsa.generate_private_key(public_exponent=65537, key_size=2048)
ca = certificat(nom("Autorite de test Quelt"), cle_ca.public_key(), nom("Autorite de test Quelt"), cle_ca,
                maintenant - jour, maintenant + 2 * jour, autorite=True)
ecrire("ca", ca, cle_ca)
localhost = [x509.DNSName("localhost")]
for fichier, noms, debut, fin, auto in [
    ("bon", localhost, maintenant - jour, maintenant + 2 * jour, False),
    ("autre-nom", [x509.DNSName("autre.example")], maintenant - jour, maintenant + 2 * jour, False),
    ("expire", localhost, maintenant - 3 * jour, maintenant - jour, False),
    ("auto-signe", localhost, maintenant - jour, maintenant + 2 * jour, True),
]:
    cle = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    sujet = nom("localhost" if noms is localhost else "autre.example")
    if auto:
        c = certificat(sujet, cle.public_key(), sujet, cle, debut, fin, noms=noms)
    else:
        c = certificat(sujet, cle.public_key(), ca.subject, cle_ca, debut, fin, noms=noms)
    ecrire(fichier, c, cle)

# The registry holds a trusted root as a serialized certificate: property 32 (the
# encoded certificate), encoding 1 (X.509 ASN.1), length, DER bytes; the key is named
# after the SHA-1 thumbprint.
der = ca.public_bytes(serialization.Encoding.DER)
blob = (32).to_bytes(4, "little") + (1).to_bytes(4, "little") + len(der).to_bytes(4, "little") + der
empreinte = ca.fingerprint(hashes.SHA1()).hex().upper()
octets = ",".join(f"{b:02x}" for b in blob)
with open(f"{dossier}/ca.reg", "w", encoding="utf-8", newline="\r\n") as f:
    f.write("Windows Registry Editor Version 5.00\n\n")
    f.write(f"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\{empreinte}]\n")
    f.write(f'"Blob"=hex:{octets}\n')
print(empreinte)
