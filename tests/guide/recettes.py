#!/usr/bin/env python3
"""Runs the recipes of the integrator's guide and of the sandbox's notes.

Reads every ```recette block of the given markdown files, and every table that has a
"Recipe" column: each row must name a recipe, and the row's `Code` and `Libelle`
cells must be the recipe's. Then, against a sandbox started here on PORT, runs each
recipe with the real program through the reference host (examples/hote_reference.py):
control requests, configuration file, the user's part (pricing, message boxes,
closing windows), then the result document byte for byte, the requests the program
made and the reference host's reading of the outcome. Under Xvfb, with xdotool.

Environment: PROGRAMME, SANDBOX, PORT (the port the program is built for), HOTE (the
reference host), FERMER (tests/e2e/fermer_fenetre.py); for the Windows program under
Wine, LANCEUR=wine and CHEMINS_WINDOWS=1. Arguments: the markdown files.
Recipe format: docs/integration.md, "Recipes".
"""
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

PROGRAMME = os.environ["PROGRAMME"]
SANDBOX = os.environ["SANDBOX"]
PORT = int(os.environ["PORT"])
URL = f"http://127.0.0.1:{PORT}"
LANCEUR = os.environ.get("LANCEUR", "").split()
FERMER = os.environ["FERMER"]

chargement = importlib.util.spec_from_file_location("hote_reference", os.environ["HOTE"])
hote = importlib.util.module_from_spec(chargement)
chargement.loader.exec_module(hote)
CONVERTIR = hote.chemin_windows if os.environ.get("CHEMINS_WINDOWS") else hote.sans_conversion

# The configuration a recipe starts from, per step; `ini:` lines change it.
BASES = {
    "verification": hote.Demande("verification", record="812"),
    "commande": hote.Demande("commande", record="4711", numero="2021-042", reference="Chantier Nord"),
    "chiffrage": hote.Demande("chiffrage", identifiant="demo@quelt.example", mot_de_passe="d&mo #pass=+"),
}
CLES = {"recette", "etape", "ini", "sandbox", "utilisateur", "fichier", "code", "libelle", "element",
        "requetes", "hote"}


class Echec(Exception):
    pass


# --- Reading the documents ---------------------------------------------------------

def lire_recettes(chemin):
    recettes, bloc = [], None
    for numero, ligne in enumerate(open(chemin, encoding="utf-8"), 1):
        ligne = ligne.rstrip("\n")
        if bloc is None:
            if ligne.strip() == "```recette":
                bloc = {"source": f"{os.path.basename(chemin)}:{numero}"}
            continue
        if ligne.strip() == "```":
            if "recette" not in bloc or "etape" not in bloc:
                raise Echec(f"{bloc['source']}: a recipe needs `recette:` and `etape:`")
            recettes.append(bloc)
            bloc = None
            continue
        cle, deux_points, valeur = ligne.partition(": ")
        if not deux_points:
            cle, valeur = ligne.rstrip(":"), ""
        if cle not in CLES:
            raise Echec(f"{chemin}:{numero}: unknown recipe line {ligne!r}")
        if cle in ("recette", "etape", "fichier", "code", "libelle", "requetes", "hote"):
            if cle in bloc:
                raise Echec(f"{chemin}:{numero}: `{cle}:` given twice")
            bloc[cle] = valeur
        else:
            bloc.setdefault(cle, []).append(valeur)
    return recettes


def cellules(ligne):
    return [c.strip() for c in re.split(r"(?<!\\)\|", ligne.strip())[1:-1]]


def valeur_cellule(texte):
    if texte == "empty":
        return ""
    m = re.fullmatch(r"`([^`]*)`", texte)
    return m.group(1) if m else texte


def lire_tableaux(chemin):
    """Rows of the tables that have a Recipe column: (source, {column: cell})."""
    lignes = open(chemin, encoding="utf-8").read().split("\n")
    rangees = []
    for i in range(len(lignes) - 1):
        if not (lignes[i].startswith("|") and re.fullmatch(r"\|(\s*:?-+:?\s*\|)+", lignes[i + 1].strip())):
            continue
        entetes = [valeur_cellule(c) for c in cellules(lignes[i])]
        if "Recipe" not in entetes:
            continue
        j = i + 2
        while j < len(lignes) and lignes[j].startswith("|"):
            rangees.append((f"{os.path.basename(chemin)}:{j + 1}", dict(zip(entetes, cellules(lignes[j])))))
            j += 1
    return rangees


def verifier_tableaux(rangees, recettes):
    par_nom = {r["recette"]: r for r in recettes}
    for source, rangee in rangees:
        nom = valeur_cellule(rangee["Recipe"])
        if nom not in par_nom:
            raise Echec(f"{source}: the row names no recipe ({rangee['Recipe']!r})")
        recette = par_nom[nom]
        for colonne in ("Code", "Libelle"):
            if colonne in rangee and valeur_cellule(rangee[colonne]) != recette.get(colonne.lower()):
                raise Echec(f"{source}: {colonne} {rangee[colonne]!r} but recipe {nom} expects "
                            f"{recette.get(colonne.lower())!r}")


# --- The sandbox and the windows ---------------------------------------------------

def controle(methode, chemin, corps=None):
    donnees = None if corps is None else corps.encode("utf-8")
    demande = urllib.request.Request(URL + chemin, data=donnees if donnees is not None else
                                     (b"" if methode in ("POST", "PUT") else None), method=methode)
    demande.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(demande, timeout=10) as reponse:
            return reponse.status, reponse.read()
    except urllib.error.HTTPError as erreur:
        return erreur.code, erreur.read()


def demarrer_sandbox(dossier):
    sortie = open(os.path.join(dossier, "sandbox.out"), "w+")
    processus = subprocess.Popen([SANDBOX, "--port", str(PORT)], stdout=sortie, stderr=subprocess.STDOUT)
    for _ in range(100):
        sortie.seek(0)
        if sortie.read().startswith("http"):
            return processus
        if processus.poll() is not None:
            break
        time.sleep(0.1)
    processus.kill()
    sortie.seek(0)
    raise Echec(f"the sandbox did not start on port {PORT}: {sortie.read()}")


def fenetres():
    """Visible windows: {id: title}."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                         text=True, timeout=10).stdout.split()
    titres = {}
    for ident in ids:
        nom = subprocess.run(["xdotool", "getwindowname", ident], capture_output=True, text=True, timeout=10)
        if nom.returncode == 0:
            titres[ident] = nom.stdout.rstrip("\n")
    return titres


def attendre_fenetre(motif, processus, delai=30):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        for ident, titre in fenetres().items():
            if re.fullmatch(motif, titre):
                return ident
        if processus.poll() is not None:
            raise Echec(f"the program ended without showing a window titled {motif!r}")
        time.sleep(0.1)
    raise Echec(f"no window titled {motif!r} within {delai} s (seen: {sorted(fenetres().values())})")


def attendre(condition, delai, quoi):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        valeur = condition()
        if valeur:
            return valeur
        time.sleep(0.1)
    raise Echec(f"{quoi} within {delai} s")


def agir(action, execution, dossier):
    verbe, _, reste = action.partition(" ")
    processus = execution.processus
    if verbe in ("chiffrer", "chiffrer-refuse"):
        ouvertes = os.path.join(dossier, "ouvertes")
        adresse = attendre(lambda: os.path.exists(ouvertes) and open(ouvertes).read().split(), 30,
                           "the pricing page was not opened in the browser")[-1]
        jeton = urllib.parse.parse_qs(urllib.parse.urlsplit(adresse).query)["jeton"][0]
        corps = urllib.parse.urlencode({"jeton": jeton}) + "&" + reste
        demande = urllib.request.Request(URL + "/chiffrage", data=corps.encode(), method="POST")
        try:
            statut = urllib.request.urlopen(demande, timeout=10).status
        except urllib.error.HTTPError as erreur:
            statut = erreur.code
        attendu = 200 if verbe == "chiffrer" else 400
        if statut != attendu:
            raise Echec(f"the pricing form answered {statut}, not {attendu}")
    elif verbe == "entree":
        ident = attendre_fenetre(reste, processus)
        subprocess.run(["xdotool", "windowfocus", "--sync", ident], timeout=10)
        time.sleep(0.2)
        subprocess.run(["xdotool", "key", "Return"], timeout=10, check=True)
    elif verbe == "fermer":
        ident = attendre_fenetre(reste, processus)
        subprocess.run([sys.executable, FERMER, ident], timeout=10, check=True)
    elif verbe == "fenetre":
        attendre_fenetre(reste, processus)
    else:
        raise Echec(f"unknown user action {action!r}")


# --- One recipe ------------------------------------------------------------------

def configuration(recette):
    demande = hote.Demande(**vars(BASES[recette["etape"]]))
    valeurs = hote.valeurs_configuration(demande)
    for ligne in recette.get("ini", []):
        cle, egal, valeur = ligne.partition("=")
        section, _, nom = cle.partition("/")
        if cle.startswith("-"):
            del valeurs[(section[1:], nom)]
        elif not egal or not nom:
            raise Echec(f"ini line {ligne!r}: Section/Key=value or -Section/Key")
        else:
            valeurs[(section, nom)] = valeur
    demande.marque = valeurs.get(("General", "Configurateur"), "")
    demande.etape = valeurs.get(("General", "Mode"), "chiffrage")
    demande.record = valeurs.get(("RecordId", "Valeur"), "")
    return demande, valeurs


def document_attendu(recette, record):
    element = {"verification": "Verification", "commande": "Commande"}[recette["etape"]]
    valeurs = ""
    for nom in ("Code", "Libelle"):
        texte = recette.get(nom.lower(), "")
        valeurs += f"<{nom}>{texte}</{nom}>" if texte else f"<{nom}/>"
    corps = f"<Configurateur><Project>{record}</Project><{element}>{valeurs}</{element}></Configurateur>"
    return hote.ENTETE + corps.encode("latin-1") + b"\r\n\r\n"


def requetes_faites():
    _, corps = controle("GET", "/_sandbox/log")
    return [f"{r['method']} {r['path']}" for r in json.loads(corps)]


def executer_recette(recette, dossier):
    if controle("POST", "/_sandbox/reset", "")[0] != 200:
        raise Echec("the sandbox did not reset")
    for ligne in recette.get("sandbox", []):
        methode, _, reste = ligne.partition(" ")
        chemin, _, corps = reste.partition(" ")
        statut, reponse = controle(methode, chemin, corps)
        if statut != 200:
            raise Echec(f"control request {ligne!r} answered {statut}: {reponse!r}")
    controle("DELETE", "/_sandbox/log")

    demande, valeurs = configuration(recette)
    try:
        hote.verifier_demande(demande)
        refus = None
    except ValueError as erreur:
        refus = str(erreur)
    os.environ["OUVERTES"] = os.path.join(dossier, "ouvertes")
    chemin_config = os.path.join(dossier, "configuration.ini")
    hote.ecrire_configuration(chemin_config, valeurs)
    resultat = os.path.join(dossier, "résultat.xml")
    execution = hote.Execution(PROGRAMME, resultat, chemin_config, LANCEUR, CONVERTIR)
    execution.demarrer()
    try:
        for action in recette.get("utilisateur", []):
            agir(action, execution, dossier)
        try:
            issue = execution.attendre(recette["etape"], delai=60)
        except subprocess.TimeoutExpired:
            raise Echec("the program did not end by itself (a message or a window left open?)") from None
    finally:
        execution.arreter()

    attendu_hote = recette.get("hote")
    if attendu_hote == "refus":
        if refus is None:
            raise Echec("the reference host should refuse this configuration before starting the program")
    elif refus is not None:
        raise Echec(f"the reference host refused the configuration: {refus}")
    elif attendu_hote and issue.nom != attendu_hote:
        raise Echec(f"the reference host read {issue.nom!r}, the recipe says {attendu_hote!r}")

    fichier = recette.get("fichier", "aucun" if "code" not in recette and "element" not in recette else "écrit")
    present = os.path.exists(resultat)
    if fichier == "aucun" and present:
        raise Echec(f"a result file was written: {open(resultat, 'rb').read()!r}")
    if fichier == "écrit" and not present:
        raise Echec(f"no result file (error output: {issue.erreurs.strip()!r})")
    if "code" in recette or "libelle" in recette:
        attendu = document_attendu(recette, demande.record)
        if issue.document != attendu:
            raise Echec(f"result document\n  {issue.document!r}\nexpected\n  {attendu!r}")
    for ligne in recette.get("element", []):
        nom, _, valeur = ligne.partition("=")
        donne = CONVERTIR(resultat)
        valeur = valeur.replace("<DOSSIER>", donne[:max(donne.rfind("/"), donne.rfind("\\")) + 1])
        valeur = valeur.replace("\\n", "\n")
        if issue.elements.get(nom) != valeur:
            raise Echec(f"element {nom}: {issue.elements.get(nom)!r}, expected {valeur!r}")
    if issue.image and not (os.path.exists(issue.image) and open(issue.image, "rb").read(2) == b"BM"):
        raise Echec(f"no bitmap at {issue.image}")
    if "requetes" in recette:
        faites = requetes_faites()
        attendues = [] if recette["requetes"] == "aucune" else [r.strip() for r in recette["requetes"].split(",")]
        if faites != attendues:
            raise Echec(f"requests made {faites}, expected {attendues}")
    if refus is not None:
        return f"the reference host refuses it ({refus}); the program, run anyway: {issue}"
    return str(issue)


# --- The whole run ---------------------------------------------------------------

def navigateur(dossier):
    """A stand-in xdg-open, first on PATH: notes the address the program opens."""
    bin_ = os.path.join(dossier, "bin")
    os.makedirs(bin_)
    chemin = os.path.join(bin_, "xdg-open")
    with open(chemin, "w") as script:
        script.write('#!/bin/sh\nprintf "%s\\n" "$1" >>"$OUVERTES"\n')
    os.chmod(chemin, 0o755)
    os.environ["PATH"] = bin_ + os.pathsep + os.environ["PATH"]
    os.environ.pop("BROWSER", None)


def ligne_commande(dossier):
    """The reference host as a host developer starts it."""
    commun = [sys.executable, os.environ["HOTE"], "--programme", PROGRAMME]
    if LANCEUR:
        commun += ["--lanceur", " ".join(LANCEUR)]
    if os.environ.get("CHEMINS_WINDOWS"):
        commun.append("--chemins-windows")
    controle("POST", "/_sandbox/reset", "")
    os.makedirs(dossier)
    cas = [(["--dossier", dossier, "verification", "812"], 0, "commandable: "),
           (["--dossier", dossier, "commande", "4711", "2021-042", "Chantier Nord"], 0,
            "commande-passee: the order is placed: keep the reference Code='REFERENCE' Libelle='CDE-815'"),
           (["--dossier", dossier, "--marque", "Olka", "verification", "812"], 1, "")]
    for arguments, code, debut in cas:
        fait = subprocess.run(commun + arguments, capture_output=True, text=True, timeout=90)
        print(f"     $ hote_reference.py {' '.join(arguments[2:])}")
        for ligne in (fait.stdout + fait.stderr).splitlines():
            print(f"       {ligne}")
        if fait.returncode != code or not fait.stdout.startswith(debut):
            raise Echec(f"exit {fait.returncode}, output {fait.stdout!r} {fait.stderr!r}")


def main():
    recettes, rangees = [], []
    for document in sys.argv[1:]:
        recettes += lire_recettes(document)
        rangees += lire_tableaux(document)
    noms = [r["recette"] for r in recettes]
    doubles = {n for n in noms if noms.count(n) > 1}
    if doubles:
        raise Echec(f"recipes named twice: {sorted(doubles)}")
    verifier_tableaux(rangees, recettes)
    print(f"{len(recettes)} recipes, {len(rangees)} table rows naming them")

    dossier = tempfile.mkdtemp(prefix="guide-recettes-")
    sandbox = None
    echecs = 0
    try:
        navigateur(dossier)
        sandbox = demarrer_sandbox(dossier)
        for recette in recettes:
            travail = os.path.join(dossier, recette["recette"])
            os.makedirs(travail)
            debut = time.monotonic()
            try:
                texte = executer_recette(recette, travail)
                print(f"ok   - {recette['recette']} ({recette['source']}, {time.monotonic() - debut:.1f} s): {texte}")
            except Echec as erreur:
                echecs += 1
                print(f"FAIL - {recette['recette']} ({recette['source']}): {erreur}")
            sys.stdout.flush()
        try:
            ligne_commande(os.path.join(dossier, "ligne-commande"))
            print("ok   - the reference host's command line")
        except (Echec, subprocess.TimeoutExpired) as erreur:
            echecs += 1
            print(f"FAIL - the reference host's command line: {erreur}")
    finally:
        if sandbox:
            sandbox.terminate()
            sandbox.wait(10)
        shutil.rmtree(dossier, ignore_errors=True)
    print(f"{len(recettes) + 1 - echecs} passed, {echecs} failed")
    return 1 if echecs else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Echec as erreur:
        print(f"FAIL - {erreur}")
        sys.exit(1)
