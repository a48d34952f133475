#!/bin/sh
# Runs a Windows program under Wine in the given prefix, creating the prefix
# first if need be. Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# Tests start many programs at once: the first one makes the prefix while the
# others wait on the lock.
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
# Wine's own remarks would mix with what the programs print.
WINEDEBUG=-all
# Neither Mono nor Gecko is needed, so Wine asks to install neither.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$(dirname "$prefix")"
flock "$prefix.lock" sh -c '
  [ -f "$1/system.reg" ] && exit 0
  "$2" wineboot --init >/dev/null 2>&1
  "$3" -w' sh "$prefix" "$wine" "$wineserver"
exec "$wine" "$@"
