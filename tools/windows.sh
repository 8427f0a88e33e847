#!/usr/bin/env bash
# The program for 64-bit Windows, built, packaged and tested here:
#   1. installs what is missing and builds Qt and the libraries for Windows once, into
#      a cache outside the repository (tools/windows-dependances.sh);
#   2. cross-builds the program, quelt-sandbox.exe and the unit tests (build-windows/,
#      the windows preset of CMakePresets.json);
#   3. checks the executable's identity (version resource, icon, manifest);
#   4. assembles, at the top of the repository:
#      configurateur-quelt-windows-x64.zip  the program folder (.exe, the DLLs and
#                                           plugins it loads, the MinGW runtime, README
#                                           and integrator's guide)
#      configurateur-quelt-<version>-x64.msi the same as a per-machine installer
#      quelt-sandbox-windows-x64.zip        the sandbox for Windows integrators
#      signing the .exe files and the MSI when a certificate is given (README);
#   5. runs under Wine (with Xvfb): the unit suite and the three flows against
#      quelt-sandbox.exe, a result file held open by another program, the reference
#      host through the three steps, the installer's install/upgrade/uninstall cycle,
#      the signing check, and the flows over https with a second build of the program whose
#      addresses are https://localhost:PORT (build-windows-https/, program only).
# Usage: bash tools/windows.sh [--sans-tests] [CMake options for the program, e.g.
#        -DADRESSE_API_PLATEFORME=https://…]
# QUELT_WINDOWS_CACHE picks the cache folder (default ~/.cache/configurateur-quelt/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
tests=1
options=()
for argument in "$@"; do
  case $argument in
    --sans-tests) tests=0 ;;
    *) options+=("$argument") ;;
  esac
done
chrono() { # step, start time
  echo "windows: $1 in $(($(date +%s) - $2)) s"
}

debut=$(date +%s)
bash tools/windows-dependances.sh
cache=${QUELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-quelt/windows}
qt=$cache/qt-6.4.2-mingw-x64
chrono "Qt and libraries for Windows ready" "$debut"

# The windows preset (CMakePresets.json) reads the cache from QUELT_WINDOWS_CACHE; a
# second folder takes the preset with -B and its own options.
export QUELT_WINDOWS_CACHE=$cache
configurer() { # build folder, then CMake options
  local dossier=$1
  shift
  cmake --preset windows -B "$dossier" "$@" >/dev/null
}
debut=$(date +%s)
configurer build-windows "${options[@]}"
cmake --build build-windows -j2
chrono "program, sandbox and tests built" "$debut"

debut=$(date +%s)
/usr/bin/python3 tests/windows/identite.py build-windows/bin/configurateur-quelt.exe build-windows
chrono "identity of the executable checked" "$debut"

# --- Packages ---------------------------------------------------------------------------
debut=$(date +%s)
version=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["versionInstalleur"])' \
  build-windows/identite.json)
runtime_mingw=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll
               /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
paquet=build-windows/paquet/configurateur-quelt
rm -rf build-windows/paquet && mkdir -p "$paquet"/{platforms,styles,tls,imageformats}
cp build-windows/bin/configurateur-quelt.exe "$paquet/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets,Network}.dll "$paquet/"
cp "$qt/plugins/platforms/qwindows.dll" "$paquet/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$paquet/styles/"
cp "$qt/plugins/tls/qschannelbackend.dll" "$paquet/tls/"
cp "$qt/plugins/imageformats/qjpeg.dll" "$paquet/imageformats/"
cp "${runtime_mingw[@]}" "$paquet/"
cp README.md docs/integration.md "$paquet/"

# The sandbox: the .exe, what it loads (no platform plugin: it draws on images only),
# its guide and the example scenario.
paquet_sandbox=build-windows/paquet-sandbox/quelt-sandbox
rm -rf build-windows/paquet-sandbox && mkdir -p "$paquet_sandbox"/{imageformats,scenarios}
cp build-windows/bin/quelt-sandbox.exe "$paquet_sandbox/"
cp "$qt"/bin/Qt6{Core,Gui}.dll "$paquet_sandbox/"
cp "$qt/plugins/imageformats/qjpeg.dll" "$paquet_sandbox/imageformats/"
cp "${runtime_mingw[@]}" "$paquet_sandbox/"
cp docs/sandbox.md "$paquet_sandbox/"
cp sandbox/scenarios/*.json "$paquet_sandbox/scenarios/"

x86_64-w64-mingw32-strip --strip-unneeded "$paquet"/*.dll "$paquet"/*/*.dll "$paquet"/*.exe \
  "$paquet_sandbox"/*.dll "$paquet_sandbox"/*/*.dll "$paquet_sandbox"/*.exe
bash tools/windows/signer.sh "$paquet/configurateur-quelt.exe" "$paquet_sandbox/quelt-sandbox.exe"

rm -f configurateur-quelt-windows-x64.zip quelt-sandbox-windows-x64.zip configurateur-quelt-*-x64.msi
(cd build-windows/paquet && zip -qr9 "$racine/configurateur-quelt-windows-x64.zip" configurateur-quelt)
(cd build-windows/paquet-sandbox && zip -qr9 "$racine/quelt-sandbox-windows-x64.zip" quelt-sandbox)
msi=configurateur-quelt-$version-x64.msi
bash tools/windows/msi.sh "$paquet" "$version" "$msi"
bash tools/windows/signer.sh "$msi"
for f in configurateur-quelt-windows-x64.zip quelt-sandbox-windows-x64.zip "$msi"; do
  echo "windows: $racine/$f ($(du -k "$f" | cut -f1) KiB)"
done
chrono "packages made" "$debut"

((tests)) || exit 0

# --- Tests under Wine -----------------------------------------------------------------
# A Linux sandbox serves https for the TLS tests (the Windows one serves plain http).
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target quelt-sandbox
port=$(sed -n 's/^PORT_SANDBOX:STRING=//p' build-windows/CMakeCache.txt)
echecs=0
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

debut=$(date +%s)
xvfb bash tests/windows/wine.sh "$cache" "$paquet" "$paquet_sandbox" || echecs=$((echecs + 1))
chrono "unit suite and flows against quelt-sandbox.exe under Wine" "$debut"

debut=$(date +%s)
SANDBOX="$racine/$paquet_sandbox/quelt-sandbox.exe" PORT=$port \
  xvfb bash tests/windows/installeur.sh "$cache" "$paquet" "$msi" "$version" || echecs=$((echecs + 1))
chrono "installer install/upgrade/uninstall under Wine" "$debut"

debut=$(date +%s)
bash tests/windows/signature.sh "$paquet/configurateur-quelt.exe" "$msi" || echecs=$((echecs + 1))
chrono "signing check" "$debut"

# The same program with https addresses on the loopback: only its target, in its
# own folder.
debut=$(date +%s)
configurer build-windows-https -DQUELT_TESTS=OFF -DQUELT_SANDBOX=OFF "${options[@]}" \
  -DADRESSE_API_PLATEFORME="https://localhost:$port" -DADRESSE_PASSERELLE="https://localhost:$port"
cmake --build build-windows-https -j2 --target configurateur-quelt
paquet_https=build-windows-https/paquet
rm -rf "$paquet_https" && cp -r "$paquet" "$paquet_https"
cp build-windows-https/bin/configurateur-quelt.exe "$paquet_https/"
chrono "https build" "$debut"
debut=$(date +%s)
PORT=$port xvfb bash tests/windows/tls.sh "$cache" "$paquet_https/configurateur-quelt.exe" || echecs=$((echecs + 1))
chrono "https flows and refused certificates under Wine" "$debut"

((echecs == 0)) || { echo "windows: $echecs test group(s) failed"; exit 1; }
echo "windows: every Windows check passed"
