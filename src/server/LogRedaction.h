#pragma once

#include <juce_core/juce_core.h>

/** Takes secrets out of texts before they reach a log: bearer tokens, passwords and other secret form
    fields, secret members of JSON answers, Authorization and cookie headers, and the query strings of
    URLs (signed URLs carry their credentials there). */
class LogRedaction
{
public:
    LogRedaction() = delete;

    /** What stands in the log in place of a secret. */
    static const juce::String redacted;

    /** True for names of fields, members and parameters that hold secrets ("password", "token", ...). */
    static bool isSecretName (const juce::String& name);

    /** The token itself never: the empty text stays empty, anything else becomes the marker. */
    static juce::String token (const juce::String& token);

    /** Every URL query string in the text ("?" up to the next blank or line end) becomes "?" + marker. */
    static juce::String urls (const juce::String& text);

    /** A form-encoded body with the values of secret fields replaced. */
    static juce::String formBody (const juce::String& body);

    /** A JSON text (also a cut-off one) with the string values of secret members replaced; other texts
        are left as they are apart from their URLs' query strings. */
    static juce::String jsonText (const juce::String& text);

    /** Header lines with the values of Authorization, cookie and secret headers replaced and the request
        line's query string removed. */
    static juce::String headers (const juce::String& text);
};
