# The X display of every scripted run when there is no desktop: Xvfb, a screen large enough
# for every window, kept across clients. Sourced for sous_xvfb, or run: bash xvfb.sh COMMAND…

# Runs a command in an X display of its own (xvfb-run picks a free display number).
sous_xvfb() { # command [arguments…]
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  sous_xvfb "$@"
fi
