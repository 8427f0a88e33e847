#!/usr/bin/env python3
"""A reference host for configurateur-quelt: the shortest correct integration.

Python 3, standard library only. It does what docs/integration.md asks of a host:
checks the step and the brand before anything starts (the program is silent about
both), writes the configuration file in UTF-8 with a BOM, moves the previous result
file away, starts the program with its two paths, waits for it to end, keeps what it
wrote on its error output, then reads the result document and says what it means.

    hote_reference.py [--programme PATH] [--lanceur "wine"] [--chemins-windows]
                      [--dossier DIR] [--marque olka] STEP [VALUES]

    hote_reference.py verification 812
    hote_reference.py commande 4711 2021-042 "Chantier Nord"
    hote_reference.py chiffrage demo@quelt.example 'd&mo #pass=+' [DEVIS_ID]

Against the Windows program under Wine: --programme path/to/configurateur-quelt.exe
--lanceur wine --chemins-windows (the paths are then given as Z:\\… as a Windows host
gives them). The exit code is 0 when an outcome was read, 1 otherwise.
"""
import argparse
import dataclasses
import os
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The program compares both exactly and, for anything else, ends silently (unknown
# step) or runs unbranded (unknown brand): the host checks them first.
ETAPES = ("chiffrage", "verification", "commande")
MARQUES = ("olka", "trun", "pavesc")
LONGUEUR_MAX = 2048

ENTETE = b'<?xml version="1.0" encoding="ISO-8859-1"?>\r\n'
ELEMENTS_DEVIS = ("Libelle", "Detail", "Repere", "EcoTaxe", "Quantite", "PrixPublic", "PrixAchat", "Image")


@dataclasses.dataclass
class Demande:
    """What the host asks for: one step and its values."""

    etape: str
    marque: str = "olka"
    record: str = ""
    numero: str = ""
    reference: str = ""
    identifiant: str = ""
    mot_de_passe: str = ""
    devis_id: str = ""


@dataclasses.dataclass
class Issue:
    """What a run means for the host."""

    nom: str  # stable name of the outcome, e.g. "commandable", "commande-passee"
    sens: str  # what the host should do, in a sentence
    code: str = ""
    libelle: str = ""
    elements: dict = dataclasses.field(default_factory=dict)
    document: bytes = b""
    erreurs: str = ""  # the program's error output (the "no display" reason)
    image: str = ""  # the quote's picture, as this host names it

    def __str__(self):
        valeurs = f" Code={self.code!r} Libelle={self.libelle!r}" if self.code or self.libelle else ""
        return f"{self.nom}: {self.sens}{valeurs}"


def verifier_demande(demande):
    """Refuses what the program would not report itself."""
    if demande.etape not in ETAPES:
        raise ValueError(f"unknown step {demande.etape!r}: the program would end without a word")
    if demande.marque not in MARQUES:
        raise ValueError(f"unknown brand {demande.marque!r}: the program would run unbranded")
    if demande.etape != "chiffrage" and not (demande.record.isascii() and demande.record.isdigit()):
        raise ValueError(f"record id {demande.record!r} is not decimal digits")
    for champ in dataclasses.fields(demande):
        valeur = getattr(demande, champ.name)
        if "\r" in valeur or "\n" in valeur or len(valeur) > LONGUEUR_MAX:
            raise ValueError(f"{champ.name}: no line break, at most {LONGUEUR_MAX} characters")


def valeurs_configuration(demande):
    return {
        ("General", "Version"): "1",
        ("General", "Configurateur"): demande.marque,
        ("General", "Mode"): demande.etape,
        ("Utilisateur", "Identifiant"): demande.identifiant,
        ("Utilisateur", "MotDePasse"): demande.mot_de_passe,
        ("Update", "DevisId"): demande.devis_id,
        ("RecordId", "Valeur"): demande.record,
        ("Commande", "Numero"): demande.numero,
        ("Commande", "Reference"): demande.reference,
    }


def ecrire_configuration(chemin, valeurs):
    """Writes {(section, key): value} as UTF-8 with a BOM, CR LF: read the same on any code page."""
    sections = {}
    for (section, cle), valeur in valeurs.items():
        sections.setdefault(section, []).append(f"{cle}={valeur}")
    lignes = []
    for section, entrees in sections.items():
        lignes += [f"[{section}]", *entrees, ""]
    with open(chemin, "wb") as fichier:
        fichier.write(b"\xef\xbb\xbf" + "\r\n".join(lignes).encode("utf-8"))


def sans_conversion(chemin):
    return chemin


def chemin_windows(chemin):
    """The path as a Windows program under Wine sees it (Z:\\…)."""
    return subprocess.run(["winepath", "-w", chemin], capture_output=True, text=True, check=True).stdout.strip()


class Execution:
    """One run of the program: start, wait, read."""

    def __init__(self, programme, resultat, configuration, lanceur=(), convertir=sans_conversion):
        self.commande = [*lanceur, programme, convertir(resultat), convertir(configuration)]
        self.resultat = resultat
        self.processus = None

    def demarrer(self):
        # After the run, a file present is a file this run wrote.
        if os.path.lexists(self.resultat):
            os.replace(self.resultat, self.resultat + ".precedent")
        # Standard error captured: a Windows desktop program has none of its own.
        self.processus = subprocess.Popen(self.commande, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE)

    def attendre(self, etape, delai=None):
        """Waits for the end (the exit code is always 0 and says nothing) and reads the result."""
        _, erreurs = self.processus.communicate(timeout=delai)
        issue = interpreter(etape, lire_document(self.resultat))
        issue.erreurs = erreurs.decode("utf-8", "replace")
        # Image repeats the folder as the program was given it: the host names the
        # picture from its own path instead.
        if issue.elements.get("Image"):
            issue.image = os.path.join(os.path.dirname(self.resultat), issue.elements["Project"] + ".bmp")
        return issue

    def arreter(self):
        if self.processus and self.processus.poll() is None:
            self.processus.kill()
            self.processus.wait()


def lire_document(chemin):
    try:
        with open(chemin, "rb") as fichier:
            return fichier.read()
    except FileNotFoundError:
        return None


CHECK = {
    "": ("commandable", "the check passed: the order may be placed"),
    "VRX_INDIRECT_MODE": ("profil-indirect", "the user may not order (indirect profile): do not offer the order"),
    "NOT_FOUND": ("inconnu", "the platform does not know this record"),
    "STATE_INVALID": ("etat-invalide", "the record cannot be ordered in its state"),
    "NO_SUPPLIER_DATA": ("non-commandable", "not orderable: show the label"),
    "ORDER_PROCESS_NOT_AVAILABLE": ("non-commandable", "not orderable: show the label"),
    "PRICER_OUTDATED": ("a-rechiffrer", "the quote must be priced again"),
    "PRICER_NOT_ALLOWED": ("non-autorise", "not orderable by this user"),
    "NO_TECHNICAL_VALIDATION": ("a-completer", "the user must complete the quote"),
    "RESPONSE_CODE": ("sans-contenu", "the platform gave no verdict: do not order, try again later"),
}
ORDER = {
    "REFERENCE": ("commande-passee", "the order is placed: keep the reference"),
    "ERROR": ("commande-refusee", "the platform refused the order"),
    "": ("sans-reference", "the request was accepted without a reference: check on the platform before ordering again"),
    "RESPONSE_CODE": ("reponse-inattendue", "unexpected answer: check on the platform before ordering again"),
}


def interpreter(etape, document):
    """What a result document (or its absence) means for the host."""
    if document is None:
        if etape == "commande":
            # A failure after the request left may hide a placed order.
            return Issue("incertaine", "no result: the order may have been placed; check on the platform "
                         "(the user was shown what happened) before ordering again")
        return Issue("aucun-resultat", "nothing to take: the step failed or the user cancelled")
    if not document.startswith(ENTETE) or not document.endswith(b"</Configurateur>\r\n\r\n"):
        raise ValueError("not a result document of configurateur-quelt")
    racine = ET.fromstring(document)
    if etape == "chiffrage":
        elements = {e.tag: e.text or "" for e in racine}
        if not elements.get("Project"):
            return Issue("rien-chiffre", "the user priced nothing", elements=elements, document=document)
        return Issue("devis", f"quote {elements['Project']}: {elements.get('Libelle', '')}", elements=elements,
                     document=document)
    noeud = racine.find("Verification" if etape == "verification" else "Commande")
    code, libelle = noeud.findtext("Code") or "", noeud.findtext("Libelle") or ""
    table = CHECK if etape == "verification" else ORDER
    nom, sens = table.get(code, ("code-inconnu", "a code this host does not know: treat as not orderable, show it"))
    return Issue(nom, sens, code=code, libelle=libelle, document=document)


def executer(programme, dossier, demande, lanceur=(), convertir=sans_conversion, delai=None):
    """The whole integration: check, write, start, wait, read."""
    verifier_demande(demande)
    configuration = os.path.join(dossier, "configuration.ini")
    ecrire_configuration(configuration, valeurs_configuration(demande))
    execution = Execution(programme, os.path.join(dossier, "resultat.xml"), configuration, lanceur, convertir)
    execution.demarrer()
    try:
        return execution.attendre(demande.etape, delai)
    finally:
        execution.arreter()


def main():
    lecteur = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    lecteur.add_argument("--programme", default="configurateur-quelt")
    lecteur.add_argument("--lanceur", default="", help='a command put before the program, e.g. "wine"')
    lecteur.add_argument("--chemins-windows", action="store_true", help="give paths as Z:\\… (winepath)")
    lecteur.add_argument("--dossier", help="where the configuration and result files go (default: a new one)")
    lecteur.add_argument("--marque", default="olka")
    lecteur.add_argument("etape")
    lecteur.add_argument("valeurs", nargs="*")
    arguments = lecteur.parse_args()
    demande = Demande(arguments.etape, arguments.marque)
    noms = {"verification": ["record"], "commande": ["record", "numero", "reference"],
            "chiffrage": ["identifiant", "mot_de_passe", "devis_id"]}.get(arguments.etape, [])
    for nom, valeur in zip(noms, arguments.valeurs):
        setattr(demande, nom, valeur)
    dossier = arguments.dossier or tempfile.mkdtemp(prefix="hote-quelt-")
    try:
        issue = executer(arguments.programme, dossier, demande, shlex.split(arguments.lanceur),
                         chemin_windows if arguments.chemins_windows else sans_conversion)
    except ValueError as refus:
        print(f"refused before starting: {refus}", file=sys.stderr)
        return 1
    print(issue)
    for nom, valeur in issue.elements.items():
        print(f"  {nom}: {valeur!r}")
    if issue.image:
        print(f"  picture: {issue.image}")
    if issue.erreurs:
        print(f"  error output: {issue.erreurs.strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
