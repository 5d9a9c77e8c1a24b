/*
 * Fetches the update feed on a worker thread and judges it on the message thread. Timer ticks and
 * user requests both end in startCheck(), which sets atomic flags and wakes run(); run() downloads
 * and parses the feed, then posts the outcome to finishCheck(). There the delegate sees the feed
 * first, the newest item is chosen and compared with the host version, and the user may be told.
 * m_lock guards the delegate pointer, the feed address and the host version, which are copied out
 * before use.
 */
#include "server/ApplicationUpdater.h"

#include "core/VTLogger.h"
#include "core/VTNotificationCenter.h"
#include "core/VTRLUpdaterDelegate.h"
#include "server/VTHttp.h"

#include <VTVersion.h>

const juce::String ApplicationUpdater::FEED_PATH { "update/appcast_harbex_mac.xml" };

namespace
{
/** The version as the user reads it: without build metadata. */
juce::String displayForm (const juce::String& version)
{
    // Text without a "+" comes back whole: "2.1.0+45" gives "2.1.0", and "2.1.0" stays as it is.
    return version.upToFirstOccurrenceOf ("+", false, false);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (ApplicationUpdater)

ApplicationUpdater::ApplicationUpdater() : juce::Thread ("ApplicationUpdater"), m_hostVersion (VT_APP_VERSION)
{
    // Made before the thread starts, so that run() only has to copy an existing weak reference.
    m_self = this;
    tellUser
        = [] (const juce::String& title, const juce::String& text) { VTNotificationCenter::displayMessage (title, text, {}, 0); };
    startThread();
}

ApplicationUpdater::~ApplicationUpdater()
{
    clearSingletonInstance();
    stopTimer();

    // A feed request in progress sees the exit request through its progress function and ends at once.
    signalThreadShouldExit();
    notify();
    // Waits without a time limit: run() uses members that are destroyed after this.
    stopThread (-1);
}

juce::String ApplicationUpdater::feedURLForHost (const juce::String& host)
{
    return (host.endsWithChar ('/') ? host : host + "/") + FEED_PATH;
}

void ApplicationUpdater::setDelegate (VTRLUpdaterDelegate* delegate)
{
    const juce::ScopedLock sl (m_lock);
    m_delegate = delegate;
}

void ApplicationUpdater::setFeedURL (const juce::String& url)
{
    const juce::ScopedLock sl (m_lock);
    m_feedURL = url;
}

juce::String ApplicationUpdater::getFeedURL() const
{
    const juce::ScopedLock sl (m_lock);
    return m_feedURL;
}

void ApplicationUpdater::setHostVersion (const juce::String& version)
{
    const juce::ScopedLock sl (m_lock);
    m_hostVersion = version;
}

juce::String ApplicationUpdater::getHostVersion() const
{
    const juce::ScopedLock sl (m_lock);
    return m_hostVersion;
}

void ApplicationUpdater::setUpdateCheckInterval (int seconds)
{
    m_intervalSeconds = juce::jmax (1, seconds);

    // Restarts only a running timer, so that setting the interval alone never begins background
    // checks.
    if (isTimerRunning())
        startTimer (m_intervalSeconds * 1000);
}

void ApplicationUpdater::checkForUpdatesInBackground()
{
    startCheck (false);
    startTimer (m_intervalSeconds * 1000);
}

void ApplicationUpdater::checkForUpdates()
{
    startCheck (true);
}

void ApplicationUpdater::timerCallback()
{
    startCheck (false);
}

void ApplicationUpdater::startCheck (bool userStarted)
{
    // Set before m_requested because run() takes the flags in the opposite order: a request it
    // sees has its user flag in place. A background request never clears the flag, so merging with
    // one doesn't silence the user's check.
    if (userStarted)
        m_userStarted = true;

    // A request that arrives during a check makes one more check after it.
    m_requested = true;
    notify();
}

void ApplicationUpdater::run()
{
    while (!threadShouldExit())
    {
        // Cleared before the download, so that three requests arriving during it leave the flag
        // set and cause one further check. A notify() that comes just before wait() is remembered
        // and ends that wait at once.
        if (!m_requested.exchange (false))
        {
            wait (-1);
            continue;
        }

        m_checking = true;
        const bool userStarted = m_userStarted.exchange (false);
        const auto url = getFeedURL();
        std::optional<Appcast> appcast;
        juce::String error;

        try
        {
            // The size is measured in UTF-8 bytes before parsing: 1048576 bytes still pass,
            // 1048577 fail.
            if (url.isEmpty())
                error = "no feed address is set";
            else if (const auto text = VTHttp::request ("GET", url, {}, {}, &VTHttpProgress::null);
                     text.getNumBytesAsUTF8() > maxFeedBytes)
                error = "the feed is larger than " + juce::String (maxFeedBytes) + " bytes";
            else
                appcast = Appcast::parse (text, error);
        }
        catch (const VTHttp::HttpException& exception)
        {
            error = juce::String (exception.code) + " " + exception.message;
        }

        if (threadShouldExit())
            break;

        // The message may be delivered after the updater has been deleted; the weak reference is
        // then null and the outcome is dropped.
        juce::MessageManager::callAsync (
            [self = m_self, appcast = std::move (appcast), error, userStarted]
            {
                if (auto* updater = self.get())
                    updater->finishCheck (appcast, error, userStarted);
            });

        m_checking = false;
    }

    m_checking = false;
}

void ApplicationUpdater::finishCheck (std::optional<Appcast> appcast, const juce::String& error, bool userStarted)
{
    const juce::String appName (VT_APP_NAME);

    if (!appcast.has_value())
    {
        // A failure reaches the log either way, but the user only after a check they started; the
        // delegate isn't called.
        VTLogger::writeToLog ("Update check failed: " + error, LogLevel::Error);

        if (userStarted && tellUser)
            tellUser ("Update check failed", "The update information for " + appName + " could not be read.");

        return;
    }

    const VTRLVersionComparator fallbackComparator;
    const VTRLUpdaterDelegate* delegate = nullptr;
    {
        const juce::ScopedLock sl (m_lock);
        delegate = m_delegate;
    }

    if (delegate != nullptr)
        delegate->didFinishLoadingAppcast (this, *appcast);

    const auto& comparator = delegate != nullptr ? delegate->versionComparatorForUpdater (this) : fallbackComparator;
    const AppcastItem* newest = nullptr;

    // Items without a version are skipped. Only a strictly higher version replaces the current
    // choice, so of two equal ones the earlier in the feed stays.
    for (const auto& item : appcast->items)
        if (item.versionString.has_value()
            && (newest == nullptr
                || comparator.compareVersion (newest->versionString, item.versionString) == VTRLVersionComparator::ascending))
            newest = &item;

    const auto hostVersion = getHostVersion();

    if (newest != nullptr && comparator.compareVersion (hostVersion, newest->versionString) == VTRLVersionComparator::ascending)
    {
        const auto& version = *newest->versionString;
        const auto shown = newest->displayVersionString.isNotEmpty() ? newest->displayVersionString : displayForm (version);
        VTLogger::writeToLog ("A newer version is available: " + version, LogLevel::Info);

        // A background check stays quiet about the version announced last, while a user's check
        // repeats it. The full version is compared, so "2.1.0+46" is announced after "2.1.0+45"
        // even though both may be shown as "2.1.0".
        if ((userStarted || version != m_announcedVersion) && tellUser)
            tellUser ("A new version of " + appName + " is available",
                      appName + " " + shown + " is available; you have " + displayForm (hostVersion) + ".");

        m_announcedVersion = version;
        return;
    }

    // Reached when the host version is equal or higher, and also when no item in the feed has a
    // version.
    if (userStarted && tellUser)
        tellUser (appName + " is up to date", "No newer version than " + displayForm (hostVersion) + " is available.");
}
