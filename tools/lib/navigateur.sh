# The desktop's browser for scripted runs: a stand-in xdg-open, first on PATH, that notes
# each address the program opens and, when asked, prices the quote on the sandbox's page in
# Debian's Chromium (tests/e2e/navigateur.py, driven through chromedriver) or, when Chromium
# cannot start, with curl, saying so. Sourced; its files live in the folder given.
QUELT_PAGE_CHIFFRAGE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e" && pwd)/navigateur.py

# Puts the stand-in browser first on PATH; addresses go to FOLDER/ouvertes, the pricing's
# output to FOLDER/navigateur.log and its exit code (0: priced) to FOLDER/code-navigateur.
installer_navigateur() { # folder, sandbox address
  NAVIGATEUR_DOSSIER=$1
  mkdir -p "$1/bin" "$1/maison"
  {
    echo '#!/usr/bin/env bash'
    printf 'dossier=%q url=%q page=%q\n' "$1" "$2" "$QUELT_PAGE_CHIFFRAGE"
    cat <<'NAVIGATEUR'
printf '%s\n' "$1" >>"$dossier/ouvertes"
mode=$(cat "$dossier/navigateur" 2>/dev/null) || mode=noter
[ "$mode" = noter ] && exit 0
{
  code=3
  if [ "$mode" = chromium ]; then
    # /usr/bin/python3: Debian's python3-selenium is not seen by a python3 earlier on PATH.
    HOME="$dossier/maison" XDG_CONFIG_HOME="$dossier/maison" XDG_CACHE_HOME="$dossier/maison" \
      timeout -k 10 120 /usr/bin/python3 "$page" "$1" "$dossier/pids-navigateur"
    code=$?
    [ "$code" = 3 ] && echo "WARNING: Chromium could not start; the quote is priced with curl, NOT in a browser"
  fi
  if [ "$code" = 3 ]; then
    echo "browser: curl"
    jeton=$(printf '%s' "$1" | sed -n 's/.*[?&]jeton=\([^&]*\).*/\1/p')
    statut=$(curl -s --max-time 5 -o "$dossier/confirmation.html" -w '%{http_code}' \
      --data "jeton=$jeton&produit=fenetre-pvc&largeur=1200&hauteur=1350&quantite=3&repere=Cuisine&options=oscillo" \
      "$url/chiffrage")
    [ "$statut" = 200 ] && grep -q 'Chiffrage enregistré' "$dossier/confirmation.html"
    code=$?
  fi
  echo "$code" >"$dossier/code-navigateur"
} >"$dossier/navigateur.log" 2>&1
NAVIGATEUR
  } >"$1/bin/xdg-open"
  chmod +x "$1/bin/xdg-open"
  export PATH="$1/bin:$PATH"
  unset BROWSER DEFAULT_BROWSER
}

# What the next addresses opened do: noter (only note them), chromium (price the quote in
# Chromium, curl when it cannot start) or curl (price it with curl).
choisir_navigateur() { # noter | chromium | curl
  printf '%s\n' "$1" >"$NAVIGATEUR_DOSSIER/navigateur"
  rm -f "$NAVIGATEUR_DOSSIER/code-navigateur"
}

# Waits at most SECONDS for the pricing to end (true when it has), giving up after 20 s if
# no address was opened at all.
attendre_navigateur() { # seconds
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    [ -s "$NAVIGATEUR_DOSSIER/code-navigateur" ] && return 0
    [ "$i" -gt 200 ] && [ ! -s "$NAVIGATEUR_DOSSIER/ouvertes" ] && return 1
    sleep 0.1
  done
  return 1
}

# The last address opened.
derniere_adresse() {
  tail -n 1 "$NAVIGATEUR_DOSSIER/ouvertes" 2>/dev/null
}

# Stops chromedriver and Chromium left behind by a pricing that ended badly, by the ids the
# driver noted (and only if they are still those programs).
arreter_navigateur() {
  local pid
  [ -f "${NAVIGATEUR_DOSSIER:-}/pids-navigateur" ] || return 0
  while read -r pid; do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in
      chromedriver | chromium) kill "$pid" 2>/dev/null || true ;;
    esac
  done <"$NAVIGATEUR_DOSSIER/pids-navigateur"
}
