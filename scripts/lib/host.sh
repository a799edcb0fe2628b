# What this Linux host can run of Windows' two bitnesses. Sourced by
# .ci/install, scripts/test and scripts/run.
#
#   host_runs_i386          true when the processor runs 32-bit x86 code natively
#   i386_handler            prints the binfmt_misc entry that runs i386 ELF
#                           programs (qemu), if one is registered and enabled
#   reduced_32bit_reason    prints why the 32-bit build's Wine programs run
#                           reduced, under emulation; prints nothing where they
#                           all run
#
# Some virtual machines give their guest no 32-bit compatibility mode: there
# every i386 program, Wine's 32-bit loader among them, fails with "Exec format
# error", or runs only through qemu at about 50 s per process start.

host_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

host_runs_i386() {
  local cache=$host_lib_dir/../../build/host
  local probe=$cache/i386_probe
  local source=$host_lib_dir/i386_probe.c
  if [ ! -x "$probe" ] || [ "$source" -nt "$probe" ]; then
    mkdir -p "$cache"
    cc -no-pie -O0 -o "$probe.new" "$source" || {
      echo "host: cannot build the i386 probe ($source): is a C compiler installed?" >&2
      return 2
    }
    mv "$probe.new" "$probe"
  fi
  # A child of its own: where 32-bit mode is missing the probe dies of SIGSEGV,
  # and the subshell keeps the shell's "Segmentation fault" report quiet.
  ( "$probe" ) >/dev/null 2>&1
}

i386_handler() {
  local dir=/proc/sys/fs/binfmt_misc entry
  [ -r "$dir/status" ] && grep -qx enabled "$dir/status" || return 1
  for entry in "$dir"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    # The i386 ELF header: class 32, little-endian, e_type 2 or 3, e_machine 3.
    if grep -qx enabled "$entry" 2>/dev/null &&
       grep -Eq '^magic 7f454c4601010100000000000000000002000300$' "$entry" 2>/dev/null; then
      echo "$entry"
      return 0
    fi
  done
  return 1
}

reduced_32bit_reason() {
  if [ "${VORBIX_REDUCED_32BIT:-0}" = 1 ]; then
    echo "VORBIX_REDUCED_32BIT=1 asks for it"
  else
    local rc=0
    host_runs_i386 || rc=$?
    case $rc in
      0) ;;
      2) return 2 ;;
      *) echo "this host runs no 32-bit x86 code natively, only under emulation" ;;
    esac
  fi
}
