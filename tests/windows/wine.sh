#!/usr/bin/env bash
# Runs, under Wine (in an Xvfb display), the Windows unit suite from build-windows/
# and the end-to-end flows of the packaged .exe against the Linux sandbox.
# Usage (from the repository, by tools/windows.sh): wine.sh CACHE PACKAGE_FOLDER
set -u
cache=$1
paquet=$(cd "$2" && pwd)
racine=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
sortie=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$sortie"' EXIT
echecs=0

# --- Unit suite -----------------------------------------------------------------
WINEPATH="$(winepath -w "$cache/qt-6.4.2-mingw-x64/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
sandboxes=()
demarrer_sandboxes() { # count; sets QUELT_SANDBOX_URLS
  local i url adresses=()
  sandboxes=()
  for i in $(seq "$1"); do
    "$racine/build/bin/quelt-sandbox" --port 0 >"$sortie/sandbox$i" 2>/dev/null &
    sandboxes+=($!)
    for _ in $(seq 100); do grep -q '^http' "$sortie/sandbox$i" && break; sleep 0.05; done
    url=$(head -n 1 "$sortie/sandbox$i")
    adresses+=("$url")
  done
  export QUELT_SANDBOX_URLS="${adresses[*]}"
}
arreter_sandboxes() {
  local pid
  for pid in "${sandboxes[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  sandboxes=()
}
for exe in "$racine"/build-windows/bin/tst_*.exe; do
  nom=$(basename "$exe" .exe)
  demarrer_sandboxes 2
  # QTest writes to a file under Wine: there is no console to print to.
  timeout 300 wine "$exe" -o "$(winepath -w "$sortie/$nom.txt"),txt" >/dev/null 2>&1
  code=$?
  arreter_sandboxes
  bilan=$(grep '^Totals:' "$sortie/$nom.txt" 2>/dev/null)
  if [ "$code" = 0 ]; then
    echo "ok   - $nom (Windows, Wine): $bilan"
  else
    echecs=$((echecs + 1))
    echo "FAIL - $nom (Windows, Wine), exit $code: $bilan"
    grep -E '^(FAIL|XPASS|QWARN|QFATAL)|failure location' "$sortie/$nom.txt" 2>/dev/null | head -n 20
  fi
done
unset QUELT_SANDBOX_URLS

# --- End-to-end flows of the packaged program ------------------------------------
export WINEPATH=
PROGRAMME="$paquet/configurateur-quelt.exe" WINE=1 bash "$racine/tests/windows/flux.sh" || echecs=$((echecs + 1))

[ "$echecs" = 0 ]
