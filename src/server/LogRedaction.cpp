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

// Whether the string literal from `start` to `stringEnd` has its closing quote (a cut-off text may lack it).
bool isClosed (const std::string& text, size_t start, size_t stringEnd)
{
    return stringEnd >= start + 2 && stringEnd <= text.size() && text[stringEnd - 1] == '"';
}

// The end of the JSON value that starts at `start`: a string, an array or object (with everything nested
// in it), or a bare literal.
size_t endOfJsonValue (const std::string& text, size_t start)
{
    if (text[start] == '"')
        return endOfJsonString (text, start);

    if (text[start] != '[' && text[start] != '{')
    {
        auto i = start;
        while (i < text.size() && std::string (",}] \t\r\n").find (text[i]) == std::string::npos)
            ++i;
        return i;
    }

    int depth = 0;
    auto i = start;

    while (i < text.size())
    {
        const auto c = text[i];

        if (c == '"')
        {
            i = endOfJsonString (text, i);
            continue;
        }

        if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && --depth == 0)
            return i + 1;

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

        const auto stringEnd = endOfJsonString (source, i);
        const auto colon = skipBlanks (source, stringEnd);
        const bool closed = isClosed (source, i, stringEnd);
        const auto content = source.substr (i + 1, stringEnd - i - (closed ? 2 : 1));

        if (colon >= source.size() || source[colon] != ':')
        {
            // A value: it may itself be form-encoded text with secret fields.
            result += "\"" + formBody (fromUtf8 (content)).toStdString();
            if (closed)
                result += '"';
            i = stringEnd;
            continue;
        }

        // A member name: the whole value of a secret member goes, whatever its type.
        const auto value = skipBlanks (source, colon + 1);
        result.append (source, i, value - i);
        i = value;

        if (value < source.size() && isSecretName (fromUtf8 (content)))
        {
            result += secretValue;
            i = endOfJsonValue (source, value);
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
