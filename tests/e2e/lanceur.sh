#!/usr/bin/env bash
# The built program's start-up: parameter count, missing configuration, unknown mode.
. "$(dirname "$0")/commun.sh"

for parametres in "" "un" "un deux trois"; do
  dossier="$TRAVAIL/params-${parametres// /-}"
  mkdir -p "$dossier"
  (cd "$dossier" && exec "$PROGRAMME" $parametres) &
  pid=$!
  suivre "$pid"
  fenetre=$(attendre_fenetre "$TITRE_MESSAGES" 10)
  verifier "${#parametres} chars of parameters: a message window opens" test -n "$fenetre"
  [ -n "$fenetre" ] && presser_entree "$fenetre"
  attendre_fin "$pid" 10
  verifier "parameters '$parametres': exit 0 once answered" test "$CODE" = 0
  verifier "parameters '$parametres': no file written" test -z "$(ls -A "$dossier")"
done

resultat="$TRAVAIL/resultat.xml"
printf 'ancien' >"$resultat"
lancer "$resultat" "$TRAVAIL/absent.ini"
pid=$PID
fenetre=$(attendre_fenetre "$TITRE_MESSAGES" 10)
verifier "missing configuration: a message window opens" test -n "$fenetre"
sleep 1.2
verifier "missing configuration: the message waits for the user" kill -0 "$pid"
[ -n "$fenetre" ] && presser_entree "$fenetre"
attendre_fin "$pid" 10
verifier "missing configuration: exit 0" test "$CODE" = 0
verifier "missing configuration: result file untouched" test "$(cat "$resultat")" = ancien

ecrire_config "$TRAVAIL/inconnu.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=inconnu"
debut=$(date +%s%N)
lancer "$resultat" "$TRAVAIL/inconnu.ini"
pid=$PID
attendre_fin "$pid" 10
duree_ms=$((($(date +%s%N) - debut) / 1000000))
verifier "unknown mode: exits by itself with 0" test "$CODE" = 0
verifier "unknown mode: well under 2 s (${duree_ms} ms)" test "$duree_ms" -lt 2000
verifier "unknown mode: result file untouched" test "$(cat "$resultat")" = ancien

# Without a display: no window can open, the program still ends with 0 and says why.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$PROGRAMME" "$resultat" "$TRAVAIL/inconnu.ini" 2>"$TRAVAIL/sans-affichage.err"
code=$?
verifier "no display: exit 0" test "$code" = 0
verifier "no display: a reason on the error output" grep -q "l’interface n’a pas pu démarrer" "$TRAVAIL/sans-affichage.err"
verifier "no display: result file untouched" test "$(cat "$resultat")" = ancien

# A value past its bound: the message, then the program ends without any dialog.
ecrire_config "$TRAVAIL/long.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=commande" \
  "[Commande]" "Reference=$(head -c 3000 /dev/zero | tr '\0' r)"
lancer "$resultat" "$TRAVAIL/long.ini"
pid=$PID
fenetre=$(attendre_fenetre "$TITRE_MESSAGES" 10)
verifier "value too long: a message window opens" test -n "$fenetre"
sleep 0.8
verifier "value too long: no order dialog" test -z "$(xdotool search --onlyvisible --name 'Commande$' 2>/dev/null)"
[ -n "$fenetre" ] && presser_entree "$fenetre"
attendre_fin "$pid" 10
verifier "value too long: exit 0" test "$CODE" = 0
verifier "value too long: result file untouched" test "$(cat "$resultat")" = ancien

bilan
