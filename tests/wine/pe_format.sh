# Sourced by check_dll.sh and check_exe.sh: whether objdump's private headers
# ($1) of a file ($2) show the format $3 (pei-i386 or pei-x86-64). The optional
# header's magic tells PE32 (10b) from PE32+ (20b) whatever objdump calls the
# format. Prints what is wrong; returns 1 for a wrong file, exits 2 for an
# unknown format.
check_pe_format() {
  local headers=$1 file=$2 format=$3 magic bad=0
  grep -q "file format $format\$" <<<"$headers" || { echo "not $format: $file"; bad=1; }
  case $format in
    pei-i386) magic=010b ;;
    pei-x86-64) magic=020b ;;
    *) echo "unknown format $format"; exit 2 ;;
  esac
  grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || { echo "optional header magic is not $magic: $file"; bad=1; }
  return $bad
}
