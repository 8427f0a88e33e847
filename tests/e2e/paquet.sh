#!/usr/bin/env bash
# The Debian packages: built with cpack from this build, their dependencies computed
# and satisfiable here, unpacked into a scratch root, and the installed program run
# there on a sample configuration against the installed sandbox.
. "$(dirname "$0")/commun.sh"
CONSTRUCTION=${CONSTRUCTION:?}

(cd "$CONSTRUCTION" && cpack -G DEB -B "$TRAVAIL/paquets" >"$TRAVAIL/cpack.log" 2>&1)
programme=$(ls "$TRAVAIL"/paquets/configurateur-quelt_*_amd64.deb 2>/dev/null | head -n 1)
sandbox=$(ls "$TRAVAIL"/paquets/quelt-sandbox_*_amd64.deb 2>/dev/null | head -n 1)
verifier "cpack: the program's package" test -f "$programme"
verifier "cpack: the sandbox's package" test -f "$sandbox"
verifier "package: dependencies computed from the binary" \
  sh -c "dpkg-deb -f '$programme' Depends | grep -q 'libqt6widgets6' && dpkg-deb -f '$programme' Depends | grep -q 'libpugixml'"
# A Debian description: its own summary line, then text lines, never a CMake list's ';'.
verifier "package: the program's summary, then its text" \
  sh -c "dpkg-deb -f '$programme' Description | head -n 2 | tr -d '\n' | grep -qx 'Carries one step of a product quotation through the quotation platform Started by a host configurator.*'"
verifier "package: the sandbox's own summary" \
  sh -c "dpkg-deb -f '$sandbox' Description | head -n 1 | grep -qx 'Stand-in quotation platform and gateway for configurateur-quelt'"
verifier "package: no line of a description starts with ';'" \
  sh -c "! { dpkg-deb -f '$programme' Description; dpkg-deb -f '$sandbox' Description; } | grep -q '^ *;'"
verifier "package: installable on this system (apt resolves every dependency)" \
  sh -c "apt-get install -s '$programme' '$sandbox' >'$TRAVAIL/apt.log' 2>&1"
verifier "package: the program is stripped" sh -c "dpkg-deb -x '$programme' '$TRAVAIL/racine' && file '$TRAVAIL/racine/usr/bin/configurateur-quelt' | grep -q ', stripped'"
dpkg-deb -x "$sandbox" "$TRAVAIL/racine"

SANDBOX="$TRAVAIL/racine/usr/bin/quelt-sandbox"
demarrer_sandbox || exit 1
controle PUT /_sandbox/records/812/errorCode '"PRICER_OUTDATED"' >/dev/null
controle PUT /_sandbox/records/812 '{"id":812,"indirectMode":false}' >/dev/null
PROGRAMME="$TRAVAIL/racine/usr/bin/configurateur-quelt"
resultat="$TRAVAIL/resultat.xml"
ecrire_config "$TRAVAIL/exemple.ini" "[General]" "Version=1" "Configurateur=pavesc" "Mode=verification" \
  "[RecordId]" "Valeur=812"
lancer "$resultat" "$TRAVAIL/exemple.ini"
attendre_fin "$PID" 20
verifier "installed program: exit 0" test "$CODE" = 0
verifier "installed program: the check's result document" \
  grep -q '<Code>PRICER_OUTDATED</Code><Libelle>Chiffrage effectu' "$resultat"

bilan
