#!/usr/bin/env bash
# Checks a built DLL's headers: the file format (PE32 i386 unless --format
# says otherwise, e.g. pei-x86-64 for PE32+), imports only system DLLs,
# exports the given names exactly and no name with a stdcall decoration
# ("@N"), exports none of the --no-export names, and optionally has a shared
# section of at least MINBYTES.
#   check_dll.sh file.dll [--format pei-i386|pei-x86-64] [--shared-section NAME MINBYTES]
#                [--export NAME]... [--no-export NAME]...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/pe_format.sh"
dll=$1; shift
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
format=pei-i386
if [ "${1:-}" = --format ]; then format=$2; shift 2; fi
fail=0
headers=$("$objdump" -p "$dll")

check_pe_format "$headers" "$dll" "$format" || fail=1

# The libraries every Windows installation has; nothing of MinGW's runtime.
allowed='^(kernel32|user32|imm32|gdi32|advapi32|shell32|comctl32|comdlg32|ole32|oleaut32|msvcrt|ntdll)\.dll$'
while read -r name; do
  lower=$(tr 'A-Z' 'a-z' <<<"$name")
  if ! grep -Eq "$allowed" <<<"$lower"; then echo "imports a non-system DLL: $name"; fail=1; fi
done < <(awk '/DLL Name:/ {print $3}' <<<"$headers")

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF} on && /^$/ {on=0}' <<<"$headers")
[ -n "$exports" ] || { echo "no exports: $dll"; fail=1; }
if grep -Eq '@[0-9]+$' <<<"$exports"; then echo "decorated exports: $(grep -E '@[0-9]+$' <<<"$exports" | tr '\n' ' ')"; fail=1; fi
while [ $# -gt 0 ]; do
  case $1 in
    --export)
      grep -qx -- "$2" <<<"$exports" || { echo "missing export: $2"; fail=1; }
      shift 2 ;;
    --no-export)
      if grep -qx -- "$2" <<<"$exports"; then echo "unexpected export: $2"; fail=1; fi
      shift 2 ;;
    --shared-section)
      line=$("$objdump" -h "$dll" | grep -A1 -E "^[[:space:]]*[0-9]+ $2[[:space:]]" || true)
      if [ -z "$line" ]; then echo "no section $2"; fail=1
      else
        size=$((16#$(awk 'NR==1 {print $3}' <<<"$line")))
        grep -q SHARED <<<"$line" || { echo "section $2 is not SHARED"; fail=1; }
        [ "$size" -ge "$3" ] || { echo "section $2 holds $size bytes, needs $3"; fail=1; }
      fi
      shift 3 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
[ $fail -eq 0 ] && echo "ok: $dll"
exit $fail
