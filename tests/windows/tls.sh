#!/usr/bin/env bash
# The Windows program over https under Wine: Qt's Schannel back end, certificates
# checked against the Windows certificate store. A private certificate authority made
# here is trusted only inside this test's own Wine prefix (added to the prefix's
# registry, where Windows keeps its trusted roots); the machine's trust store is never
# touched. Against the Linux sandbox in its TLS mode on https://localhost:PORT:
#   - before the authority is added, the authority's certificate is refused;
#   - once added, the three flows give the same result documents as over http;
#   - a certificate for another name, an expired one and a self-signed one are each
#     refused with the French message, the previous result left untouched.
# Usage: tls.sh CACHE EXE     (EXE built with https://localhost:PORT addresses)
# Environment: PORT, SANDBOX (a quelt-sandbox with TLS; default build/bin/quelt-sandbox).
set -u
cache=$1
exe=$(realpath "$2")
racine=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$cache/wine-tls WINEDEBUG=-all WINEARCH=win64
export SANDBOX=${SANDBOX:-$racine/build/bin/quelt-sandbox}
export URL=https://localhost:$PORT
certificats=$(mktemp -d)
/usr/bin/python3 "$racine/tests/windows/certificats.py" "$certificats" >/dev/null || exit 1
export CURL_CA=$certificats/ca.crt
PROGRAMME=$(mktemp)
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$PROGRAMME"
chmod +x "$PROGRAMME"
export PROGRAMME
. "$racine/tests/e2e/commun.sh"
presse_papiers=
trap 'nettoyer; [ -n "$presse_papiers" ] && kill "$presse_papiers" 2>/dev/null; wineserver -k 2>/dev/null;
      rm -rf "$certificats" "$PROGRAMME"' EXIT
w() { winepath -w "$1"; }

# A prefix that trusts only what Wine brings from the system, then what we add.
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

ecrire_config "$TRAVAIL/commande.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=commande" \
  "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
MESSAGE="connexion sécurisée impossible (certificat refusé)"

# An order against a sandbox serving that certificate: the failure box, its text
# (copied with Ctrl+C, as Windows message boxes allow), the result file as it was.
refus() { # description, certificate stem
  demarrer_sandbox --tls-cert "$certificats/$2.crt" --tls-key "$certificats/$2.key" || {
    verifier "$1: the sandbox starts" false
    return
  }
  local resultat="$TRAVAIL/resultat $2.xml" pid fenetre dialogue texte
  printf 'ancien' >"$resultat"
  # An empty clipboard first: what is read next comes from this box.
  [ -n "$presse_papiers" ] && kill "$presse_papiers" 2>/dev/null
  xclip -quiet -selection clipboard -i /dev/null >/dev/null 2>&1 &
  presse_papiers=$!
  lancer "$(w "$resultat")" "$(w "$TRAVAIL/commande.ini")"
  pid=$PID
  fenetre=$(attendre_fenetre "$TITRE_MESSAGES" 60)
  verifier "$1: an error message opens" test -n "$fenetre"
  texte=
  if [ -n "$fenetre" ]; then
    xdotool windowfocus --sync "$fenetre" 2>/dev/null || xdotool windowfocus "$fenetre"
    sleep 0.3
    xdotool key ctrl+c
    for _ in $(seq 50); do
      texte=$(xclip -o -selection clipboard 2>/dev/null)
      [ -n "$texte" ] && break
      sleep 0.1
    done
    presser_entree "$fenetre"
  fi
  verifier "$1: the message says \"$MESSAGE\"" grep -qF "$MESSAGE" <<<"$texte"
  [ -n "$texte" ] || echo "     (clipboard empty; offers: $(xclip -o -selection clipboard -t TARGETS 2>&1 | tr '\n' ' '))"
  dialogue=$(attendre_fenetre "Calvenor - Configurateur olka - Commande" 10)
  [ -n "$dialogue" ] && python3 "$racine/tests/e2e/fermer_fenetre.py" "$dialogue"
  attendre_fin "$pid" 30
  verifier "$1: the previous result untouched" test "$(cat "$resultat")" = ancien
  kill "$SANDBOX_PID" 2>/dev/null
  wait "$SANDBOX_PID" 2>/dev/null
  SANDBOX_PID=
}

refus "not yet trusted (authority not in the prefix)" bon

wine reg import "$(w "$certificats/ca.reg")" >/dev/null 2>&1
wineserver -w
empreinte=$(sed -n 's/.*\\Certificates\\\([0-9A-F]*\)\]\r\?$/\1/p' "$certificats/ca.reg")
dans_le_magasin() {
  wine reg query "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$empreinte" /v Blob >/dev/null 2>&1
}
verifier "the authority is in the prefix's trusted roots" dans_le_magasin

PROGRAMME=$exe SANDBOX_ARGS="--tls-cert $certificats/bon.crt --tls-key $certificats/bon.key" \
  bash "$racine/tests/windows/flux.sh"
verifier "https: the three flows as over http" test $? = 0

refus "certificate for another name" autre-nom
refus "expired certificate" expire
refus "self-signed certificate" auto-signe

bilan
