#!/usr/bin/env bash
# Screenshots of every window the user sees, for docs/screenshots/: the built program in
# real X windows (under Xvfb when there is no display) against the sandbox, and the
# pricing page in headless Chromium. Builds nothing.
#
# Usage: tools/captures.sh [PROGRAM [SANDBOX [FOLDER]]]
#   defaults: build/bin/configurateur-quelt, build/bin/quelt-sandbox, docs/screenshots
# The sandbox listens on the port compiled into the program: PORT_SANDBOX in the
# CMakeCache.txt of the program's build, or PORT. CAPTURES_PAGES=0 leaves out the
# pricing pages (tools/captures-windows.sh: the program's windows only).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
programme=$(realpath "${1:-$racine/build/bin/configurateur-quelt}")
sandbox=$(realpath "${2:-$racine/build/bin/quelt-sandbox}")
sortie=$(realpath -m "${3:-$racine/docs/screenshots}")

if [ -z "${DISPLAY:-}" ]; then
  exec bash "$racine/tools/lib/xvfb.sh" bash "$0" "$programme" "$sandbox" "$sortie"
fi

cache=$(dirname "$(dirname "$programme")")/CMakeCache.txt
port=${PORT:-$(sed -n 's/^PORT_SANDBOX:STRING=//p' "$cache" 2>/dev/null)}
pages=${CAPTURES_PAGES:-1}
[ -n "$port" ] || { echo "captures: no PORT_SANDBOX in $cache" >&2; exit 1; }
url="http://127.0.0.1:$port"
for outil in xdotool import convert $( ((pages)) && echo chromium); do
  command -v "$outil" >/dev/null || { echo "captures: $outil is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

travail=$(mktemp -d /tmp/quelt-captures.XXXXXX)
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$travail/run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
mkdir -p "$sortie" "$travail/bin" "$travail/maison"
. "$racine/tools/lib/processus.sh"
. "$racine/tools/lib/sandbox.sh"
. "$racine/tools/lib/ini.sh"
. "$racine/tools/lib/fenetres.sh"
. "$racine/tools/lib/navigateur.sh"
# Only what this script started, by process id.
trap 'arreter_suivis; rm -rf "$travail"' EXIT

sandbox_demarrer "$sandbox" "$port" "$travail/sandbox.out" --log "$travail/sandbox.log" \
  || { echo "captures: the sandbox did not start (port $port busy?)" >&2; exit 1; }

# The quote dialog opens the pricing page "in the browser": note the address only.
installer_navigateur "$travail" "$url"

lancer() { # program arguments; sets PID
  demarrer "$programme" "$@" >>"$travail/programme.log" 2>&1
}

fenetre() { # title pattern: the id of a visible window, waited for at most 15 s
  attendre_fenetre "$1" 15 || { echo "captures: no window '$1'" >&2; return 1; }
}

finir() { # pid: waits at most 30 s for it to end, else stops it
  attendre_fin "$1" 30 || { echo "captures: process $1 did not end, stopped" >&2; return 1; }
}

attendre_requete() { # path: waits at most 15 s for the sandbox to receive it
  for _ in $(seq 150); do
    grep -q "\"path\":\"$1\"" "$travail/sandbox.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "captures: no request to $1" >&2
  return 1
}

# Stored small: a palette of 256 colours without dithering (flat interface colours lose
# nothing visible), no metadata, best zlib level. A frame of one colour is refused.
ranger() { # raw PNG, file name
  local ecart
  ecart=$(convert "$1" -format '%[fx:standard_deviation]' info:)
  if awk "BEGIN { exit !($ecart < 0.02) }"; then
    echo "captures: $2 is blank" >&2
    return 1
  fi
  convert "$1" -strip +dither -colors 256 -define png:compression-level=9 -define png:compression-filter=5 \
    "PNG8:$sortie/$2"
  echo "$2 $(identify -format '%wx%h' "$sortie/$2") $(($(stat -c %s "$sortie/$2") / 1024)) KiB"
}

capturer() { # window id, file name
  sleep 0.5 # painted, including what a window moved away uncovered
  import -window "$1" "$travail/brut.png"
  ranger "$travail/brut.png" "$2"
}

page() { # address, file name
  HOME="$travail/maison" timeout -k 5 60 chromium --headless=new --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$travail/profil" --hide-scrollbars --window-size=800,1200 \
    --screenshot="$travail/page.png" "$1" >>"$travail/chromium.log" 2>&1 </dev/null
  # Cropped to the page's content, with a margin.
  convert "$travail/page.png" -trim +repage -bordercolor white -border 24 "$travail/page-rognee.png"
  ranger "$travail/page-rognee.png" "$2"
}

ecran_largeur=$(xdotool getdisplaygeometry | cut -d' ' -f1)
ecran_hauteur=$(xdotool getdisplaygeometry | cut -d' ' -f2)

# Moves a window to the bottom right corner of the screen.
ecarter() { # window id
  local geometrie
  geometrie=$(xdotool getwindowgeometry --shell "$1")
  xdotool windowmove "$1" $((ecran_largeur - $(sed -n 's/^WIDTH=//p' <<<"$geometrie") - 8)) \
    $((ecran_hauteur - $(sed -n 's/^HEIGHT=//p' <<<"$geometrie") - 8))
}

# The launcher of each brand. It dispatches half a second after it shows; a
# configuration of another version holds it behind its message, moved aside here.
for marque in olka trun pavesc; do
  ecrire_config "$travail/version.ini" "[General]" "Version=2" "Configurateur=$marque" "Mode=chiffrage"
  lancer "$travail/resultat.xml" "$travail/version.ini"
  message=$(fenetre '^configurateur-quelt$')
  lanceur=$(fenetre "^Calvenor - Configurateur $marque\$")
  if [ "$marque" = olka ]; then capturer "$message" message-version.png; fi
  ecarter "$message"
  capturer "$lanceur" "lanceur-$marque.png"
  presser_entree "$message"
  finir "$PID"
done

# Started without its two parameters.
(cd "$travail" && exec "$programme") >>"$travail/programme.log" 2>&1 &
PID=$!
suivre "$PID"
message=$(fenetre '^configurateur-quelt$')
capturer "$message" message-parametres.png
presser_entree "$message"
finir "$PID"

# The quote dialog, waiting for the user to price in the browser, and the page itself:
# as it opens, with two wrong values sent, and once priced.
controle POST /_sandbox/reset >/dev/null
ecrire_config "$travail/chiffrage.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
rm -f "$travail/ouvertes"
lancer "$travail/chiffrage.xml" "$travail/chiffrage.ini"
dialogue=$(fenetre '^Calvenor - Configurateur olka - Chiffrage$')
for _ in $(seq 150); do [ -s "$travail/ouvertes" ] && break; sleep 0.1; done
capturer "$dialogue" chiffrage.png
adresse=$(derniere_adresse)
jeton=${adresse##*jeton=}
((pages)) || page() { :; }
page "$adresse" page-prix.png
curl -s --max-time 10 -o "$travail/erreurs.html" --data "jeton=$jeton&produit=fenetre-pvc&largeur=12000&hauteur=1350&quantite=0&repere=Cuisine&options=oscillo" "$url/chiffrage"
page "file://$travail/erreurs.html" page-prix-erreurs.png
curl -s --max-time 10 -o "$travail/confirmation.html" --data "jeton=$jeton&produit=fenetre-pvc&largeur=1200&hauteur=1350&quantite=3&repere=Cuisine&options=oscillo" "$url/chiffrage"
page "file://$travail/confirmation.html" page-confirmation.png
python3 "$racine/tests/e2e/fermer_fenetre.py" "$dialogue" # the title bar's close: "Annuler"
finir "$PID"

# A refused session: wrong password.
ecrire_config "$travail/refus.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=faux"
lancer "$travail/refus.xml" "$travail/refus.ini"
message=$(fenetre '^configurateur-quelt$')
capturer "$message" session-refusee.png
presser_entree "$message"
finir "$PID"

# The check and the order, each held at its status text by a stalled request that
# then answers as the platform would.
controle POST /_sandbox/reset >/dev/null
controle POST /_sandbox/overrides \
  '{"method":"POST","path":"/api/v1.1/createorderprocess/checkquotationrecords","action":"stall","delayMs":6000,"times":1,"body":[{"quotationRecordId":812,"errorCode":null}]}' >/dev/null
ecrire_config "$travail/verification.ini" "[General]" "Version=1" "Configurateur=trun" "Mode=verification" "[RecordId]" "Valeur=812"
lancer "$travail/verification.xml" "$travail/verification.ini"
dialogue=$(fenetre '^Calvenor - Configurateur trun - Vérification$')
attendre_requete /api/v1.1/createorderprocess/checkquotationrecords
capturer "$dialogue" verification.png
finir "$PID"

controle POST /_sandbox/overrides \
  '{"method":"POST","path":"/api/v1.1/createorderprocess/createorder","action":"stall","delayMs":6000,"times":1,"body":{"reference":"CDE-815"}}' >/dev/null
ecrire_config "$travail/commande.ini" "[General]" "Version=1" "Configurateur=pavesc" "Mode=commande" "[RecordId]" "Valeur=4711" \
  "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
lancer "$travail/commande.xml" "$travail/commande.ini"
dialogue=$(fenetre '^Calvenor - Configurateur pavesc - Commande$')
attendre_requete /api/v1.1/createorderprocess/createorder
capturer "$dialogue" commande.png
finir "$PID"

# A failed request: the order answered 500. The error box, then the dialog is closed.
controle POST /_sandbox/overrides \
  '{"method":"POST","path":"/api/v1.1/createorderprocess/createorder","status":500,"body":"","times":1}' >/dev/null
lancer "$travail/commande.xml" "$travail/commande.ini"
message=$(fenetre '^configurateur-quelt$')
capturer "$message" erreur-requete.png
presser_entree "$message"
dialogue=$(fenetre '^Calvenor - Configurateur pavesc - Commande$')
python3 "$racine/tests/e2e/fermer_fenetre.py" "$dialogue"
finir "$PID"

echo "captures: written to $sortie"
