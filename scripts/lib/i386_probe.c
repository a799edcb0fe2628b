/* Does this processor run 32-bit x86 code for us? A 64-bit program jumps to
 * the kernel's 32-bit user code selector (0x23) and back. Where the machine
 * (a hypervisor without a compatibility mode, or a kernel without IA-32
 * emulation) gives no 32-bit mode, the far return faults and the process
 * dies of SIGSEGV; the caller runs it as a child and reads the exit status.
 * A loader's --version cannot tell: a binfmt_misc handler (qemu) makes every
 * i386 program run, natively or not.
 *
 * Build: cc -no-pie -o i386_probe i386_probe.c (code, data and the stack of
 * the 32-bit leg must lie below 4 GB). Exit 0: 32-bit code ran natively. */
#include <stdio.h>

static unsigned char low_stack[4096] __attribute__((aligned(16)));
unsigned long probe_saved_rsp;
unsigned int probe_mark;
void probe_i386(void);

__asm__(
    ".text\n"
    ".globl probe_i386\n"
    "probe_i386:\n"
    "  mov %rsp, probe_saved_rsp(%rip)\n"
    "  lea low_stack+4096(%rip), %rsp\n" /* 32-bit code sees only esp */
    "  pushq $0x23\n"
    "  lea 1f(%rip), %rax\n"
    "  pushq %rax\n"
    "  lretq\n"
    ".code32\n"
    "1:\n"
    "  movl $5, %eax\n"
    "  .byte 0x48\n" /* dec %eax in 32-bit code; a mere REX prefix in 64-bit code */
    "  nop\n"
    "  movl %eax, %ss:probe_mark\n" /* ds is null in a 64-bit process; ss is flat */
    "  pushl $0x33\n"
    "  pushl $2f\n"
    "  lret\n"
    ".code64\n"
    "2:\n"
    "  mov probe_saved_rsp(%rip), %rsp\n"
    "  ret\n");

int main(void) {
    (void)low_stack;
    probe_i386();
    if (probe_mark != 4) {
        /* The selector was taken but the code did not run as 32-bit code. */
        puts("i386: no");
        return 1;
    }
    puts("i386: native");
    return 0;
}
