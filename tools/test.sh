#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. built with the preset "ci" (warnings as errors): the style checks, unit and
#      in-process GUI tests (Qt's offscreen platform), the sandbox's smoke test,
#      end-to-end runs of the built program under Xvfb (build/);
#   2. each libFuzzer target for a short while (tools/fuzz.sh; skipped without clang);
#   3. the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-sanitizers/);
#   4. the Windows program under Wine, when Qt for Windows is in its cache
#      (tools/windows.sh builds that cache once; skipped otherwise, and said so).
set -euo pipefail
cd "$(dirname "$0")/.."
etape() { echo; echo "=== $1"; debut=$(date +%s); }
fin() { echo "=== $1 passed in $(($(date +%s) - debut)) s"; }

bash tools/setup.sh
. tools/lib/port.sh
# The end-to-end runs need the sandbox on the port compiled into the program.
port=$(port_sandbox 8631) || { echo "tests: no free loopback port for the sandbox"; exit 1; }
[ "$port" = 8631 ] || echo "tests: port 8631 is taken; the test builds use port $port"

etape "build and test suite"
bash tools/build.sh --preset ci -DPORT_SANDBOX="$port"
ctest --preset ci
fin "test suite"

etape "fuzzing, 5 s per target (a long run: bash tools/fuzz.sh long)"
bash tools/fuzz.sh 5
fin "fuzzing"

etape "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitizers -DPORT_SANDBOX="$port" >/dev/null
cmake --build --preset sanitizers
ctest --preset sanitizers
fin "sanitizer suite"

cache=${QUELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-quelt/windows}
if [ -x "$cache/qt-6.4.2-mingw-x64/bin/qt-cmake" ]; then
  etape "Windows program under Wine"
  bash tools/windows.sh -DPORT_SANDBOX="$port"
  fin "Windows tests"
else
  echo
  echo "=== Windows tests SKIPPED: no Qt for Windows in $cache (bash tools/windows.sh builds it once, ~30 min)"
fi
