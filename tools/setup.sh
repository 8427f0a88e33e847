#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsimpleini-dev libpugixml-dev rapidjson-dev libcpp-httplib-dev libssl-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  xvfb xauth xdotool x11-utils libx11-6 curl python3 openssl
  fonts-dejavu-core fonts-liberation2
  # a real browser for the pricing page in the end-to-end tests
  chromium chromium-driver python3-selenium
  # fuzzing and sanitizers (clang's libFuzzer, ASan, UBSan)
  clang libclang-rt-14-dev
  # the Debian package
  dpkg-dev file
  # screenshots and the benchmark's reference conversion
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
