# Sourced by the demo and the test command: the sandbox's port for a build. The
# program's addresses are build constants, so when the usual port is taken the build
# is configured for a free one instead.
port_libre() { # port: true when nothing listens on it on the loopback
  python3 -c 'import socket,sys; s=socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.close()' "$1" 2>/dev/null
}
port_sandbox() { # usual port; prints it, or a free one near 18640
  local essai
  if port_libre "$1"; then echo "$1"; return 0; fi
  for essai in $(seq 18640 18699); do
    port_libre "$essai" && { echo "$essai"; return 0; }
  done
  return 1
}
