#pragma once

#include <string>

/** A row of the local database's "UserData" table: a small JSON record kept as cipher text.

    The stored form is JUCE's MemoryBlock base-64 text of the record's UTF-8 bytes, PKCS #5 padded and
    enciphered with JUCE's Blowfish in electronic-codebook mode. The key is a deployment value that the
    application hands over at start-up; stored rows stay readable as long as it keeps its value. */
struct UserData
{
    /** The row's name: "featureFlag" or "userInfo". */
    std::string key;
    /** The stored form made by encryptData. */
    std::string value;

    /** The stored form of a text; empty when no key has been set. */
    static std::string encryptData (const std::string& text);

    /** The text a stored form holds; empty when it is not a valid stored form or no key has been set. */
    static std::string decryptData (const std::string& stored);

    /** Sets the cipher key (the setting UserSettings::USER_DATA_KEY); call once at start-up. */
    static void setEncryptionKey (const std::string& key);
};
