#!/usr/bin/env bash
# The program for 64-bit Windows, built and tested here:
#   1. installs what is missing and builds Qt and the libraries for Windows once, into
#      a cache outside the repository (tools/windows-dependances.sh);
#   2. cross-builds the program and its unit tests (build-windows/);
#   3. assembles configurateur-quelt-windows-x64.zip: the .exe, the DLLs and plugins
#      it loads, the MinGW runtime;
#   4. runs the unit suite and the three end-to-end flows under Wine (with Xvfb)
#      against the Linux quelt-sandbox on loopback.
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

bash tools/windows-dependances.sh
cache=${QUELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-quelt/windows}
qt=$cache/qt-6.4.2-mingw-x64
bibliotheques=$cache/bibliotheques-mingw-x64

# The Linux sandbox the Windows tests talk to.
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target quelt-sandbox
# Wine starts a Unix program only under a name ending in .exe.
mkdir -p build-windows/bin
ln -sf "$racine/build/bin/quelt-sandbox" build-windows/bin/quelt-sandbox-linux.exe

debut=$(date +%s)
"$qt/bin/qt-cmake" -G Ninja -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" \
  -DQUELT_WINDOWS_PREFIXES="$bibliotheques" -Dpugixml_DIR="$bibliotheques/lib/cmake/pugixml" \
  -DQUELT_SANDBOX_EXE="$racine/build-windows/bin/quelt-sandbox-linux.exe" "${options[@]}" >/dev/null
cmake --build build-windows -j2
echo "windows: program and tests built in $(($(date +%s) - debut)) s"

# The package: what the program loads, nothing more.
paquet=build-windows/paquet/configurateur-quelt
rm -rf build-windows/paquet && mkdir -p "$paquet"/{platforms,styles,tls,imageformats}
cp build-windows/bin/configurateur-quelt.exe "$paquet/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets,Network}.dll "$paquet/"
cp "$qt/plugins/platforms/qwindows.dll" "$paquet/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$paquet/styles/"
cp "$qt/plugins/tls/qschannelbackend.dll" "$paquet/tls/"
cp "$qt/plugins/imageformats/qjpeg.dll" "$paquet/imageformats/"
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll "$paquet/"
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$paquet/"
x86_64-w64-mingw32-strip --strip-unneeded "$paquet"/*.dll "$paquet"/*/*.dll "$paquet"/*.exe
rm -f configurateur-quelt-windows-x64.zip
(cd build-windows/paquet && zip -qr9 "$racine/configurateur-quelt-windows-x64.zip" configurateur-quelt)
echo "windows: $racine/configurateur-quelt-windows-x64.zip ($(du -k configurateur-quelt-windows-x64.zip | cut -f1) KiB)"

((tests)) || exit 0
debut=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash tests/windows/wine.sh "$cache" "$paquet"
echo "windows: tests under Wine passed in $(($(date +%s) - debut)) s"
