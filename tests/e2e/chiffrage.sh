#!/usr/bin/env bash
# The built program in mode chiffrage: Debian's Chromium, driven through chromedriver,
# prices the quote on the sandbox's page as a user would, then Enter presses
# "Récupérer le devis" in the real window.
. "$(dirname "$0")/commun.sh"
demarrer_sandbox || exit 1

# What a desktop would run to open an address: the stand-in browser, first on PATH. It
# prices in Chromium once asked to; curl stands in only when Chromium cannot start.
installer_navigateur "$TRAVAIL" "$URL"

mkdir -p "$TRAVAIL/hôte"
resultat="$TRAVAIL/hôte/resultat.xml"
ecrire_config "$TRAVAIL/chiffrage.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
choisir_navigateur chromium
lancer "$resultat" "$TRAVAIL/chiffrage.ini"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 15)
verifier "chiffrage: the quote dialog opens" test -n "$fenetre"
attendre_navigateur 150
verifier "chiffrage: the browser was given the pricing page" grep -q "^$URL/chiffrage?jeton=" "$TRAVAIL/ouvertes"
# The driver's own checks count with ours.
touch "$TRAVAIL/navigateur.log"
compter_lignes "$TRAVAIL/navigateur.log"
if [ -x /usr/bin/chromium ]; then
  verifier "chiffrage: the browser was Chromium" grep -q "^browser: chromium" "$TRAVAIL/navigateur.log"
else
  verifier "chiffrage: no Chromium here, curl stood in" grep -qx "browser: curl" "$TRAVAIL/navigateur.log"
fi
verifier "chiffrage: the quote was priced in the browser" grep -qx 0 "$TRAVAIL/code-navigateur"
[ -n "$fenetre" ] && presser_entree "$fenetre"
attendre_fin "$pid" 20
verifier "chiffrage: exit 0" test "$CODE" = 0
# The prices the page showed, 1 659,00 € and 1 294,02 €.
verifier "chiffrage: retrieval answer plus eight elements, picture next to it" \
  /usr/bin/python3 "$(dirname "$0")/verifier_chiffrage.py" "$resultat" "$resultat" olka 3 Cuisine 1659.00 1294.02

# Closing from the title bar is "Annuler": nothing written.
printf 'ancien' >"$resultat"
: >"$TRAVAIL/ouvertes"
choisir_navigateur noter
lancer "$resultat" "$TRAVAIL/chiffrage.ini"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 15)
for i in $(seq 50); do [ -s "$TRAVAIL/ouvertes" ] && break; sleep 0.1; done
[ -n "$fenetre" ] && python3 "$(dirname "$0")/fermer_fenetre.py" "$fenetre"
attendre_fin "$pid" 10
verifier "closed from the title bar: exit 0" test "$CODE" = 0
verifier "closed from the title bar: result file untouched" test "$(cat "$resultat")" = ancien

bilan
