#!/usr/bin/env bash
# Builds Qt 6 (qtbase) and the libraries the program uses (pugixml, zlib, libpng,
# libjpeg-turbo) for 64-bit Windows once, from Debian's own source packages, into a
# cache folder outside the repository; reused when present. The sandbox's cpp-httplib
# comes from its source package too (Debian's binary package is a compiled split).
# Prints the cache folder. Needs root for the packages it installs.
#   QUELT_WINDOWS_CACHE  the cache folder (default ~/.cache/configurateur-quelt/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
cache=${QUELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-quelt/windows}
qt_version=6.4.2
qt=$cache/qt-$qt_version-mingw-x64
bibliotheques=$cache/bibliotheques-mingw-x64
mkdir -p "$cache"

paquets=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix ninja-build cmake nasm
         dpkg-dev qt6-base-dev qt6-base-dev-tools xvfb xauth xdotool zip wine wine64 rapidjson-dev
         libsimpleini-dev libcpp-httplib-dev wixl msitools osslsigncode python3-pefile
         python3-cryptography openssl xclip)
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
sources_deb=/etc/apt/sources.list.d/quelt-deb-src.sources
besoin_sources=0
{ [ -x "$qt/bin/qt-cmake" ] && [ -f "$bibliotheques/lib/libjpeg.a" ] && [ -f "$bibliotheques/include/httplib.h" ]; } \
  || besoin_sources=1
if ((besoin_sources)) && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  cat >"$sources_deb" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  manquants+=(--update-sources)
fi
if ((${#manquants[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  liste=()
  for p in "${manquants[@]}"; do [ "$p" = --update-sources ] || liste+=("$p"); done
  ((${#liste[@]})) && apt-get install -y -q --no-install-recommends "${liste[@]}"
fi
for outil in gcc g++; do
  update-alternatives --set x86_64-w64-mingw32-$outil /usr/bin/x86_64-w64-mingw32-$outil-posix >/dev/null
done

if [ ! -x "$qt/bin/qt-cmake" ]; then
  echo "windows: building Qt $qt_version for Windows into $qt (about 30 minutes on two cores, once)"
  travail=$cache/travail-qt
  rm -rf "$travail" && mkdir -p "$travail"
  # The same version as the Linux Qt that serves as host tools (moc, uic, rcc).
  version_debian=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  case $version_debian in "$qt_version"*) ;; *) echo "windows: Qt $qt_version expected, found $version_debian"; exit 1 ;; esac
  (cd "$travail" && apt-get source -q qt6-base="$version_debian" >"$cache/qt-source.log" 2>&1)
  source=$(find "$travail" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  # Without direct2d (its sources are not in Debian's tarball) the DirectWrite font
  # database is not compiled, but the platform plugin still refers to it.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$source/src/plugins/platforms/windows/qwindowsintegration.cpp"
  cmake -G Ninja -S "$source" -B "$travail/build" \
    -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$qt" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_pkg_config=OFF \
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF \
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
    -DFEATURE_glib=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON >"$cache/qt-configure.log" 2>&1 \
    || { tail -n 40 "$cache/qt-configure.log"; exit 1; }
  nice -n 10 cmake --build "$travail/build" -j2 >"$cache/qt-build.log" 2>&1 \
    || { tail -n 40 "$cache/qt-build.log"; exit 1; }
  cmake --install "$travail/build" >/dev/null
  rm -rf "$travail"
fi

# The other libraries, static, from their Debian source packages, into one prefix.
construire() { # source package, marker file under the prefix, [cible=TARGET], then CMake options
  local paquet=$1 marque=$2 cible=install
  shift 2
  case ${1:-} in cible=*) cible=${1#cible=}; shift ;; esac
  [ -e "$bibliotheques/$marque" ] && return 0
  echo "windows: building $paquet for Windows into $bibliotheques"
  local travail=$cache/travail-$paquet
  rm -rf "$travail" && mkdir -p "$travail"
  (cd "$travail" && apt-get source -q "$paquet" >"$cache/$paquet-source.log" 2>&1)
  local source
  source=$(find "$travail" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  cmake -G Ninja -S "$source" -B "$travail/build" \
    -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$bibliotheques" -DCMAKE_PREFIX_PATH="$bibliotheques" \
    -DQUELT_WINDOWS_PREFIXES="$bibliotheques" "$@" >"$cache/$paquet-build.log" 2>&1 \
    || { tail -n 30 "$cache/$paquet-build.log"; exit 1; }
  if [ "$cible" = install ]; then
    cmake --build "$travail/build" -j2 >>"$cache/$paquet-build.log" 2>&1 \
      && cmake --install "$travail/build" >>"$cache/$paquet-build.log" 2>&1 \
      || { tail -n 30 "$cache/$paquet-build.log"; exit 1; }
  else
    cmake --build "$travail/build" -j2 --target "$cible" >>"$cache/$paquet-build.log" 2>&1 \
      || { tail -n 30 "$cache/$paquet-build.log"; exit 1; }
    installer_a_la_main "$source" "$travail/build"
  fi
  rm -rf "$travail"
}
construire pugixml include/pugixml.hpp -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
# Debian's zlib source leaves out the Windows resource file that its DLL target
# needs: only the static library is built, and put in place here.
installer_a_la_main() { # source, build folder
  mkdir -p "$bibliotheques/lib" "$bibliotheques/include"
  cp "$2/libzlibstatic.a" "$bibliotheques/lib/"
  cp "$1/zlib.h" "$2/zconf.h" "$bibliotheques/include/"
}
construire zlib lib/libzlibstatic.a cible=zlibstatic
construire libpng1.6 lib/libpng16.a -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$bibliotheques/lib/libzlibstatic.a" -DZLIB_INCLUDE_DIR="$bibliotheques/include"
construire libjpeg-turbo lib/libjpeg.a -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
# cpp-httplib, header-only: the whole httplib.h of the same version as the Linux one.
if [ ! -f "$bibliotheques/include/httplib.h" ]; then
  echo "windows: taking cpp-httplib's header for Windows into $bibliotheques"
  travail=$cache/travail-cpp-httplib
  rm -rf "$travail" && mkdir -p "$travail"
  (cd "$travail" && apt-get source -q "cpp-httplib=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)" \
    >"$cache/cpp-httplib-source.log" 2>&1) || { tail -n 20 "$cache/cpp-httplib-source.log"; exit 1; }
  mkdir -p "$bibliotheques/include"
  cp "$(find "$travail" -mindepth 2 -maxdepth 2 -name httplib.h | head -n 1)" "$bibliotheques/include/httplib.h"
  rm -rf "$travail"
fi
# Header-only libraries: the Linux packages' headers serve as they are.
mkdir -p "$bibliotheques/include"
cp -u /usr/include/SimpleIni.h "$bibliotheques/include/"
cp -ru /usr/include/rapidjson "$bibliotheques/include/"

echo "windows: Qt for Windows in $qt"
echo "windows: libraries for Windows in $bibliotheques"
