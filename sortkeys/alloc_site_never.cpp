/*
 * Answers false for every site, so callers go on to allocate.
 */
#include "alloc_site.h"

bool alloc_site_refused(AllocSite)
{
    return false;
}
