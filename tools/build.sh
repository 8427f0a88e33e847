#!/usr/bin/env bash
# Configures and builds with a preset of CMakePresets.json: "defaut" (build/: the
# program, the sandbox and the tests) unless --preset names another.
# Usage: bash tools/build.sh [--preset NAME] [CMake options, e.g. -DPORT_SANDBOX=8640]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=defaut
if [ "${1:-}" = --preset ]; then
  preset=${2:?--preset needs a name from CMakePresets.json}
  shift 2
fi
cmake --preset "$preset" "$@"
cmake --build --preset "$preset"
