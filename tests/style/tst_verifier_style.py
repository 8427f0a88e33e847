#!/usr/bin/env python3
"""The style checks fail where they must: includes against the real folder table of
docs/conception.md, formatting against the real .clang-format, each on a scratch tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RACINE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
VERIFIER = os.path.join(RACINE, "tools", "verifier_style.py")
TABLE = os.path.join(RACINE, "docs", "conception.md")
CLANG_FORMAT = os.environ.get("CLANG_FORMAT", "clang-format")

# folder of the file, what it includes, expected exit code
INCLUSIONS = [
    ("service", '"dialogs/FicheCommande.h"', 1),
    ("service", "<dialogs/FicheCommande.h>", 1),
    ("base", '"service/ClientHttp.h"', 1),
    ("quote", '"check/VerifierDevis.h"', 1),
    ("order", '"forms/FicheQuelt.h"', 1),
    ("forms", '"dialogs/FicheCommande.h"', 1),
    ("dialogs", '"launcher/FicheLanceur.h"', 1),
    ("sandbox", '"base/Texte.h"', 1),
    ("sandbox", '"base/ConstantesConstruction.h"', 0),
    ("service", '"base/Texte.h"', 0),
    ("service", '"service/Json.h"', 0),
    ("quote", '"service/Plateforme.h"', 0),
    ("dialogs", '"forms/FicheQuelt.h"', 0),
    ("dialogs", '"quote/RecupererDevis.h"', 0),
    ("launcher", '"dialogs/FicheCommande.h"', 0),
    ("app", '"launcher/FicheLanceur.h"', 0),
    ("tests", '"dialogs/FicheCommande.h"', 0),
    ("service", "<QString>", 0),
    ("service", '"Voisin.h"', 0),
]


def lancer(*arguments):
    return subprocess.run([sys.executable, VERIFIER, *arguments], capture_output=True, text=True)


class Couches(unittest.TestCase):
    def test_inclusions(self):
        for dossier, inclus, attendu in INCLUSIONS:
            with self.subTest(dossier=dossier, inclus=inclus), tempfile.TemporaryDirectory() as arbre:
                os.makedirs(os.path.join(arbre, dossier, "sous"))
                # In a subfolder, after other lines: the file's folder is its top folder.
                with open(os.path.join(arbre, dossier, "sous", "Essai.cpp"), "w") as f:
                    f.write(f'#include "{dossier}/Essai.h"\n\n#include {inclus}\n')
                sortie = lancer("couches", "--racine", arbre, "--table", TABLE)
                self.assertEqual(sortie.returncode, attendu, sortie.stdout)
                if attendu:
                    self.assertIn(f"{dossier}/sous/Essai.cpp:3: includes", sortie.stdout)

    def test_a_cell_it_cannot_read_stops_the_check(self):
        with tempfile.TemporaryDirectory() as arbre:
            with open(TABLE, encoding="utf-8") as f:
                texte = f.read()
            ligne = next(l for l in texte.splitlines() if l.startswith("| `service/`"))
            changee = ligne.rsplit("|", 2)[0] + "| `base/` and sometimes `forms/` |"
            table = os.path.join(arbre, "conception.md")
            with open(table, "w", encoding="utf-8") as f:
                f.write(texte.replace(ligne, changee))
            sortie = lancer("couches", "--racine", RACINE, "--table", table)
            self.assertEqual(sortie.returncode, 2, sortie.stdout)
            self.assertIn("cannot read the May include cell of service/", sortie.stdout)


class Format(unittest.TestCase):
    CAS = [
        ("int f()\n{\n    return 1;\n}\n", 0),
        ("int f(){return 1;}\n", 1),
        ("int f()\n{\n  return 1;\n}\n", 1),
        ('#include <vector>\n#include <QString>\n', 1),
    ]

    def test_slips(self):
        for source, attendu in self.CAS:
            with self.subTest(source=source), tempfile.TemporaryDirectory() as arbre:
                shutil.copy(os.path.join(RACINE, ".clang-format"), arbre)
                os.makedirs(os.path.join(arbre, "base"))
                with open(os.path.join(arbre, "base", "Essai.cpp"), "w") as f:
                    f.write(source)
                # A build folder is not the project's code.
                os.makedirs(os.path.join(arbre, "build-x"))
                with open(os.path.join(arbre, "build-x", "moc.cpp"), "w") as f:
                    f.write("int g(){return 2;}\n")
                sortie = lancer("format", "--racine", arbre, "--clang-format", CLANG_FORMAT)
                self.assertEqual(sortie.returncode, attendu, sortie.stdout + sortie.stderr)
                if attendu:
                    self.assertIn("base/Essai.cpp", sortie.stdout)
                self.assertNotIn("moc.cpp", sortie.stdout)


if __name__ == "__main__":
    unittest.main()
