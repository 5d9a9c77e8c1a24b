#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one content fingerprint of the program: the SHA-256 digest of a file's bytes, written as 64
    lower-case hexadecimal digits. The digest comes from libcrypto, which uses the processor's SHA
    instructions where it has them. Every fingerprint of a file's content (an item's hash, the local hash,
    a preview's hash, upload and download checks) is made here so that all of them agree. */
class Fingerprint
{
public:
    /** A digest built piece by piece (for bytes that pass by, such as a download being written). */
    class Builder
    {
    public:
        Builder();
        ~Builder();

        /** Adds bytes to the digest. */
        void update (const void* data, size_t size);

        /** The digest of everything added, as 64 lower-case hexadecimal digits; the builder starts afresh. */
        juce::String finish();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (Builder)
    };

    Fingerprint() = delete;

    /** The fingerprint of the bytes. */
    static juce::String ofData (const void* data, size_t size);

    /** The fingerprint of the memory block. */
    static juce::String ofData (const juce::MemoryBlock& block) { return ofData (block.getData(), block.getSize()); }

    /** The fingerprint of the file's whole content. A file that cannot be opened or read to its end, and anything
        but a regular file (a named pipe, a device), gives the all-zero digest (64 "0" digits) and sets ok, when
        given, to false. The file's access time is left as it was where the system allows it. */
    static juce::String ofFile (const juce::File& file, bool* ok = nullptr);

    /** The fingerprint of what is read from an open descriptor of a regular file, from its position to the end
        (the all-zero digest and ok false when a read fails). The descriptor stays open: the caller closes it. */
    static juce::String ofDescriptor (int descriptor, bool* ok = nullptr);

    /** The all-zero digest: 64 "0" digits. */
    static juce::String zero();

    /** True for 64 lower-case hexadecimal digits. */
    static bool isWellFormed (const juce::String& text);
};
