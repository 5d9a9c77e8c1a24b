#pragma once

#include "core/VTLogger.h"

#include <juce_events/juce_events.h>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

/** One mutex per kind of data that libcurl's share interface guards (curl_lock_data 0 to 6). */
extern std::mutex CURL_SH_LOCK[7];

/** The share handle's lock callback: locks CURL_SH_LOCK[data]. */
void lockCurl (CURL* handle, curl_lock_data data, curl_lock_access access, void* userData) noexcept;

/** The share handle's unlock callback: unlocks CURL_SH_LOCK[data]. */
void unlockCurl (CURL* handle, curl_lock_data data, void* userData) noexcept;

/** The process-wide libcurl state of plain transfers: the share handle (DNS cache, cookies, TLS sessions),
    the connectivity probe's permanent handle, the curl log and the registry of live easy handles.

    The curl log is written by our own debug function, never by libcurl straight into the file, so that
    headers are redacted, bodies are left out, and switching the log off can close the file at once:
    the function writes only under the log lock and only while the log is on. */
class CurlShare : public juce::DeletedAtShutdown
{
public:
    ~CurlShare() override;

    /** A new easy handle bound to the share handle and registered; null when libcurl cannot create one. */
    CURL* getCurlHandle();

    /** The connectivity probe's permanent HEAD handle, created and registered on first use; its verbose
        output follows the log level (only at TracePlus while the curl log is on). In use by the probe from
        here until the probe hands it back through releaseHandle. */
    CURL* getCurlOnlineHandle();

    /** A new registered easy handle that is not bound to the share handle (the multipart post shares no
        DNS cache, cookies or TLS sessions); null when libcurl cannot create one. */
    CURL* getUnsharedCurlHandle();

    /** The release step after a transfer: unregisters and cleans up any handle but the probe's, which stays
        registered and is only marked as no longer in use. The last handle of a share deleted meanwhile takes
        that share's handle with it. */
    static void releaseHandle (CURL* handle);

    /** Switches the curl log; switching it on empties the file. Nothing happens when the state is unchanged. */
    void setCurlLog (bool enabled, const juce::File& file);

    /** Whether the curl log is on. */
    bool isCurlLogEnabled() const;

    /** The number of registered handles. */
    int getNumHandles() const { return m_handles.size(); }

    /** The number of libcurl share handles made in this process and not yet cleaned up, whichever CurlShare
        made them. */
    static int getNumShareHandles();

    /** Called by releaseHandle on the releasing thread once the handle has left the registry and before it is
        cleaned up; null but in tests, which hold a request thread at that point. */
    static inline std::atomic<void (*) (CURL*)> releaseHook { nullptr };

    /** Verifies servers against the certificates of this PEM file in place of the system's, for a local
        server with a certificate of its own; an empty file returns to the system's. Applies to handles
        made afterwards. */
    void setCertificateAuthorities (const juce::File& pemFile);

    /** The permanent easy handle of the connectivity probe, null until first asked for; guarded by the
        registry's lock (m_handles.getLock()). */
    CURL* m_onlineHandle = nullptr;
    /** Whether the probe has its handle (from getCurlOnlineHandle to releaseHandle); guarded as the handle. */
    bool m_onlineHandleInUse = false;
    /** The libcurl share handle. */
    CURLSH* m_shareHandle = nullptr;
    /** The open curl log file, or null; guarded by the log lock. */
    FILE* m_logFile = nullptr;
    /** Whether the curl log is on; guarded by the log lock. */
    bool m_curlLogEnabled = false;
    /** Every easy handle created through this class and not yet released. */
    juce::Array<void*, juce::CriticalSection> m_handles;

    JUCE_DECLARE_SINGLETON (CurlShare, false)
    JUCE_DECLARE_NON_COPYABLE (CurlShare)

private:
    CurlShare();

    /** A bare easy handle with the rules every handle carries (CurlRules) and the certificate file. */
    CURL* newEasyHandle();
    /** A request handle: optionally bound to the share handle, every content encoding accepted, the curl
        log applied, registered. */
    CURL* registeredRequestHandle (bool shared);

    static int debugCallback (CURL* handle, curl_infotype type, char* data, size_t size, void* userData) noexcept;
    static void writeDebugLine (CURL* handle, curl_infotype type, char* data, size_t size, void* userData);
    void setVerbose (CURL* handle, bool verbose);

    static bool isCurlGlobalInited;

    /** The log level the probe handle's verbose setting was last made for; guarded by the registry's lock. */
    LogLevel m_onlineHandleLevel = LogLevel::None;
    /** The PEM file of setCertificateAuthorities, or empty; guarded by the registry's lock. */
    juce::String m_certificateAuthorities;
};
