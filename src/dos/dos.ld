/* YEXINTRO.EXE: one segment shared by code, data and stack, as in a .COM
   (CS = DS = SS = the PSP, code from offset 100h), behind a 32-byte MZ
   header made here. Offsets are 32-bit; anything past 64 KB is reached
   through the flat limits set at start-up, so only code and stack must stay
   in the first 64 KB. The art area (art_area.h) is the file's last part,
   loaded right after the data; start.S moves it above the stack, its place
   while the program runs, so that the file carries no bytes for the .bss
   and the stack. */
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
    SHORT((__program_end - __load_end + 15) / 16 + 1) /* minimum extra paragraphs */
    SHORT(0xFFFF)                                   /* maximum extra paragraphs */
    SHORT(__start_stack_paragraph - 0x10)           /* SS: the start-up stack */
    SHORT(__start_stack_bytes)                      /* SP */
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
  .artarea __stack_top : AT(__image_end) {
    KEEP(*(.artarea))
    . = ALIGN(16);
  }
  /* Where DOS starts the program: above both places of the art area, so
     that nothing pushed before it has moved lands in it. */
  .startstack (NOLOAD) : {
    . += 256;
  }
  __start_stack_paragraph = ADDR(.startstack) / 16;
  __start_stack_bytes = SIZEOF(.startstack);
  __program_end = .;
  __load_end = LOADADDR(.artarea) + SIZEOF(.artarea);
  __file_size = __load_end - 0xE0;
  /* For start.S, which moves the area in paragraphs. */
  __area_load_paragraph = LOADADDR(.artarea) / 16;
  __area_paragraph = ADDR(.artarea) / 16;
  __area_paragraphs = SIZEOF(.artarea) / 16;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__text_end <= 0x10000, "code past 64 KB")
ASSERT(__stack_top <= 0xFFF0, "stack past 64 KB")
ASSERT(SIZEOF(.artarea) > 0 && LOADADDR(.artarea) % 16 == 0, "no art area, or not on a paragraph")
