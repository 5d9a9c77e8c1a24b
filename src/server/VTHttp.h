#pragma once

#include "server/VTHttpProgress.h"

#include <curl/curl.h>

#include <exception>
#include <functional>

/** The user agent of every request: the application name, "/" and the application version. */
extern const juce::String USER_AGENT;

/** The request layer: one form-encoded request at a time over a fresh libcurl handle. */
class VTHttp
{
public:
    VTHttp() = delete;

    /** The one exception type of failed requests. */
    class HttpException : public std::exception
    {
    public:
        HttpException (int code, const juce::String& message);

        /** libcurl's result code (below 100), an HTTP status (100 or above), or 0 for an invalid URL.
            An answer larger than maxAnswerBytes fails with CURLE_FILESIZE_EXCEEDED (63) and answerRefusedText. */
        int code;
        /** libcurl's text for the code, "No error" for a refused status, or as the thrower says. */
        juce::String message;
    };

    /** The text of an answer refused for its size. libcurl's own text for the code speaks of a file too large,
        which a user would take for the file they upload: the fault is the service's. */
    static constexpr const char* answerRefusedText = "The service's answer was too long and was refused";

    /** Time limits of a transfer, in seconds. A transfer slower than one byte per second for
        lowSpeedSeconds is aborted, so that no request waits for ever. */
    struct TimeLimits
    {
        int connectSeconds = 30;
        int lowSpeedSeconds = 60;
        /** The whole of a form-encoded request. */
        int requestSeconds = 300;
        /** The whole of a multipart post, which may carry large files. */
        int uploadSeconds = 3600;
        /** The answer to the transfer of an upload's bytes, from its final status line to its end. */
        int answerSeconds = 10;
    };

    /** The most an answer may grow to, after decoding its content encoding: far above any real answer, far
        below what would exhaust the memory (a small compressed answer can unpack to gigabytes). */
    static constexpr size_t maxAnswerBytes = 64 * 1024 * 1024;

    /** Performs one request and returns the response body; throws HttpException. `progress` may be null. */
    static juce::String request (juce::String method, const juce::String& url, const juce::String& body,
                                 const juce::String& token, VTHttpProgress* progress);

    /** Turns the curl verbose log on into `file`, or off. */
    static void setCurlLog (bool enabled, const juce::File& file);

    /** Run on the failing thread after every network failure other than a cancellation. */
    static std::function<void()> m_checkOnlineHandler;

    /** Throws HttpException (unsupported protocol) for a URL that UrlPolicy refuses. A text that is no
        URL at all passes, so that libcurl reports it as it always does. */
    static void checkUrlAllowed (const juce::String& url);

    /** The limits that transfers started from now on use. */
    static void setTimeLimits (const TimeLimits& limits);
    static TimeLimits getTimeLimits();

    /** Appends "Authorization: Bearer <token>" when the token is not empty. */
    static curl_slist* appendAuthorization (curl_slist* headers, const juce::String& token);

    /** Sets what every transfer of the REST client shares: user agent, headers, time limits, URL, the answer
        limit, the write function into `received` (which grows geometrically and refuses what would pass
        maxAnswerBytes) and the progress function with its object. */
    static void setTransferOptions (CURL* handle, const juce::String& url, curl_slist* headers,
                                    juce::MemoryOutputStream& received, curl_xferinfo_callback progressFunction,
                                    VTHttpProgress* progress, int totalSeconds);

    /** After a transfer: for a libcurl error runs the network-failure handler (not for a cancellation, nor
        for an answer that could not be kept) and throws HttpException with the code and libcurl's text; an
        answer that grew past maxAnswerBytes throws CURLE_FILESIZE_EXCEEDED with answerRefusedText. */
    static void throwIfFailed (CURLcode result);
};

// The transfer callbacks are called from libcurl's C code: none of them lets an exception out.

/** Write callback that appends to a juce::MemoryBlock; returns the number of bytes taken, which falls short
    (a write error) when the block would grow past VTHttp::maxAnswerBytes or cannot grow. */
size_t writeCallback (void* data, size_t size, size_t count, void* block) noexcept;

/** Read callback over a FILE*. */
size_t readFileData (void* buffer, size_t size, size_t count, void* file) noexcept;

/** Progress callback of plain requests: only asks the VTHttpProgress for cancellation (a progress object
    that throws cancels too). */
int staticCurlProgress (void* progress, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow) noexcept;

/** Progress callback of uploads: asks for cancellation and reports the upload amounts (a progress object
    that throws cancels the transfer). */
int staticUploadProgress (void* progress, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                          curl_off_t uploadNow) noexcept;

/** Writes the timing dump of a finished transfer at level Trace. */
void writeLog (CURL* handle, const juce::String& title, int resultCode, const juce::String& body);
