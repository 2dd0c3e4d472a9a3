// PREFETCH_HINT: ask for the memory at an address ahead of its use. Only a
// hint, so a compiler without such a built-in gets one that does nothing.
#ifndef SORTKEYS_PREFETCH_H
#define SORTKEYS_PREFETCH_H

#if defined(__has_builtin)
#if __has_builtin(__builtin_prefetch)
#define PREFETCH_HINT(address) __builtin_prefetch(address)
#endif
#endif
#ifndef PREFETCH_HINT
#define PREFETCH_HINT(address) static_cast<void>(address)
#endif

#endif
