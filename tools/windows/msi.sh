#!/usr/bin/env bash
# Builds the Windows installer of an assembled program folder with wixl (msitools).
# Usage: msi.sh PACKAGE_FOLDER VERSION OUTPUT.msi     (VERSION: three numbers, 1.0.0)
# The ProductCode is derived from the fixed UpgradeCode and the version: the same
# version always gets the same code, another version another one.
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
paquet=$(cd "$1" && pwd)
version=$2
sortie=$3
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "msi.sh: version of three numbers expected, got $version" >&2; exit 2; }
wxs=$racine/tools/windows/configurateur-quelt.wxs
code_mise_a_jour=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$wxs")
code_produit=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
  "$code_mise_a_jour" "$version")
# wixl takes source files by relative names only.
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
ln -s "$paquet" "$travail/paquet"
cp "$racine/assets/icone/configurateur-quelt.ico" "$travail/icone.ico"
(cd "$travail" && wixl -a x64 -D Version="$version" -D ProductCode="{$code_produit}" -D Paquet=paquet \
  -D Icone=icone.ico -o produit.msi "$wxs")
mv "$travail/produit.msi" "$sortie"
