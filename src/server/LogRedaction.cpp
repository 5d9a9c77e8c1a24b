#include "server/LogRedaction.h"

#include <string>

const juce::String LogRedaction::redacted { "[redacted]" };

namespace
{
const char* const secretNameParts[] { "pass",   "secret", "token",   "authorization", "credential",  "signature",
                                      "cookie", "apikey", "api_key", "api-key",       "private_key", "privatekey" };

bool isUrlEnd (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>';
}

// Works on UTF-8 bytes: every character that matters here is ASCII, and no byte of a multi-byte
// sequence is below 0x80, so none of them can be mistaken for one.
std::string redactUrlQueries (const std::string& text)
{
    std::string result;
    result.reserve (text.size());
    const std::string marker = "?" + LogRedaction::redacted.toStdString();
    size_t i = 0;

    while (i < text.size())
    {
        const auto plain = text.find ("://", i);
        const auto escaped = text.find (":\\/\\/", i);
        const auto start = std::min (plain, escaped);

        if (start == std::string::npos)
        {
            result.append (text, i, std::string::npos);
            break;
        }

        auto end = start + 1;
        while (end < text.size() && !isUrlEnd (text[end]))
            ++end;

        const auto query = text.find ('?', start);

        if (query != std::string::npos && query < end)
        {
            result.append (text, i, query - i);
            result += marker;
        }
        else
        {
            result.append (text, i, end - i);
        }

        i = end;
    }

    return result;
}

// The end of the JSON string literal that opens at `start` (the index just after its closing quote).
size_t endOfJsonString (const std::string& text, size_t start)
{
    auto i = start + 1;

    while (i < text.size())
    {
        if (text[i] == '\\')
            i += 2;
        else if (text[i] == '"')
            return i + 1;
        else
            ++i;
    }

    return text.size();
}

size_t skipBlanks (const std::string& text, size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return i;
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}
} // namespace

bool LogRedaction::isSecretName (const juce::String& name)
{
    const auto lower = name.toLowerCase();

    for (const auto* part : secretNameParts)
        if (lower.contains (part))
            return true;

    return false;
}

juce::String LogRedaction::token (const juce::String& tokenText)
{
    return tokenText.isEmpty() ? juce::String() : redacted;
}

juce::String LogRedaction::urls (const juce::String& text)
{
    return fromUtf8 (redactUrlQueries (text.toStdString()));
}

juce::String LogRedaction::formBody (const juce::String& body)
{
    juce::String result;
    int start = 0;

    while (start <= body.length())
    {
        auto end = body.indexOfChar (start, '&');
        if (end < 0)
            end = body.length();

        const auto field = body.substring (start, end);
        const auto equals = field.indexOfChar ('=');

        if (equals >= 0 && isSecretName (juce::URL::removeEscapeChars (field.substring (0, equals))))
            result += field.substring (0, equals + 1) + redacted;
        else
            result += field;

        if (end < body.length())
            result += "&";

        start = end + 1;
    }

    return urls (result);
}

juce::String LogRedaction::jsonText (const juce::String& text)
{
    const auto source = text.toStdString();
    const auto secretValue = "\"" + redacted.toStdString() + "\"";
    std::string result;
    result.reserve (source.size());
    size_t i = 0;

    while (i < source.size())
    {
        if (source[i] != '"')
        {
            result += source[i++];
            continue;
        }

        const auto keyEnd = endOfJsonString (source, i);
        result.append (source, i, keyEnd - i);
        const auto colon = skipBlanks (source, keyEnd);

        if (colon >= source.size() || source[colon] != ':')
        {
            i = keyEnd;
            continue;
        }

        const auto key = source.substr (i + 1, keyEnd > i + 1 ? keyEnd - i - 2 : 0);
        const auto value = skipBlanks (source, colon + 1);
        result.append (source, keyEnd, value - keyEnd);
        i = value;

        if (value < source.size() && source[value] == '"' && isSecretName (fromUtf8 (key)))
        {
            result += secretValue;
            i = endOfJsonString (source, value);
        }
    }

    return fromUtf8 (redactUrlQueries (result));
}

juce::String LogRedaction::headers (const juce::String& text)
{
    static const juce::StringArray hiddenHeaders { "authorization", "proxy-authorization", "cookie", "set-cookie" };
    juce::String result;
    int start = 0;

    while (start < text.length())
    {
        auto end = text.indexOfChar (start, '\n');
        end = end < 0 ? text.length() : end + 1;

        auto line = text.substring (start, end);
        const auto content = line.trimEnd();
        const auto lineEnd = line.substring (content.length());
        const auto colon = content.indexOfChar (':');
        const auto name = colon > 0 ? content.substring (0, colon).trim() : juce::String();

        const auto firstWord = content.upToFirstOccurrenceOf (" ", false, false);
        const bool isRequestLine
            = firstWord.isNotEmpty() && firstWord.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ") && content.contains (" HTTP/");

        if (isRequestLine)
        {
            // The request line: its target may carry a signed query string.
            const auto query = content.indexOfChar ('?');
            const auto version = content.lastIndexOf (" HTTP/");

            if (query >= 0 && query < version)
                line = content.substring (0, query + 1) + redacted + content.substring (version) + lineEnd;
        }
        else if (name.isNotEmpty() && !name.containsChar (' ') && (hiddenHeaders.contains (name, true) || isSecretName (name)))
        {
            line = name + ": " + redacted + lineEnd;
        }
        else
        {
            line = urls (line);
        }

        result += line;
        start = end;
    }

    return result;
}
