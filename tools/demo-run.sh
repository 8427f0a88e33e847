#!/usr/bin/env bash
# Runs the demo's steps; called by demo.sh with "interactive" or "auto".
set -uo pipefail
cd "$(dirname "$0")/.."
mode=${1:-auto}
racine=$PWD
construction=$racine/${DEMO_CONSTRUCTION:-build}
port=${DEMO_PORT:-8631}
url="http://127.0.0.1:$port"
programme=$construction/bin/configurateur-quelt
resultats=$construction/demo
travail=$(mktemp -d /tmp/quelt-demo.XXXXXX)
mkdir -p "$resultats"
rm -f "$resultats"/*
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$travail/run}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

. tools/lib/processus.sh
. tools/lib/sandbox.sh
. tools/lib/ini.sh
. tools/lib/fenetres.sh
. tools/lib/navigateur.sh

# Whatever ends the demo (its end, an error, Ctrl-C), it stops what it started.
trap 'arreter_navigateur; arreter_suivis; rm -rf "$travail"' EXIT
trap 'echo; echo "demo: interrupted"; exit 130' INT TERM

sandbox_demarrer "$construction/bin/quelt-sandbox" "$port" "$travail/sandbox.out" --log "$resultats/sandbox.log" \
  || { echo "demo: the sandbox did not start"; exit 1; }
echo "Sandbox platform and gateway: $url"

marque() { echo "${DEMO_MARQUE:-$1}"; }
# The result document, then one line on what it tells the host.
montrer() { # step, result file
  echo "--- $2"
  if [ ! -s "$2" ]; then
    echo "(no result document: the step did not complete)"
    return
  fi
  iconv -f ISO-8859-1 -t UTF-8 "$2" | tr -d '\r'
  /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import sys, xml.etree.ElementTree as ET
etape, chemin = sys.argv[1], sys.argv[2]
racine = ET.parse(chemin).getroot()
def t(chemin):
    return racine.findtext(chemin) or ""
if etape == "verification":
    code, libelle = t("Verification/Code"), t("Verification/Libelle")
    if not code:
        sens = "vérification passée : la commande est possible"
    elif code == "RESPONSE_CODE":
        sens = f"réponse inattendue de la plateforme (statut {libelle}) : ne pas commander"
    else:
        sens = f"la commande n'est pas possible ({code}) : {libelle or 'code inconnu'}"
elif etape == "commande":
    code, libelle = t("Commande/Code"), t("Commande/Libelle")
    sens = {"REFERENCE": f"commande passée, référence {libelle}",
            "ERROR": "la plateforme a refusé la commande",
            "RESPONSE_CODE": f"réponse inattendue de la plateforme (statut {libelle})",
            "": "réponse sans référence : vérifier la commande sur la plateforme"}.get(code, code)
else:
    sens = (f"devis récupéré : {t('Quantite')} × {t('Libelle')}, prix public {t('PrixPublic')}, "
            f"prix d'achat {t('PrixAchat')} ; image : {t('Image') or 'aucune'}")
print(f"=> pour l'hôte : {sens}")
PYTHON
  echo
}

for etape in ${DEMO_MODES:-verification commande chiffrage}; do
  case $etape in
    verification)
      echo
      echo "== Quotation check of record 812 (Mode=verification)"
      ecrire_config "$travail/verification.ini" "[General]" "Version=1" "Configurateur=$(marque trun)" "Mode=verification" \
        "[RecordId]" "Valeur=812"
      "$programme" "$resultats/verification.xml" "$travail/verification.ini"
      montrer verification "$resultats/verification.xml"
      ;;
    commande)
      echo "== Order of record 4711 (Mode=commande)"
      ecrire_config "$travail/commande.ini" "[General]" "Version=1" "Configurateur=$(marque olka)" "Mode=commande" \
        "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
      "$programme" "$resultats/commande.xml" "$travail/commande.ini"
      montrer commande "$resultats/commande.xml"
      ;;
    chiffrage)
      echo "== Quote retrieval (Mode=chiffrage)"
      ecrire_config "$travail/chiffrage.ini" "[General]" "Version=1" "Configurateur=$(marque pavesc)" "Mode=chiffrage" \
        "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
      if [ "$mode" = interactive ]; then
        echo "Your browser opens the sandbox's pricing page: price the product, confirm,"
        echo "then press \"Récupérer le devis\" in the program's window."
        "$programme" "$resultats/chiffrage.xml" "$travail/chiffrage.ini"
      else
        # The desktop's browser, first on PATH: Chromium driven as a user would, or
        # curl when Chromium cannot start.
        installer_navigateur "$travail" "$url"
        choisir_navigateur chromium
        demarrer "$programme" "$resultats/chiffrage.xml" "$travail/chiffrage.ini"
        attendre_navigateur 120 || true
        echo "Browser: opened $(derniere_adresse)"
        if grep -q '^browser: curl' "$travail/navigateur.log" 2>/dev/null; then
          echo "Browser: Chromium could not start; the quote was priced with curl instead"
        elif grep -qx 0 "$travail/code-navigateur" 2>/dev/null; then
          echo "Browser (Chromium): filled the page, was told of two wrong values, corrected them and priced 3 × PVC window 1200 × 1350 mm in the kitchen"
        else
          echo "Browser: the quote could not be priced:"
          cat "$travail/navigateur.log" 2>/dev/null
        fi
        fenetre=$(attendre_fenetre 'Chiffrage$' 10) || true
        echo "User (scripted): presses Enter on \"Récupérer le devis\""
        [ -n "$fenetre" ] && presser_entree "$fenetre"
        attendre_fin "$PID" 60 || echo "demo: the program did not end within 60 s, stopped"
      fi
      montrer chiffrage "$resultats/chiffrage.xml"
      ;;
  esac
done
echo "Result documents and pictures kept in $resultats"
