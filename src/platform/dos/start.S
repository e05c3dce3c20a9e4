// The entry of the DOS program, at offset 100h of the program segment. It refuses machines on
// which the flat 32-bit offsets of the compiled code cannot reach the memory behind the segment,
// switches the data segments to 4 GiB limits ("unreal mode"), clears .bss, puts the stack at the
// top of the segment and calls the program. Plain 8086 instructions until the 386 is confirmed.
    .code16
    .section .start, "ax"
    .globl start
start:
    cld

    // An 8086 keeps FLAGS bits 12..15 set, a 286 in real mode keeps them clear.
    pushf
    pop     %ax
    and     $0x0fff, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xf000, %ax
    cmp     $0xf000, %ax
    je      no386
    mov     $0x7000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    test    $0x7000, %ax
    jz      no386

    // Under a memory manager the processor runs in virtual 8086 mode, where descriptors cannot be
    // loaded: the segment limits would stay at 64 KiB.
    smsw    %ax
    test    $1, %al
    jnz     virtual8086

    movw    %cs, dosLoadSegment
    movw    2, %ax                      // the PSP's top-of-memory segment
    movw    %ax, dosTopOfMemory

    // Load every data segment register once with a flat 4 GiB descriptor in protected mode; back
    // in real mode the segments get their real-mode bases again and keep the large limits.
    cli
    xorl    %eax, %eax
    movw    %cs, %ax
    shll    $4, %eax
    addl    $gdt, %eax
    movl    %eax, gdtDescriptor + 2
    lgdtl   gdtDescriptor
    movl    %cr0, %eax
    orb     $1, %al
    movl    %eax, %cr0
    jmp     1f
1:  movw    $8, %bx
    movw    %bx, %ds
    movw    %bx, %es
    movw    %bx, %fs
    movw    %bx, %gs
    movw    %bx, %ss
    andb    $0xfe, %al
    movl    %eax, %cr0
    jmp     2f
2:  movw    %cs, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ax, %fs
    movw    %ax, %gs
    movw    %ax, %ss
    // The first word pushed lands at FFFEh, and ESP's upper half stays 0: the compiled code
    // addresses the stack through ESP.
    xorl    %esp, %esp
    sti

    movl    $__bss_start, %edi
    movl    $__bss_end, %ecx
    subl    %edi, %ecx
    xorl    %eax, %eax
    addr32 rep stosb

    calll   glasspaneMain
    movw    $0x4cff, %ax                // not reached: the program ends through int 21h 4Ch
    int     $0x21

no386:
    movw    $needs386, %dx
    jmp     refuse
virtual8086:
    movw    $needsRealMode, %dx
refuse:
    movb    $0x09, %ah
    int     $0x21
    movw    $0x4c01, %ax
    int     $0x21

    .section .rodata
needs386:
    .ascii  "glasspane needs a 386 or later processor.\r\n$"
needsRealMode:
    .ascii  "glasspane needs real mode to reach its memory: start it without a memory manager.\r\n$"

    .section .data
    .balign 8
gdt:
    .quad   0
    .quad   0x008f92000000ffff          // data, read/write, base 0, limit 4 GiB, 16-bit
gdtDescriptor:
    .word   15
    .long   0

    // In .data, not .bss: they are written before .bss is cleared.
    .section .data
    .balign 2
    .globl  dosLoadSegment
    .globl  dosTopOfMemory
dosLoadSegment:
    .word   0
dosTopOfMemory:
    .word   0

    .section .note.GNU-stack, "", @progbits
