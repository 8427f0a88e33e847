#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts the sandbox platform and runs the
# program's three steps against it (check, order, quote retrieval), printing each
# result document with what it means for the host. On a desktop (DISPLAY set) you
# price the quote in your browser; elsewhere everything runs under Xvfb with Chromium
# (or a scripted browser) and a scripted key press.
# Usage: bash tools/demo.sh [--mode verification|commande|chiffrage] [--marque olka|trun|pavesc] [--auto]
set -euo pipefail
cd "$(dirname "$0")/.."
modes="verification commande chiffrage"
marque=""
auto=0
while (($#)); do
  case $1 in
    --mode) modes=${2:?--mode needs verification, commande or chiffrage}; shift 2 ;;
    --marque) marque=${2:?--marque needs olka, trun or pavesc}; shift 2 ;;
    --auto) auto=1; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "demo: unknown option $1 (see --help)"; exit 2 ;;
  esac
done
case " $modes " in *" verification "*|*" commande "*|*" chiffrage "*) ;; *) echo "demo: unknown mode $modes"; exit 2 ;; esac

. tools/lib/port.sh
bash tools/setup.sh
bash tools/build.sh >/dev/null
construction=build
port=$(sed -n 's/^PORT_SANDBOX:STRING=//p' build/CMakeCache.txt)
if ! port_libre "$port"; then
  # The program's addresses are build constants: a demo build points them at a free port.
  usuel=$port
  port=$(port_sandbox "$port") || { echo "demo: no free loopback port found"; exit 1; }
  echo "demo: port $usuel is taken; using $port with a demo build (build-demo/)"
  bash tools/build.sh --preset demo -DPORT_SANDBOX="$port" >/dev/null
  construction=build-demo
fi
export DEMO_CONSTRUCTION=$construction DEMO_PORT=$port DEMO_MODES=$modes DEMO_MARQUE=$marque
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ "$auto" = 0 ]; then
  exec bash tools/demo-run.sh interactive
fi
. tools/lib/xvfb.sh
sous_xvfb bash tools/demo-run.sh auto
