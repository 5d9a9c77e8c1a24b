#include "server/CurlShare.h"

#include "core/CurlRules.h"
#include "core/VTLogger.h"
#include "server/LogRedaction.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

std::mutex CURL_SH_LOCK[7];

namespace
{
// Guards m_curlLogEnabled, m_logFile and the singleton pointer as the debug function sees them. It lives
// for the whole process so that a handle still running while CurlShare goes never finds it destroyed.
// Lock order: this lock before the handle registry's; libcurl's share locks may be held when the debug
// function takes it, so no libcurl call that could log is made while holding it.
std::mutex& logMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

/** Taken by the destructor before anything else, and by releaseHandle while it reads the instance and unregisters
    its handle, so that a release finds the share either whole or gone, never half-destroyed. First in the lock
    order; lives for the whole process. */
std::mutex& lifetimeMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

/** The easy handles bound to a share handle not cleaned up yet. libcurl refuses to clean up a share handle that an
    easy handle still uses (CURLSHE_IN_USE) and then keeps it for good: a share handle whose CurlShare has gone
    while easy handles used it is cleaned up after the last of them has been. */
struct ShareHandleUsers
{
    int easyHandles = 0;
    bool ownerGone = false;
};

/** Every share handle not cleaned up yet, and the share handle each bound easy handle uses. Guarded by
    bindingMutex(), taken last and never held across a libcurl call; both live for the whole process. */
struct Bindings
{
    std::unordered_map<CURLSH*, ShareHandleUsers> shares;
    std::unordered_map<CURL*, CURLSH*> boundTo;
};

std::mutex& bindingMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

Bindings& bindings()
{
    static auto* all = new Bindings();
    return *all;
}

CURLSH* newShareHandle()
{
    auto* shareHandle = curl_share_init();

    if (shareHandle != nullptr)
    {
        const std::lock_guard<std::mutex> lock (bindingMutex());
        bindings().shares[shareHandle] = {};
    }

    return shareHandle;
}

/** Cleans up a share handle no easy handle uses any more; one libcurl still refuses stays counted and is logged. */
void cleanUpShareHandle (CURLSH* shareHandle)
{
    const auto result = curl_share_cleanup (shareHandle);

    if (result != CURLSHE_OK)
    {
        VTLogger::writeToLog ("The curl share handle could not be cleaned up: " + juce::String (curl_share_strerror (result)),
                              LogLevel::Error);
        return;
    }

    const std::lock_guard<std::mutex> lock (bindingMutex());
    bindings().shares.erase (shareHandle);
}

void bindToShare (CURL* handle, CURLSH* shareHandle)
{
    {
        const std::lock_guard<std::mutex> lock (bindingMutex());
        ++bindings().shares[shareHandle].easyHandles;
        bindings().boundTo[handle] = shareHandle;
    }

    curl_easy_setopt (handle, CURLOPT_SHARE, shareHandle);
}

/** Cleans up the easy handle, then the share handle it was bound to when that one's CurlShare has gone and this
    was its last easy handle. */
void cleanUpEasyHandle (CURL* handle)
{
    // The binding is taken out before the clean-up: once cleaned up, the address may come back for a new handle.
    CURLSH* shareHandle = nullptr;
    {
        const std::lock_guard<std::mutex> lock (bindingMutex());
        auto& boundTo = bindings().boundTo;

        if (const auto found = boundTo.find (handle); found != boundTo.end())
        {
            shareHandle = found->second;
            boundTo.erase (found);
        }
    }

    // The easy handle first: until it is cleaned up, it uses the share handle.
    curl_easy_cleanup (handle);

    if (shareHandle == nullptr)
        return;

    bool lastUser = false;
    {
        const std::lock_guard<std::mutex> lock (bindingMutex());
        auto& users = bindings().shares[shareHandle];
        lastUser = --users.easyHandles == 0 && users.ownerGone;
    }

    if (lastUser)
        cleanUpShareHandle (shareHandle);
}

/** The share handle's CurlShare goes: the share handle is cleaned up now, or by the last easy handle using it. */
void releaseShareHandle (CURLSH* shareHandle)
{
    bool unused = false;
    {
        const std::lock_guard<std::mutex> lock (bindingMutex());
        auto& users = bindings().shares[shareHandle];
        users.ownerGone = true;
        unused = users.easyHandles == 0;
    }

    if (unused)
        cleanUpShareHandle (shareHandle);
}

juce::String prefixLines (const juce::String& text, const juce::String& prefix)
{
    juce::StringArray lines;
    lines.addLines (text);
    lines.removeEmptyStrings();

    juce::String result;
    for (const auto& line : lines)
        result << prefix << line << "\n";
    return result;
}
} // namespace

// libcurl calls these from C: they must not throw (a mutex that cannot be locked ends the process).
void lockCurl (CURL*, curl_lock_data data, curl_lock_access, void*) noexcept
{
    CURL_SH_LOCK[data].lock();
}

void unlockCurl (CURL*, curl_lock_data data, void*) noexcept
{
    CURL_SH_LOCK[data].unlock();
}

bool CurlShare::isCurlGlobalInited = false;

JUCE_IMPLEMENT_SINGLETON (CurlShare)

CurlShare::CurlShare()
{
    if (!isCurlGlobalInited)
    {
        isCurlGlobalInited = true;
        curl_global_init (CURL_GLOBAL_ALL);
    }

    if (m_shareHandle == nullptr)
    {
        m_shareHandle = newShareHandle();
        curl_share_setopt (m_shareHandle, CURLSHOPT_LOCKFUNC, lockCurl);
        curl_share_setopt (m_shareHandle, CURLSHOPT_UNLOCKFUNC, unlockCurl);
        curl_share_setopt (m_shareHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt (m_shareHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt (m_shareHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
}

CurlShare::~CurlShare()
{
    const std::lock_guard<std::mutex> lifetime (lifetimeMutex());
    FILE* logFile = nullptr;
    CURL* idleProbe = nullptr;
    {
        const std::lock_guard<std::mutex> lock (logMutex());

        // Only the current share writes the curl log: this one's file closes now.
        std::swap (logFile, m_logFile);

        {
            // Handles still running elsewhere are cleaned up by their releases, the probe's permanent handle too
            // while the probe has it.
            const juce::ScopedLock handlesLock (m_handles.getLock());

            if (!m_onlineHandleInUse)
                idleProbe = std::exchange (m_onlineHandle, nullptr);

            m_handles.clear();
        }

        clearSingletonInstance();
    }

    if (idleProbe != nullptr)
        cleanUpEasyHandle (idleProbe);

    if (logFile != nullptr)
        std::fclose (logFile);

    if (m_shareHandle != nullptr)
        releaseShareHandle (m_shareHandle);
}

void CurlShare::setCertificateAuthorities (const juce::File& pemFile)
{
    const juce::ScopedLock sl (m_handles.getLock());
    m_certificateAuthorities = pemFile == juce::File() ? juce::String() : pemFile.getFullPathName();
}

CURL* CurlShare::newEasyHandle()
{
    // Plain http is refused before any transfer starts unless it goes to this machine (UrlPolicy); the
    // rules of every handle (signals, protocols, proxies) come from the one place that makes them.
    auto* handle = CurlRules::newEasyHandle();

    if (handle != nullptr)
    {
        const juce::ScopedLock sl (m_handles.getLock());

        if (m_certificateAuthorities.isNotEmpty())
            curl_easy_setopt (handle, CURLOPT_CAINFO, m_certificateAuthorities.toRawUTF8());
    }

    return handle;
}

CURL* CurlShare::registeredRequestHandle (bool shared)
{
    auto* handle = newEasyHandle();

    if (handle == nullptr)
        return nullptr;

    if (shared && m_shareHandle != nullptr)
        bindToShare (handle, m_shareHandle);

    curl_easy_setopt (handle, CURLOPT_ACCEPT_ENCODING, "");

    if (isCurlLogEnabled())
        setVerbose (handle, true);

    m_handles.add (handle);
    return handle;
}

CURL* CurlShare::getCurlHandle()
{
    return registeredRequestHandle (true);
}

CURL* CurlShare::getUnsharedCurlHandle()
{
    return registeredRequestHandle (false);
}

CURL* CurlShare::getCurlOnlineHandle()
{
    // Read before the registry lock: the log lock comes first in the lock order.
    const bool logEnabled = isCurlLogEnabled();
    const LogLevel level = VTLogger::currentLogLevel;

    // Request threads compare their handles with the probe's in releaseHandle: the probe handle is made
    // and read under the registry's lock.
    const juce::ScopedLock sl (m_handles.getLock());
    const bool created = m_onlineHandle == nullptr;

    if (created)
    {
        auto* handle = newEasyHandle();

        if (handle == nullptr)
            return nullptr;

        curl_easy_setopt (handle, CURLOPT_NOBODY, 1L);
        m_onlineHandle = handle;
        m_handles.add (handle);
    }

    m_onlineHandleInUse = true;

    // The probe runs every few seconds: it writes to the curl log only at the most detailed level.
    if (level != m_onlineHandleLevel || created)
    {
        m_onlineHandleLevel = level;
        setVerbose (m_onlineHandle, logEnabled && level == LogLevel::TracePlus);
    }

    return m_onlineHandle;
}

void CurlShare::releaseHandle (CURL* handle)
{
    if (handle == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lifetime (lifetimeMutex());

        if (auto* share = getInstanceWithoutCreating())
        {
            const juce::ScopedLock sl (share->m_handles.getLock());

            if (handle == share->m_onlineHandle)
            {
                share->m_onlineHandleInUse = false;
                return;
            }

            share->m_handles.removeAllInstancesOf (handle);
        }
    }

    if (auto* hook = releaseHook.load())
        hook (handle);

    // Outside every lock: a handle that logs as it closes takes the log lock. A handle of a share deleted since
    // (or of none) is cleaned up the same way.
    cleanUpEasyHandle (handle);
}

int CurlShare::getNumShareHandles()
{
    const std::lock_guard<std::mutex> lock (bindingMutex());
    return (int)bindings().shares.size();
}

bool CurlShare::isCurlLogEnabled() const
{
    const std::lock_guard<std::mutex> lock (logMutex());
    return m_curlLogEnabled;
}

void CurlShare::setVerbose (CURL* handle, bool verbose)
{
    curl_easy_setopt (handle, CURLOPT_DEBUGFUNCTION, verbose ? debugCallback : nullptr);
    curl_easy_setopt (handle, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt (handle, CURLOPT_VERBOSE, verbose ? 1L : 0L);
}

void CurlShare::setCurlLog (bool enabled, const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (logMutex());

    if (enabled == m_curlLogEnabled)
        return;

    if (m_logFile != nullptr)
    {
        std::fclose (m_logFile);
        m_logFile = nullptr;
    }

    m_curlLogEnabled = enabled;

    if (!enabled)
        return;

    // Only the user may read the log: it holds the addresses and answers of every request.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod (fd, 0600); // an existing file keeps its old mode through open()
    m_logFile = ::fdopen (fd, "wb");
    if (m_logFile == nullptr)
        ::close (fd);
}

int CurlShare::debugCallback (CURL* handle, curl_infotype type, char* data, size_t size, void* userData) noexcept
{
    // Called from libcurl's C code: nothing may be thrown through it (a failed allocation loses the line).
    try
    {
        writeDebugLine (handle, type, data, size, userData);
    }
    catch (...)
    {
    }

    return 0;
}

void CurlShare::writeDebugLine (CURL*, curl_infotype type, char* data, size_t size, void*)
{
    const auto received = [&] { return juce::String::fromUTF8 (data, (int)size); };
    juce::String text;

    switch (type)
    {
    // Info lines carry headers too: over HTTP/2 libcurl writes each request header as "[name: value]".
    case CURLINFO_TEXT:
        text = prefixLines (LogRedaction::headers (received()), "* ");
        break;
    case CURLINFO_HEADER_OUT:
        text = prefixLines (LogRedaction::headers (received()), "> ");
        break;
    case CURLINFO_HEADER_IN:
        text = prefixLines (LogRedaction::headers (received()), "< ");
        break;
    // Bodies may carry passwords and tokens: only their sizes are logged.
    case CURLINFO_DATA_OUT:
        text = "> [" + juce::String ((juce::int64)size) + " bytes of data]\n";
        break;
    case CURLINFO_DATA_IN:
        text = "< [" + juce::String ((juce::int64)size) + " bytes of data]\n";
        break;
    default:
        return;
    }

    const std::lock_guard<std::mutex> lock (logMutex());
    auto* share = getInstanceWithoutCreating();

    if (share == nullptr || !share->m_curlLogEnabled)
        return;

    auto* out = share->m_logFile != nullptr ? share->m_logFile : stderr;
    std::fputs (text.toRawUTF8(), out);
    std::fflush (out);
}
