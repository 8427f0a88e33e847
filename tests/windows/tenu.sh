#!/usr/bin/env bash
# A result file another program holds open without delete sharing, under Wine, where the
# program's Windows code paths run: held before the start, the order is refused before
# anything is sent, and so is the quote's retrieval; taken while the quote is being
# retrieved (the record's answer held back by the sandbox), the step fails at its last
# rename and leaves the earlier result and the earlier picture byte for byte, nothing
# else in the folder. The holder is a
# small Windows program built here (tests/windows/tenir.c).
# Environment: PROGRAMME the .exe; SANDBOX; PORT (tests/windows/commun.sh).
. "$(dirname "$0")/commun.sh"
tenir=$TRAVAIL/tenir.exe
x86_64-w64-mingw32-gcc -municode -O2 -o "$tenir" "$(dirname "$0")/tenir.c" || exit 1
demarrer_sandbox || exit 1
installer_navigateur "$TRAVAIL/navigateur" "$URL"
ATTENDU="Impossible d’écrire le fichier résultat"

# Starts the holder on FILE and waits until it holds it.
tenir() { # file
  rm -f "$TRAVAIL/tenu" "$TRAVAIL/lacher"
  demarrer wine "$tenir" "$(w "$1")" "$(w "$TRAVAIL/tenu")" "$(w "$TRAVAIL/lacher")"
  TENEUR=$PID
  for _ in $(seq 300); do [ -e "$TRAVAIL/tenu" ] && return 0; sleep 0.1; done
  return 1
}
lacher() {
  touch "$TRAVAIL/lacher"
  attendre_fin "$TENEUR" 30
}
requetes() { controle GET /_sandbox/log; }
# True when the message read has every text given; otherwise prints it.
message_dit() { # texts…
  local texte
  for texte in "$@"; do
    grep -qF "$texte" <<<"$MESSAGE_LU" || { echo "     (message: $MESSAGE_LU)"; return 1; }
  done
}
TENU="» : le fichier est ouvert par un autre programme."

# --- Held before the start: the order is refused, nothing sent -------------------------
dossier="$TRAVAIL/commande tenue"
mkdir -p "$dossier"
resultat="$dossier/commande.xml"
printf 'ancien résultat\r\n' >"$resultat"
cp "$resultat" "$TRAVAIL/ancien"
ecrire_config "$TRAVAIL/commande.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=commande" \
  "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
controle DELETE /_sandbox/log >/dev/null
verifier "held before the order: the holder holds the result file" tenir "$resultat"
lancer "$(w "$resultat")" "$(w "$TRAVAIL/commande.ini")"
pid=$PID
lire_message 60
verifier "held before the order: \"$ATTENDU « … $TENU La commande n’a pas été envoyée.\"" \
  message_dit "$ATTENDU « " "$TENU La commande n’a pas été envoyée."
attendre_fin "$pid" 30
lacher
verifier "held before the order: nothing sent (empty sandbox log)" test "$(requetes)" = "[]"
[ "$(requetes)" = "[]" ] || echo "     (log: $(requetes | head -c 600))"
verifier "held before the order: the result file as it was" cmp -s "$TRAVAIL/ancien" "$resultat"
verifier "held before the order: nothing else in the folder" test "$(ls -A "$dossier")" = commande.xml

# --- Held before "Récupérer le devis": nothing asked of the gateway or the platform -------
dossier="$TRAVAIL/devis tenu avant"
mkdir -p "$dossier"
resultat="$dossier/chiffrage.xml"
printf 'ancien résultat\r\n' >"$resultat"
ecrire_config "$TRAVAIL/chiffrage.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
choisir_navigateur curl
lancer "$(w "$resultat")" "$(w "$TRAVAIL/chiffrage.ini")"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 60)
attendre_navigateur 60
verifier "held before the retrieval: the quote was priced" grep -qx 0 "$NAVIGATEUR_DOSSIER/code-navigateur"
verifier "held before the retrieval: the holder holds the result file" tenir "$resultat"
controle DELETE /_sandbox/log >/dev/null
[ -n "$fenetre" ] && presser_entree "$fenetre"
lire_message 60
verifier "held before the retrieval: \"$ATTENDU « … $TENU Le devis n’a pas été récupéré.\"" \
  message_dit "$ATTENDU « " "$TENU Le devis n’a pas été récupéré."
verifier "held before the retrieval: nothing asked (empty sandbox log)" test "$(requetes)" = "[]"
lacher
dialogue=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 5)
[ -n "$dialogue" ] && python3 "$(dirname "$0")/../e2e/fermer_fenetre.py" "$dialogue"
attendre_fin "$pid" 30
verifier "held before the retrieval: the result file as it was" test "$(cat "$resultat")" = "$(printf 'ancien résultat\r\n')"
verifier "held before the retrieval: nothing else in the folder" test "$(ls -A "$dossier")" = chiffrage.xml

# --- Taken while the quote is retrieved: the last rename fails --------------------------
dossier="$TRAVAIL/devis tenu"
mkdir -p "$dossier"
resultat="$dossier/chiffrage.xml"
# One session: the priced record is its record.
controle POST /_sandbox/reset '' >/dev/null
choisir_navigateur curl
lancer "$(w "$resultat")" "$(w "$TRAVAIL/chiffrage.ini")"
pid=$PID
fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 60)
verifier "held during the quote: the quote dialog opens" test -n "$fenetre"
attendre_navigateur 60
verifier "held during the quote: the quote was priced" grep -qx 0 "$NAVIGATEUR_DOSSIER/code-navigateur"
# The priced record, its answer held back 8 s: long enough to take the result file.
record=$(controle GET /_sandbox/sessions | /usr/bin/python3 -c 'import json, sys
print(next(s["recordId"] for s in json.load(sys.stdin) if s["recordId"]))')
chemin=/api/v2.0/quotation-records/$record
controle GET "/_sandbox/records/$record" >"$TRAVAIL/record"
/usr/bin/python3 -c 'import json, sys
print(json.dumps({"method": "GET", "path": sys.argv[1], "action": "stall", "delayMs": 8000, "times": 1,
                  "body": open(sys.argv[2], encoding="utf-8").read()}))' "$chemin" "$TRAVAIL/record" >"$TRAVAIL/surcharge"
controle POST /_sandbox/overrides "@$TRAVAIL/surcharge" >/dev/null
# The earlier files: a result and a picture of the same quote.
printf 'ancien résultat\r\n' >"$resultat"
printf 'BM ancienne image' >"$dossier/$record.bmp"
cp "$resultat" "$TRAVAIL/ancien"
cp "$dossier/$record.bmp" "$TRAVAIL/ancienne.bmp"
controle DELETE /_sandbox/log >/dev/null
[ -n "$fenetre" ] && presser_entree "$fenetre"
demande=
for _ in $(seq 300); do
  requetes | grep -qF "\"path\":\"$chemin\"" && demande=1 && break
  sleep 0.1
done
verifier "held during the quote: the record $record was asked for" test -n "$demande"
verifier "held during the quote: the holder takes the result file meanwhile" tenir "$resultat"
lire_message 60
verifier "held during the quote: \"$ATTENDU « …\"" message_dit "$ATTENDU « $(w "$resultat") » : "
verifier "held during the quote: one full stop after the system's reason" test "${MESSAGE_LU/../}" = "$MESSAGE_LU"
lacher
dialogue=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 5)
[ -n "$dialogue" ] && python3 "$(dirname "$0")/../e2e/fermer_fenetre.py" "$dialogue"
attendre_fin "$pid" 30
verifier "held during the quote: the earlier result file byte for byte" cmp -s "$TRAVAIL/ancien" "$resultat"
verifier "held during the quote: the earlier picture byte for byte" cmp -s "$TRAVAIL/ancienne.bmp" "$dossier/$record.bmp"
verifier "held during the quote: nothing else in the folder" \
  test "$(ls -A "$dossier" | sort | tr '\n' ' ')" = "$record.bmp chiffrage.xml "
[ "$(ls -A "$dossier" | wc -l)" = 2 ] || ls -la "$dossier" | sed 's/^/     /'
bilan
