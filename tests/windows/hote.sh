#!/usr/bin/env bash
# The reference host (examples/hote_reference.py) driving the Windows program under Wine
# for the three steps, as a host developer runs it (--lanceur wine --chemins-windows):
# each outcome printed, and its main reading checked. The quote is priced by the
# stand-in browser and "Récupérer le devis" pressed in the real window.
# Environment: PROGRAMME the .exe; SANDBOX; PORT (tests/windows/commun.sh).
. "$(dirname "$0")/commun.sh"
hote=(/usr/bin/python3 "$(dirname "$0")/../../examples/hote_reference.py" --programme "$EXE" --lanceur wine
      --chemins-windows)
demarrer_sandbox || exit 1
installer_navigateur "$TRAVAIL/navigateur" "$URL"

# Runs the reference host on a step in a folder of its own; its output in TRAVAIL/NAME.
etape() { # name, then the host's arguments
  local nom=$1
  shift
  mkdir -p "$TRAVAIL/hôte $nom"
  timeout 120 "${hote[@]}" --dossier "$TRAVAIL/hôte $nom" "$@" >"$TRAVAIL/$nom" 2>&1
  CODE=$?
  sed 's/^/     /' "$TRAVAIL/$nom"
}
commence() { head -n 1 "$TRAVAIL/$1" | grep -qF "$2"; }

controle PUT /_sandbox/records/812/errorCode null >/dev/null
etape verification verification 812
verifier "reference host, verification 812: exit 0" test "$CODE" = 0
verifier "… \"commandable: the check passed\"" commence verification "commandable: the check passed"

etape commande commande 4711 2021-042 "Chantier Nord"
verifier "reference host, commande 4711: exit 0" test "$CODE" = 0
verifier "… \"commande-passee\" with Libelle='CDE-815'" \
  commence commande "commande-passee: the order is placed: keep the reference Code='REFERENCE' Libelle='CDE-815'"

choisir_navigateur curl
mkdir -p "$TRAVAIL/hôte chiffrage"
demarrer "${hote[@]}" --dossier "$TRAVAIL/hôte chiffrage" chiffrage demo@quelt.example 'd&mo #pass=+' \
  >"$TRAVAIL/chiffrage" 2>&1
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 60)
attendre_navigateur 60
verifier "reference host, chiffrage: the quote was priced" grep -qx 0 "$NAVIGATEUR_DOSSIER/code-navigateur"
[ -n "$fenetre" ] && presser_entree "$fenetre"
attendre_fin "$pid" 90
sed 's/^/     /' "$TRAVAIL/chiffrage"
verifier "reference host, chiffrage: exit 0" test "$CODE" = 0
verifier "… \"devis\" with the quote's number" grep -qE '^devis: quote [0-9]+: ' "$TRAVAIL/chiffrage"
verifier "… the picture next to the result file" \
  test -s "$(sed -n 's/^  picture: //p' "$TRAVAIL/chiffrage")"
bilan
