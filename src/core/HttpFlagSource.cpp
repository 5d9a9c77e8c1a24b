/*
 * Fetches one user's flags with a single blocking libcurl request and reports the result as an
 * Answer. fetch checks the address and the key, adds the user to the parsed URL's query, runs the
 * transfer and judges the status before the body. Meanwhile libcurl calls writeAnswer, which fills
 * a buffer local to fetch, and onProgress, which asks the caller whether to stop. A bad address or
 * key, or a 401 or 403, gives the outcome rejected; other failures set just the error text and
 * keep the outcome an Answer starts with.
 */
#include "core/HttpFlagSource.h"

#include "core/CurlRules.h"
#include "core/UrlPolicy.h"
#include "core/VTJson.h"

#include <curl/curl.h>

#include <memory>

namespace
{
// A flag set is a few kilobytes; anything far larger is not one.
constexpr size_t maxAnswerBytes = 1024 * 1024;

struct UrlDeleter
{
    void operator() (CURLU* url) const { curl_url_cleanup (url); }
};

struct EasyDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};

struct ListDeleter
{
    void operator() (curl_slist* list) const { curl_slist_free_all (list); }
};

using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// Gives an empty string for a part the address lacks, such as a port that is not spelled out.
// libcurl allocates the text, so it is copied before curl_free.
juce::String getPart (CURLU* url, CURLUPart part)
{
    char* text = nullptr;

    if (curl_url_get (url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (text);
    curl_free (text);
    return result;
}

UrlPtr parse (const juce::String& address)
{
    UrlPtr url (curl_url());

    if (url == nullptr || address.isEmpty() || curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return {};

    return url;
}

// The address as the log may show it: no user info, no query (it names the user), no fragment.
juce::String redacted (CURLU* url)
{
    auto text = getPart (url, CURLUPART_SCHEME) + "://" + getPart (url, CURLUPART_HOST);

    if (const auto port = getPart (url, CURLUPART_PORT); port.isNotEmpty())
        text << ":" << port;

    return text + getPart (url, CURLUPART_PATH);
}

// The first "=" stays as the separator and the rest is percent-encoded, so the user key "a&b" goes
// out as user=a%26b and cannot add a parameter of its own.
bool appendQuery (CURLU* url, const juce::String& name, const juce::String& value)
{
    const auto parameter = name + "=" + value;
    return curl_url_set (url, CURLUPART_QUERY, parameter.toRawUTF8(), CURLU_APPENDQUERY | CURLU_URLENCODE) == CURLUE_OK;
}

// Both callbacks are called from libcurl's C code: nothing is thrown through them.
size_t writeAnswer (char* data, size_t size, size_t count, void* userData) noexcept
{
    auto& answer = *static_cast<juce::MemoryOutputStream*> (userData);
    const auto bytes = size * count;

    // Checked before writing, so the content never grows past the limit: exactly 1048576 bytes
    // still pass, one more does not.
    if (answer.getDataSize() + bytes > maxAnswerBytes)
        return 0; // ends the transfer with a write error

    try
    {
        return answer.write (data, bytes) ? bytes : 0;
    }
    catch (...)
    {
        return 0;
    }
}

// A non-zero result makes libcurl end the transfer. An empty function never stops it; one that
// throws does.
int onProgress (void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    const auto& shouldAbort = *static_cast<const std::function<bool()>*> (userData);

    try
    {
        return shouldAbort && shouldAbort() ? 1 : 0;
    }
    catch (...)
    {
        return 1;
    }
}
} // namespace

HttpFlagSource::HttpFlagSource (const juce::String& flagsURL, int connectTimeoutMs, int totalTimeoutMs)
    : m_flagsURL (flagsURL), m_connectTimeoutMs (connectTimeoutMs), m_totalTimeoutMs (totalTimeoutMs)
{
}

bool HttpFlagSource::isAllowedAddress (const juce::String& url)
{
    return parse (url) != nullptr && UrlPolicy::isAllowed (url);
}

FlagClient::Source::Answer HttpFlagSource::fetch (const juce::String& mobileKey, const FlagClient::User& user,
                                                  const std::function<bool()>& shouldAbort)
{
    Answer answer;
    const auto url = parse (m_flagsURL);

    if (url == nullptr || !UrlPolicy::isAllowed (m_flagsURL))
    {
        answer.outcome = Outcome::rejected;
        answer.error = "the flag source address is missing or not allowed (https, or http to this machine only)";
        return answer;
    }

    // A line break would end the Authorization header early and turn the rest of the key into a
    // header of its own.
    if (mobileKey.containsAnyOf ("\r\n"))
    {
        answer.outcome = Outcome::rejected;
        answer.error = "the mobile key is not a single line";
        return answer;
    }

    const auto where = redacted (url.get());
    const auto beta = user.customAttributes.getProperty ("beta", juce::var());

    if (!appendQuery (url.get(), "user", user.key) || (!beta.isVoid() && !appendQuery (url.get(), "beta", beta.toString())))
    {
        answer.error = "cannot form the request to " + where;
        return answer;
    }

    std::unique_ptr<CURL, EasyDeleter> handle (CurlRules::newEasyHandle());
    std::unique_ptr<curl_slist, ListDeleter> headers;

    if (handle == nullptr)
    {
        answer.error = "cannot create a request";
        return answer;
    }

    for (const auto& header : { "Authorization: " + mobileKey, juce::String ("Accept: application/json") })
        headers.reset (curl_slist_append (headers.release(), header.toRawUTF8()));

    juce::MemoryOutputStream body;
    auto* h = handle.get();
    // The handle only borrows the URL, the header list, the buffer and shouldAbort, so all of them
    // must outlive curl_easy_perform.
    curl_easy_setopt (h, CURLOPT_CURLU, url.get());
    // A redirect's target would not have passed the address check; a 3xx reply ends in the branch
    // for statuses other than 200.
    curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (m_connectTimeoutMs));
    curl_easy_setopt (h, CURLOPT_TIMEOUT_MS, static_cast<long> (m_totalTimeoutMs));
    curl_easy_setopt (h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, writeAnswer);
    curl_easy_setopt (h, CURLOPT_WRITEDATA, &body);
    // libcurl leaves the progress callback uncalled unless this is 0.
    curl_easy_setopt (h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt (h, CURLOPT_XFERINFODATA, &shouldAbort);

    const auto result = curl_easy_perform (h);

    // Time-outs, a stop asked for by the caller and an answer over the size limit all end here.
    if (result != CURLE_OK)
    {
        answer.error = "request to " + where + " failed: " + curl_easy_strerror (result);
        return answer;
    }

    long status = 0;
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);

    if (status == 401 || status == 403)
    {
        answer.outcome = Outcome::rejected;
        answer.error = where + " refused the mobile key (HTTP " + juce::String (status) + ")";
        return answer;
    }

    if (status != 200)
    {
        answer.error = where + " answered HTTP " + juce::String (status);
        return answer;
    }

    auto flags = VTJson::parse (body.toUTF8());

    // JSON of another shape, such as an array, gives no object and is refused.
    if (flags.getDynamicObject() == nullptr)
    {
        answer.error = where + " answered with something that is not a flag set";
        return answer;
    }

    answer.outcome = Outcome::received;
    answer.flags = std::move (flags);
    return answer;
}
