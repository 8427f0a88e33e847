#!/usr/bin/env bash
# The built program in mode chiffrage: Debian's Chromium, driven through chromedriver,
# prices the quote on the sandbox's page as a user would, then Enter presses
# "Récupérer le devis" in the real window.
. "$(dirname "$0")/commun.sh"
E2E=$(cd "$(dirname "$0")" && pwd)

# A run that ends badly may leave the browser behind: stop it by the pids the driver noted.
arreter_navigateur() {
  local pid
  [ -f "$TRAVAIL/pids-navigateur" ] || return 0
  while read -r pid; do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in
      chromedriver | chromium) kill "$pid" 2>/dev/null ;;
    esac
  done <"$TRAVAIL/pids-navigateur"
}
trap 'arreter_navigateur; nettoyer' EXIT

demarrer_sandbox || exit 1

# What a desktop would run to open an address: our browser, first on PATH. It prices
# only when asked to ($TRAVAIL/chiffrer); curl stands in only when Chromium cannot start.
# /usr/bin/python3: Debian's python3-selenium is not seen by a python3 earlier on PATH.
mkdir -p "$TRAVAIL/bin" "$TRAVAIL/maison"
cat >"$TRAVAIL/bin/xdg-open" <<NAVIGATEUR
#!/usr/bin/env bash
printf '%s\n' "\$1" >>"$TRAVAIL/ouvertes"
[ -e "$TRAVAIL/chiffrer" ] || exit 0
{
  HOME="$TRAVAIL/maison" XDG_CONFIG_HOME="$TRAVAIL/maison" XDG_CACHE_HOME="$TRAVAIL/maison" \
    timeout -k 10 120 /usr/bin/python3 "$E2E/navigateur.py" "\$1" "$TRAVAIL/pids-navigateur"
  code=\$?
  if [ "\$code" = 3 ]; then
    echo "WARNING: Chromium could not start; the quote is priced with curl, NOT in a browser"
    echo "browser: curl"
    jeton=\$(printf '%s' "\$1" | sed -n 's/.*[?&]jeton=\([^&]*\).*/\1/p')
    statut=\$(curl -s --max-time 5 -o "$TRAVAIL/confirmation.html" -w '%{http_code}' \
      --data "jeton=\$jeton&produit=fenetre-pvc&largeur=1200&hauteur=1350&quantite=3&repere=Cuisine&options=oscillo" \
      "$URL/chiffrage")
    [ "\$statut" = 200 ] && grep -q 'Chiffrage enregistré' "$TRAVAIL/confirmation.html"
    code=\$?
  fi
  echo "\$code" >"$TRAVAIL/code-navigateur"
} >"$TRAVAIL/navigateur.log" 2>&1
NAVIGATEUR
chmod +x "$TRAVAIL/bin/xdg-open"
export PATH="$TRAVAIL/bin:$PATH"
unset BROWSER DEFAULT_BROWSER

mkdir -p "$TRAVAIL/hôte"
resultat="$TRAVAIL/hôte/resultat.xml"
ecrire_config "$TRAVAIL/chiffrage.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
touch "$TRAVAIL/chiffrer"
lancer "$resultat" "$TRAVAIL/chiffrage.ini"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 15)
verifier "chiffrage: the quote dialog opens" test -n "$fenetre"
for i in $(seq 1500); do
  [ -s "$TRAVAIL/code-navigateur" ] && break
  [ "$i" -gt 200 ] && [ ! -s "$TRAVAIL/ouvertes" ] && break # never opened: no use waiting
  sleep 0.1
done
verifier "chiffrage: the browser was given the pricing page" grep -q "^$URL/chiffrage?jeton=" "$TRAVAIL/ouvertes"
# The driver's own checks count with ours.
touch "$TRAVAIL/navigateur.log"
while IFS= read -r ligne; do
  echo "$ligne"
  case $ligne in
    "ok   - "*) reussis=$((reussis + 1)) ;;
    "FAIL - "*) echecs=$((echecs + 1)) ;;
  esac
done <"$TRAVAIL/navigateur.log"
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
rm -f "$TRAVAIL/chiffrer"
lancer "$resultat" "$TRAVAIL/chiffrage.ini"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 15)
for i in $(seq 50); do [ -s "$TRAVAIL/ouvertes" ] && break; sleep 0.1; done
[ -n "$fenetre" ] && python3 "$(dirname "$0")/fermer_fenetre.py" "$fenetre"
attendre_fin "$pid" 10
verifier "closed from the title bar: exit 0" test "$CODE" = 0
verifier "closed from the title bar: result file untouched" test "$(cat "$resultat")" = ancien

bilan
