/*
 * Lets libcurl's URL parser split an address and judges it by scheme and host, without contacting
 * anything.
 */
#include "core/UrlPolicy.h"

#include <curl/curl.h>

#include <arpa/inet.h>

namespace
{
// curl_url_get hands over text that the caller must free with curl_free.
juce::String takeText (char* text)
{
    const auto result = juce::String::fromUTF8 (text);
    curl_free (text);
    return result;
}
} // namespace

bool UrlPolicy::isLoopbackHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost") || host == "[::1]" || host == "::1")
        return true;

    in_addr address {};
    return inet_pton (AF_INET, host.toRawUTF8(), &address) == 1 && (ntohl (address.s_addr) >> 24) == 127;
}

UrlPolicy::Verdict UrlPolicy::check (const juce::String& url)
{
    auto* parsed = curl_url();

    if (parsed == nullptr)
        return Verdict::notAUrl;

    auto verdict = Verdict::notAUrl;
    char* scheme = nullptr;

    // Schemes that libcurl does not support still parse, so they end as refused, not notAUrl. A
    // bare example.com is guessed to be http and refused.
    if (curl_url_set (parsed, CURLUPART_URL, url.toRawUTF8(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
        && curl_url_get (parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
    {
        const auto schemeText = takeText (scheme).toLowerCase();
        char* host = nullptr;
        const bool hasHost = curl_url_get (parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
        const auto hostText = hasHost ? takeText (host) : juce::String();

        const bool allowed = schemeText == "https" || (schemeText == "http" && hasHost && isLoopbackHost (hostText));
        verdict = allowed ? Verdict::allowed : Verdict::refused;
    }

    curl_url_cleanup (parsed);
    return verdict;
}
