#include "core/AllocatorPolicy.h"
#include "support/FreshPages.h"
#include "support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

namespace
{
/** The bytes in buffers that have a mapping of their own. */
std::size_t mappedBytes()
{
    return ::mallinfo2().hblkhd;
}

/** Whether a buffer of that size, made now, has a mapping of its own (and so goes back to the system when
    released). The buffer is written to, as a decoded picture is. */
bool madeMapped (std::size_t size)
{
    const auto before = mappedBytes();
    auto* buffer = static_cast<char*> (std::malloc (size));
    std::memset (buffer, 1, size);
    const bool mapped = mappedBytes() >= before + size;
    std::free (buffer);
    return mapped;
}

/** The pages that making a cleared buffer of that size, writing it whole and freeing it touch for the first
    time, as a paint does with a layer or an image of its own. */
long freshPagesOfABuffer (std::size_t size)
{
    const auto before = vt::test::freshPagesOfThisThread();
    auto* buffer = static_cast<char*> (std::calloc (1, size));
    std::memset (buffer, 1, size);
    // Read back, so that the compiler keeps the buffer.
    const volatile char kept = buffer[size / 2];
    (void)kept;
    std::free (buffer);
    return vt::test::freshPagesOfThisThread() - before;
}

struct AllocatorPolicyTest : ::testing::Test
{
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's, which the policy sets";
#endif
        ASSERT_TRUE (AllocatorPolicy::keepLargeBuffersMapped());
    }
};
} // namespace

// A large buffer made again after one of its size was released is mapped again, not taken from a heap where
// it would stay once freed.
TEST_F (AllocatorPolicyTest, LargeBufferMadeAgainAfterReleaseIsMappedAgain)
{
    constexpr std::size_t picture = 14 * 1024 * 1024;
    EXPECT_TRUE (madeMapped (picture));
    EXPECT_TRUE (madeMapped (picture)) << "the second buffer came from a heap";
}

// A buffer below the mapping threshold that a frame makes and frees is made again, at the next frame, from the
// space the heap kept: the system does not zero-fill its pages afresh at every frame.
TEST_F (AllocatorPolicyTest, AFramesBufferMadeAgainTouchesNoFreshPages)
{
    const std::size_t sizes[] = {
        600 * 390 * 4, // the layer of a half-transparent 600 x 390 dialog
        AllocatorPolicy::ownMappingFrom - 64 * 1024, // the largest that comes from a heap, nearly
        3 * AllocatorPolicy::ownMappingFrom / 4, // a component's snapshot
    };
    for (const auto size : sizes)
    {
        freshPagesOfABuffer (size);
        const auto pages = (long)(size / 4096);
        EXPECT_LT (freshPagesOfABuffer (size), pages / 8) << size << " bytes: the heap gave the buffer's space back";
    }
}

// Blocks that a thread made in its own arena and that are freed after it ended (a session's thumbnails, decoded on
// the image cacher's threads, freed at the sign-out) go back to the system when freed within handBackWhile; freed
// otherwise, the arena keeps them at its top (less than the free space a heap keeps) for whichever thread is
// given that arena next.
TEST_F (AllocatorPolicyTest, BlocksOfAThreadThatEndedGoBackWhenFreedWithinAHandBack)
{
    constexpr std::size_t pictureBytes = 200 * 200 * 4;
    constexpr int pictures = 40;
    static_assert (pictureBytes * pictures < AllocatorPolicy::heapKeepsFree);

    // Nothing else of the thread lies in its arena: the blocks end at its top, as a decoder's pictures do.
    std::vector<char*> blocks;
    blocks.reserve (pictures);
    std::thread decoder (
        [&blocks]
        {
            for (int i = 0; i < pictures; ++i)
            {
                auto* block = static_cast<char*> (std::malloc (pictureBytes));
                std::memset (block, 1, pictureBytes);
                blocks.push_back (block);
            }
        });
    decoder.join();

    const auto heap = reinterpret_cast<std::uintptr_t> (blocks.front());
    const long before = vt::test::residentKibOfMappingHolding (heap);
    ASSERT_GE (before, (long)(pictureBytes * pictures / 1024));

    AllocatorPolicy::handBackWhile (
        [&blocks]
        {
            for (auto* block : blocks)
                std::free (block);
        });

    EXPECT_LT (vt::test::residentKibOfMappingHolding (heap), before / 4)
        << "the heap kept the blocks' pages after they were freed";

    // The heaps keep their free space again afterwards.
    freshPagesOfABuffer (3 * AllocatorPolicy::ownMappingFrom / 4);
    EXPECT_LT (freshPagesOfABuffer (3 * AllocatorPolicy::ownMappingFrom / 4),
               (long)(3 * AllocatorPolicy::ownMappingFrom / 4 / 4096 / 8));
}
