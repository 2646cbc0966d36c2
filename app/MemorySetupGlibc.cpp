#include <malloc.h>

#include "app/MemorySetup.h"

void PrepareMemory() {
    // glibc raises its mapping threshold after large blocks are freed, after
    // which a new canvas comes from the heap and calloc has to clear it, so
    // canvases that stay black would take memory. Blocks of 1 MiB and more
    // (the spectrum canvases) are always mapped afresh, untouched until
    // drawn on, and given back to the system when freed; sample blocks
    // (at most 192 KiB) stay below it.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // One heap for all threads: by default each thread that allocates gets
    // an arena of its own, which keeps its freed blocks to itself; the
    // workers allocate a few blocks per frame, so sharing costs nothing.
    mallopt(M_ARENA_MAX, 1);
}
