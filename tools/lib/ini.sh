# Writes a host's configuration file: one INI line per argument, CRLF as the host writes them.
ecrire_config() { # path, then INI lines
  local chemin=$1
  shift
  printf '%s\r\n' "$@" >"$chemin"
}
