#!/usr/bin/env bash
# Checks a built Vorbix.exe without running it: the file format and the
# optional header's magic (PE32 or PE32+), a GUI subsystem, and the resources
# the program loads by id (each --resource is a line of windres' rc listing,
# such as "103 MENU" or "143 14 /* RT_GROUP_ICON */", matched at its start).
#   check_exe.sh file.exe --format pei-i386|pei-x86-64 [--resource TEXT]...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/pe_format.sh"
exe=$1; shift
[ "${1:-}" = --format ] || { echo "usage: check_exe.sh file.exe --format FORMAT [--resource TEXT]..."; exit 2; }
format=$2; shift 2
objdump=${OBJDUMP:?} windres=${WINDRES:?}
fail=0
headers=$("$objdump" -p "$exe")
check_pe_format "$headers" "$exe" "$format" || fail=1
grep -Eq "^Subsystem[[:space:]]+00000002" <<<"$headers" || { echo "not a GUI program: $exe"; fail=1; }
resources=$("$windres" -i "$exe" -O rc)
while [ $# -gt 0 ]; do
  [ "$1" = --resource ] || { echo "unknown option $1"; exit 2; }
  grep -qF -- "$2" < <(grep -E "^[0-9A-Z]" <<<"$resources" | cut -c1-${#2}) || { echo "no resource \"$2\": $exe"; fail=1; }
  shift 2
done
[ $fail -eq 0 ] && echo "ok: $exe"
exit $fail
