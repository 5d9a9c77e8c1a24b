/*
 * Probes one address with libcurl on a thread of its own and turns the outcome into a single
 * online flag. A timer tick starts the thread, run performs one request, and only a changed
 * outcome is stored, sets the timer period anew and is posted to the listeners. The probe address
 * lives outside the instance under its own lock, so it can be set before a checker exists.
 */
#include "server/OnlineChecker.h"

#include "core/UrlPolicy.h"
#include "core/VTLogger.h"
#include "server/CurlShare.h"
#include "server/VTHttp.h"

const juce::String OnlineChecker::DEFAULT_PROBE_ADDRESS { "https://connectivity-check.example/" };

namespace
{
constexpr long probeTimeoutSeconds = 30;

juce::CriticalSection probeAddressLock;
juce::String probeAddress { OnlineChecker::DEFAULT_PROBE_ADDRESS };
} // namespace

JUCE_IMPLEMENT_SINGLETON (OnlineChecker)

OnlineChecker::OnlineChecker() : juce::Thread ("OnlineCheckThread")
{
}

OnlineChecker::~OnlineChecker()
{
    // Cleared first, so that removeListenerWithoutCreating finds no instance from here on. The
    // timer stops before the thread, since a later tick could start it again.
    clearSingletonInstance();
    stopTimer();
    // A probe in progress sees the exit request through its progress function and ends at once.
    stopThread (-1);
}

void OnlineChecker::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void OnlineChecker::removeListenerWithoutCreating (Listener* listener)
{
    if (auto* checker = getInstanceWithoutCreating())
        checker->m_listeners.remove (listener);
}

void OnlineChecker::setOnlineWithoutNotifying (bool online)
{
    m_online = online;
}

void OnlineChecker::postCurrentState()
{
    m_listeners.callAsync (&Listener::onlineStateChanged, isOnline());
}

void OnlineChecker::setProbeAddress (const juce::String& url)
{
    const juce::ScopedLock sl (probeAddressLock);
    probeAddress = url;
}

juce::String OnlineChecker::getProbeAddress()
{
    // Copied under the lock, so a running probe keeps its address while another thread sets a new
    // one.
    const juce::ScopedLock sl (probeAddressLock);
    return probeAddress;
}

void OnlineChecker::timerCallback()
{
    startThread();
}

void OnlineChecker::run()
{
    // A missing handle leaves this false, so it counts as offline too.
    bool online = false;

    if (auto* handle = CurlShare::getInstance()->getCurlOnlineHandle())
    {
        const auto address = getProbeAddress();

        // Plain http goes to this machine only; any other refused address reads as offline.
        if (UrlPolicy::isAllowed (address))
        {
            curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8());
            curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, probeTimeoutSeconds);
            curl_easy_setopt (handle, CURLOPT_TIMEOUT, probeTimeoutSeconds);
            curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, staticCurlProgress);
            curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &VTHttpProgress::null);

            const auto result = curl_easy_perform (handle);

            if (VTLogger::currentLogLevel.load() == LogLevel::TracePlus)
                writeLog (handle, address, result, {});

            online = result == CURLE_OK;
        }

        // Handed back: the share may now clean it up at its end.
        CurlShare::releaseHandle (handle);
    }

    // An unchanged result leaves the timer as it is. When a probe fails while online, the flag
    // turns false, the period goes from 5000 to 3000 ms and false is posted.
    if (threadShouldExit() || online == m_online.load())
        return;

    m_online = online;
    startTimer (online ? onlinePeriodMs : offlinePeriodMs);
    m_listeners.callAsync (&Listener::onlineStateChanged, online);
}
