/* The 32-bit program image, linked at 0 and moved by the start-up to where DOS loaded it: it
   begins with the header that start.asm reads, and its relocations are all R_386_RELATIVE. */
ENTRY(dos_start)

/* Mode 13h video memory, at its linear address in the flat segments. */
_ZN2pc12video_memoryE = 0xA0000;

SECTIONS {
    . = 0;
    .header : {
        LONG(0x53425543)
        LONG(dos_start)
        LONG(__rel_start)
        LONG(__rel_end)
        LONG(__bss_start)
        LONG(__bss_end)
        LONG(__stack_top)
        LONG(0)
    }
    .text : { *(.text.dos_start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .rel.dyn : {
        __rel_start = .;
        *(.rel.dyn) *(.rel.*)
        __rel_end = .;
    }
    .dynamic : { *(.dynamic) }
    .dynsym : { *(.dynsym) }
    .dynstr : { *(.dynstr) }
    .hash : { *(.hash) }
    .gnu.hash : { *(.gnu.hash) }
    . = ALIGN(16);
    __bss_start = .;
    .bss (NOLOAD) : {
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        . += 16384;
        __stack_top = .;
    }
    __bss_end = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.interp) *(.got*) }
}
