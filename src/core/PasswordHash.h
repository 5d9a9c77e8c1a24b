#pragma once

#include <juce_core/juce_core.h>

/** A salted, slow hash of a password, kept so that a password can be checked again without the service.

    The stored form is one text: "pbkdf2-sha256$<iterations>$<salt in hex>$<hash in hex>" (PBKDF2 with
    HMAC-SHA-256, a random 16-byte salt, a 32-byte hash). Nothing in it lets the password be read back. */
namespace PasswordHash
{
/** Iterations of new hashes. */
constexpr int defaultIterations = 600000;

/** A new stored form for the password, with a fresh random salt; empty when the system's random source
    or hash fails. */
juce::String make (const juce::String& password, int iterations = defaultIterations);

/** True when the stored form was made from this password (compared in constant time); false for a form
    that is not one of ours, whatever the password. */
bool verify (const juce::String& password, const juce::String& stored);
} // namespace PasswordHash
