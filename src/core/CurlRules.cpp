/*
 * Puts one set of options on libcurl easy handles, new or made elsewhere, and builds their list of
 * proxy exceptions from the environment at each call.
 */
#include "core/CurlRules.h"

#include <cstdlib>

namespace
{
// libcurl's own order: the lower-case variable wins.
juce::String environmentNoProxy()
{
    // A variable that is set but empty counts as unset, so the next name is tried.
    for (const auto* name : { "no_proxy", "NO_PROXY" })
        if (const auto* value = std::getenv (name); value != nullptr && *value != 0)
            return juce::String::fromUTF8 (value).trim();

    return {};
}
} // namespace

juce::String CurlRules::noProxyHosts()
{
    const juce::String loopback { "localhost,127.0.0.0/8,::1" };
    const auto fromEnvironment = environmentNoProxy();

    // libcurl takes "*" as a wildcard only when it is the whole list; joined to the loopback
    // entries it would lose that meaning.
    if (fromEnvironment == "*")
        return fromEnvironment;

    return fromEnvironment.isEmpty() ? loopback : loopback + "," + fromEnvironment;
}

void CurlRules::apply (CURL* handle)
{
    if (handle == nullptr)
        return;

    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // libcurl copies the text.
    curl_easy_setopt (handle, CURLOPT_NOPROXY, noProxyHosts().toRawUTF8());
}

CURL* CurlRules::newEasyHandle()
{
    auto* handle = curl_easy_init();
    apply (handle);
    return handle;
}
