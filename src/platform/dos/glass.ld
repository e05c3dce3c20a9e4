/* GLASS.COM: one flat image at offset 100h of the program segment, the start-up stub first, then
   code, constant data and data; .bss behind it, and the stack from the top of the segment down. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

StackBytes = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) *(.data.rel.ro .data.rel.ro.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs static constructors here: an object that needs one must be made constant. */
    .constructors : { KEEP(*(.init_array .init_array.* .preinit_array .ctors .ctors.*)) }
    ASSERT(SIZEOF(.constructors) == 0, "static constructors are not run in a DOS program")
    ImageEnd = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    ASSERT(__bss_end + StackBytes <= 0x10000, "image, .bss and stack exceed the 64 KiB program segment")
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

/* The program segment prefix that DOS builds below the image: top of memory at 2, command line at 80h. */
dosProgramSegmentPrefix = 0;
