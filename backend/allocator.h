#pragma once
// The memory allocator as the server needs it. The server program runs on mimalloc, whose pages
// hold blocks of one size each, so the few long-lived blocks left after many connections have
// closed pin little; elsewhere (the tests, a program without it) glibc's allocator serves.

namespace gameserver {

// Whether the process allocates through mimalloc.
bool onMimalloc();
// Set up once the server starts: with mimalloc a page freed of its last block goes back to the
// system at once, rather than after a delay that only the next allocation on that thread would
// act on (an I/O thread whose connections closed may allocate nothing for a long time).
void tuneAllocator();
// Gives memory freed by closed connections back to the system: glibc keeps it in its arenas
// until told. Takes some milliseconds after thousands of connections have closed.
void giveBackFreedMemory();

}  // namespace gameserver
