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

# The text of the program's message box, copied with Ctrl+C as Windows message boxes
# allow, in MESSAGE_LU; the box is then closed with Enter. False when none opened in
# SECONDS.
lire_message() { # seconds
  local fenetre presse_papiers
  MESSAGE_LU=
  fenetre=$(attendre_fenetre "$TITRE_MESSAGES" "$1") || return 1
  # An empty clipboard first: what is read next comes from this box.
  xclip -quiet -selection clipboard -i /dev/null >/dev/null 2>&1 &
  presse_papiers=$!
  sleep 0.3
  xdotool windowfocus --sync "$fenetre" 2>/dev/null || xdotool windowfocus "$fenetre"
  sleep 0.3
  xdotool key ctrl+c
  for _ in $(seq 50); do
    MESSAGE_LU=$(xclip -o -selection clipboard 2>/dev/null)
    [ -n "$MESSAGE_LU" ] && break
    sleep 0.1
  done
  kill "$presse_papiers" 2>/dev/null
  wait "$presse_papiers" 2>/dev/null
  presser_entree "$fenetre"
}
