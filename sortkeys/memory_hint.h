// Hints to the system about the run's large blocks of memory.
#ifndef SORTKEYS_MEMORY_HINT_H
#define SORTKEYS_MEMORY_HINT_H

#include <cstddef>

// memory_hint_bulk: the `bytes` at `base` are to be filled soon, much of
// them: where the system can back them with large pages (Linux's
// transparent huge pages), filling them then takes a fault for each 2 MiB
// instead of each 4 KiB page. Only a hint; elsewhere it does nothing.
void memory_hint_bulk(void* base, std::size_t bytes);

#endif
