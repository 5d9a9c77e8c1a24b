/*
 * Turns a password into a text record and checks passwords against such records. make draws a
 * salt, derives a hash and joins the fields; verify splits the text, checks the fields and repeats
 * the derivation with the record's own salt and count. No state lives between calls, so records
 * with different counts can coexist.
 */
#include "core/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace
{
const juce::String scheme { "pbkdf2-sha256" };
// fromHex demands two digits per byte, so a record needs 32 salt digits and 64 hash digits;
// changing either size makes verify reject existing records.
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// Bounds of what verify accepts, so that a damaged record cannot make a check take minutes.
constexpr int minIterations = 1000;
constexpr int maxIterations = 5000000;

bool derive (const juce::String& password, const std::vector<unsigned char>& salt, int iterations,
             std::vector<unsigned char>& out)
{
    out.assign (hashBytes, 0);
    const char* utf8 = password.toRawUTF8();
    // The length is in bytes, not characters: "é" counts as 2.
    return PKCS5_PBKDF2_HMAC (utf8, static_cast<int> (password.getNumBytesAsUTF8()), salt.data(),
                              static_cast<int> (salt.size()), iterations, EVP_sha256(), hashBytes, out.data())
           == 1;
}

juce::String toHex (const std::vector<unsigned char>& bytes)
{
    return juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size()), 0);
}

bool fromHex (const juce::String& text, size_t expectedBytes, std::vector<unsigned char>& out)
{
    if (static_cast<size_t> (text.length()) != expectedBytes * 2 || !text.containsOnly ("0123456789abcdef"))
        return false;

    out.clear();
    for (int i = 0; i < text.length(); i += 2)
        out.push_back (static_cast<unsigned char> (text.substring (i, i + 2).getHexValue32()));
    return true;
}
} // namespace

namespace PasswordHash
{
// Keep iterations within 1000 to 5000000, or verify refuses the result.
juce::String make (const juce::String& password, int iterations)
{
    std::vector<unsigned char> salt (saltBytes);

    if (RAND_bytes (salt.data(), saltBytes) != 1)
        return {};

    std::vector<unsigned char> hash;
    if (!derive (password, salt, iterations, hash))
        return {};

    return scheme + "$" + juce::String (iterations) + "$" + toHex (salt) + "$" + toHex (hash);
}

bool verify (const juce::String& password, const juce::String& stored)
{
    const auto parts = juce::StringArray::fromTokens (stored, "$", {});

    // Eight digits give at most 99999999, which fits an int, so the range test below sees the true
    // count.
    if (parts.size() != 4 || parts[0] != scheme || !parts[1].containsOnly ("0123456789") || parts[1].length() > 8)
        return false;

    const int iterations = parts[1].getIntValue();
    std::vector<unsigned char> salt, expected, actual;

    if (iterations < minIterations || iterations > maxIterations || !fromHex (parts[2], saltBytes, salt)
        || !fromHex (parts[3], hashBytes, expected) || !derive (password, salt, iterations, actual))
        return false;

    // Both buffers hold 32 bytes here: fromHex checked one, derive sized the other.
    return CRYPTO_memcmp (actual.data(), expected.data(), hashBytes) == 0;
}
} // namespace PasswordHash
