// Start-up, the flat data limits, the BIOS/DOS call gate and the Ctrl-Break
// handler. DOS enters with CS = SS = the PSP (see dos.ld); the compiled code
// is 16-bit code with 32-bit operands and offsets, and assumes DS = ES = SS.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cli
        cld
        // The art area, from where DOS loaded it (right after the data) to
        // its place above the stack: the two overlap, and the higher one
        // is the target, so the last paragraph goes first. DOS started us
        // on a stack above both (dos.ld).
        movw    $__area_paragraphs, %bx
1:      decw    %bx
        movw    %cs, %ax
        addw    $__area_load_paragraph, %ax
        addw    %bx, %ax
        movw    %ax, %ds
        movw    %cs, %ax
        addw    $__area_paragraph, %ax
        addw    %bx, %ax
        movw    %ax, %es
        xorw    %si, %si
        xorw    %di, %di
        movw    $16, %cx
        rep movsb
        testw   %bx, %bx
        jnz     1b
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        fninit
        calll   DosMain
1:      hlt
        jmp     1b

// int EnterFlatLimits(): gives DS, ES, FS, GS and SS a 4 GB limit (their
// bases stay those of real mode), so that 32-bit offsets reach all memory.
// Returns 0 when the processor is in virtual-8086 mode (a memory manager
// such as EMM386 is loaded), where this cannot be done.
        .text
        .globl EnterFlatLimits
EnterFlatLimits:
        smsw    %ax
        testb   $1, %al
        jz      1f
        xorl    %eax, %eax
        retl
1:      pushl   %ebx
        xorl    %eax, %eax
        movw    %cs, %ax
        shll    $4, %eax
        addl    $FlatGdt, %eax
        movl    %eax, FlatGdtr + 2
        pushfl
        cli
        lgdtl   FlatGdtr
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     2f
2:      movw    $8, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     3f
3:      movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        popfl
        popl    %ebx
        movl    $1, %eax
        retl

// void RealInt(uint32_t number, IntRegs* regs): loads the registers from
// regs, raises the interrupt, and stores the registers and flags back.
// IntRegs: eax ebx ecx edx esi edi (4 bytes each), ds es flags (2 each).
        .globl RealInt
RealInt:
        pushal
        pushw   %ds
        pushw   %es
        movb    40(%esp), %al
        movb    %al, IntNumber
        movl    44(%esp), %ebp
        movl    %ebp, RegsPointer
        jmp     1f                      // the changed instruction is fetched anew
1:      movw    26(%ebp), %ax
        movw    %ax, %es
        movl    4(%ebp), %ebx
        movl    8(%ebp), %ecx
        movl    12(%ebp), %edx
        movl    16(%ebp), %esi
        movl    20(%ebp), %edi
        pushw   24(%ebp)
        movl    0(%ebp), %eax
        popw    %ds
        .byte   0xCD                    // int
IntNumber:
        .byte   0
        pushfw
        pushw   %ds
        pushw   %cs
        popw    %ds
        movl    RegsPointer, %ebp
        movl    %eax, 0(%ebp)
        movl    %ebx, 4(%ebp)
        movl    %ecx, 8(%ebp)
        movl    %edx, 12(%ebp)
        movl    %esi, 16(%ebp)
        movl    %edi, 20(%ebp)
        popw    24(%ebp)
        movw    %es, 26(%ebp)
        popw    28(%ebp)
        popw    %es
        popw    %ds
        popal
        retl

// Interrupt 1Bh (Ctrl-Break, raised by the BIOS keyboard handler): only
// sets the flag that the console acts on.
        .globl BreakHandler
BreakHandler:
        movb    $1, %cs:BreakPending
        iret

// Interrupt 23h (DOS's Ctrl-C exit): ignored, so that DOS never ends the
// program behind the runtime's back.
        .globl CtrlCHandler
CtrlCHandler:
        iret

        .data
        .balign 8
FlatGdt:
        .quad   0
        // data, base 0, limit FFFFFh pages (4 GB), writable, 16-bit
        .word   0xFFFF, 0
        .byte   0, 0x92, 0x8F, 0
FlatGdtr:
        .word   15
        .long   0
RegsPointer:
        .long   0
        .section .note.GNU-stack, "", @progbits
