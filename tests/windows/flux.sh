#!/usr/bin/env bash
# The three flows of the Windows program under Wine, against a sandbox on the build's
# port: check and order (result documents byte for byte), and quote retrieval with the
# quote priced by the stand-in browser (Wine hands addresses to the desktop's
# xdg-open) and "Récupérer le devis" pressed in the real window.
# Paths are given as a Windows host gives them (Z:\…).
# Environment: PROGRAMME the .exe; SANDBOX a quelt-sandbox (a Windows one, ending in
# .exe, runs under Wine too); PORT; FLUX the flows to run (default all three);
# SANDBOX_ARGS more options for the sandbox; URL and CURL_CA for an https sandbox.
. "$(dirname "$0")/commun.sh"
read -r -a arguments_sandbox <<<"${SANDBOX_ARGS:-}"

demarrer_sandbox "${arguments_sandbox[@]}" || exit 1
mkdir -p "$TRAVAIL/dossier hôte"

flux_verification() {
  controle PUT /_sandbox/records/812 '{"id":812,"indirectMode":false}' >/dev/null
  controle PUT /_sandbox/records/812/errorCode '"STATE_INVALID"' >/dev/null
  local resultat="$TRAVAIL/dossier hôte/verification.xml" attendu
  ecrire_config "$TRAVAIL/verif.ini" "[General]" "Version=1" "Configurateur=trun" "Mode=verification" \
    "[RecordId]" "Valeur=812"
  lancer "$(w "$resultat")" "$(w "$TRAVAIL/verif.ini")"
  attendre_fin "$PID" 60
  verifier "windows verification: exit 0" test "$CODE" = 0
  attendu=$(printf '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<Configurateur><Project>812</Project><Verification><Code>STATE_INVALID</Code><Libelle>Identifiant invalide : 812</Libelle></Verification></Configurateur>\r\n\r\n_')
  verifier "windows verification: result document byte for byte" test "$(cat "$resultat"; printf _)" = "$attendu"
}

flux_commande() {
  local resultat="$TRAVAIL/dossier hôte/commande.xml" attendu
  ecrire_config "$TRAVAIL/commande.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=commande" \
    "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
  lancer "$(w "$resultat")" "$(w "$TRAVAIL/commande.ini")"
  attendre_fin "$PID" 60
  verifier "windows commande: exit 0" test "$CODE" = 0
  attendu=$(printf '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<Configurateur><Project>4711</Project><Commande><Code>REFERENCE</Code><Libelle>CDE-815</Libelle></Commande></Configurateur>\r\n\r\n_')
  verifier "windows commande: result document byte for byte" test "$(cat "$resultat"; printf _)" = "$attendu"
}

flux_chiffrage() {
  # The desktop's browser (tools/lib/navigateur.sh), first on PATH, prices the quote
  # with curl; over https, curl trusts CURL_CA through CURL_CA_BUNDLE.
  installer_navigateur "$TRAVAIL/navigateur" "$URL"
  choisir_navigateur curl
  [ -n "$CURL_CA" ] && export CURL_CA_BUNDLE=$CURL_CA
  local resultat="$TRAVAIL/dossier hôte/chiffrage.xml" pid fenetre
  ecrire_config "$TRAVAIL/chiffrage.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=chiffrage" \
    "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"
  lancer "$(w "$resultat")" "$(w "$TRAVAIL/chiffrage.ini")"
  pid=$PID
  fenetre=$(attendre_fenetre "Calvenor - Configurateur olka - Chiffrage" 60)
  verifier "windows chiffrage: the quote dialog opens" test -n "$fenetre"
  attendre_navigateur 60
  # The page's address as the gateway gave it: the sandbox's own origin.
  verifier "windows chiffrage: the browser was given the pricing page" \
    grep -q "^${URL/127.0.0.1/localhost}/chiffrage?jeton=\|^$URL/chiffrage?jeton=" "$NAVIGATEUR_DOSSIER/ouvertes"
  verifier "windows chiffrage: the quote was priced in the browser" grep -qx 0 "$NAVIGATEUR_DOSSIER/code-navigateur"
  [ -n "$fenetre" ] && presser_entree "$fenetre"
  attendre_fin "$pid" 60
  verifier "windows chiffrage: exit 0" test "$CODE" = 0
  verifier "windows chiffrage: retrieval answer plus eight elements, bitmap next to it" \
    /usr/bin/python3 "$(dirname "$0")/../e2e/verifier_chiffrage.py" "$resultat" "$(w "$resultat")" olka 3 Cuisine
}

for flux in ${FLUX:-verification commande chiffrage}; do
  "flux_$flux"
done
bilan
