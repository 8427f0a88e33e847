# Processes a script starts, followed by id so that it stops only its own (a user's copy
# of the program or another run's sandbox may be running on the same machine).
# Sourced; works under set -eu. Every wait is bounded.
QUELT_PIDS=()

# Starts PROGRAM with its arguments in the background and follows it; its id in PID.
demarrer() { # program [arguments…]
  "$@" &
  PID=$!
  QUELT_PIDS+=("$PID")
}

# Follows a process started otherwise, so that arreter_suivis stops it.
suivre() { # pid
  QUELT_PIDS+=("$1")
}

# Stops every followed process still running (TERM), last started first, and reaps it.
arreter_suivis() {
  local i
  for ((i = ${#QUELT_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${QUELT_PIDS[i]}" 2>/dev/null || true
    wait "${QUELT_PIDS[i]}" 2>/dev/null || true
  done
  QUELT_PIDS=()
}

# Waits for a child to end; CODE gets its exit code, or "timeout" (it is then stopped and 1
# returned). Not in a subshell: only this shell can wait for its own children.
attendre_fin() { # pid seconds
  local i
  CODE=timeout
  for ((i = 0; i < $2 * 10; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      CODE=0
      wait "$1" || CODE=$?
      return 0
    fi
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  return 1
}
