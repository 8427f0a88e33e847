#!/usr/bin/env bash
# The Windows installer's life under Wine, in a Wine prefix of its own made afresh:
# silent install, the installed program through the order flow, a newer version
# installed over it (one copy left, the new file version), the older one refused over
# it, silent uninstall (nothing of ours left under Program Files, no Add/Remove
# Programs entry).
# Usage: installeur.sh CACHE PACKAGE_FOLDER MSI VERSION
#   MSI is PACKAGE_FOLDER's installer of VERSION (three numbers); the next version's
#   installer is made here from a copy whose executable says it is the next version.
# Environment: SANDBOX and PORT for the order flow (tests/windows/flux.sh).
set -u
cache=$1
paquet=$(cd "$2" && pwd)
msi=$(realpath "$3")
version=$4
racine=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$cache/wine-installeur WINEDEBUG=-all WINEARCH=win64
travail=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$travail"' EXIT
. "$racine/tools/lib/compte.sh"

# A prefix where nothing was ever installed.
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
dossier="$WINEPREFIX/drive_c/Program Files/Configurateur QUELT"
programme="$dossier/configurateur-quelt.exe"
desinstallation='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
code_produit() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
entree() { # product code, value name: its Add/Remove Programs value
  wine reg query "$desinstallation\\$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"
}
version_fichier() {
  /usr/bin/python3 -c 'import pefile, sys
f = pefile.PE(sys.argv[1], fast_load=False).VS_FIXEDFILEINFO[0]
print(f"{f.FileVersionMS >> 16}.{f.FileVersionMS & 0xFFFF}.{f.FileVersionLS >> 16}.{f.FileVersionLS & 0xFFFF}")' "$1"
}
# Every file of the package, installed as it is in the package.
meme_contenu() { # package folder
  (cd "$1" && find . -type f | sort) >"$travail/attendus"
  (cd "$dossier" && find . -type f | sort) >"$travail/installes"
  diff -u "$travail/attendus" "$travail/installes" || return 1
  local f
  while read -r f; do cmp -s "$1/$f" "$dossier/$f" || { echo "differs: $f"; return 1; }; done <"$travail/attendus"
}

verifier "installer: no shortcut in the package" test -z "$(msiinfo export "$msi" Shortcut | tail -n +4)"
verifier "installer: per-machine (ALLUSERS=1)" grep -q $'^ALLUSERS\t1' <(msiinfo export "$msi" Property | tr -d '\r')

# --- Install --------------------------------------------------------------------------
touch "$travail/avant"
sleep 1
wine msiexec /i "$(winepath -w "$msi")" /qn >/dev/null 2>&1
code=$?
wineserver -w
premier=$(code_produit "$msi")
verifier "install: msiexec /i /qn exit 0" test "$code" = 0
verifier "install: every file under Program Files\\Configurateur QUELT, as packaged" meme_contenu "$paquet"
verifier "install: Add/Remove Programs lists Configurateur QUELT" test "$(entree "$premier" DisplayName)" = "Configurateur QUELT"
verifier "install: … version $version" test "$(entree "$premier" DisplayVersion)" = "$version"
verifier "install: … publisher Calvenor" test "$(entree "$premier" Publisher)" = "Calvenor"
liens=$(find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/ProgramData" -iname '*.lnk' -newer "$travail/avant" 2>/dev/null)
verifier "install: no shortcut on a desktop or in a Start menu" test -z "$liens"

# The installed program, as the host starts it, through the order flow.
PROGRAMME=$programme FLUX=commande bash "$racine/tests/windows/flux.sh" >"$travail/flux" 2>&1
verifier "install: the installed program places an order" test $? = 0
compter_lignes "$travail/flux"

# --- Upgrade -----------------------------------------------------------------------------
IFS=. read -r majeur mineur correctif <<<"$version"
suivante=$majeur.$mineur.$((correctif + 1))
cp -r "$paquet" "$travail/suivant"
/usr/bin/python3 "$racine/tests/windows/version_suivante.py" "$paquet/configurateur-quelt.exe" \
  "$travail/suivant/configurateur-quelt.exe" "$suivante.0"
bash "$racine/tools/windows/msi.sh" "$travail/suivant" "$suivante" "$travail/suivant.msi"
second=$(code_produit "$travail/suivant.msi")
verifier "upgrade: the next version has its own product code" test -n "$second" -a "$second" != "$premier"
wine msiexec /i "$(winepath -w "$travail/suivant.msi")" /qn >/dev/null 2>&1
code=$?
wineserver -w
verifier "upgrade: msiexec /i /qn exit 0" test "$code" = 0
copies=$(find "$WINEPREFIX/drive_c" -iname configurateur-quelt.exe | wc -l)
verifier "upgrade: one copy of the program left" test "$copies" = 1
verifier "upgrade: it is the new version's file ($suivante.0)" test "$(version_fichier "$programme")" = "$suivante.0"
verifier "upgrade: the rest as packaged" meme_contenu "$travail/suivant"
verifier "upgrade: the old version left Add/Remove Programs" test -z "$(entree "$premier" DisplayName)"
verifier "upgrade: the new one is listed, version $suivante" test "$(entree "$second" DisplayVersion)" = "$suivante"
# An older package over a newer one is refused and changes nothing.
wine msiexec /i "$(winepath -w "$msi")" /qn >/dev/null 2>&1
code=$?
wineserver -w
verifier "downgrade: refused (exit $code)" test "$code" != 0
verifier "downgrade: the new version stays" test "$(version_fichier "$programme")" = "$suivante.0"
verifier "downgrade: the old version is not listed again" test -z "$(entree "$premier" DisplayName)"

# --- Uninstall ------------------------------------------------------------------------------
wine msiexec /x "$(winepath -w "$travail/suivant.msi")" /qn >/dev/null 2>&1
code=$?
wineserver -w
verifier "uninstall: msiexec /x /qn exit 0" test "$code" = 0
restes=$(find "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Program Files (x86)" -iname '*quelt*' 2>/dev/null)
verifier "uninstall: nothing of ours left under Program Files" test -z "$restes"
verifier "uninstall: no Add/Remove Programs entry left" test -z "$(entree "$second" DisplayName)"

bilan
