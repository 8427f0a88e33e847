#!/usr/bin/env bash
# Screenshots of the Windows program under Wine, at 96 and 144 DPI (Wine's LogPixels,
# what Windows' display scale of 100 % and 150 % gives), into
# docs/screenshots/windows-96dpi/ and windows-144dpi/, beside the Linux ones: the
# launchers, the three dialogs and the message boxes, taken by tools/captures.sh.
# Builds nothing: run tools/windows.sh first.
# Usage: tools/captures-windows.sh [EXE [SANDBOX]]
#   defaults: the packaged .exe in build-windows/paquet/, build/bin/quelt-sandbox
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$racine/build-windows/paquet/configurateur-quelt/configurateur-quelt.exe}")
sandbox=$(realpath "${2:-$racine/build/bin/quelt-sandbox}")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$exe" "$sandbox"
fi
cache=${QUELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-quelt/windows}
export WINEPREFIX=$cache/wine-captures WINEDEBUG=-all WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
port=$(sed -n 's/^PORT_SANDBOX:STRING=//p' "$racine/build-windows/CMakeCache.txt")
programme=$(mktemp)
trap 'rm -f "$programme"; wineserver -k 2>/dev/null || true' EXIT
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$programme"
chmod +x "$programme"

for ppp in 96 144; do
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$ppp" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  echo "captures-windows: $ppp DPI"
  PORT=$port CAPTURES_PAGES=0 bash "$racine/tools/captures.sh" "$programme" "$sandbox" \
    "$racine/docs/screenshots/windows-${ppp}dpi"
done
