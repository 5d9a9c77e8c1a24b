#pragma once

#include <juce_core/juce_core.h>

/** Which addresses the application may reach: https anywhere, plain http only on this machine (loopback),
    nothing else. Every transfer checks its URL here before anything is sent. */
struct UrlPolicy
{
    enum class Verdict
    {
        notAUrl,
        allowed,
        refused
    };

    /** Parses the URL as libcurl would (a missing scheme is guessed) and judges it. */
    static Verdict check (const juce::String& url);

    static bool isAllowed (const juce::String& url) { return check (url) == Verdict::allowed; }

    /** "localhost", the IPv6 loopback, or an IPv4 address in 127.0.0.0/8. */
    static bool isLoopbackHost (const juce::String& host);
};
