#pragma once

#include <juce_core/juce_core.h>

#include <curl/curl.h>

/** The rules every libcurl easy handle of the application carries, whoever makes it (requests, the
    connectivity probe, the download engine, the flag source): no signals (handles run on many threads),
    http and https only, also after a redirect, and the proxy rule.

    The proxy rule: traffic to this machine (localhost, 127.0.0.0/8, ::1) never goes through a proxy, so
    that a proxy named in the environment (http_proxy, ALL_PROXY, ...) never sees the plain-http requests
    to a local service, with their bearer tokens and passwords. Any other address is https (UrlPolicy) and
    may go through the user's proxy, which then only tunnels the encrypted connection. */
class CurlRules
{
public:
    CurlRules() = delete;

    /** A new easy handle with the rules applied; null when libcurl cannot create one. */
    static CURL* newEasyHandle();

    /** Applies the rules to a handle made elsewhere. */
    static void apply (CURL* handle);

    /** The hosts that are never reached through a proxy: the loopback names and ranges, followed by the
        environment's own no_proxy list (a lone "*" there keeps every transfer away from proxies). */
    static juce::String noProxyHosts();
};
