/*
 * Opens regular files without blocking and hands out their content as a descriptor, a stream or a
 * whole block. openForReading is the core: openStream and read both go through it, so the file
 * type is judged on the opened descriptor in one place. isRegular looks at a path only and opens
 * nothing. Whoever holds the descriptor closes it: read does so on each way out, while openStream
 * passes it to a stream whose destructor does.
 */
#include "core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool RegularFile::isRegular (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

int RegularFile::openForReading (const juce::File& file, juce::int64* size, bool keepAccessTime)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return -1;

    // Without O_NONBLOCK, opening a named pipe waits until a writer comes.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;

    // O_NOATIME is refused (EPERM) for a file of another owner: that one is opened as any other.
    if (keepAccessTime)
        fd = ::open (path.toRawUTF8(), flags | O_NOATIME);

    // Runs when no access time was to be kept, or after the EPERM refusal; another failure, such
    // as a missing file, is final.
    if (fd < 0 && (!keepAccessTime || errno == EPERM))
        fd = ::open (path.toRawUTF8(), flags);

    if (fd < 0)
        return -1;

    struct stat info;

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (fd);
        return -1;
    }

    // Only the open had to be non-blocking, so that flag is taken off and the others are kept.
    if (const int flags = ::fcntl (fd, F_GETFL); flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    if (size != nullptr)
        *size = (juce::int64)info.st_size;

    return fd;
}

namespace
{
/** Reads an open descriptor of a regular file, which it owns. */
class DescriptorInputStream : public juce::InputStream
{
public:
    DescriptorInputStream (int fd, juce::int64 size) : m_fd (fd), m_size (size) { }
    ~DescriptorInputStream() override { ::close (m_fd); }

    juce::int64 getTotalLength() override { return m_size; }
    // Reads are not capped at m_size, so a file that grew can carry the position past it; hence >=
    // and not ==.
    bool isExhausted() override { return m_position >= m_size; }
    juce::int64 getPosition() override { return m_position; }

    bool setPosition (juce::int64 position) override
    {
        m_position = juce::jlimit ((juce::int64)0, m_size, position);
        return true;
    }

    int read (void* destination, int count) override
    {
        if (count <= 0)
            return 0;

        for (;;)
        {
            // pread takes the position as an argument, so setPosition needs no seek and the
            // descriptor's own offset stays unused.
            const auto n = ::pread (m_fd, destination, (size_t)count, (off_t)m_position);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return 0;

            m_position += n;
            return (int)n;
        }
    }

private:
    const int m_fd;
    const juce::int64 m_size;
    juce::int64 m_position = 0;
};
} // namespace

std::unique_ptr<juce::InputStream> RegularFile::openStream (const juce::File& file)
{
    juce::int64 size = 0;
    const int fd = openForReading (file, &size);

    if (fd < 0)
        return nullptr;

    return std::make_unique<DescriptorInputStream> (fd, size);
}

bool RegularFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String* error)
{
    // Emptied first, so that a refused file leaves no earlier content behind.
    content.reset();
    auto fail = [error] (const juce::String& reason)
    {
        if (error != nullptr)
            *error = reason;

        return false;
    };

    juce::int64 size = 0;
    const int fd = openForReading (file, &size);

    if (fd < 0)
        return fail (file.exists() ? "not a regular file" : "no such file");

    if (size < 0 || (juce::uint64)size > (juce::uint64)maxBytes)
    {
        ::close (fd);
        return fail (juce::String (size) + " bytes, more than the " + juce::String ((juce::int64)maxBytes) + " bytes allowed");
    }

    // The file may grow while it is read: never more than the limit, and one byte more tells that it did.
    content.setSize ((size_t)size + 1);
    size_t got = 0;

    while (got < content.getSize())
    {
        const auto n = ::read (fd, static_cast<char*> (content.getData()) + got, content.getSize() - got);

        if (n == 0)
            break;

        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            ::close (fd);
            content.reset();
            return fail ("read error");
        }

        got += (size_t)n;

        // A full buffer means the file grew, so it doubles up to one byte over the limit. With
        // maxBytes 10 and a size of 4 it goes 5, 10, 11; filling 11 ends the loop and the file is
        // refused below.
        if (got == content.getSize() && got <= maxBytes)
            content.setSize (juce::jmin (maxBytes + 1, got * 2), false);
    }

    ::close (fd);

    if (got > maxBytes)
    {
        content.reset();
        return fail ("more than the " + juce::String ((juce::int64)maxBytes) + " bytes allowed");
    }

    // Drops the spare room: an unchanged file of 4 bytes was read into 5.
    content.setSize (got);
    return true;
}
