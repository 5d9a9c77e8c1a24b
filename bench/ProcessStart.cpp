// Linked into every benchmark program: the process starts with the settings the application's process starts
// with, before main and before any thread, so that what a benchmark times is what the application meets.
#include "core/AllocatorPolicy.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const bool startedAsTheApplication = []
{
    if (AllocatorPolicy::keepLargeBuffersMapped())
        return true;

    // Figures taken without the application's allocator settings would not be its figures.
    std::fputs ("The allocator did not take the application's settings\n", stderr);
    std::abort();
}();
} // namespace
