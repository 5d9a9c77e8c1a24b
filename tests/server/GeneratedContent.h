#pragma once

#include <juce_cryptography/juce_cryptography.h>

#include <string>

namespace vt::test
{
/** The bytes the service emulator serves at /files/gen/<size>/<name>: SHA-256 digests of the name and a
    little-endian 64-bit counter, each repeated 64 times, cut to the size. */
inline std::string generatedContent (const juce::String& name, size_t size)
{
    std::string content;
    content.reserve (size + 2048);
    const std::string seed = name.toStdString();

    for (unsigned long long counter = 0; content.size() < size; ++counter)
    {
        std::string block = seed;

        for (int i = 0; i < 8; ++i)
            block.push_back ((char)((counter >> (8 * i)) & 0xff));

        const auto digest = juce::SHA256 (block.data(), block.size()).getRawData();

        for (int i = 0; i < 64; ++i)
            content.append (static_cast<const char*> (digest.getData()), digest.getSize());
    }

    content.resize (size);
    return content;
}
} // namespace vt::test
