/*
 * Appends JSON to one growing string and sets the commas itself. Values, keys and opening brackets
 * first pass through beforeValue, which decides on a separator from m_afterKey and m_hasElement, a
 * stack with one flag per open container. value walks a juce::var and hands its nodes to the
 * matching typed methods, calling itself for members and elements. The caller must pair begins
 * with ends and follow a key with its value.
 */
#include "core/JsonLineWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
void appendHexEscape (std::string& out, unsigned int unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    out += digits[(unit >> 12) & 15];
    out += digits[(unit >> 8) & 15];
    out += digits[(unit >> 4) & 15];
    out += digits[unit & 15];
}
} // namespace

void JsonLineWriter::appendEscaped (std::string& out, const char* utf8)
{
    const char* p = utf8;

    for (;;)
    {
        // A run of plain printable ASCII goes out as it is.
        const char* runStart = p;

        while (static_cast<unsigned char> (*p) >= 32 && static_cast<unsigned char> (*p) < 127 && *p != '"' && *p != '\\')
            ++p;

        out.append (runStart, static_cast<size_t> (p - runStart));

        const auto byte = static_cast<unsigned char> (*p);

        if (byte == 0)
            return;

        if (byte < 0x80)
        {
            ++p;

            switch (byte)
            {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                default: appendHexEscape (out, byte); break;
            }

            continue;
        }

        // Decoded as the framework decodes it, so that malformed sequences give the same characters.
        juce::CharPointer_UTF8 cursor (p);
        const auto c = static_cast<juce::uint32> (cursor.getAndAdvance());
        p = cursor.getAddress();

        if (c >= 0x10000)
        {
            const auto v = c - 0x10000;
            appendHexEscape (out, 0xd800 + (v >> 10));
            appendHexEscape (out, 0xdc00 + (v & 0x3ff));
        }
        else
        {
            appendHexEscape (out, c);
        }
    }
}

void JsonLineWriter::beforeValue()
{
    // The key has already placed its member's comma. In {"a": 1, "b": 2} key a only sets the
    // container's flag, 1 clears m_afterKey, and key b finds the flag set and writes ", ".
    if (m_afterKey)
    {
        m_afterKey = false;
        return;
    }

    if (!m_hasElement.empty())
    {
        if (m_hasElement.back())
            m_text += ", ";

        m_hasElement.back() = true;
    }
}

void JsonLineWriter::restart (size_t prefix)
{
    m_text.assign (prefix, '\0');
    m_hasElement.clear();
    m_afterKey = false;
}

void JsonLineWriter::shrinkPast (size_t bytes)
{
    // Swapping with an empty string gives the memory back, which clear need not do; the text goes
    // with it, so it must have been used by then.
    if (m_text.capacity() > bytes)
        std::string().swap (m_text);
}

JsonLineWriter& JsonLineWriter::written (std::string_view json)
{
    beforeValue();
    m_text.append (json.data(), json.size());
    return *this;
}

JsonLineWriter& JsonLineWriter::open (char bracket)
{
    beforeValue();
    m_text += bracket;
    // Pushed after beforeValue, so that the comma goes by the outer container's flag and the new
    // one starts empty.
    m_hasElement.push_back (false);
    return *this;
}

JsonLineWriter& JsonLineWriter::close (char bracket)
{
    // Needs an open container: pop_back on an empty vector is undefined.
    m_hasElement.pop_back();
    m_text += bracket;
    return *this;
}

JsonLineWriter& JsonLineWriter::plainKey (const char* name, size_t length)
{
    beforeValue();
    m_text += '"';
    m_text.append (name, length);
    m_text += "\": ";
    m_afterKey = true;
    return *this;
}

JsonLineWriter& JsonLineWriter::anyKey (const char* utf8Name)
{
    beforeValue();
    m_text += '"';
    appendEscaped (m_text, utf8Name);
    m_text += "\": ";
    m_afterKey = true;
    return *this;
}

JsonLineWriter& JsonLineWriter::string (const juce::String& text)
{
    beforeValue();
    m_text += '"';
    appendEscaped (m_text, text.toRawUTF8());
    m_text += '"';
    return *this;
}

JsonLineWriter& JsonLineWriter::integer (juce::int64 number)
{
    beforeValue();
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto end = std::to_chars (digits, digits + sizeof (digits), static_cast<long long> (number)).ptr;
    m_text.append (digits, end);
    return *this;
}

JsonLineWriter& JsonLineWriter::number (double number)
{
    // Tested ahead of beforeValue, since null calls it too and a second call would add a stray
    // comma.
    if (!std::isfinite (number))
        return null();

    beforeValue();

    // The framework's own shortest form of a double (what its JSON writer uses), remembered per thread for
    // the last values seen: ratings and popularities repeat, and making the form costs microseconds.
    struct Remembered
    {
        juce::uint64 bits = 0;
        bool known = false;
        std::string text;
    };

    thread_local Remembered remembered[64];
    juce::uint64 bits = 0;
    std::memcpy (&bits, &number, sizeof (bits));
    // Upper bits are folded in because round values such as 0.5 and 1.0 have only zeros in their
    // low bits. Values that share a slot replace each other.
    auto& slot = remembered[(bits ^ (bits >> 29) ^ (bits >> 47)) & 63];

    // known tells an unused slot from 0.0, whose bits are also 0. Comparing bits keeps 0.0 and
    // -0.0 apart, though both fall in slot 0.
    if (!slot.known || slot.bits != bits)
    {
        slot.text = juce::var (number).toString().toStdString();
        slot.bits = bits;
        slot.known = true;
    }

    m_text += slot.text;
    return *this;
}

JsonLineWriter& JsonLineWriter::boolean (bool flag)
{
    beforeValue();
    m_text += flag ? "true" : "false";
    return *this;
}

JsonLineWriter& JsonLineWriter::null()
{
    beforeValue();
    m_text += "null";
    return *this;
}

JsonLineWriter& JsonLineWriter::value (const juce::var& v)
{
    if (v.isString())
        return string (v.toString());

    if (v.isVoid())
        return null();

    if (v.isUndefined())
    {
        beforeValue();
        m_text += "undefined";
        return *this;
    }

    if (v.isBool())
        return boolean (static_cast<bool> (v));

    if (v.isDouble())
        return number (static_cast<double> (v));

    if (v.isInt() || v.isInt64())
        return integer (static_cast<juce::int64> (v));

    if (const auto* elements = v.getArray())
    {
        beginArray();

        for (const auto& element : *elements)
            value (element);

        return endArray();
    }

    if (v.isObject())
    {
        if (auto* object = v.getDynamicObject())
        {
            beginObject();

            for (const auto& property : object->getProperties())
            {
                // Property names may hold any text, so they are escaped rather than copied as
                // plainKey does.
                anyKey (property.name.getCharPointer().getAddress());
                value (property.value);
            }

            return endObject();
        }

        // The framework writes nothing for an object of another kind.
        beforeValue();
        return *this;
    }

    beforeValue();
    m_text += v.toString().toStdString();
    return *this;
}
