/*
 * Keeps a set of flag values current from a background thread: run fetches the set for the present
 * user, applyFlags puts it in place and announces the differences, and the thread then sleeps
 * until the next poll or until identify or close wakes it. Saved values can stand in until the
 * first answer arrives. The user, the flags and the listeners each have their own lock, and
 * callbacks run on the client's thread with none of them held.
 */
#include "core/FlagClient.h"

#include "core/HttpFlagSource.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"

#include <cstring>
#include <mutex>

namespace
{
// After a failed request the client asks again sooner than its poll interval, doubling the pause each time.
constexpr int firstRetryDelayMs = 1000;

// Enough for a request that is being aborted to notice; the source polls its abort check often.
constexpr int stopTimeoutMs = 10000;

juce::var flagSetToVar (const std::map<std::string, juce::var, std::less<>>& flags)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (const auto& [key, value] : flags)
        object->setProperty (juce::Identifier (juce::String::fromUTF8 (key.c_str())), value);

    // The var takes its own reference before the local pointer lets go, which keeps the object
    // alive.
    return juce::var (object.get());
}
} // namespace

//==============================================================================
FlagClient::User::User (const juce::String& userKey) : key (userKey), anonymous (userKey.isEmpty())
{
}

// Anything but a JSON object, such as an array, is refused and leaves the attributes set earlier
// in place.
bool FlagClient::User::setCustomAttributesJSON (const juce::String& json)
{
    auto parsed = VTJson::parse (json);

    if (parsed.getDynamicObject() == nullptr)
        return false;

    customAttributes = parsed;
    return true;
}

//==============================================================================
FlagClient::FlagClient (Config config)
    : juce::Thread ("FlagClient")
    , m_config (std::move (config))
    , m_source (m_config.source != nullptr ? m_config.source : Source::Ptr (new HttpFlagSource (m_config.flagsURL)))
    , m_anonymousKey (juce::Uuid().toDashedString())
{
}

FlagClient::~FlagClient()
{
    close();
}

void FlagClient::setStatusCallback (StatusCallback callback)
{
    m_statusCallback = callback;
}

// Only the first call starts the thread; a later one, or one after close, ignores its user and
// returns the present state without waiting. The wait ends at a received or rejected answer or
// after maxWaitMs, while failed requests let it run on. The thread continues after a timeout, so
// false can still turn into ready later.
bool FlagClient::start (const User& user, int maxWaitMs)
{
    if (m_started.exchange (true) || m_closed)
        return isInitialized();

    {
        const juce::ScopedLock sl (m_userLock);
        m_user = resolved (user);
    }

    startThread();
    m_firstAnswer.wait (maxWaitMs);
    return isInitialized();
}

bool FlagClient::isInitialized() const
{
    return m_ready;
}

// Replaces the whole set, without making the client ready or calling listeners. The first answer
// is compared with these values, so flags that still match are not announced.
bool FlagClient::restoreFlags (const juce::String& savedFlags)
{
    const auto parsed = VTJson::parse (savedFlags);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return false;

    FlagSet flags;
    for (const auto& property : object->getProperties())
        flags.emplace (property.name.toString().toStdString(), property.value);

    // Once the service has answered its flags win; a late restore must not bring back older ones.
    const std::unique_lock sl (m_flagsLock);

    // applyFlags sets m_ready under this same lock, so no answer can slip in between this test and
    // the assignment.
    if (m_ready)
        return false;

    m_flags = std::move (flags);
    return true;
}

void FlagClient::identify (const User& user)
{
    {
        const juce::ScopedLock sl (m_userLock);
        m_user = resolved (user);
        // Marks a request already under way as outdated: if it began at generation 3, run finds 4
        // and drops its answer.
        ++m_generation;
    }

    // Also ends the unlimited sleep that follows a rejection.
    notify();
}

void FlagClient::registerFlagListener (const juce::String& key, FlagListener listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (m_listenersLock);
    m_flagListeners.emplace (key, listener);
}

// Removes one matching registration per call. applyFlags calls listeners from a copy, so a change
// being announced at this moment may still reach the function.
void FlagClient::unregisterFlagListener (const juce::String& key, FlagListener listener)
{
    const juce::ScopedLock sl (m_listenersLock);
    auto [first, last] = m_flagListeners.equal_range (key);

    for (auto it = first; it != last; ++it)
        if (it->second == listener)
        {
            m_flagListeners.erase (it);
            return;
        }
}

juce::String FlagClient::saveFlags() const
{
    const std::shared_lock sl (m_flagsLock);
    return juce::JSON::toString (flagSetToVar (m_flags), true);
}

// A null key, an unknown flag or a flag that is not a string gives the fallback, and a null
// fallback gives empty text.
void FlagClient::stringVariation (const char* key, const char* fallback, char* buffer, size_t bufferSize) const
{
    if (buffer == nullptr || bufferSize == 0)
        return;

    juce::String value;
    bool found = false;

    if (key != nullptr)
    {
        const std::shared_lock sl (m_flagsLock);
        const auto it = m_flags.find (std::string_view (key));

        if (it != m_flags.end() && it->second.isString())
        {
            // This String keeps the text alive after the lock is released, when a new set may
            // replace the stored one.
            value = it->second.toString();
            found = true;
        }
    }

    const char* text = found ? value.toRawUTF8() : (fallback != nullptr ? fallback : "");
    auto length = std::strlen (text);

    // For "abé" (bytes 61 62 c3 a9) and a buffer of 4, length starts at 3, where a9 continues a
    // character, and steps back to 2, where c3 begins it: "ab" remains.
    if (length >= bufferSize)
    {
        length = bufferSize - 1;

        // Never leave half a UTF-8 sequence at the end.
        while (length > 0 && (static_cast<unsigned char> (text[length]) & 0xc0) == 0x80)
            --length;
    }

    std::memcpy (buffer, text, length);
    buffer[length] = 0;
}

void FlagClient::close()
{
    m_closed = true;
    m_statusCallback = nullptr;
    // The exit flag must be set before the wake-up; the other way round, run could wake, see no
    // reason to stop and go back to sleep.
    signalThreadShouldExit();
    notify();

    // A callback that closes its own client cannot wait for itself; the closed flag silences the rest.
    if (juce::Thread::getCurrentThreadId() != getThreadId())
        stopThread (stopTimeoutMs);
}

//==============================================================================
FlagClient::User FlagClient::resolved (const User& user) const
{
    auto copy = user;

    // Anonymous users share the random key made with this client, so it stays the same across
    // requests and replaces a key the caller supplied.
    if (copy.anonymous || copy.key.isEmpty())
    {
        copy.anonymous = true;
        copy.key = m_anonymousKey;
    }

    return copy;
}

void FlagClient::run()
{
    int retryDelayMs = firstRetryDelayMs;
    const auto shouldAbort = [this] { return threadShouldExit(); };

    while (!threadShouldExit())
    {
        User user;
        juce::uint64 generation = 0;
        {
            const juce::ScopedLock sl (m_userLock);
            user = m_user;
            generation = m_generation;
        }

        // Works on copies with no lock held, so identify need not wait for a slow request.
        const auto answer = m_source->fetch (m_config.mobileKey, user, shouldAbort);

        if (threadShouldExit())
            break;

        {
            // Identified meanwhile: this answer is for the previous user, ask again at once.
            const juce::ScopedLock sl (m_userLock);
            if (generation != m_generation)
                continue;
        }

        logOutcome (answer);
        // At least 1, because a negative timeout means waiting until notified.
        int waitMs = juce::jmax (1, m_config.pollIntervalMs);

        switch (answer.outcome)
        {
        case Source::Outcome::received:
            applyFlags (answer.flags);
            retryDelayMs = firstRetryDelayMs;
            m_firstAnswer.signal();
            break;

        case Source::Outcome::rejected:
            // start is released too, since the same user is not tried again.
            reportStatus (failed);
            m_firstAnswer.signal();
            waitMs = -1; // until another user is identified or the client closes
            break;

        case Source::Outcome::failed:
            // With a poll interval of 5000 ms, failures in a row pause for 1000, 2000, 4000, 5000
            // and again 5000 ms; a received set brings the pause back to 1000.
            waitMs = juce::jmin (waitMs, retryDelayMs);
            retryDelayMs = juce::jmin (juce::jmax (1, m_config.pollIntervalMs), retryDelayMs * 2);
            break;
        }

        wait (waitMs);
    }
}

// Treats the answer as the complete set. Going from {a: 1, b: 2} to {a: 1, c: 3} announces c as
// changed, then b as deleted, and a not at all.
void FlagClient::applyFlags (const juce::var& flags)
{
    FlagSet fresh;

    if (auto* object = flags.getDynamicObject())
        for (const auto& property : object->getProperties())
            fresh.emplace (property.name.toString().toStdString(), property.value);

    std::vector<std::pair<std::string, int>> changes;
    bool becameReady = false;
    {
        const std::unique_lock sl (m_flagsLock);

        for (const auto& [key, value] : fresh)
        {
            const auto old = m_flags.find (key);
            // The type counts as well: the number 1 and the text "1" are different values.
            if (old == m_flags.end() || !old->second.equalsWithSameType (value))
                changes.emplace_back (key, changed);
        }

        for (const auto& [key, value] : m_flags)
            if (fresh.find (key) == fresh.end())
                changes.emplace_back (key, deleted);

        m_flags = std::move (fresh);
        becameReady = !m_ready.exchange (true);
    }

    // The exclusive lock must be gone by now, or a callback that reads a flag would block its own
    // thread. The new set is already in place, so such a read gives the new values.
    if (becameReady)
        reportStatus (ready);

    for (const auto& [key, change] : changes)
    {
        // Calling from a copy lets a listener register or unregister without upsetting the
        // iteration.
        std::vector<FlagListener> listeners;
        {
            const juce::ScopedLock sl (m_listenersLock);
            auto [first, last] = m_flagListeners.equal_range (juce::String::fromUTF8 (key.c_str()));

            for (auto it = first; it != last; ++it)
                listeners.push_back (it->second);
        }

        // The closed flag is tested before each call, so a listener that closes the client is the
        // last one called. The key's text lives only as long as the local list: a listener that
        // keeps it must copy it.
        for (auto* listener : listeners)
            if (!m_closed)
                listener (key.c_str(), change);
    }
}

void FlagClient::reportStatus (int status)
{
    // Loaded once, so the pointer tested is the pointer called even if close clears the member in
    // between.
    if (auto* callback = m_statusCallback.load(); callback != nullptr && !m_closed)
        callback (status);
}

// After a received set, the outcomes failed, failed, received write two lines; the second failure
// stays out even if its error text differs.
void FlagClient::logOutcome (const Source::Answer& answer)
{
    // Say it once per change of outcome, so that a client that stays offline does not fill the log.
    if (answer.outcome == m_lastOutcome)
        return;

    m_lastOutcome = answer.outcome;

    switch (answer.outcome)
    {
    case Source::Outcome::received:
        VTLogger::writeToLog ("Feature flags: flag set received", LogLevel::Info);
        break;
    case Source::Outcome::rejected:
    case Source::Outcome::failed:
        VTLogger::writeToLog ("Feature flags: " + answer.error, LogLevel::Error);
        break;
    }
}
