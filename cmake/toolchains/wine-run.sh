#!/bin/sh
# Runs a Windows program under Wine in the given prefix, creating the prefix
# first if need be. Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
# Wine's own remarks would mix with what the programs print.
WINEDEBUG=-all
# Neither Mono nor Gecko is needed, so Wine asks to install neither.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# The programs are consoles only; without a display Wine does not look for one.
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# Debian's Wine comes without the preloader that keeps its fixed addresses
# free; with the address space laid out at random, now and then a program
# would fail to start ("failed to map the shared user data").
wine="setarch $(uname -m) -R $wine"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
mkdir -p "$(dirname "$prefix")"
# Tests start many programs, two at a time: the first one makes the prefix
# while the others wait on the lock. Nothing started under the lock may keep
# its descriptor, or the lock would last as long as Wine's server.
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
  $wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
  "$wineserver" -w 9>&-
fi
# Debian's wineserver quits as soon as its last program ends, and a program
# that connects while it quits fails. One server, kept for 30 idle seconds,
# serves the whole run instead; its services start with no output of a
# test's to hold open.
if "$wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-; then
  $wine wineboot </dev/null >/dev/null 2>&1 9>&-
fi
exec 9>&-
exec $wine "$@"
