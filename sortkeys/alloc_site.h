// The places where sortkeys asks the system for memory, named so that a
// test can refuse one of them, however many requests come before it.
#ifndef SORTKEYS_ALLOC_SITE_H
#define SORTKEYS_ALLOC_SITE_H

enum AllocSite {
    ALLOC_SITE_RECORD_BLOCK,  // the record buffer: its first slot and its growth
    ALLOC_SITE_RESERVATION,   // Windows: the address space the record buffer grows in
    ALLOC_SITE_TREE_BLOCK,    // the sort's items and scratch, then the tree's nodes and the sorted list
    ALLOC_SITE_CHECK,         // -c: the two records it compares
};

// alloc_site_refused: whether the request about to be made at `site` is
// to fail as if the system had no memory. The programs link the version
// that refuses nothing (alloc_site_never.cpp); a test build links one of
// its own.
bool alloc_site_refused(AllocSite site);

#endif
