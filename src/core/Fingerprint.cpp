#include "core/Fingerprint.h"

#include "core/RegularFile.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
const EVP_MD* sha256()
{
    // Fetched once: an implicit fetch on every digest costs more than hashing a small file.
    static EVP_MD* const md = EVP_MD_fetch (nullptr, "SHA256", nullptr);
    return md != nullptr ? md : EVP_sha256();
}

juce::String toHex (const unsigned char* digest, unsigned int length)
{
    static const char digits[] = "0123456789abcdef";
    char text[2 * EVP_MAX_MD_SIZE + 1];

    for (unsigned int i = 0; i < length; ++i)
    {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0f];
    }

    text[2 * length] = 0;
    return juce::String (text);
}

/** Closes the descriptor when it goes. */
struct Descriptor
{
    explicit Descriptor (int value) noexcept : fd (value) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd;
};
} // namespace

//==============================================================================
struct Fingerprint::Builder::Impl
{
    Impl() : context (EVP_MD_CTX_new()) { start(); }
    ~Impl() { EVP_MD_CTX_free (context); }

    void start() { EVP_DigestInit_ex (context, sha256(), nullptr); }

    EVP_MD_CTX* context;
};

Fingerprint::Builder::Builder() : impl (std::make_unique<Impl>())
{
}

Fingerprint::Builder::~Builder() = default;

void Fingerprint::Builder::update (const void* data, size_t size)
{
    if (size > 0)
        EVP_DigestUpdate (impl->context, data, size);
}

juce::String Fingerprint::Builder::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex (impl->context, digest, &length);
    impl->start();
    return toHex (digest, length);
}

//==============================================================================
juce::String Fingerprint::ofData (const void* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest (data, size, digest, &length, sha256(), nullptr);
    return toHex (digest, length);
}

juce::String Fingerprint::ofFile (const juce::File& file, bool* ok)
{
    if (ok != nullptr)
        *ok = false;

    // Only a regular file is read: a named pipe or a device would never end (or never start). Reading to
    // compare leaves the file's access time alone: otherwise the first read after every change dirties the
    // file's inode once more.
    const Descriptor descriptor (RegularFile::openForReading (file, nullptr, true));

    if (descriptor.fd < 0)
        return zero();

    return ofDescriptor (descriptor.fd, ok);
}

juce::String Fingerprint::ofDescriptor (int descriptor, bool* ok)
{
    if (ok != nullptr)
        *ok = false;

    if (descriptor < 0)
        return zero();

    ::posix_fadvise (descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);

    // Large reads: the digest runs faster than small reads can feed it.
    constexpr size_t bufferSize = 1 << 19;
    thread_local std::vector<unsigned char> buffer (bufferSize);
    Builder builder;

    for (;;)
    {
        const auto got = ::read (descriptor, buffer.data(), bufferSize);

        if (got == 0)
            break;

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return zero(); // a directory, or a read error part-way
        }

        builder.update (buffer.data(), (size_t)got);
    }

    if (ok != nullptr)
        *ok = true;

    return builder.finish();
}

juce::String Fingerprint::zero()
{
    return juce::String::repeatedString ("0", 64);
}

bool Fingerprint::isWellFormed (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdef");
}
