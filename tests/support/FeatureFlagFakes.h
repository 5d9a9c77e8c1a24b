#pragma once

#include "core/FeatureStorage.h"
#include "core/FlagClient.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace vt::test
{
/** A flag source in memory: answers with the flag set it is given, or refuses, fails, or keeps the client
    waiting (until released or aborted). Counts and remembers the requests. */
class FakeFlagSource : public FlagClient::Source
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FakeFlagSource>;

    /** Answers with this flag set (a JSON object text) from now on. */
    void setFlags (const juce::String& json)
    {
        const juce::ScopedLock sl (lock);
        answer = { Outcome::received, juce::JSON::parse (json), {} };
    }

    void setOutcome (Outcome outcome)
    {
        const juce::ScopedLock sl (lock);
        answer = { outcome, {}, "fake source says no" };
    }

    /** While holding, requests wait without an answer until released or aborted by the client. */
    void setHolding (bool shouldHold) { holding = shouldHold; }

    int fetchCount() const { return fetches; }

    FlagClient::User lastUser() const
    {
        const juce::ScopedLock sl (lock);
        return user;
    }

    juce::String lastMobileKey() const
    {
        const juce::ScopedLock sl (lock);
        return mobileKey;
    }

    Answer fetch (const juce::String& key, const FlagClient::User& requestUser, const std::function<bool()>& shouldAbort) override
    {
        {
            const juce::ScopedLock sl (lock);
            mobileKey = key;
            user = requestUser;
        }

        while (holding && !shouldAbort())
            juce::Thread::sleep (1);

        const juce::ScopedLock sl (lock);
        ++fetches;
        return answer;
    }

private:
    juce::CriticalSection lock;
    Answer answer { Outcome::received, juce::JSON::parse ("{}"), {} };
    FlagClient::User user;
    juce::String mobileKey;
    std::atomic<bool> holding { false };
    std::atomic<int> fetches { 0 };
};

/** A flag-cache storage in memory that counts its writes. Used on the message thread. */
class MemoryFeatureStorage : public FeatureStorage
{
public:
    explicit MemoryFeatureStorage (juce::var initial = {}) : stored (std::move (initial)) { }

    void setFeatureFlagData (const juce::var& data) override
    {
        // Keep what a database would keep: the text of the object at the time of the write.
        stored = juce::JSON::parse (juce::JSON::toString (data, true));
        ++writes;
    }

    juce::var getFeatureFlagData() const override
    {
        ++reads;
        return stored.isVoid() ? juce::var() : juce::JSON::parse (juce::JSON::toString (stored, true));
    }

    /** A property of the stored cache object. */
    juce::var get (const juce::String& name) const { return stored.getProperty (juce::Identifier (name), {}); }

    juce::var stored;
    int writes = 0;
    mutable int reads = 0;
};
} // namespace vt::test
