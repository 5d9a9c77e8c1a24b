/*
 * Pins down how UserData turns text into its stored string and back: a byte count, a dot, then
 * JUCE's own base64 characters over padded Blowfish blocks. The key is shared state in UserData,
 * set by the fixture before each test and cleared after it, so a test may change it midway. Two
 * tests repeat the cipher by hand with juce::BlowFish, since a round trip alone would not notice
 * both directions changing together.
 */
#include "core/UserData.h"
#include "core/UserSettings.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <thread>

namespace
{
// Reads the key from the defaults embedded in the binary. Tests that build their own cipher call
// this again, so they use the same key as the fixture.
std::string deploymentKey()
{
    const auto defaults = juce::JSON::parse (
        juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
    return defaults[juce::Identifier (UserSettings::USER_DATA_KEY)].toString().toStdString();
}

// fromBase64Encoding expects JUCE's "size.characters" form, so the stored string goes in whole,
// count included.
juce::MemoryBlock decode (const std::string& stored)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (stored);
    return block;
}

struct UserDataTest : ::testing::Test
{
    void SetUp() override { UserData::setEncryptionKey (deploymentKey()); }
    void TearDown() override { UserData::setEncryptionKey ({}); }
};
} // namespace

TEST_F (UserDataTest, RoundTripsAnyUtf8Text)
{
    const std::string texts[] = {
        "",
        "12345678",
        "0123456789abcdef",
        R"({"SavedFeaturesFlags":"{\"harbex-sharing\": \"enabled\"}","EnableBetaFeatures":true,"UserEmail":"a@velkora.example"})",
        "Grüße, 日本語, emoji \xF0\x9F\x8E\xB5 and a NUL-free tail",
        std::string (1000, 'x'),
    };

    // The size counts UTF-8 bytes: 8 bytes give (8 / 8 + 1) * 8 = 16, because a full block still
    // gains a block of padding.
    for (const auto& text : texts)
    {
        const auto stored = UserData::encryptData (text);
        EXPECT_EQ (UserData::decryptData (stored), text) << text;
        EXPECT_EQ (decode (stored).getSize(), (text.size() / 8 + 1) * 8) << text;
    }
}

TEST_F (UserDataTest, PaddingAlwaysAddsOneToEightBytes)
{
    const std::pair<std::string, const char*> cases[]
        = { { "", "8." }, { "1234567", "8." }, { "12345678", "16." }, { std::string (16, 'a'), "24." } };

    // With position 0, rfind can match only at the very start, so this is a prefix test. Seven
    // bytes take one pad byte and stay at 8; eight bytes take eight and reach 16.
    for (const auto& [text, prefix] : cases)
        EXPECT_EQ (UserData::encryptData (text).rfind (prefix, 0), 0u) << text;

    // The empty text is one block of eight pad bytes, each of value 8, enciphered as two little-endian words.
    const auto block = decode (UserData::encryptData (""));
    ASSERT_EQ (block.getSize(), 8u);
    const auto key = deploymentKey();
    juce::BlowFish cipher (key.data(), static_cast<int> (key.size()));
    auto left = juce::ByteOrder::littleEndianInt (block.begin());
    auto right = juce::ByteOrder::littleEndianInt (block.begin() + 4);
    cipher.decrypt (left, right);
    EXPECT_EQ (left, 0x08080808u);
    EXPECT_EQ (right, 0x08080808u);
}

TEST_F (UserDataTest, BlocksAreEncipheredAsLittleEndianHalves)
{
    const std::string text = "abcdefgh12345678";
    const auto block = decode (UserData::encryptData (text));
    ASSERT_EQ (block.getSize(), 24u);

    const auto key = deploymentKey();
    juce::BlowFish cipher (key.data(), static_cast<int> (key.size()));
    // Sixteen bytes of text fill two blocks, so the padding is a third block of eight bytes of
    // value 8, which makes 24.
    auto plain = text + std::string (8, '\x08');

    for (size_t offset = 0; offset < plain.size(); offset += 8)
    {
        // Little-endian reading puts the first byte lowest, so "abcd" becomes 0x64636261. Each
        // block is enciphered from its own bytes alone.
        auto left = juce::ByteOrder::littleEndianInt (plain.data() + offset);
        auto right = juce::ByteOrder::littleEndianInt (plain.data() + offset + 4);
        cipher.encrypt (left, right);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.begin() + offset), left);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.begin() + offset + 4), right);
    }
}

TEST_F (UserDataTest, StoredFormIsStableForAFixedKey)
{
    const std::string text = R"({"UserEmail":"demo@velkora.example"})";
    // The text has 36 bytes, so it is padded to 40, the count at the front of the literal below.
    // That literal guards the format: a change to it would make text stored earlier unreadable.
    const auto stored = UserData::encryptData (text);

    EXPECT_EQ (stored, UserData::encryptData (text));
    EXPECT_EQ (stored, "40.8TfSvYU+vpArycVcRFmiIr4esOwEwLKXErlFKz1d7msvEHGHdlQMd.");
}

TEST_F (UserDataTest, MalformedStoredFormsGiveTheEmptyText)
{
    // Sixteen bytes are stored as "24." and its characters; most cases below keep those characters
    // and damage only the count.
    const auto stored = UserData::encryptData ("0123456789abcdef");
    const auto dot = stored.find ('.');

    const std::string cases[] = {
        "",
        stored.substr (dot + 1), // no "."
        "12" + stored.substr (dot), // a length that is not a multiple of 8
        "0.",
        "8.", // a length its characters cannot carry
        "-8" + stored.substr (dot),
        "99999999999" + stored.substr (dot),
        " 24" + stored.substr (dot),
        "24.!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!",
    };

    for (const auto& malformed : cases)
        EXPECT_EQ (UserData::decryptData (malformed), "") << malformed;

    // Another key cannot read it back.
    UserData::setEncryptionKey ("another key");
    // Only inequality is checked, because a wrong key can by chance yield bytes that end in valid
    // padding.
    EXPECT_NE (UserData::decryptData (stored), "0123456789abcdef");
}

TEST_F (UserDataTest, NothingWithoutAKey)
{
    // Made while the key is still set, so the empty result below is due to the missing key and not
    // to a bad record.
    const auto stored = UserData::encryptData ("secret");
    UserData::setEncryptionKey ("");

    EXPECT_EQ (UserData::encryptData ("secret"), "");
    EXPECT_EQ (UserData::decryptData (stored), "");
}

TEST_F (UserDataTest, RunsOnManyThreadsAtOnce)
{
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    // Each thread gets its own copy of t, and every text is unique, so state mixed up between
    // threads would show as a mismatch. Failures are counted and judged after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&failures, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    const auto text = "thread " + std::to_string (t) + " record " + std::to_string (i);
                    if (UserData::decryptData (UserData::encryptData (text)) != text)
                        ++failures;
                }
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures, 0);
}
