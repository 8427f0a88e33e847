# Pass/fail counters of a test script: one "ok   - …" or "FAIL - …" line per check.
reussis=0
echecs=0

# Runs a command; counts and prints the check as passed when it succeeds, failed otherwise.
verifier() { # description, then a command that must succeed
  local description=$1
  shift
  if "$@"; then
    reussis=$((reussis + 1))
    echo "ok   - $description"
  else
    echecs=$((echecs + 1))
    echo "FAIL - $description"
  fi
}

# Prints a file of another checker's output and counts its "ok   - " and "FAIL - " lines.
compter_lignes() { # file
  local ligne
  while IFS= read -r ligne; do
    echo "$ligne"
    case $ligne in
      "ok   - "*) reussis=$((reussis + 1)) ;;
      "FAIL - "*) echecs=$((echecs + 1)) ;;
    esac
  done <"$1"
}

# Prints the totals; true when nothing failed.
bilan() {
  echo "$reussis passed, $echecs failed"
  [ "$echecs" -eq 0 ]
}
