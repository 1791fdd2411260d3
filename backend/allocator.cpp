#include "backend/allocator.h"

#include <malloc.h>
#include <mimalloc.h>

#include <cstdlib>

// Weak: mimalloc is linked into the server program, not into every program that links this
// library; without it these are null.
#pragma weak mi_is_in_heap_region
#pragma weak mi_option_set
#pragma weak mi_collect

namespace gameserver {

bool onMimalloc() {
    // Linked is not enough: malloc itself must be mimalloc's (a sanitizer's takes its place).
    static const bool on = [] {
        if (mi_is_in_heap_region == nullptr) return false;
        void* block = std::malloc(16);
        const bool ours = mi_is_in_heap_region(block);
        std::free(block);
        return ours;
    }();
    return on;
}

void tuneAllocator() {
    if (!onMimalloc()) return;
    mi_option_set(mi_option_decommit_delay, 0);
}

void giveBackFreedMemory() {
    if (onMimalloc())
        mi_collect(true);
    else
        malloc_trim(0);
}

}  // namespace gameserver
