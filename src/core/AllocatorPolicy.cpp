#include "core/AllocatorPolicy.h"

#include <malloc.h>

namespace AllocatorPolicy
{
bool keepLargeBuffersMapped()
{
    // Setting the threshold also ends its adjustment to the sizes released.
    return ::mallopt (M_MMAP_THRESHOLD, (int)ownMappingFrom) == 1;
}
} // namespace AllocatorPolicy
