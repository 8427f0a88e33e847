# The stand-in platform for a script: started on a loopback port, waited for, scripted.
# Sourced after processus.sh.

# Starts SANDBOX on PORT (0: a free one) with its options, its output in JOURNAL, and
# waits at most 10 s for the address it prints; sets SANDBOX_PID and SANDBOX_URL.
# Returns 1, with the sandbox's output, when it does not start (port taken?).
sandbox_demarrer() { # sandbox port journal [options…]
  local executable=$1 port=$2 journal=$3 i
  shift 3
  demarrer "$executable" --port "$port" "$@" >"$journal" 2>&1
  SANDBOX_PID=$PID
  SANDBOX_URL=
  for ((i = 0; i < 100; i++)); do
    SANDBOX_URL=$(grep -m 1 '^https\?://' "$journal" 2>/dev/null) && break
    kill -0 "$SANDBOX_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$SANDBOX_URL" ] && return 0
  cat "$journal" >&2
  echo "sandbox: $executable did not start on port $port" >&2
  return 1
}

# A control request to the sandbox of sandbox_demarrer, or at URL_CONTROLE when set (an
# https sandbox by its certificate's name, trusted through CURL_CA); always with a body
# except for GET: httplib reads a POST without Content-Length to the connection's end.
controle() { # method path [JSON body | @file]
  local corps=()
  [ "$1" = GET ] || corps=(--data-binary "${3:-}")
  curl -s --max-time 60 ${CURL_CA:+--cacert "$CURL_CA"} -X "$1" "${URL_CONTROLE:-$SANDBOX_URL}$2" \
    -H 'Content-Type: application/json' "${corps[@]}"
}
