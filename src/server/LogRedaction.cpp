#include "server/LogRedaction.h"

#include <string>

const juce::String LogRedaction::redacted { "[redacted]" };

namespace
{
const char* const secretNameParts[] { "pass", "secret", "token", "authorization", "credential", "signature", "cookie", "apikey",
                                      "api_key", "api-key", "private_key", "privatekey",
                                      // The sign-in's other field: an address identifies the user.
                                      "email" };

const char* const hiddenHeaders[] { "authorization", "proxy-authorization", "cookie", "set-cookie" };

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

bool isUrlEnd (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>';
}

// Works on UTF-8 bytes: every character that matters here is ASCII, and no byte of a multi-byte sequence
// is below 0x80, so none of them can be mistaken for one.

// The query (and the fragment after it), or the fragment alone, of a URL's path part.
std::string redactPathPart (const std::string& part)
{
    const auto marker = LogRedaction::redacted.toStdString();
    const auto query = part.find ('?');
    const auto fragment = part.find ('#');

    if (query != std::string::npos && (fragment == std::string::npos || query < fragment))
        return part.substr (0, query) + "?" + marker;

    if (fragment != std::string::npos)
        return part.substr (0, fragment) + "#" + marker;

    return part;
}

// One word (text between URL ends) that may be a URL: absolute, also with JSON-escaped slashes, or a path.
std::string redactWord (const std::string& word)
{
    const auto plain = word.find ("://");
    const auto escaped = word.find (":\\/\\/");
    const auto scheme = std::min (plain, escaped);

    if (scheme != std::string::npos)
    {
        const auto authorityStart = scheme + (scheme == plain ? 3 : 5);
        auto authorityEnd = word.find_first_of ("/?#\\", authorityStart);

        if (authorityEnd == std::string::npos)
            authorityEnd = word.size();

        // The user part ("user:password@") goes whole: the name may be an e-mail address.
        const auto at = word.rfind ('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        std::string result = word.substr (0, authorityStart);

        if (at != std::string::npos && at >= authorityStart && at < authorityEnd)
            result += LogRedaction::redacted.toStdString() + word.substr (at, authorityEnd - at);
        else
            result += word.substr (authorityStart, authorityEnd - authorityStart);

        return result + redactPathPart (word.substr (authorityEnd));
    }

    if (word.rfind ("/", 0) == 0 || word.rfind ("\\/", 0) == 0)
        return redactPathPart (word);

    return word;
}

std::string redactUrls (const std::string& text)
{
    std::string result;
    result.reserve (text.size());
    size_t i = 0;

    while (i < text.size())
    {
        if (isUrlEnd (text[i]))
        {
            result += text[i++];
            continue;
        }

        auto end = i;
        while (end < text.size() && !isUrlEnd (text[end]))
            ++end;

        result += redactWord (text.substr (i, end - i));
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

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char buffer[8] {};
    juce::CharPointer_UTF8 end (buffer);
    end.write (c);
    out.append (buffer, (size_t)(end.getAddress() - buffer));
}

int hexValue (const std::string& text, size_t at)
{
    if (at + 4 > text.size())
        return -1;

    int value = 0;

    for (size_t i = at; i < at + 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char)text[i]);

        if (digit < 0)
            return -1;

        value = (value << 4) | digit;
    }

    return value;
}

// The content of a JSON string literal (without its quotes) with its escapes resolved.
std::string unescapeJson (const std::string& content)
{
    std::string result;
    result.reserve (content.size());

    for (size_t i = 0; i < content.size(); ++i)
    {
        if (content[i] != '\\' || i + 1 >= content.size())
        {
            result += content[i];
            continue;
        }

        const auto c = content[++i];

        switch (c)
        {
        case 'b':
            result += '\b';
            break;
        case 'f':
            result += '\f';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        case 'u':
        {
            auto value = hexValue (content, i + 1);

            if (value < 0)
            {
                result += c;
                break;
            }

            i += 4;

            // A surrogate pair makes one character; a lone surrogate stands for the replacement character.
            if (value >= 0xd800 && value < 0xdc00 && i + 2 < content.size() && content[i + 1] == '\\' && content[i + 2] == 'u')
            {
                const auto low = hexValue (content, i + 3);

                if (low >= 0xdc00 && low < 0xe000)
                {
                    value = 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
                    i += 6;
                }
            }

            appendUtf8 (result, (value >= 0xd800 && value < 0xe000) ? 0xfffd : (juce::juce_wchar)value);
            break;
        }
        default:
            result += c;
            break;
        }
    }

    return result;
}

std::string escapeJson (const std::string& text)
{
    static const char* const hexDigits = "0123456789abcdef";
    std::string result;
    result.reserve (text.size());

    for (const auto c : text)
    {
        const auto byte = (unsigned char)c;

        if (c == '"' || c == '\\')
        {
            result += '\\';
            result += c;
        }
        else if (byte < 0x20)
        {
            result += "\\u00";
            result += hexDigits[byte >> 4];
            result += hexDigits[byte & 15];
        }
        else
        {
            result += c;
        }
    }

    return result;
}

bool isHiddenHeader (const juce::String& name)
{
    for (const auto* hidden : hiddenHeaders)
        if (name.equalsIgnoreCase (hidden))
            return true;

    return LogRedaction::isSecretName (name);
}

bool isHeaderNameChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_';
}

// The "[name: value]" groups of a libcurl info line (HTTP/2 headers): the values of hidden headers go,
// up to the line's end, keeping a closing bracket there.
juce::String redactBracketedHeaders (const juce::String& content)
{
    for (int open = content.indexOfChar ('['); open >= 0; open = content.indexOfChar (open + 1, '['))
    {
        auto nameStart = open + 1;

        if (content[nameStart] == ':')
            ++nameStart;

        auto nameEnd = nameStart;
        while (isHeaderNameChar (content[nameEnd]))
            ++nameEnd;

        if (nameEnd == nameStart || content.substring (nameEnd, nameEnd + 2) != ": ")
            continue;

        if (isHiddenHeader (content.substring (nameStart, nameEnd)))
            return content.substring (0, nameEnd + 2) + LogRedaction::redacted + (content.endsWithChar (']') ? "]" : "");
    }

    return content;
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
    return fromUtf8 (redactUrls (text.toStdString()));
}

juce::String LogRedaction::formBody (const juce::String& body)
{
    // On the UTF-8 bytes, field by field, so that a long body (thousands of ids) costs its length only.
    const auto source = body.toStdString();
    const auto marker = redacted.toStdString();
    std::string result;
    result.reserve (source.size());
    size_t start = 0;

    while (true)
    {
        auto end = source.find ('&', start);

        if (end == std::string::npos)
            end = source.size();

        const auto equals = source.find ('=', start);

        if (equals < end && isSecretName (juce::URL::removeEscapeChars (fromUtf8 (source.substr (start, equals - start)))))
            result.append (source, start, equals + 1 - start).append (marker);
        else
            result.append (source, start, end - start);

        if (end >= source.size())
            break;

        result += '&';
        start = end + 1;
    }

    return fromUtf8 (redactUrls (result));
}

juce::String LogRedaction::jsonText (const juce::String& text)
{
    const auto source = text.toStdString();
    const auto first = skipBlanks (source, 0);

    // No JSON object or array: an answer may be form-encoded ("access_token=...&expires_in=...").
    if (first >= source.size() || (source[first] != '{' && source[first] != '['))
        return formBody (text);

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
        const auto plain = unescapeJson (content);

        if (colon >= source.size() || source[colon] != ':')
        {
            // A value: it may itself be form-encoded text with secret fields, or a URL written with escapes.
            // The text as written is kept where redacting it gives what redacting its plain form gives.
            const auto redactedValue = formBody (fromUtf8 (plain)).toStdString();
            const auto redactedAsWritten = formBody (fromUtf8 (content)).toStdString();
            result += "\"" + (unescapeJson (redactedAsWritten) == redactedValue ? redactedAsWritten : escapeJson (redactedValue));
            if (closed)
                result += '"';
            i = stringEnd;
            continue;
        }

        // A member name: the whole value of a secret member goes, whatever its type.
        const auto value = skipBlanks (source, colon + 1);
        result.append (source, i, value - i);
        i = value;

        if (value < source.size() && isSecretName (fromUtf8 (plain)))
        {
            result += secretValue;
            i = endOfJsonValue (source, value);
        }
    }

    return fromUtf8 (redactUrls (result));
}

juce::String LogRedaction::answerBody (const juce::String& text)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes <= (size_t)maxLoggedBodyBytes)
        return jsonText (text);

    // Cut at a character boundary.
    const auto* utf8 = text.toRawUTF8();
    auto cut = (size_t)maxLoggedBodyBytes;
    while (cut > 0 && (static_cast<unsigned char> (utf8[cut]) & 0xc0) == 0x80)
        --cut;

    return jsonText (juce::String::fromUTF8 (utf8, (int)cut)) + " [... " + juce::String ((juce::int64)bytes) + " bytes in all]";
}

juce::String LogRedaction::headers (const juce::String& text)
{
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

        if (name.isNotEmpty() && !name.containsChar (' ') && isHiddenHeader (name))
            line = name + ": " + redacted + lineEnd;
        else
            line = urls (redactBracketedHeaders (content)) + lineEnd;

        result += line;
        start = end;
    }

    return result;
}
