#!/usr/bin/env bash
# Called by bench.sh inside its own X display: runs and prints the measurements.
set -u
runs=$1
port=$2
racine=$PWD
programme=$racine/build-bench/bin/configurateur-quelt
url="http://127.0.0.1:$port"
travail=$(mktemp -d /tmp/quelt-bench.XXXXXX)
export XDG_RUNTIME_DIR=$travail/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$travail/bin"
. "$racine/tools/lib/processus.sh"
. "$racine/tools/lib/sandbox.sh"
. "$racine/tools/lib/ini.sh"
. "$racine/tools/lib/fenetres.sh"
. "$racine/tools/lib/navigateur.sh"
trap 'arreter_suivis; rm -rf "$travail"' EXIT
mesures=$travail/mesures.tsv # case, seconds, peak KiB

sandbox_demarrer "$racine/build-bench/bin/quelt-sandbox" "$port" "$travail/sandbox.out" || exit 1

# The browser only notes the address: the record the press brings back is scripted.
installer_navigateur "$travail" "$url"
ecrire_config "$travail/commande.ini" "[General]" "Version=1" "Configurateur=olka" "Mode=commande" \
  "[RecordId]" "Valeur=4711" "[Commande]" "Numero=2021-042" "Reference=Chantier Nord"
ecrire_config "$travail/verification.ini" "[General]" "Version=1" "Configurateur=trun" "Mode=verification" \
  "[RecordId]" "Valeur=812"
ecrire_config "$travail/chiffrage.ini" "[General]" "Version=1" "Configurateur=pavesc" "Mode=chiffrage" \
  "[Utilisateur]" "Identifiant=demo@quelt.example" "MotDePasse=d&mo #pass=+"

echo "bench: preparing the pictures (ImageMagick)" >&2
im=/usr/bin/convert
$im -size 4000x3000 xc: +noise Random -depth 8 "png24:$travail/bruit.png"
$im "$travail/bruit.png" -quality 90 "$travail/bruit.jpg"
$im -size 1200x900 plasma:fractal -blur 0x2 -quality 85 "$travail/realiste.jpg"
for image in bruit.png bruit.jpg realiste.jpg; do base64 -w0 "$travail/$image" >"$travail/$image.b64"; done

# Records carrying each picture, stored in the sandbox under their own ids.
enregistrer() { # id, picture file or empty
  {
    printf '{"id":%s,"location":"Salon","product":{"name":"Fen\\u00eatre PVC","quantity":2,' "$1"
    printf '"descriptions":["Deux vantaux"]},"pricing":{"totalPurchaseBasePrice":1250.00,'
    printf '"totalPurchasePrice":980.50,"ecoTax":12.50}'
    [ -n "$2" ] && { printf ',"printImage":{"value":"'; cat "$travail/$2.b64"; printf '"}'; }
    printf '}'
  } >"$travail/record-$1.json"
  controle PUT "/_sandbox/records/$1" "@$travail/record-$1.json" >/dev/null
}
enregistrer 6000 ""
enregistrer 6001 realiste.jpg
enregistrer 6002 bruit.png
enregistrer 6003 bruit.jpg

# The whole process: seconds and peak memory.
processus() { # case, then the program's arguments
  local cas=$1
  shift
  local debut fin
  debut=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$travail/time" "$programme" "$@"
  fin=$(date +%s.%N)
  printf '%s\t%s\t%s\n' "$cas" "$(awk "BEGIN{print $fin - $debut}")" "$(cat "$travail/time")" >>"$mesures"
}

# The press: from the key press in the real window to the end of the process.
appui() { # case, record id
  controle POST /_sandbox/overrides \
    "{\"method\":\"GET\",\"path\":\"/recuperation\",\"contentType\":\"application/xml\",\"body\":\"<Configurateur><Jeton>T</Jeton><Passerelle>pavesc</Passerelle><Project>$2</Project></Configurateur>\"}" >/dev/null
  rm -f "$travail"/*.bmp "$travail/ouvertes" "$travail/chiffrage.xml"
  demarrer /usr/bin/time -f '%e %M' -o "$travail/time" "$programme" "$travail/chiffrage.xml" "$travail/chiffrage.ini"
  local programme_pid=$PID
  local fenetre=""
  for _ in $(seq 200); do
    [ -s "$travail/ouvertes" ] && fenetre=$(xdotool search --onlyvisible --name 'Chiffrage$' 2>/dev/null | head -n 1)
    [ -n "$fenetre" ] && break
    sleep 0.05
  done
  [ -n "$fenetre" ] || { echo "bench: the quote dialog did not open" >&2; exit 1; }
  xdotool windowfocus --sync "$fenetre"
  sleep 0.3
  local debut
  debut=$(date +%s.%N)
  xdotool key Return
  wait "$programme_pid" # not attendre_fin: its 0.1 s polling would show in the figure
  local fin
  fin=$(date +%s.%N)
  read -r _ ko <"$travail/time"
  grep -q '<Image' "$travail/chiffrage.xml" || { echo "bench: no result document" >&2; exit 1; }
  printf '%s\t%s\t%s\n' "$1" "$(awk "BEGIN{print $fin - $debut}")" "$ko" >>"$mesures"
}

# The floor: the same Base64 through the minimal pipeline, into the same folder.
plancher() { # case, picture
  local debut fin
  debut=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$travail/time" "$racine/build-bench/bin/quelt-plancher" "$travail/$2.b64" "$travail/plancher.bmp"
  fin=$(date +%s.%N)
  printf '%s\t%s\t%s\n' "$1" "$(awk "BEGIN{print $fin - $debut}")" "$(cat "$travail/time")" >>"$mesures"
}

imagemagick() { # case, picture
  local debut fin
  debut=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$travail/time" sh -c \
    "base64 -d '$travail/$2.b64' >'$travail/im-entree' && $im '$travail/im-entree' BMP3:'$travail/im.bmp'"
  fin=$(date +%s.%N)
  printf '%s\t%s\t%s\n' "$1" "$(awk "BEGIN{print $fin - $debut}")" "$(cat "$travail/time")" >>"$mesures"
}

echo "bench: $runs runs of each case, interleaved" >&2
for _ in $(seq "$runs"); do
  processus commande "$travail/commande.xml" "$travail/commande.ini"
  processus verification "$travail/verification.xml" "$travail/verification.ini"
  appui "appui sans image" 6000
  appui "appui JPEG 1200x900" 6001
  imagemagick "ImageMagick JPEG 1200x900" realiste.jpg
  appui "appui PNG 4000x3000" 6002
  plancher "plancher PNG 4000x3000" bruit.png
  imagemagick "ImageMagick PNG 4000x3000" bruit.png
  appui "appui JPEG 4000x3000" 6003
  imagemagick "ImageMagick JPEG 4000x3000" bruit.jpg
done

# The big PNG's press again behind a sandbox that compresses its answers (--gzip), as a
# web server in front of the platform does: the build's port is a constant, so the same
# port, after the identity runs. The record is compressed once, by a first fetch.
kill -TERM "$SANDBOX_PID"
attendre_fin "$SANDBOX_PID" 10 || { echo "bench: the sandbox did not stop" >&2; exit 1; }
sandbox_demarrer "$racine/build-bench/bin/quelt-sandbox" "$port" "$travail/sandbox-gzip.out" --gzip || exit 1
enregistrer 6002 bruit.png
constante() { sed -n "s/.*$1\\[\\] = \"\\(.*\\)\";/\\1/p" "$racine/build-bench/generated/base/ConstantesConstruction.h"; }
compresse=$(curl -s --max-time 60 -o /dev/null -w '%{size_download}' -H 'Accept-Encoding: gzip' \
  -u "$(constante EmailService):$(constante MotDePasseService)" -H "Rodid-Issuer: $(constante CleEmetteur)" \
  "$url/api/v2.0/quotation-records/6002")
[ "$compresse" -gt 0 ] && [ "$compresse" -lt "$(stat -c %s "$travail/record-6002.json")" ] ||
  { echo "bench: the record did not come compressed ($compresse bytes)" >&2; exit 1; }
echo "bench: $runs runs of the big PNG's press over gzip" >&2
for _ in $(seq "$runs"); do
  appui "appui PNG 4000x3000 gzip" 6002
  plancher "plancher PNG 4000x3000 gzip" bruit.png
done

tailles=$(for f in bruit.png bruit.jpg realiste.jpg; do printf '%s=%s ' "$f" "$(stat -c %s "$travail/$f.b64")"; done)
tailles="${tailles}record-6002.gz=$compresse record-6002=$(stat -c %s "$travail/record-6002.json")"
python3 "$racine/bench/tableau.py" "$mesures" "$tailles"
echo
"$racine/build-bench/bin/quelt-micro-bench" --benchmark_min_time=0.5
