#!/usr/bin/python3
"""Checks a quote's result document: the declaration, the retrieval answer followed by
the eight elements, the file ending with an empty line, and the bitmap next to it.

Usage: verifier_chiffrage.py RESULT_FILE PATH_AS_GIVEN BRAND QUANTITY LOCATION [PUBLIC PURCHASE]
PATH_AS_GIVEN is the result file's path as the host gave it to the program (a Windows
path under Wine): the Image element must name the bitmap in its folder.
"""
import ntpath
import os
import posixpath
import sys
import xml.etree.ElementTree as ET

chemin, chemin_donne, marque, quantite, repere = sys.argv[1:6]
prix = tuple(sys.argv[6:8])
octets = open(chemin, "rb").read()
assert octets.startswith(b'<?xml version="1.0" encoding="ISO-8859-1"?>\r\n'), octets[:80]
assert octets.endswith(b"</Configurateur>\r\n\r\n"), octets[-40:]
racine = ET.fromstring(octets)
noms = [e.tag for e in racine]
assert noms == ["Jeton", "Passerelle", "Project", "Libelle", "Detail", "Repere", "EcoTaxe", "Quantite",
                "PrixPublic", "PrixAchat", "Image"], noms
assert racine.findtext("Passerelle") == marque, racine.findtext("Passerelle")
assert racine.findtext("Quantite") == quantite, racine.findtext("Quantite")
assert racine.findtext("Repere") == f'"{repere}"', racine.findtext("Repere")
if prix:
    assert (racine.findtext("PrixPublic"), racine.findtext("PrixAchat")) == prix
chemins = ntpath if "\\" in chemin_donne else posixpath
nom_image = racine.findtext("Project") + ".bmp"
image = racine.findtext("Image")
assert image == chemins.join(chemins.dirname(chemin_donne), nom_image), image
bmp = open(os.path.join(os.path.dirname(chemin), nom_image), "rb").read()
assert bmp[:2] == b"BM" and int.from_bytes(bmp[2:6], "little") == len(bmp), bmp[:16]
