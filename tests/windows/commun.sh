# What the end-to-end runs of the Windows program under Wine share: tests/e2e/commun.sh
# with the program (and a Windows sandbox, ending in .exe) started through wine, and
# w, a path as a Windows host gives it (Z:\…).
# Environment: PROGRAMME the .exe; SANDBOX a quelt-sandbox (default build/bin's); PORT
# (default the Windows build's).
SANDBOX=${SANDBOX:-$(dirname "${BASH_SOURCE[0]}")/../../build/bin/quelt-sandbox}
PORT=${PORT:-$(sed -n 's/^PORT_SANDBOX:STRING=//p' "$(dirname "${BASH_SOURCE[0]}")/../../build-windows/CMakeCache.txt")}
EXE=${PROGRAMME:?}
PROGRAMME=$(mktemp)
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$EXE" >"$PROGRAMME"
chmod +x "$PROGRAMME"
SANDBOX_EXE=
if [[ $SANDBOX == *.exe ]]; then
  SANDBOX_EXE=$SANDBOX
  SANDBOX=$(mktemp)
  printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$SANDBOX_EXE" >"$SANDBOX"
  chmod +x "$SANDBOX"
fi
export SANDBOX PORT PROGRAMME
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/commun.sh"
trap 'nettoyer; rm -f "$PROGRAMME"; [ -n "$SANDBOX_EXE" ] && rm -f "$SANDBOX"' EXIT
w() { winepath -w "$1"; }

