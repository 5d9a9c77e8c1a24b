#pragma once

#include <juce_core/juce_core.h>

/** Takes secrets out of texts before they reach a log: bearer tokens, passwords and other secret form
    fields, secret members of JSON answers (also when their names are written with escapes), Authorization
    and cookie headers in every form libcurl logs them (HTTP/1 header lines and the HTTP/2 "[name: value]"
    lines), and the credentials of URLs: the user part, the query string (signed URLs carry their
    signatures there) and the fragment, of absolute URLs and of paths alike. */
class LogRedaction
{
public:
    LogRedaction() = delete;

    /** What stands in the log in place of a secret. */
    static const juce::String redacted;

    /** The longest part of an answer body that a log shows, in UTF-8 bytes. */
    static constexpr int maxLoggedBodyBytes = 16 * 1024;

    /** True for names of fields, members and parameters that hold secrets ("password", "token", ...). */
    static bool isSecretName (const juce::String& name);

    /** The token itself never: the empty text stays empty, anything else becomes the marker. */
    static juce::String token (const juce::String& token);

    /** In every URL of the text, absolute ("scheme://...") or a path ("/..."): the user part, the query
        string and the fragment become the marker. */
    static juce::String urls (const juce::String& text);

    /** A form-encoded body with the values of secret fields replaced. */
    static juce::String formBody (const juce::String& body);

    /** A JSON text (also a cut-off one) with the values of secret members replaced and form-encoded text
        in string values redacted as form bodies; a text that is no JSON object or array is redacted as a
        form body (an answer like "access_token=..."). URLs are redacted everywhere. */
    static juce::String jsonText (const juce::String& text);

    /** An answer body as the log shows it: at most maxLoggedBodyBytes of it, redacted as jsonText, and a
        note of the whole size when it was cut. */
    static juce::String answerBody (const juce::String& text);

    /** Header and libcurl info lines: the values of Authorization, cookie and secret headers replaced,
        whether written "name: value" or "[name: value]" (HTTP/2), and URLs redacted, the request line's
        target and the ":path" pseudo-header included. */
    static juce::String headers (const juce::String& text);
};
