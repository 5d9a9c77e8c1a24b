#include "core/AllocatorPolicy.h"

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
} // namespace

// A large buffer made again after one of its size was released is mapped again, not taken from a heap where
// it would stay once freed.
TEST (AllocatorPolicyTest, LargeBufferMadeAgainAfterReleaseIsMappedAgain)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's, which the policy sets";
#endif
    ASSERT_TRUE (AllocatorPolicy::keepLargeBuffersMapped());

    constexpr std::size_t picture = 14 * 1024 * 1024;
    EXPECT_TRUE (madeMapped (picture));
    EXPECT_TRUE (madeMapped (picture)) << "the second buffer came from a heap";
}
