// The paragraphs the program takes from its load segment on: the 64 KiB program segment (code,
// data and stack), then WorkingMemory, the block that holds the large buffers. Plain definitions,
// so that the assembly stand-ins that load the program can include them too.
#pragma once

#define GLASSPANE_PROGRAM_SEGMENT_PARAGRAPHS 0x1000
#define GLASSPANE_WORKING_MEMORY_PARAGRAPHS 0x7940
#define GLASSPANE_PROGRAM_PARAGRAPHS (GLASSPANE_PROGRAM_SEGMENT_PARAGRAPHS + GLASSPANE_WORKING_MEMORY_PARAGRAPHS)
