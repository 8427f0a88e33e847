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

# Whatever ends the demo (its end, an error, Ctrl-C), it stops what it started.
pids=()
nettoyer() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$travail"
}
trap nettoyer EXIT
trap 'echo; echo "demo: interrupted"; exit 130' INT TERM

"$construction/bin/quelt-sandbox" --port "$port" --log "$resultats/sandbox.log" >"$travail/sandbox.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^http://' "$travail/sandbox.out" && break; sleep 0.1; done
grep -q '^http://' "$travail/sandbox.out" || { cat "$travail/sandbox.out"; echo "demo: the sandbox did not start"; exit 1; }
echo "Sandbox platform and gateway: $url"

ini() { local f=$1; shift; printf '%s\r\n' "$@" >"$f"; }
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
      ini "$travail/verification.ini" "[General]" "Version=1" "Configurateur=$(marque trun)" "Mode=verification" \
        "[RecordId]" "Valeur=812"
      "$programme" "$resultats/verification.xml" "$travail/verification.ini"
      montrer verification "$resultats/verification.xml"
      ;;
    commande)
      echo "== Order of record 4711 (Mode=commande)"
      ini "$travail/commande.ini" "[General]" "Version=1" "Configurateur=$(marque olka)" "Mode=commande" \
        "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
      "$programme" "$resultats/commande.xml" "$travail/commande.ini"
      montrer commande "$resultats/commande.xml"
      ;;
    chiffrage)
      echo "== Quote retrieval (Mode=chiffrage)"
      ini "$travail/chiffrage.ini" "[General]" "Version=1" "Configurateur=$(marque pavesc)" "Mode=chiffrage" \
        "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
      if [ "$mode" = interactive ]; then
        echo "Your browser opens the sandbox's pricing page: price the product, confirm,"
        echo "then press \"Récupérer le devis\" in the program's window."
        "$programme" "$resultats/chiffrage.xml" "$travail/chiffrage.ini"
      else
        # The desktop's browser, first on PATH: Chromium driven as a user would, or
        # curl when Chromium cannot start.
        mkdir -p "$travail/bin"
        cat >"$travail/bin/xdg-open" <<NAVIGATEUR
#!/usr/bin/env bash
echo "Browser: opens \$1"
if ! HOME="$travail" timeout -k 5 90 /usr/bin/python3 "$racine/tests/e2e/navigateur.py" "\$1" "$travail/navigateur.pids" >"$travail/navigateur.log" 2>&1; then
  echo "Browser: Chromium could not run the page; the quote is priced with curl instead"
  jeton=\$(printf '%s' "\$1" | sed -n 's/.*[?&]jeton=\([^&]*\).*/\1/p')
  curl -s --max-time 5 -o /dev/null --data "jeton=\$jeton&produit=fenetre-pvc&largeur=1200&hauteur=1350&quantite=2&repere=Salon&options=oscillo" "$url/chiffrage"
else
  echo "Browser (Chromium): filled the page, was told of two wrong values, corrected them and priced 3 × PVC window 1200 × 1350 mm in the kitchen"
fi
touch "$travail/chiffre"
NAVIGATEUR
        chmod +x "$travail/bin/xdg-open"
        PATH="$travail/bin:$PATH" "$programme" "$resultats/chiffrage.xml" "$travail/chiffrage.ini" &
        pid=$!
        pids+=("$pid")
        for _ in $(seq 1200); do [ -e "$travail/chiffre" ] && break; sleep 0.1; done
        fenetre=$(xdotool search --onlyvisible --name 'Chiffrage$' | head -n 1)
        echo "User (scripted): presses Enter on \"Récupérer le devis\""
        xdotool windowfocus --sync "$fenetre"; sleep 0.3; xdotool key Return
        wait "$pid"
      fi
      montrer chiffrage "$resultats/chiffrage.xml"
      ;;
  esac
done
echo "Result documents and pictures kept in $resultats"
