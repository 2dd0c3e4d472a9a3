// The allocation seam of the test build of sortkeys: it refuses the memory
// of the sites that the environment variable SORTKEYS_REFUSE names, as if
// the system had none. A comma-separated list of site names (record_block,
// reservation, tree_block, check), each refused at every
// request, or as NAME@N from its N-th request on: whatever other requests
// come before or between, only the named site's own are counted.
#include <cstdlib>
#include <cstring>

#include "alloc_site.h"

namespace {

constexpr const char* SITE_NAMES[] = {"record_block", "reservation", "tree_block", "check"};
constexpr int SITE_COUNT = sizeof SITE_NAMES / sizeof SITE_NAMES[0];

struct Refusals {
    unsigned long from[SITE_COUNT];  // the first request refused; 0: none
    unsigned long seen[SITE_COUNT];
};

// refusals_read: the sites named, each with the request it is refused from.
Refusals refusals_read()
{
    Refusals refusals = {};
    const char* list = std::getenv("SORTKEYS_REFUSE");
    while (list != nullptr && *list != '\0') {
        const std::size_t length = std::strcspn(list, ",@");
        for (int site = 0; site < SITE_COUNT; ++site)
            if (std::strlen(SITE_NAMES[site]) == length && std::strncmp(list, SITE_NAMES[site], length) == 0)
                refusals.from[site] = list[length] == '@' ? std::strtoul(list + length + 1, nullptr, 10) : 1;
        list += std::strcspn(list, ",");
        if (*list == ',')
            ++list;
    }
    return refusals;
}

}  // namespace

bool alloc_site_refused(AllocSite site)
{
    static Refusals refusals = refusals_read();
    const unsigned long seen = ++refusals.seen[site];
    return refusals.from[site] != 0 && seen >= refusals.from[site];
}
