#!/usr/bin/env python3
"""The design's rules, checked over the sources (ctest -L style).

  verifier_style.py format  [--racine DIR] [--clang-format PROGRAM]
      clang-format --dry-run --Werror with the checked-in .clang-format over every C++ file.
  verifier_style.py couches [--racine DIR] [--table FILE]
      every #include of a project folder allowed by the "May include" column of the folder
      table in docs/conception.md, read here at each run: the table is the only copy of
      the rules.

Exit 0 when the sources follow the rule, 1 when they do not (each fault on a line of its
own), 2 when the rule itself cannot be read.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")
INCLUSION = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)


class TableIllisible(Exception):
    pass


def sources(racine):
    """The C++ files of the project, build folders left out, in a stable order."""
    trouves = []
    for dossier, sous_dossiers, fichiers in os.walk(racine):
        sous_dossiers[:] = sorted(d for d in sous_dossiers if not d.startswith((".", "build")))
        trouves += [os.path.join(dossier, f) for f in sorted(fichiers) if f.endswith(EXTENSIONS)]
    return trouves


def verifier_format(racine, clang_format):
    programme = shutil.which(clang_format)
    if programme is None:
        print(f"style: {clang_format} is missing (tools/setup.sh installs it)")
        return 2
    fichiers = sources(racine)
    if not fichiers:
        print(f"style: no C++ file under {racine}")
        return 2
    sortie = subprocess.run([programme, "--dry-run", "--Werror", "--style=file", *fichiers],
                            cwd=racine, capture_output=True, text=True)
    fautes = [l for l in sortie.stderr.splitlines() if ": error: " in l]
    print(sortie.stderr, end="")
    if sortie.returncode != 0:
        en_cause = sorted({l.split(":", 1)[0] for l in fautes})
        print(f"style: {len(fautes)} site(s) in {len(en_cause)} file(s) not formatted; "
              f"fix with: clang-format -i {' '.join(os.path.relpath(f, racine) for f in en_cause)}")
        return 1
    print(f"style: {len(fichiers)} files formatted as .clang-format says")
    return 0


def cellules(ligne):
    return [c.strip() for c in ligne.strip().strip("|").split("|")]


def lire_table(chemin):
    """{folder: (library, rule)} from the folder table; rule is None (anything) or
    (folders, files): what a folder may include besides itself."""
    with open(chemin, encoding="utf-8") as f:
        lignes = f.read().splitlines()
    for i, ligne in enumerate(lignes):
        entete = cellules(ligne) if ligne.lstrip().startswith("|") else []
        if "Folder" in entete and "May include" in entete:
            break
    else:
        raise TableIllisible(f"{chemin}: no table with the columns Folder and May include")
    col_dossier, col_biblio, col_regle = entete.index("Folder"), entete.index("Library"), entete.index(
        "May include")
    brutes = {}
    for ligne in lignes[i + 2:]:
        if not ligne.lstrip().startswith("|"):
            break
        c = cellules(ligne)
        dossiers = re.findall(r"`([^`]+)/`", c[col_dossier])
        if not dossiers:
            raise TableIllisible(f"{chemin}: no folder in row {ligne!r}")
        for d in dossiers:
            brutes[d] = (c[col_biblio].strip("`"), c[col_regle])
    coeur = {d for d, (biblio, _) in brutes.items() if biblio == "quelt_core"}
    table = {}
    for dossier, (biblio, cellule) in brutes.items():
        texte = re.sub(r"\([^)]*\)", "", cellule)  # remarks in brackets say again what the rule does
        noms = re.findall(r"`([^`]+)`", texte)
        reste = re.sub(r"`[^`]+`", "", texte)
        mots = set(re.findall(r"[a-z]+", reste.lower()))
        if mots & {"everything", "anything"}:
            table[dossier] = (biblio, None)
            continue
        if not mots <= {"the", "core", "only", "and"}:
            raise TableIllisible(f"{chemin}: cannot read the May include cell of {dossier}/: {cellule!r}")
        permis = {n.rstrip("/") for n in noms if n.endswith("/")}
        fichiers = {n for n in noms if not n.endswith("/")}
        if "core" in mots:
            permis |= coeur
        inconnus = {p for p in permis | {f.split("/", 1)[0] for f in fichiers} if p not in brutes}
        if inconnus:
            raise TableIllisible(f"{chemin}: {dossier}/ may include {sorted(inconnus)}, not in the table")
        table[dossier] = (biblio, (permis, fichiers))
    return table


def verifier_couches(racine, chemin_table):
    try:
        table = lire_table(chemin_table)
    except (OSError, TableIllisible) as e:
        print(f"style: {e}")
        return 2
    fautes = []
    vus = 0
    nom_table = os.path.relpath(chemin_table, racine)
    if nom_table.startswith(".."):
        nom_table = chemin_table
    for dossier, (_, regle) in sorted(table.items()):
        if regle is None or not os.path.isdir(os.path.join(racine, dossier)):
            continue
        permis, fichiers = regle
        for fichier in sources(os.path.join(racine, dossier)):
            vus += 1
            with open(fichier, encoding="utf-8", errors="replace") as f:
                texte = f.read()
            for m in INCLUSION.finditer(texte):
                inclus = m.group(1)
                haut = inclus.split("/", 1)[0]
                if "/" not in inclus or haut not in table or haut == dossier:
                    continue
                if haut in permis or inclus in fichiers:
                    continue
                ligne = texte.count("\n", 0, m.start()) + 1
                fautes.append(f"{os.path.relpath(fichier, racine)}:{ligne}: includes \"{inclus}\", but {dossier}/ "
                              f"may include only itself and {describe(permis, fichiers)} "
                              f"({nom_table})")
    for faute in fautes:
        print(faute)
    if fautes:
        print(f"style: {len(fautes)} include(s) against the folder table")
        return 1
    print(f"style: {vus} files include only what the folder table allows")
    return 0


def describe(permis, fichiers):
    noms = [f"{p}/" for p in sorted(permis)] + sorted(fichiers)
    return ", ".join(noms) if noms else "nothing else"


def main():
    analyse = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    analyse.add_argument("regle", choices=["format", "couches"])
    analyse.add_argument("--racine", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    analyse.add_argument("--table", help="default: RACINE/docs/conception.md")
    analyse.add_argument("--clang-format", default="clang-format")
    arguments = analyse.parse_args()
    racine = os.path.abspath(arguments.racine)
    if arguments.regle == "format":
        return verifier_format(racine, arguments.clang_format)
    return verifier_couches(racine, arguments.table or os.path.join(racine, "docs", "conception.md"))


if __name__ == "__main__":
    sys.exit(main())
