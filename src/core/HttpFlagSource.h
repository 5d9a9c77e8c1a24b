#pragma once

#include "core/FlagClient.h"

/** Asks a flag source over HTTP: GET <flagsURL>?user=<key>&beta=<attribute> with the mobile key as the
    Authorization header; the answer is one JSON object of flag key to value.

    Only http and https are spoken, plain http only to a loopback host; redirects are not followed. The
    mobile key and the query never reach the log. */
class HttpFlagSource : public FlagClient::Source
{
public:
    /** A source at that address with the given time-outs. */
    explicit HttpFlagSource (const juce::String& flagsURL, int connectTimeoutMs = 5000, int totalTimeoutMs = 15000);

    Answer fetch (const juce::String& mobileKey, const FlagClient::User& user, const std::function<bool()>& shouldAbort) override;

    /** Whether the address may be asked: https anywhere, http only on a loopback host. */
    static bool isAllowedAddress (const juce::String& url);

private:
    const juce::String m_flagsURL;
    const int m_connectTimeoutMs, m_totalTimeoutMs;
};
