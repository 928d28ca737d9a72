/* YEXINTRO.EXE: one segment shared by code, data and stack, as in a .COM
   (CS = DS = SS = the PSP, code from offset 100h), behind a 32-byte MZ
   header made here. Offsets are 32-bit; anything past 64 KB is reached
   through the flat limits set at start-up, so only code and stack must stay
   in the first 64 KB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The command tail in the PSP: its length, then the text. */
__command_tail = 0x80;

SECTIONS
{
  . = 0xE0;
  .mzheader : {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT(__file_size % 512)                        /* bytes in the last page */
    SHORT((__file_size + 511) / 512)                /* pages */
    SHORT(0)                                        /* relocations */
    SHORT(2)                                        /* header paragraphs */
    SHORT((__stack_top - __image_end + 15) / 16 + 1) /* minimum extra paragraphs */
    SHORT(0xFFFF)                                   /* maximum extra paragraphs */
    SHORT(0xFFF0)                                   /* SS: the PSP */
    SHORT(__stack_top)                              /* SP */
    SHORT(0)                                        /* checksum */
    SHORT(0x100)                                    /* IP */
    SHORT(0xFFF0)                                   /* CS: the PSP */
    SHORT(0x1C)                                     /* relocation table */
    SHORT(0)                                        /* overlay */
    LONG(0)
  }

  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __text_end = .;
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(16);
  }
  __image_end = .;
  __file_size = __image_end - 0xE0;

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .stack (NOLOAD) : {
    . += 16384;
    . = ALIGN(16);
    __stack_top = .;
  }

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__text_end <= 0x10000, "code past 64 KB")
ASSERT(__stack_top <= 0xFFF0, "stack past 64 KB")
