# The program's real windows under X (xdotool). Every wait is bounded.

# Prints the id of a visible window whose title matches PATTERN, waited for at most SECONDS.
attendre_fenetre() { # pattern [seconds (10)]
  local i id
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Returns 0 once no visible window matches PATTERN, 1 if one still does after SECONDS.
attendre_disparition() { # pattern [seconds (10)]
  local i
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Presses Enter in a window: its focused button (a message box's OK, "Récupérer le devis").
presser_entree() { # window id
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
  xdotool key Return
}
