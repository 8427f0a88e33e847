# What the end-to-end runs of the built program share (bash, under Xvfb): the helpers of
# tools/lib and this run's program, sandbox and scratch folder.
set -u
LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib" && pwd)
. "$LIB/processus.sh"
. "$LIB/sandbox.sh"
. "$LIB/ini.sh"
. "$LIB/fenetres.sh"
. "$LIB/navigateur.sh"
. "$LIB/compte.sh"

PROGRAMME=${PROGRAMME:?}
SANDBOX=${SANDBOX:?}
PORT=${PORT:?}
# An https sandbox (Windows TLS runs) sets URL and the CA curl must trust.
URL=${URL:-http://127.0.0.1:$PORT}
CURL_CA=${CURL_CA:-}
URL_CONTROLE=$URL
TITRE_MESSAGES='^configurateur-quelt$'
TRAVAIL=$(mktemp -d)

# Stops only what this run started, by process id, then drops its files.
nettoyer() {
  arreter_navigateur
  arreter_suivis
  rm -rf "$TRAVAIL"
}
trap nettoyer EXIT

# Starts the program under test in the background; its process id in PID.
lancer() { # arguments of the program
  demarrer "$PROGRAMME" "$@"
}

# Starts the sandbox under test on the build's port.
demarrer_sandbox() { # extra arguments for the sandbox
  sandbox_demarrer "$SANDBOX" "$PORT" "$TRAVAIL/sandbox.out" "$@"
}
