#!/usr/bin/python3
"""Reads the identity of a built Windows executable back from its PE resources and
checks each part: the version resource against the project's version (the build's
CMakeCache.txt) and names (the build's identite.json), the icon's sizes, the
application manifest.

Usage: identite.py EXE BUILD_FOLDER [ORIGINAL_FILENAME]
Prints one ok/FAIL line a check; exit status 1 when one failed.
"""
import io
import json
import re
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

exe, construction = sys.argv[1], sys.argv[2]
nom_original = sys.argv[3] if len(sys.argv) > 3 else "configurateur-quelt.exe"
echecs = 0


def verifier(description, condition, detail=""):
    global echecs
    if condition:
        print(f"ok   - {description}")
    else:
        echecs += 1
        print(f"FAIL - {description}" + (f": {detail}" if detail else ""))


with open(f"{construction}/CMakeCache.txt", encoding="utf-8") as f:
    version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)
nombres = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
version_fichier = ".".join(map(str, nombres))
with open(f"{construction}/identite.json", encoding="utf-8") as f:
    identite = json.load(f)

pe = pefile.PE(exe)
verifier("a 64-bit executable", pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
verifier("a windowed program (no console)",
         pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

# --- Version resource ---------------------------------------------------------------
fixe = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
verifier("a version resource", fixe is not None)
if fixe is not None:
    lue = [fixe.FileVersionMS >> 16, fixe.FileVersionMS & 0xFFFF, fixe.FileVersionLS >> 16, fixe.FileVersionLS & 0xFFFF]
    verifier(f"binary file version {version_fichier} (project {version})", lue == nombres, lue)
    lue = [fixe.ProductVersionMS >> 16, fixe.ProductVersionMS & 0xFFFF,
           fixe.ProductVersionLS >> 16, fixe.ProductVersionLS & 0xFFFF]
    verifier("binary product version the same", lue == nombres, lue)
    verifier("file type: application", fixe.FileType == 1, fixe.FileType)
chaines = {}
for info in getattr(pe, "FileInfo", []):
    for element in info:
        for table in getattr(element, "StringTable", []):
            chaines.update({k.decode(): v.decode("utf-8") for k, v in table.entries.items()})
attendues = {
    "CompanyName": identite["societe"],
    "ProductName": identite["produit"],
    "FileDescription": identite["description"],
    "FileVersion": version_fichier,
    "ProductVersion": version_fichier,
    "LegalCopyright": identite["copyright"],
    "OriginalFilename": nom_original,
}
for cle, valeur in attendues.items():
    verifier(f"{cle} is “{valeur}”", chaines.get(cle) == valeur, repr(chaines.get(cle)))

# --- Resources by type ----------------------------------------------------------------
ressources = {}
for type_ in pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []:
    for nom in type_.directory.entries:
        for langue in nom.directory.entries:
            donnees = pe.get_data(langue.data.struct.OffsetToData, langue.data.struct.Size)
            ressources.setdefault(type_.id, {})[nom.id] = donnees

# --- Icon: a group of several sizes, each image there and of its size ------------------
groupe = next(iter(ressources.get(pefile.RESOURCE_TYPE["RT_GROUP_ICON"], {}).values()), None)
verifier("an icon group", groupe is not None)
if groupe is not None:
    _, type_icone, nombre = struct.unpack_from("<HHH", groupe)
    tailles = []
    for i in range(nombre):
        largeur, hauteur, _, _, _, bits, _, ident = struct.unpack_from("<BBBBHHIH", groupe, 6 + 14 * i)
        cote = largeur or 256
        image = ressources.get(pefile.RESOURCE_TYPE["RT_ICON"], {}).get(ident, b"")
        if image.startswith(b"\x89PNG"):
            reelle = struct.unpack_from(">II", image, 16)
        else:  # a DIB: its height counts the mask too
            reelle = (struct.unpack_from("<i", image, 4)[0], struct.unpack_from("<i", image, 8)[0] // 2)
        verifier(f"icon image {cote} px present, {bits} bits, of that size", reelle == (cote, hauteur or 256), reelle)
        tailles.append(cote)
    verifier("icon sizes for every shell view (16, 32, 48, 256)", {16, 32, 48, 256} <= set(tailles), tailles)

# --- Application manifest ---------------------------------------------------------------
manifeste = ressources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"], {}).get(1)
verifier("an application manifest (resource 1)", manifeste is not None)
if manifeste is not None:
    racine = ET.parse(io.BytesIO(manifeste)).getroot()
    espaces = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
               "c": "urn:schemas-microsoft-com:compatibility.v1",
               "ws05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
               "ws16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    niveaux = [e.get("level") for e in racine.iterfind(".//v3:requestedExecutionLevel", espaces)]
    verifier("runs as the invoker (no elevation)", niveaux == ["asInvoker"], niveaux)
    systemes = [e.get("Id") for e in racine.iterfind(".//c:supportedOS", espaces)]
    verifier("declares Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in systemes, systemes)
    ppp = [e.text.strip() for e in racine.iterfind(".//ws16:dpiAwareness", espaces)]
    verifier("per-monitor DPI awareness v2, as Qt 6 sets it",
             len(ppp) == 1 and ppp[0].split(",")[0].strip() == "PerMonitorV2", ppp)
    ancien = [e.text.strip() for e in racine.iterfind(".//ws05:dpiAware", espaces)]
    verifier("per-monitor DPI awareness for systems before v2", ancien == ["true/pm"], ancien)
    controles = [e.get("version") for e in racine.iterfind(".//v1:dependentAssembly/v1:assemblyIdentity", espaces)
                 if e.get("name") == "Microsoft.Windows.Common-Controls"]
    verifier("common controls version 6", controles == ["6.0.0.0"], controles)
    identites = [e.get("version") for e in racine.iterfind("./v1:assemblyIdentity", espaces)]
    verifier(f"manifest's own version {version_fichier}", identites == [version_fichier], identites)

sys.exit(1 if echecs else 0)
