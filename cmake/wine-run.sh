#!/usr/bin/env bash
# Runs a Windows program under Wine the way our tests and the README need it:
# a private 64-bit prefix (it runs the 32-bit and the 64-bit build alike),
# code page 932 (LANG=ja_JP.UTF-8) and an X display.
# When DISPLAY is not set, an Xvfb is started for this run and stopped after it.
#   wine-run.sh program.exe [args...]
#   wine-run.sh --prefix        only makes the prefix (before timed test runs)
#
# A 64-bit program (PE32+), and Wine's own programs named without a path
# (cmd, regedit, explorer), go straight to Wine's 64-bit loader. /usr/bin/wine
# always starts the 32-bit loader first, which then re-executes the 64-bit
# one: on a host that runs no 32-bit code natively that costs a minute of
# emulation per start. The loader is called by its own name: Wine derives the
# loader it re-executes from argv[0], so a link named "wine" would go back to
# the 32-bit one.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

export WINEPREFIX=${VORBIX_WINEPREFIX:-$top/build/wineprefix}
# A prefix is 32- or 64-bit for good; only a 64-bit one runs both builds.
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# winemenubuilder would turn each shortcut saved in the Start menu (the
# startup item's among them) into a menu entry of the host's desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# Japan's time, as on the Japanese Windows the programs are made for: Wine's
# zone and the C run time's TZ then agree from a process's first instruction.
# Otherwise a library mapped before its program sets TZ=JST-9 stamps its
# attach lines with the host's date, and between 15:00 and 24:00 UTC picks
# another weekday's file than the program's own later lines.
export TZ=JST-9

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    # Our display goes away: end the prefix's processes that were tied to it.
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      export DISPLAY=":$n"
      break
    fi
  done
  [ -n "${DISPLAY:-}" ] || { echo "wine-run: no free display for Xvfb" >&2; exit 1; }
fi

# Debian keeps the 64-bit loader out of PATH; other systems name it wine64 or
# have only one loader.
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine)
export wine64

mkdir -p "$(dirname "$WINEPREFIX")"
ready() { [ -f "$WINEPREFIX/system.reg" ] && grep -q '^#arch=win64' "$WINEPREFIX/system.reg"; }
if ! ready; then
  # Parallel first runs must not create the prefix twice. A 32-bit prefix
  # left by an earlier checkout cannot run the 64-bit build: it is made anew.
  export -f ready
  flock "$WINEPREFIX.lock" bash -c '
    ready && exit 0
    if [ -f "$WINEPREFIX/system.reg" ]; then
      WINEARCH= wineserver -k >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
    fi
    "$wine64" wineboot -i >/dev/null 2>&1'
fi
[ "${1:-}" = --prefix ] && exit 0

# Machine field of the PE header: 0x8664 for PE32+ x86-64, 0x14c for PE32 i386.
pe_machine() {
  [ -f "$1" ] || return 1
  local at
  at=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$at" ] || return 1
  od -An -t x2 -j $((at + 4)) -N 2 "$1" 2>/dev/null | tr -d ' '
}
# Only a 32-bit program of ours takes the 32-bit loader; the prefix's own
# programs, found on its path, are 64-bit.
loader=$wine64
[ "$(pe_machine "${1:-}")" = 014c ] && loader=wine
"$loader" "$@"
rc=$?
exit $rc
