#include "core/UserData.h"

#include "core/VTLogger.h"

#include <juce_cryptography/juce_cryptography.h>

#include <mutex>
#include <optional>

namespace
{
std::mutex keyLock;
std::string currentKey;

std::string encryptionKey()
{
    const std::scoped_lock sl (keyLock);
    return currentKey;
}

std::optional<juce::BlowFish> makeCipher()
{
    const auto key = encryptionKey();

    if (key.empty())
    {
        VTLogger::writeToLog ("UserData: no cipher key has been set", LogLevel::Error);
        return std::nullopt;
    }

    return juce::BlowFish (key.data(), static_cast<int> (key.size()));
}

// JUCE's reader trusts the declared length: a negative or huge one would make it allocate wildly. A valid
// form declares digits only, and no more bytes than its characters can carry (6 bits each).
bool hasSaneLength (const std::string& stored)
{
    const auto dot = stored.find ('.');

    if (dot == std::string::npos || dot == 0 || dot > 9)
        return false;

    for (size_t i = 0; i < dot; ++i)
        if (stored[i] < '0' || stored[i] > '9')
            return false;

    const auto declared = std::stoul (stored.substr (0, dot));
    return declared <= (stored.size() - dot - 1) * 6 / 8 + 1;
}
} // namespace

void UserData::setEncryptionKey (const std::string& key)
{
    const std::scoped_lock sl (keyLock);
    currentKey = key;
}

std::string UserData::encryptData (const std::string& text)
{
    const auto cipher = makeCipher();

    if (!cipher)
        return {};

    // Pads with 1 to 8 bytes and enciphers each block as two native (little-endian) 32-bit halves.
    juce::MemoryBlock block (text.data(), text.size());
    cipher->encrypt (block);
    return block.toBase64Encoding().toStdString();
}

std::string UserData::decryptData (const std::string& stored)
{
    if (!hasSaneLength (stored))
        return {};

    const auto cipher = makeCipher();

    if (!cipher)
        return {};

    juce::MemoryBlock block;

    if (!block.fromBase64Encoding (stored) || block.getSize() == 0 || block.getSize() % 8 != 0)
        return {};

    // Checks the final pad byte only (1 to 8 and no more than the length).
    const auto length = cipher->decrypt (block.getData(), block.getSize());

    if (length < 0)
        return {};

    return std::string (static_cast<const char*> (block.getData()), static_cast<size_t> (length));
}
