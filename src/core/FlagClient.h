#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

/** A small client of the feature-flag service.

    It asks a flag source for the flag set of one user, answers string variations from the last set it has
    (or from a restored one), and keeps asking on its own thread at a fixed interval. Callbacks (status and
    per-flag changes) come on that thread; none comes after close() returns. */
class FlagClient : private juce::Thread
{
public:
    /** The client's status, as reported to the status callback. */
    enum Status : int
    {
        initializing = 0,
        /** Flags from the service have arrived. */
        ready = 1,
        /** The source refused the client (a wrong mobile key, a forbidden address). */
        failed = 2
    };

    /** What a flag listener is told about its flag. */
    enum FlagChange : int
    {
        changed = 0,
        deleted = 1
    };

    using StatusCallback = void (*) (int status);
    using FlagListener = void (*) (const char* key, int status);

    /** The user whose flags are asked for. */
    struct User
    {
        /** A named user; the empty key makes an anonymous user whose key the client chooses. */
        explicit User (const juce::String& key = {});

        /** Sets the custom attributes from a JSON object text, such as {"beta": "0"}; false (and no change)
            when the text is not an object. */
        bool setCustomAttributesJSON (const juce::String& json);

        juce::String key;
        bool anonymous = true;
        /** An object of attribute name to value; void when none is set. */
        juce::var customAttributes;
    };

    /** Answers the client's requests for a user's flag set. */
    class Source : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Source>;

        enum class Outcome
        {
            /** The flag set arrived. */
            received,
            /** The request was refused; asking again for the same user will not help. */
            rejected,
            /** No usable answer this time (no connection, a time-out, a server error). */
            failed
        };

        struct Answer
        {
            Outcome outcome = Outcome::failed;
            /** The flag set, an object of flag key to value, when received. */
            juce::var flags;
            /** What went wrong, for the log; never holds a secret. */
            juce::String error;
        };

        /** Asks for the user's flag set; shouldAbort is polled while waiting and ends the request early. */
        virtual Answer fetch (const juce::String& mobileKey, const User& user, const std::function<bool()>& shouldAbort) = 0;
    };

    /** How a client is made. */
    struct Config
    {
        /** The client-side key of the flag service project, sent with every request. */
        juce::String mobileKey;
        /** The address of the flag source (http only to a loopback host, else https). */
        juce::String flagsURL;
        /** How long the client waits before asking again. */
        int pollIntervalMs = 30000;
        /** Where the flags come from; none means the HTTP source at flagsURL. */
        Source::Ptr source;
    };

    /** A client that has not started yet. */
    explicit FlagClient (Config config);

    /** Closes the client. */
    ~FlagClient() override;

    /** Sets (or with nullptr clears) the function told about status changes. */
    void setStatusCallback (StatusCallback callback);

    /** Starts asking for the user's flags and returns once the first flag set has arrived, the source has
        refused, or maxWaitMs have passed; true when ready. Only the first call has an effect. */
    bool start (const User& user, int maxWaitMs);

    /** Whether flags from the service have arrived. */
    bool isInitialized() const;

    /** Answers from a flag set saved with saveFlags() until the service answers; false (and no change) when
        the text is not a flag set or the service has answered already. Flag listeners are not told. */
    bool restoreFlags (const juce::String& savedFlags);

    /** Asks for the flags of another user now; the flags in hand stay until the answer arrives. */
    void identify (const User& user);

    /** Calls the listener (on the client's thread) whenever the value of that flag changes. */
    void registerFlagListener (const juce::String& key, FlagListener listener);

    /** Removes a listener registered for that key. */
    void unregisterFlagListener (const juce::String& key, FlagListener listener);

    /** The whole flag set as one-line JSON, keys in order; "{}" when there is none. */
    juce::String saveFlags() const;

    /** Copies the flag's value (at most bufferSize - 1 bytes, cut at a character boundary, NUL-terminated)
        into the buffer, or the fallback when the flag is unknown or its value is not a string. */
    void stringVariation (const char* key, const char* fallback, char* buffer, size_t bufferSize) const;

    /** Stops the client's thread; no callback arrives after this returns. */
    void close();

private:
    using FlagSet = std::map<std::string, juce::var, std::less<>>;

    void run() override;
    void applyFlags (const juce::var& flags);
    void reportStatus (int status);
    void logOutcome (const Source::Answer& answer);
    User resolved (const User& user) const;

    const Config m_config;
    const Source::Ptr m_source;
    const juce::String m_anonymousKey;

    mutable std::shared_mutex m_flagsLock;
    FlagSet m_flags;

    juce::CriticalSection m_userLock;
    User m_user;
    juce::uint64 m_generation = 0;

    juce::CriticalSection m_listenersLock;
    std::multimap<juce::String, FlagListener> m_flagListeners;

    std::atomic<StatusCallback> m_statusCallback { nullptr };
    std::atomic<bool> m_ready { false }, m_started { false }, m_closed { false };
    juce::WaitableEvent m_firstAnswer { true };
    Source::Outcome m_lastOutcome = Source::Outcome::received;

    JUCE_DECLARE_NON_COPYABLE (FlagClient)
};
