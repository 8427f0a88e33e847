#!/usr/bin/python3
"""Writes a copy of a Windows executable that says it is another version: the binary
file and product versions and the FileVersion and ProductVersion texts of its version
resource (a text keeps its length, so "1.0.0.0" can become "1.0.1.0"). It stands for
the next release's build in the installer's upgrade test.

Usage: version_suivante.py EXE_IN EXE_OUT VERSION    (four numbers, 1.0.1.0)
"""
import sys

import pefile

entree, sortie, version = sys.argv[1], sys.argv[2], sys.argv[3]
nombres = [int(n) for n in version.split(".")]
assert len(nombres) == 4, version
pe = pefile.PE(entree)
fixe = pe.VS_FIXEDFILEINFO[0]
fixe.FileVersionMS = fixe.ProductVersionMS = nombres[0] << 16 | nombres[1]
fixe.FileVersionLS = fixe.ProductVersionLS = nombres[2] << 16 | nombres[3]
changees = 0
for info in pe.FileInfo:
    for element in info:
        for table in getattr(element, "StringTable", []):
            for cle in (b"FileVersion", b"ProductVersion"):
                ancienne = table.entries[cle]
                if len(ancienne) != len(version):
                    sys.exit(f"{cle.decode()} {ancienne.decode()} and {version} differ in length")
                # pefile's write() puts each text back in its place.
                table.entries[cle] = version.encode()
                changees += 1
assert changees == 2, changees
pe.write(sortie)
