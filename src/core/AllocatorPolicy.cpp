#include "core/AllocatorPolicy.h"

#include <atomic>
#include <malloc.h>

namespace AllocatorPolicy
{
namespace
{
/** The free space the allocator's heaps keep at their top unless told otherwise. */
constexpr int allocatorsDefaultKeptFree = 128 * 1024;

std::atomic<bool> keepsFreeSpace { false };
} // namespace

bool keepLargeBuffersMapped()
{
    // Setting either also ends its adjustment to the sizes released: both are set.
    const bool taken
        = ::mallopt (M_MMAP_THRESHOLD, (int)ownMappingFrom) == 1 && ::mallopt (M_TRIM_THRESHOLD, (int)heapKeepsFree) == 1;
    keepsFreeSpace = taken;
    return taken;
}

void handBackWhile (const std::function<void()>& release)
{
    const bool kept = keepsFreeSpace.load();

    // A free that joins a heap's top trims that heap (the arena of the thread that made the block, whether that
    // thread still runs or not) down to what the allocator keeps by default.
    if (kept)
        ::mallopt (M_TRIM_THRESHOLD, allocatorsDefaultKeptFree);

    release();

    // The free space between blocks still in use, in every arena.
    ::malloc_trim (0);

    if (kept)
        ::mallopt (M_TRIM_THRESHOLD, (int)heapKeepsFree);
}
} // namespace AllocatorPolicy
