#include "core/JsonTextReader.h"

#include <array>
#include <limits>
#include <string>

namespace
{
struct ParseError
{
    const char* message;
};

/** Member names seen lately on this thread, so that a frequent name costs no lookup in the framework's locked
    string pool. */
class NameCache
{
public:
    juce::Identifier get (const std::string& bytes)
    {
        auto& slot = slots[hashOf (bytes) & (slots.size() - 1)];

        if (!slot.id.isValid() || slot.bytes != bytes)
        {
            slot.bytes = bytes;
            slot.id = juce::Identifier (
                juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size())));
        }

        return slot.id;
    }

private:
    static size_t hashOf (const std::string& bytes)
    {
        size_t h = 2166136261u;

        for (const auto c : bytes)
            h = (h ^ static_cast<unsigned char> (c)) * 16777619u;

        return h;
    }

    struct Slot
    {
        std::string bytes;
        juce::Identifier id;
    };

    std::array<Slot, 128> slots;
};

class Reader
{
public:
    Reader (const char* text, int depthLimit, const JsonTextReader::StopCheck& stopCheck)
        : p (text), start (text), maxDepth (depthLimit), shouldStop (stopCheck),
          nextStopCheck (stopCheck ? text : nullptr)
    {
    }

    juce::var parseObjectOrArray()
    {
        skipWhitespace();

        if (matchIf ('{'))
            return parseObject();

        if (matchIf ('['))
            return parseArray();

        if (*p != 0)
            throw ParseError { "Expected '{' or '['" };

        return {};
    }

    /** Any value, primitives too; what follows it is not read. */
    juce::var parseValue() { return parseAny(); }

private:
    /** The character at p as the framework decodes it (plain ASCII without decoding). */
    juce::juce_wchar peekChar() const
    {
        const auto byte = static_cast<unsigned char> (*p);
        return byte < 0x80 ? static_cast<juce::juce_wchar> (byte) : *juce::CharPointer_UTF8 (p);
    }

    juce::juce_wchar readChar()
    {
        const auto byte = static_cast<unsigned char> (*p);

        if (byte < 0x80)
        {
            // Never past the end.
            if (byte != 0)
                ++p;

            return static_cast<juce::juce_wchar> (byte);
        }

        juce::CharPointer_UTF8 cursor (p);
        const auto c = cursor.getAndAdvance();
        p = cursor.getAddress();
        // A half of a UTF-16 pair written as UTF-8 on its own, or a zero spelt in more bytes than one, is no
        // character; the text around it is still read.
        return isCharacter (c) ? c : replacementCharacter;
    }

    static bool isCharacter (juce::juce_wchar c) { return c != 0 && (c < 0xd800 || c > 0xdfff) && c <= 0x10ffff; }

    /** The value of the four hex digits at q, or -1 when q does not start with four of them. Stops at the text's
        end. */
    static int hexUnitAt (const char* q)
    {
        int unit = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<unsigned char> (q[i]));

            if (digit < 0)
                return -1;

            unit = (unit << 4) + digit;
        }

        return unit;
    }

    /** The character of a \u escape whose "\u" has been read. JSON writes a character past U+FFFF as the two
        halves of its UTF-16 pair, each escaped: a high half followed at once by an escaped low half is that one
        character. A half without its other half, and U+0000 (which no text here can hold), become U+FFFD, so
        that one odd name never costs the rest of the text. */
    juce::juce_wchar readUnicodeEscape()
    {
        const auto unit = hexUnitAt (p);

        if (unit < 0)
            throw ParseError { "Syntax error in unicode escape sequence" };

        p += 4;

        if (unit >= 0xd800 && unit <= 0xdbff && p[0] == '\\' && p[1] == 'u')
        {
            const auto low = hexUnitAt (p + 2);

            if (low >= 0xdc00 && low <= 0xdfff)
            {
                p += 6;
                return static_cast<juce::juce_wchar> (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
            }
        }

        return isCharacter (static_cast<juce::juce_wchar> (unit)) ? static_cast<juce::juce_wchar> (unit) : replacementCharacter;
    }

    static constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    bool matchIf (char c)
    {
        if (peekChar() != static_cast<juce::juce_wchar> (c))
            return false;

        readChar();
        return true;
    }

    bool matchString (const char* t)
    {
        while (*t != 0)
            if (!matchIf (*t++))
                return false;

        return true;
    }

    void skipWhitespace()
    {
        while (*p == ' ' || (*p <= 13 && *p >= 9))
            ++p;
    }

    /** Asks the stop check once the reading has gone stopCheckBytes past the last time it asked (and on the first
        value); called after each member and element, so that a long text is asked about all along. */
    void checkStop()
    {
        if (nextStopCheck == nullptr || p < nextStopCheck)
            return;

        if (shouldStop (static_cast<size_t> (p - start)))
            throw ParseError { JsonTextReader::stoppedMessage };

        nextStopCheck = p + JsonTextReader::stopCheckBytes;
    }

    void enter()
    {
        if (++depth > maxDepth)
            throw ParseError { "JSON text nested deeper than %d levels" };
    }

    /** The string's bytes into `out`, each character as the framework writes it back as UTF-8. */
    void readString (juce::juce_wchar quote, std::string& out)
    {
        out.clear();

        for (;;)
        {
            // A run of plain ASCII goes over as it is.
            const char* run = p;

            while (static_cast<unsigned char> (*p) < 0x80 && *p != 0 && *p != '\\' && *p != static_cast<char> (quote))
                ++p;

            out.append (run, static_cast<size_t> (p - run));

            auto c = readChar();

            if (c == quote)
                return;

            if (c == '\\')
            {
                c = readChar();

                switch (c)
                {
                case 'a':
                    c = '\a';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;

                case 'u':
                    c = readUnicodeEscape();
                    break;

                default:
                    break;
                }
            }

            if (c == 0)
                throw ParseError { "Unexpected EOF in string constant" };

            char encoded[8];
            juce::CharPointer_UTF8 writer (encoded);
            writer.write (c);
            out.append (encoded, static_cast<size_t> (writer.getAddress() - encoded));
        }
    }

    static juce::String toString (const std::string& bytes)
    {
        const auto* start = bytes.data();
        return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + bytes.size()));
    }

    juce::var parseAny()
    {
        skipWhitespace();

        switch (readChar())
        {
        case '{':
            return parseObject();
        case '[':
            return parseArray();
        case '"':
            readString ('"', scratch);
            return toString (scratch);
        case '\'':
            readString ('\'', scratch);
            return toString (scratch);

        case '-':
            skipWhitespace();
            return parseNumber (true);

        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            --p;
            return parseNumber (false);

        case 't':
            if (matchString ("rue"))
                return juce::var (true);
            break;

        case 'f':
            if (matchString ("alse"))
                return juce::var (false);
            break;

        case 'n':
            if (matchString ("ull"))
                return {};
            break;

        default:
            break;
        }

        throw ParseError { "Syntax error" };
    }

    juce::var parseNumber (bool isNegative)
    {
        const char* const start = p;

        if (*p < '0' || *p > '9')
            throw ParseError { "Syntax error in number" };

        // Wraps on overflow as the framework's reading does in practice.
        juce::uint64 value = static_cast<juce::uint64> (*p++ - '0');

        for (;;)
        {
            const char* const last = p;
            const auto c = readChar();

            if (c >= '0' && c <= '9')
            {
                value = value * 10 + static_cast<juce::uint64> (c - '0');
                continue;
            }

            if (c == 'e' || c == 'E' || c == '.')
            {
                const auto asDouble = readDouble (start);
                return juce::var (isNegative ? -asDouble : asDouble);
            }

            // Any other whitespace the framework would take is followed by an error in either reading.
            if (c == ' ' || (c >= 9 && c <= 13) || c == ',' || c == '}' || c == ']' || c == 0)
            {
                p = last;
                break;
            }

            throw ParseError { "Syntax error in number" };
        }

        const auto intValue = static_cast<juce::int64> (value);
        const auto corrected = isNegative ? static_cast<juce::int64> (0 - value) : intValue;
        return (intValue >> 31) != 0 ? juce::var (corrected) : juce::var (static_cast<int> (corrected));
    }

    /** The double at `start` as the framework's reader reads it, p moved past it. An exponent of more than six
        digits (past any double, which that reader would overflow an int on) gives infinity or zero. */
    double readDouble (const char* start)
    {
        const char* q = start;

        while (*q >= '0' && *q <= '9')
            ++q;

        if (*q == '.')
            for (++q; *q >= '0' && *q <= '9'; ++q)
            {
            }

        if (*q == 'e' || *q == 'E')
        {
            const char* e = q + 1;
            const bool negativeExponent = *e == '-';

            if (*e == '-' || *e == '+')
                ++e;

            while (*e == '0')
                ++e;

            const char* digits = e;

            while (*e >= '0' && *e <= '9')
                ++e;

            if (e - digits > 6)
            {
                p = e;
                return negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            }
        }

        juce::CharPointer_UTF8 cursor (start);
        const auto value = juce::CharacterFunctions::readDoubleValue (cursor);
        p = cursor.getAddress();
        return value;
    }

    juce::var parseObject()
    {
        enter();
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        auto& properties = object->getProperties();

        for (;;)
        {
            skipWhitespace();
            const auto c = readChar();

            if (c == '}')
                break;

            if (c == 0)
                throw ParseError { "Unexpected EOF in object declaration" };

            if (c != '"')
                throw ParseError { "Expected a property name in double-quotes" };

            readString ('"', name);

            if (name.empty())
                throw ParseError { "Invalid property name" };

            const auto id = names.get (name);
            skipWhitespace();

            if (readChar() != ':')
                throw ParseError { "Expected ':'" };

            properties.set (id, parseAny());
            checkStop();
            skipWhitespace();

            if (matchIf (','))
                continue;

            if (matchIf ('}'))
                break;

            throw ParseError { "Expected ',' or '}'" };
        }

        --depth;
        return result;
    }

    juce::var parseArray()
    {
        enter();
        juce::var result { juce::Array<juce::var>() };
        auto* elements = result.getArray();

        for (;;)
        {
            skipWhitespace();

            if (matchIf (']'))
                break;

            if (*p == 0)
                throw ParseError { "Unexpected EOF in array declaration" };

            elements->add (parseAny());
            checkStop();
            skipWhitespace();

            if (matchIf (','))
                continue;

            if (matchIf (']'))
                break;

            throw ParseError { "Expected ',' or ']'" };
        }

        --depth;
        return result;
    }

    const char* p;
    const char* const start;
    const int maxDepth;
    const JsonTextReader::StopCheck& shouldStop;
    const char* nextStopCheck;
    int depth = 0;
    std::string scratch, name;
    static thread_local NameCache names;
};

thread_local NameCache Reader::names;

/** Reads the terminated text at `text` of `size` bytes: an object or an array, or with anyValue any value. */
juce::Result read (const char* text, size_t size, int maxDepth, bool anyValue, juce::var& result,
                   const JsonTextReader::StopCheck& shouldStop = {})
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return juce::Result::fail ("JSON text too long");

    if (size > 0 && !juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
        return juce::Result::fail ("JSON text is no valid UTF-8");

    try
    {
        Reader reader (text, maxDepth, shouldStop);
        result = anyValue ? reader.parseValue() : reader.parseObjectOrArray();
    }
    catch (const ParseError& error)
    {
        result = juce::var();
        return juce::Result::fail (juce::String (error.message).replace ("%d", juce::String (maxDepth)));
    }

    return juce::Result::ok();
}
} // namespace

juce::Result JsonTextReader::parse (const char* utf8, size_t size, int maxDepth, juce::var& result,
                                    const StopCheck& shouldStop)
{
    result = juce::var();

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return juce::Result::fail ("JSON text too long");

    // A terminated copy: the text ends at its first zero byte, as a juce::String would. Small texts reuse the
    // thread's buffer.
    thread_local std::string reused;
    std::string large;
    auto& text = size <= 65536 ? reused : large;
    text.assign (utf8, size);
    return read (text.c_str(), size, maxDepth, false, result, shouldStop);
}

juce::Result JsonTextReader::parse (const juce::String& text, int maxDepth, juce::var& result,
                                    const StopCheck& shouldStop)
{
    result = juce::var();
    return read (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth, false, result, shouldStop);
}

juce::Result JsonTextReader::parseValue (const juce::String& text, int maxDepth, juce::var& result)
{
    result = juce::var();
    return read (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth, true, result);
}
