#pragma once

#include "core/VTMap.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** Tells whether the machine can reach the network: one HEAD request on its own thread, repeated by a
    timer (every 5 s while online, every 3 s while offline), with each change posted to the listeners on
    the message thread. */
class OnlineChecker : public juce::Thread, public juce::Timer, public juce::DeletedAtShutdown
{
public:
    /** Receives every change of the online state, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onlineStateChanged (bool online) = 0;
    };

    ~OnlineChecker() override;

    /** The last probe's result; true until a probe has found otherwise. Callable from any thread. */
    bool isOnline() const { return m_online.load(); }

    /** Sets the state without telling the listeners: the application marks the machine offline this way
        after a sign-in request failed. The next probe that finds otherwise tells them as usual. */
    void setOnlineWithoutNotifying (bool online);

    /** Posts the current state once more to every listener, on the message thread; nothing is probed. */
    void postCurrentState();

    /** Adds a listener (null and duplicates ignored). */
    void addListener (Listener* listener);

    /** Removes the listener if the checker exists; never creates it. */
    static void removeListenerWithoutCreating (Listener* listener);

    /** The address the probe asks: a full URL. The API environment sets it when it loads. */
    static void setProbeAddress (const juce::String& url);
    static juce::String getProbeAddress();

    /** The probe address used when no environment names one. */
    static const juce::String DEFAULT_PROBE_ADDRESS;

    /** Timer period while online and while offline, in milliseconds. */
    static constexpr int onlinePeriodMs = 5000;
    static constexpr int offlinePeriodMs = 3000;

    /** The probe, on "OnlineCheckThread". */
    void run() override;

    /** Starts one probe. */
    void timerCallback() override;

    JUCE_DECLARE_SINGLETON (OnlineChecker, false)
    JUCE_DECLARE_NON_COPYABLE (OnlineChecker)

private:
    OnlineChecker();

    std::atomic<bool> m_online { true };
    AsyncListenerList<Listener> m_listeners;
};
