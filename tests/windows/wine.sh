#!/usr/bin/env bash
# Runs, under Wine (in an Xvfb display), the Windows unit suite from build-windows/
# (each test starts build-windows/bin/quelt-sandbox.exe itself) and the end-to-end flows
# of the packaged .exe against the packaged quelt-sandbox.exe: the whole chain as
# Windows programs. The https client test gets a Linux sandbox with TLS (the Windows
# sandbox serves plain http), started here with a certificate made here.
# Usage (from the repository, by tools/windows.sh): wine.sh CACHE PACKAGE_FOLDER SANDBOX_FOLDER
set -u
cache=$1
paquet=$(cd "$2" && pwd)
paquet_sandbox=$(cd "$3" && pwd)
racine=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
sortie=$(mktemp -d)
sandbox_tls=
trap '[ -n "$sandbox_tls" ] && kill "$sandbox_tls" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$sortie"' EXIT
echecs=0

# --- Unit suite -----------------------------------------------------------------
WINEPATH="$(winepath -w "$cache/qt-6.4.2-mingw-x64/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$sortie/cle.pem" -out "$sortie/cert.pem" 2>/dev/null
"$racine/build/bin/quelt-sandbox" --port 0 --tls-cert "$sortie/cert.pem" --tls-key "$sortie/cle.pem" \
  >"$sortie/sandbox-tls" 2>/dev/null &
sandbox_tls=$!
for _ in $(seq 100); do grep -q '^https' "$sortie/sandbox-tls" && break; sleep 0.05; done
QUELT_SANDBOX_TLS="$(head -n 1 "$sortie/sandbox-tls")|$(winepath -w "$sortie/cert.pem")"
export QUELT_SANDBOX_TLS
for exe in "$racine"/build-windows/bin/tst_*.exe; do
  nom=$(basename "$exe" .exe)
  # QTest writes to a file under Wine: there is no console to print to.
  timeout 300 wine "$exe" -o "$(winepath -w "$sortie/$nom.txt"),txt" >/dev/null 2>&1
  code=$?
  bilan=$(grep '^Totals:' "$sortie/$nom.txt" 2>/dev/null)
  if [ "$code" = 0 ]; then
    echo "ok   - $nom (Windows, Wine): $bilan"
  else
    echecs=$((echecs + 1))
    echo "FAIL - $nom (Windows, Wine), exit $code: $bilan"
    grep -E '^(FAIL|XPASS|QWARN|QFATAL)|failure location' "$sortie/$nom.txt" 2>/dev/null | head -n 20
  fi
  grep -E '^SKIP' "$sortie/$nom.txt" 2>/dev/null | sed 's/^/     /'
done
kill "$sandbox_tls" 2>/dev/null
wait "$sandbox_tls" 2>/dev/null
sandbox_tls=
unset QUELT_SANDBOX_TLS

# --- End-to-end flows of the packaged program against the packaged sandbox ------------
export WINEPATH=
PROGRAMME="$paquet/configurateur-quelt.exe" SANDBOX="$paquet_sandbox/quelt-sandbox.exe" \
  bash "$racine/tests/windows/flux.sh" || echecs=$((echecs + 1))

[ "$echecs" = 0 ]
