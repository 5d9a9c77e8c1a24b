#pragma once

#include "core/Appcast.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class VTRLUpdaterDelegate;

/** Looks for newer versions of the application: reads the update feed, orders its versions with the
    delegate's comparator and tells the user when one is newer than the running version. It never
    downloads or runs anything: the feed is all it reads.

    Checks run on the thread "ApplicationUpdater"; the delegate and the user hear of the result on the
    message thread. Configure and start it on the message thread. */
class ApplicationUpdater : private juce::Thread, private juce::Timer, public juce::DeletedAtShutdown
{
public:
    /** The feed's path on the update host. */
    static const juce::String FEED_PATH;

    /** The largest feed read; a longer answer counts as a failed check. */
    static constexpr size_t maxFeedBytes = 1024 * 1024;

    ~ApplicationUpdater() override;

    /** The feed's address for an update host such as "https://updates.velkora.example/". */
    static juce::String feedURLForHost (const juce::String& host);

    void setDelegate (VTRLUpdaterDelegate* delegate);
    void setFeedURL (const juce::String& url);
    juce::String getFeedURL() const;

    /** The running version that the feed's versions are compared with (the application's version by default). */
    void setHostVersion (const juce::String& version);
    juce::String getHostVersion() const;

    /** Seconds between background checks. */
    void setUpdateCheckInterval (int seconds);
    int getUpdateCheckInterval() const { return m_intervalSeconds; }

    /** Checks now and then every interval; the user hears only of a newer version, once per version. */
    void checkForUpdatesInBackground();

    /** A check the user asked for: the user hears the outcome whatever it is. */
    void checkForUpdates();

    /** Whether a check is asked for or under way. */
    bool isChecking() const { return m_requested.load() || m_checking.load(); }

    /** Shows the user a short message (a desktop notification by default). Message thread. */
    std::function<void (const juce::String& title, const juce::String& text)> tellUser;

    JUCE_DECLARE_SINGLETON (ApplicationUpdater, false)
    JUCE_DECLARE_NON_COPYABLE (ApplicationUpdater)

private:
    ApplicationUpdater();

    void run() override;
    void timerCallback() override;
    void startCheck (bool userStarted);

    /** Hands the outcome of a check to the delegate and the user (message thread). */
    void finishCheck (std::optional<Appcast> appcast, const juce::String& error, bool userStarted);

    juce::WeakReference<ApplicationUpdater> m_self;
    mutable juce::CriticalSection m_lock;
    VTRLUpdaterDelegate* m_delegate = nullptr;
    juce::String m_feedURL;
    juce::String m_hostVersion;
    int m_intervalSeconds = 3600;
    std::atomic<bool> m_requested { false }, m_userStarted { false }, m_checking { false };
    /** The newest version the user has been told of, so that background checks tell it once. */
    juce::String m_announcedVersion;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ApplicationUpdater)
};
