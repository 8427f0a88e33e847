#!/usr/bin/env bash
# tools/lib against a real sandbox on a free port: the stand-in browser's modes (curl
# included, which the end-to-end run uses only when Chromium cannot start), the control
# requests, a refused start, and the bounded wait for a process.
# Usage: tst_lib.sh PATH/TO/quelt-sandbox
set -eu
SANDBOX=${1:?usage: $0 path/to/quelt-sandbox}
LIB=$(cd "$(dirname "$0")/../../tools/lib" && pwd)
. "$LIB/processus.sh"
. "$LIB/sandbox.sh"
. "$LIB/navigateur.sh"
. "$LIB/compte.sh"
. "$LIB/ini.sh"
t=$(mktemp -d)
trap 'arreter_suivis; rm -rf "$t"' EXIT
sandbox_demarrer "$SANDBOX" 0 "$t/sb.out"
echo "sandbox at $SANDBOX_URL"
reponse=$(curl -s "$SANDBOX_URL/index.php/Services/jeton?email=demo%40quelt.example&mdp=d%26mo%20%23pass%3D%2B&passerelle=olka")
page=$(sed -n 's:.*<UrlConnexion>\([^<]*\)</UrlConnexion>.*:\1:p' <<<"$reponse")
installer_navigateur "$t" "$SANDBOX_URL"
xdg-open "$page"
verifier "noter: address noted, nothing priced" test "$(derniere_adresse)" = "$page" -a ! -e "$t/code-navigateur"
choisir_navigateur curl
xdg-open "$page"
verifier "curl: priced" grep -qx 0 "$t/code-navigateur"
verifier "curl: said so" grep -qx "browser: curl" "$t/navigateur.log"
verifier "record priced" sh -c "curl -s '$SANDBOX_URL/recuperation?jeton=${page##*jeton=}' | grep -q '<Project>5001</Project>'"
n=$(controle GET /_sandbox/log | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
verifier "controle: log has requests ($n)" test "$n" -gt 0
controle POST /_sandbox/reset >/dev/null
verifier "controle POST: reset dropped the session" test "$(curl -s -o /dev/null -w '%{http_code}' "$SANDBOX_URL/recuperation?jeton=${page##*jeton=}")" = 404
sandbox_demarrer "$SANDBOX" "${SANDBOX_URL##*:}" "$t/sb2.out" 2>/dev/null && r=0 || r=$?
verifier "a second sandbox on a taken port: refused" test "$r" = 1
demarrer sleep 30
p=$PID
attendre_fin "$p" 1 && r=0 || r=$?
verifier "attendre_fin: timeout stops it" test "$r" = 1 -a "$CODE" = timeout
verifier "attendre_fin: stopped" sh -c "! kill -0 $p 2>/dev/null"
demarrer sh -c 'exit 7'
attendre_fin "$PID" 5
verifier "attendre_fin: exit code" test "$CODE" = 7
ecrire_config "$t/a.ini" "[General]" "Mode=chiffrage"
verifier "ecrire_config: CRLF lines" test "$(od -An -c "$t/a.ini" | tr -d ' \n')" = '[General]\r\nMode=chiffrage\r\n'
bilan
