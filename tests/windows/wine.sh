#!/usr/bin/env bash
# Runs, under Wine (in an Xvfb display), the Windows unit suite from build-windows/
# (each test starts build-windows/bin/quelt-sandbox.exe itself) and the end-to-end flows
# of the packaged .exe against the packaged quelt-sandbox.exe: the whole chain as
# Windows programs; then a result file held open by another program (tenu.sh), and the
# reference host driving the three steps (hote.sh). The https client test gets a Linux
# sandbox with TLS (the Windows sandbox serves plain http), started here with a
# certificate made here.
# Usage (from the repository, by tools/windows.sh): wine.sh CACHE PACKAGE_FOLDER SANDBOX_FOLDER
set -u
cache=$1
paquet=$(cd "$2" && pwd)
paquet_sandbox=$(cd "$3" && pwd)
racine=$(cd "$(dirname "$0")/../.." && pwd)
. "$racine/tools/lib/processus.sh"
. "$racine/tools/lib/sandbox.sh"
. "$racine/tools/lib/compte.sh"
export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
sortie=$(mktemp -d)
trap 'arreter_suivis; wineserver -k 2>/dev/null; rm -rf "$sortie"' EXIT

# --- Unit suite -----------------------------------------------------------------
WINEPATH="$(winepath -w "$cache/qt-6.4.2-mingw-x64/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$sortie/cle.pem" -out "$sortie/cert.pem" 2>/dev/null
sandbox_demarrer "$racine/build/bin/quelt-sandbox" 0 "$sortie/sandbox-tls" --tls-cert "$sortie/cert.pem" \
  --tls-key "$sortie/cle.pem" || verifier "the https sandbox for tst_clienthttp starts" false
QUELT_SANDBOX_TLS="$SANDBOX_URL|$(winepath -w "$sortie/cert.pem")"
export QUELT_SANDBOX_TLS
for exe in "$racine"/build-windows/bin/tst_*.exe; do
  nom=$(basename "$exe" .exe)
  # QTest writes to a file under Wine: there is no console to print to.
  timeout 300 wine "$exe" -o "$(winepath -w "$sortie/$nom.txt"),txt" >/dev/null 2>&1
  code=$?
  verifier "$nom (Windows, Wine), exit $code: $(grep '^Totals:' "$sortie/$nom.txt" 2>/dev/null)" test "$code" = 0
  [ "$code" = 0 ] ||
    grep -E '^(FAIL|XPASS|QWARN|QFATAL)|failure location' "$sortie/$nom.txt" 2>/dev/null | head -n 20
  grep -E '^SKIP' "$sortie/$nom.txt" 2>/dev/null | sed 's/^/     /'
done
arreter_suivis
unset QUELT_SANDBOX_TLS

# --- End-to-end runs of the packaged program against the packaged sandbox -------------
# Each script's checks count here; its exit code too (a script that stops early).
export WINEPATH=
for script in flux tenu hote; do
  PROGRAMME="$paquet/configurateur-quelt.exe" SANDBOX="$paquet_sandbox/quelt-sandbox.exe" \
    bash "$racine/tests/windows/$script.sh" >"$sortie/$script" 2>&1
  code=$?
  compter_lignes "$sortie/$script"
  verifier "$script.sh ran to its end (exit $code)" test "$code" = 0
done
bilan
