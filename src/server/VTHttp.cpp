/*
 * Performs form-encoded HTTP requests through libcurl and turns failures into HttpException. A
 * request checks its URL, takes a handle, applies the shared transfer options and blocks until the
 * transfer ends; libcurl meanwhile calls back into the write and progress functions here. The
 * callbacks report refusal or cancellation through their return values, which throwIfFailed later
 * translates into an exception. Time limits are shared by all threads and copied under a spin
 * lock. Log texts pass through LogRedaction before they are written.
 */
#include "server/VTHttp.h"

#include "core/UrlPolicy.h"
#include "core/VTLogger.h"
#include "server/CurlShare.h"
#include "server/LogRedaction.h"

#include <VTVersion.h>

#include <cstdio>
#include <cstring>

const juce::String USER_AGENT { juce::String (VT_APP_NAME) + "/" + VT_APP_VERSION };

// Empty until assigned, which throwIfFailed tests for. It is read without a lock, so assign it
// before requests run on other threads.
std::function<void()> VTHttp::m_checkOnlineHandler;

namespace
{
// Guards the whole struct, so that a reader gets a copy from one setTimeLimits call and not a mix
// of two.
juce::SpinLock timeLimitsLock;
VTHttp::TimeLimits timeLimits;

// Lets callers skip building costly log texts when the level is filtered out.
bool logs (LogLevel level)
{
    return VTLogger::currentLogLevel.load() <= level;
}

// The answer of a REST transfer: as writeCallback, into a stream whose buffer grows geometrically (answers of
// some megabytes would otherwise be copied again at every piece).
size_t writeAnswer (void* data, size_t size, size_t count, void* stream) noexcept
{
    const auto bytes = size * count;
    auto* answer = static_cast<juce::MemoryOutputStream*> (stream);

    // Claiming the bytes as taken discards them and lets the transfer go on; a smaller count would
    // end it with a write error.
    if (answer == nullptr || data == nullptr)
        return bytes;

    // Subtracting from the limit avoids an overflowing sum. With 67,108,860 of the 67,108,864
    // bytes held, a piece of 4 fits and a piece of 5 returns 0, which libcurl reports as
    // CURLE_WRITE_ERROR. An empty piece also returns 0, but that equals its size and is no error.
    if (bytes == 0 || bytes > VTHttp::maxAnswerBytes - juce::jmin (answer->getDataSize(), VTHttp::maxAnswerBytes))
        return 0;

    try
    {
        // Past a megabyte the stream would grow a megabyte at a time: grow it by doubling instead.
        const auto needed = answer->getDataSize() + bytes;

        // Grows when the new size crosses a power of two: from 1 MiB held, a 16 KiB piece reserves
        // 2 MiB, and later pieces need no new reservation until 2 MiB is passed. The casts to int
        // fit because the check above keeps the size within 64 MiB.
        if (needed > 1024 * 1024 && juce::nextPowerOfTwo ((int)needed) != juce::nextPowerOfTwo ((int)answer->getDataSize()))
            answer->preallocate ((size_t)juce::nextPowerOfTwo ((int)needed));

        return answer->write (data, bytes) ? bytes : 0;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace

VTHttp::HttpException::HttpException (int codeToUse, const juce::String& messageToUse) : code (codeToUse), message (messageToUse)
{
}

void VTHttp::checkUrlAllowed (const juce::String& url)
{
    // Verdicts other than refused pass, including the one for a text that is no URL.
    if (UrlPolicy::check (url) != UrlPolicy::Verdict::refused)
        return;

    VTLogger::writeToLog ({ "Refused url (plain http is only for this machine): ", LogRedaction::urls (url) }, LogLevel::Error);
    throw HttpException (CURLE_UNSUPPORTED_PROTOCOL, curl_easy_strerror (CURLE_UNSUPPORTED_PROTOCOL));
}

void VTHttp::setTimeLimits (const TimeLimits& limits)
{
    const juce::SpinLock::ScopedLockType sl (timeLimitsLock);
    timeLimits = limits;
}

VTHttp::TimeLimits VTHttp::getTimeLimits()
{
    const juce::SpinLock::ScopedLockType sl (timeLimitsLock);
    return timeLimits;
}

curl_slist* VTHttp::appendAuthorization (curl_slist* headers, const juce::String& token)
{
    if (token.isEmpty())
        return headers;

    // libcurl copies the string, so the temporary may go. The returned head must replace the
    // caller's pointer, since it is new when the list was null.
    return curl_slist_append (headers, ("Authorization: Bearer " + token).toRawUTF8());
}

// libcurl copies the URL and user agent but keeps plain pointers to the headers, the stream and
// the progress object: these must outlive the transfer. Numeric options are cast to long because
// curl_easy_setopt is variadic and reads exactly that type.
void VTHttp::setTransferOptions (CURL* handle, const juce::String& url, curl_slist* headers, juce::MemoryOutputStream& received,
                                 curl_xferinfo_callback progressFunction, VTHttpProgress* progress, int totalSeconds)
{
    const auto limits = getTimeLimits();

    curl_easy_setopt (handle, CURLOPT_USERAGENT, USER_AGENT.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, (long)limits.connectSeconds);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, (long)limits.lowSpeedSeconds);
    curl_easy_setopt (handle, CURLOPT_TIMEOUT, (long)totalSeconds);
    curl_easy_setopt (handle, CURLOPT_URL, url.toRawUTF8());
    // Refuses an answer whose announced length is already too large; writeAnswer counts the
    // decoded bytes, and so also catches answers that announce no length or unpack to more.
    curl_easy_setopt (handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)maxAnswerBytes);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeAnswer);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &received);
    // Progress is off by default in libcurl; without this line the progress function would not run
    // and a request could not be cancelled.
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, progressFunction);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, progress);
}

void VTHttp::throwIfFailed (CURLcode result)
{
    if (result == CURLE_OK)
        return;

    // The write callback refuses only what it cannot keep: an answer past the limit (or past the memory).
    if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED)
    {
        VTLogger::writeToLog ("Answer larger than " + juce::String ((juce::int64)maxAnswerBytes) + " bytes refused",
                              LogLevel::Error);
        throw HttpException (CURLE_FILESIZE_EXCEEDED, answerRefusedText);
    }

    // Cancelling says nothing about the connection, so it skips the handler but still throws. The
    // handler runs to its end before the exception leaves.
    if (result != CURLE_ABORTED_BY_CALLBACK && m_checkOnlineHandler)
        m_checkOnlineHandler();

    throw HttpException (result, curl_easy_strerror (result));
}

juce::String VTHttp::request (juce::String method, const juce::String& url, const juce::String& body, const juce::String& token,
                              VTHttpProgress* progress)
{
    if (logs (LogLevel::Debug))
        VTLogger::writeToLog ({ "Request: ", method, ": ", LogRedaction::urls (url), ", token: ", LogRedaction::token (token),
                                ", body: ", LogRedaction::formBody (body) },
                              LogLevel::Debug);

    // Checked before the handle and header list exist, so that throwing here has nothing to
    // release.
    checkUrlAllowed (url);

    auto* handle = CurlShare::getInstance()->getCurlHandle();

    if (handle == nullptr)
        throw HttpException (CURLE_FAILED_INIT, curl_easy_strerror (CURLE_FAILED_INIT));

    auto* headers = curl_slist_append (nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append (headers, "Accept: application/json");
    headers = appendAuthorization (headers, token);

    juce::MemoryOutputStream received;
    // CURLOPT_POSTFIELDS does not copy, so this string must live until curl_easy_perform returns.
    const auto bodyText = body.toStdString();

    setTransferOptions (handle, url, headers, received, staticCurlProgress, progress, getTimeLimits().requestSeconds);
    // CURLOPT_POSTFIELDS selects a POST; the custom method replaces just the verb, so a GET or
    // DELETE goes through the same path and carries the body too.
    curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, method.toRawUTF8());
    // The size counts UTF-8 bytes, not characters: "é" counts as 2.
    curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE, (long)bodyText.size());
    curl_easy_setopt (handle, CURLOPT_POSTFIELDS, bodyText.c_str());

    const auto result = curl_easy_perform (handle);

    long status = 0;
    // Stays 0 when no status line arrived, as after a failed connection.
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

    // A failed transfer's bytes are dropped: they are decoded only for the Trace log.
    const auto response = result == CURLE_OK || logs (LogLevel::Trace) ? received.toString() : juce::String();

    if (logs (LogLevel::Trace))
        VTLogger::writeToLog (
            { "Response: ", method, ": ", LogRedaction::urls (url), " : ", LogRedaction::answerBody (response) },
            LogLevel::Trace);

    // Reads the timings from the handle, so it must come before the release.
    writeLog (handle, method + ": " + url, result, body);

    // Both are released before the checks below, which may throw; the list goes after the transfer
    // that used it.
    curl_slist_free_all (headers);
    CurlShare::releaseHandle (handle);

    throwIfFailed (result);

    // A refused status is a completed transfer for libcurl, so a 404 arrives here with CURLE_OK
    // and is thrown as code 404 with "No error"; its body is not passed on. A 204 returns an empty
    // text.
    if (status < 200 || status > 299)
        throw HttpException ((int)status, curl_easy_strerror (CURLE_OK));

    return response;
}

void VTHttp::setCurlLog (bool enabled, const juce::File& file)
{
    CurlShare::getInstance()->setCurlLog (enabled, file);
}

size_t writeCallback (void* data, size_t size, size_t count, void* block) noexcept
{
    const auto bytes = size * count;
    auto* memory = static_cast<juce::MemoryBlock*> (block);

    // As in writeAnswer, no target means that the data is discarded and the transfer continues.
    if (memory == nullptr || data == nullptr)
        return bytes;

    if (bytes == 0)
        return 0;

    if (bytes > VTHttp::maxAnswerBytes - juce::jmin (memory->getSize(), VTHttp::maxAnswerBytes))
        return 0;

    // Growing the block can throw when memory runs out; in a noexcept function that would
    // terminate the program, so it becomes a short count instead.
    try
    {
        memory->append (data, bytes);
    }
    catch (...)
    {
        return 0;
    }

    return bytes;
}

size_t readFileData (void* buffer, size_t size, size_t count, void* file) noexcept
{
    // Counts whole elements, which equals bytes when size is 1. A return of 0 at the end of the
    // file tells libcurl that the data is complete. The FILE* must be open.
    return std::fread (buffer, size, count, static_cast<FILE*> (file));
}

int staticCurlProgress (void* progress, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    auto* object = static_cast<VTHttpProgress*> (progress);

    try
    {
        // A value other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. Without an
        // object the request cannot be cancelled from here.
        return object != nullptr && object->cancelCallback() ? -1 : 0;
    }
    catch (...)
    {
        return -1;
    }
}

int staticUploadProgress (void* progress, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow) noexcept
{
    auto* object = static_cast<VTHttpProgress*> (progress);

    if (object == nullptr)
        return 0;

    try
    {
        // Asked first, so that a cancelled upload reports no further amounts.
        if (object->cancelCallback())
            return -1;

        // libcurl also calls while nothing has been sent or the size is unknown, so the receiver
        // must cope with zeros.
        object->progressCallback ((double)uploadTotal, (double)uploadNow);
        return 0;
    }
    catch (...)
    {
        return -1;
    }
}

void writeLog (CURL* handle, const juce::String& title, int resultCode, const juce::String& body)
{
    if (!logs (LogLevel::Trace))
        return;

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

    juce::String text;
    text << "Request end: " << LogRedaction::urls (title) << "\nbody:" << LogRedaction::formBody (body) << "\nres:" << resultCode
         << "\nhttcode:" << (int)status << "\n";

    // Except for the redirect time, these are measured from the start of the transfer, not from
    // the previous phase: with a name lookup of 0.02 and a connect of 0.05, connecting itself took
    // 0.03 seconds.
    static const std::pair<CURLINFO, const char*> timings[] {
        { CURLINFO_TOTAL_TIME, "CURLINFO_TOTAL_TIME" },
        { CURLINFO_NAMELOOKUP_TIME, "CURLINFO_NAMELOOKUP_TIME" },
        { CURLINFO_CONNECT_TIME, "CURLINFO_CONNECT_TIME" },
        { CURLINFO_APPCONNECT_TIME, "CURLINFO_APPCONNECT_TIME" },
        { CURLINFO_PRETRANSFER_TIME, "CURLINFO_PRETRANSFER_TIME" },
        { CURLINFO_STARTTRANSFER_TIME, "CURLINFO_STARTTRANSFER_TIME" },
        { CURLINFO_REDIRECT_TIME, "CURLINFO_REDIRECT_TIME" },
    };

    for (const auto& [info, name] : timings)
    {
        double seconds = 0.0;

        // A timing that libcurl cannot supply is left out of the dump.
        if (curl_easy_getinfo (handle, info, &seconds) == CURLE_OK)
            text << name << " : " << juce::String::formatted ("%.2f", seconds) << "\n";
    }

    if (const auto* version = curl_version_info (CURLVERSION_NOW))
        text << "curl_ver: " << version->version << ", ssl_ver:" << juce::String (version->ssl_version)
             << ", libz_ver: " << juce::String (version->libz_version) << "\n";

    VTLogger::writeToLog (text, LogLevel::Trace);
}
