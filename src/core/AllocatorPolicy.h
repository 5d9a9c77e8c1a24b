#pragma once

#include <cstddef>
#include <functional>

/** How the C library's allocator treats the process's large buffers.

    The application's largest buffers are transient: a picture decoded whole on a worker thread (the landing
    pages' 2263 × 1550 pictures take a 13 MiB row buffer and a 10 MiB image) and let go once the part drawn has
    been made. Left to itself, glibc's allocator maps such a buffer of its own and unmaps it on release, but it
    then raises its mapping threshold to the size released, so that the same buffer made again (the next
    sign-in's pictures) comes from a heap or a thread's arena instead: freed, it stays in the process between
    the blocks allocated after it, for as long as they live. A fixed threshold keeps every buffer from that
    size up in a mapping of its own, handed back to the system when released.

    Fixing the threshold also fixes the amount of free space a heap keeps at its top before giving the rest
    back, which the allocator would otherwise raise along with the threshold; left at its default of 128 KiB,
    every buffer below the threshold that a paint makes and frees (the layer of a half-transparent dialog, a
    component's snapshot) would be handed back at once and zero-filled afresh by the system at the next frame.
    That amount is fixed too, at a size that holds the buffers of a frame. It holds for every heap: the arena of
    each thread that made data (the thumbnails' decoders) keeps as much at its top once that data is freed, and
    the allocator gives an arena whose thread has ended to whichever thread starts next, so that a sign-out
    that frees the session's data leaves those pages in the process while the next session's threads fill
    other arenas. A sign-out therefore frees the session's data with the heaps keeping nothing (handBackWhile). */
namespace AllocatorPolicy
{
/** The size from which a buffer has a mapping of its own: 1 MiB. The pictures of the lists and grids (their
    thumbnails) stay below it and keep coming from the heaps. */
constexpr std::size_t ownMappingFrom = 1024 * 1024;

/** The free space a heap keeps at its top for the next buffers below ownMappingFrom: room for the few that a
    frame holds at once (a layer inside a layer, a snapshot), less than one decoded picture. Beyond it, the space
    freed goes back to the system. */
constexpr std::size_t heapKeepsFree = 8 * ownMappingFrom;

/** Fixes the mapping threshold at ownMappingFrom and the free space the heaps keep at heapKeepsFree. Called
    once, at the start of the process, before the threads that decode pictures begin; true when the allocator
    took both settings. */
bool keepLargeBuffersMapped();

/** Runs `release`, which frees what a session held, with the heaps keeping only the allocator's default free
    space at their top: what it frees there goes back to the system, in the threads' arenas as in the main heap;
    then the free pages left between the blocks still in use go back too, and the heaps keep heapKeepsFree
    again (when keepLargeBuffersMapped set it). */
void handBackWhile (const std::function<void()>& release);
} // namespace AllocatorPolicy
