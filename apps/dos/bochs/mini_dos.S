// A boot floppy that stands in for DOS under Bochs: just enough of it to run a .COM program and
// watch it. The boot sector reads the rest; the program gets a PSP whose top-of-memory word is the
// BIOS's conventional memory, at the highest load segment at which its paragraphs fit (plus
// LOAD_DELTA, to step over the edge). int 21h gives functions 09h (texts to port E9h), 2Ch (the
// time of day from the BIOS tick count) and 4Ch (the exit code to port E9h, then Bochs is shut
// down). A processor fault (#UD, #SS, #GP: a segment limit overrun among them) is reported the
// same way. From tick ESC_TICK of the program's run on, the keyboard controller is made to
// deliver an Esc press every 16 ticks.
// Built with: -DCOM_BYTES= -DLOAD_DELTA= -DESC_TICK= and src/ on the include path.
#include "platform/program_paragraphs.h"
    .code16
    .section .text
    .globl _start

#define KERNEL_SECTORS 4
#define COM_SECTORS ((COM_BYTES + 511) / 512)
#define TOTAL_SECTORS (1 + KERNEL_SECTORS + COM_SECTORS)
#define STAGING_SEGMENT 0x8000

_start:
    cli
    xorw    %ax, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ax, %ss
    movw    $0x7c00, %sp
    sti
    cld
    movb    %dl, bootDrive

    movw    $1, %si                     // LBA of the next sector
    movw    $0x07e0, %di                // where it goes
readSector:
    cmpw    $TOTAL_SECTORS, %si
    jae     loaded
    movw    %si, %ax
    xorw    %dx, %dx
    movw    $18, %cx
    divw    %cx
    movb    %dl, %cl
    incb    %cl                         // sector 1..18
    movb    %al, %dh
    andb    $1, %dh                     // head
    shrw    $1, %ax
    movb    %al, %ch                    // cylinder
    movw    %di, %es
    xorw    %bx, %bx
    movw    $0x0201, %ax
    movb    bootDrive, %dl
    int     $0x13
    jc      readSector
    incw    %si
    addw    $0x20, %di
    cmpw    $(1 + KERNEL_SECTORS), %si
    jne     readSector
    movw    $STAGING_SEGMENT, %di       // the program is staged high, out of its own way
    jmp     readSector
loaded:
    ljmp    $0, $kernel

bootDrive:
    .byte   0
    .org    510
    .word   0xaa55

kernel:
    xorw    %ax, %ax
    movw    %ax, %ds
    movw    %ax, %es
    int     $0x12                       // KiB of conventional memory
    shlw    $6, %ax
    movw    %ax, topSegment
    subw    $GLASSPANE_PROGRAM_PARAGRAPHS, %ax
    addw    $LOAD_DELTA, %ax
    movw    %ax, loadSegment

    cli
    movw    $dos, 0x21 * 4
    movw    $0, 0x21 * 4 + 2
    movw    $faultUD, 0x06 * 4
    movw    $0, 0x06 * 4 + 2
    movw    $faultSS, 0x0c * 4
    movw    $0, 0x0c * 4 + 2
    movw    $faultGP, 0x0d * 4
    movw    $0, 0x0d * 4 + 2
    movl    0x08 * 4, %eax
    movl    %eax, oldTimer
    movw    $timer, 0x08 * 4
    movw    $0, 0x08 * 4 + 2
    inb     $0x21, %al                  // IRQ 4 and 5 share vectors 0Ch and 0Dh: keep them off
    orb     $0x30, %al
    outb    %al, $0x21
    sti

    movw    loadSegment, %ax            // the PSP: int 20h, top of memory, an empty command line
    movw    %ax, %es
    xorw    %di, %di
    xorw    %ax, %ax
    movw    $128, %cx
    rep stosw
    movw    $0x20cd, %es:0
    movw    topSegment, %ax
    movw    %ax, %es:2
    movb    $0x0d, %es:0x81

    pushw   %ds
    movw    $STAGING_SEGMENT, %ax
    movw    %ax, %ds
    xorw    %si, %si
    movw    $0x100, %di
    movw    $COM_BYTES, %cx
    rep movsb
    popw    %ds

    movw    $startMark, %si
    call    report
    movw    $0, ticks
    movb    $1, running

    cli
    movw    loadSegment, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ax, %ss
    movw    $0xfffe, %sp
    sti
    pushw   $0
    pushw   %ax
    pushw   $0x100
    lret

// Text at CS:SI, zero-ended, to port E9h.
report:
    pushw   %ax
1:  movb    %cs:(%si), %al
    testb   %al, %al
    jz      2f
    outb    %al, $0xe9
    incw    %si
    jmp     1b
2:  popw    %ax
    ret

// AL as two hex digits to port E9h.
reportHex:
    pushw   %ax
    pushw   %ax
    shrb    $4, %al
    call    hexDigit
    popw    %ax
    andb    $0x0f, %al
    call    hexDigit
    popw    %ax
    ret
hexDigit:
    addb    $'0', %al
    cmpb    $'9', %al
    jbe     1f
    addb    $('a' - '0' - 10), %al
1:  outb    %al, $0xe9
    ret

dos:
    cmpb    $0x09, %ah
    je      printText
    cmpb    $0x2c, %ah
    je      timeOfDay
    cmpb    $0x4c, %ah
    je      exitProgram
    movw    $unsupportedMark, %si
    call    report
    movb    %ah, %al
    call    reportHex
    jmp     shutdown

printText:
    pushw   %ax
    pushw   %si
    movw    %dx, %si
1:  movb    (%si), %al
    cmpb    $'$', %al
    je      2f
    outb    %al, $0xe9
    incw    %si
    jmp     1b
2:  popw    %si
    popw    %ax
    iret

// Hundredths since midnight: floor(ticks × 108,000 / 19,663), split up.
timeOfDay:
    pushl   %eax
    pushl   %ebx
    pushw   %ds
    xorw    %ax, %ax
    movw    %ax, %ds
    cli
    movl    0x46c, %eax
    sti
    popw    %ds
    movl    $108000, %ebx
    mull    %ebx
    movl    $19663, %ebx
    divl    %ebx
    xorl    %edx, %edx
    movl    $360000, %ebx
    divl    %ebx
    movb    %al, %ch
    movl    %edx, %eax
    xorl    %edx, %edx
    movl    $6000, %ebx
    divl    %ebx
    movb    %al, %cl
    movl    %edx, %eax
    xorl    %edx, %edx
    movl    $100, %ebx
    divl    %ebx
    movb    %al, %dh
    popl    %ebx
    popl    %eax
    iret

exitProgram:
    movw    $exitMark, %si
    call    report
    call    reportHex
    movw    $endMark, %si
    call    report
    jmp     shutdown

faultUD:
    movb    $0x06, %al
    jmp     fault
faultSS:
    movb    $0x0c, %al
    jmp     fault
faultGP:
    movb    $0x0d, %al
fault:
    movw    $faultMark, %si
    call    report
    call    reportHex
    movw    $endMark, %si
    call    report
shutdown:
    movw    $0x8900, %dx
    movw    $shutdownWord, %si
1:  movb    %cs:(%si), %al
    testb   %al, %al
    jz      2f
    outb    %al, %dx
    incw    %si
    jmp     1b
2:  cli
    hlt
    jmp     2b

timer:
    pushw   %ax
    cmpb    $0, %cs:running
    je      2f
    incw    %cs:ticks
    movw    %cs:ticks, %ax
    subw    $ESC_TICK, %ax
    jb      2f
    testw   $15, %ax
    jnz     2f
    call    waitController
    movb    $0xd2, %al                  // write the keyboard's output buffer: Esc pressed
    outb    %al, $0x64
    call    waitController
    movb    $0x01, %al
    outb    %al, $0x60
2:  popw    %ax
    ljmp    *%cs:oldTimer

waitController:
    inb     $0x64, %al
    testb   $2, %al
    jnz     waitController
    ret

startMark:       .asciz "<<start>>"
exitMark:        .asciz "<<exit "
faultMark:       .asciz "<<fault "
unsupportedMark: .asciz "<<unsupported int 21h function "
endMark:         .asciz ">>"
shutdownWord:    .asciz "Shutdown"
    .balign 4
oldTimer:        .long 0
topSegment:      .word 0
loadSegment:     .word 0
ticks:           .word 0
running:         .byte 0

    .org    512 * (1 + KERNEL_SECTORS)
    .section .note.GNU-stack, "", @progbits
