#include "core/AllocatorPolicy.h"
#include "support/FreshPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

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
