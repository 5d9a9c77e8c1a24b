#pragma once

#include <cstddef>

/** How the C library's allocator treats the process's large buffers.

    The application's largest buffers are transient: a picture decoded whole on a worker thread (the landing
    pages' 2263 × 1550 pictures take a 13 MiB row buffer and a 10 MiB image) and let go once the part drawn has
    been made. Left to itself, glibc's allocator maps such a buffer of its own and unmaps it on release, but it
    then raises its mapping threshold to the size released, so that the same buffer made again (the next
    sign-in's pictures) comes from a heap or a thread's arena instead: freed, it stays in the process between
    the blocks allocated after it, for as long as they live. A fixed threshold keeps every buffer from that
    size up in a mapping of its own, handed back to the system when released. */
namespace AllocatorPolicy
{
/** The size from which a buffer has a mapping of its own: 1 MiB. The pictures of the lists and grids (their
    thumbnails) stay below it and keep coming from the heaps. */
constexpr std::size_t ownMappingFrom = 1024 * 1024;

/** Fixes the mapping threshold at ownMappingFrom. Called once, at the start of the process, before the
    threads that decode pictures begin; true when the allocator took the setting. */
bool keepLargeBuffersMapped();
} // namespace AllocatorPolicy
