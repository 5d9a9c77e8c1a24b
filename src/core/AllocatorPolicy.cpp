#include "core/AllocatorPolicy.h"

#include <malloc.h>

namespace AllocatorPolicy
{
bool keepLargeBuffersMapped()
{
    // Setting either also ends its adjustment to the sizes released: both are set.
    return ::mallopt (M_MMAP_THRESHOLD, (int)ownMappingFrom) == 1 && ::mallopt (M_TRIM_THRESHOLD, (int)heapKeepsFree) == 1;
}
} // namespace AllocatorPolicy
