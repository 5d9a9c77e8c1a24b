#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

/** Writes one-line JSON text straight from values, without building juce::var trees first. The text is
    byte for byte what juce::JSON::toString (value, true) writes for the same tree: ", " between elements,
    "\": " after a key, strings escaped the same way (every character outside printable ASCII as \u
    escapes, UTF-16 pairs past U+FFFF), doubles in the framework's shortest form and "null" for
    non-finite ones.

    Calls follow the shape of the text: beginObject, then key and a value (or a nested begin) per member,
    then endObject; arrays alike without keys. */
class JsonLineWriter
{
public:
    JsonLineWriter& beginObject() { return open ('{'); }
    JsonLineWriter& endObject() { return close ('}'); }
    JsonLineWriter& beginArray() { return open ('['); }
    JsonLineWriter& endArray() { return close (']'); }

    /** Room for this many bytes of text, made at once. */
    void reserve (size_t bytes) { m_text.reserve (bytes); }

    /** Starts a new text in the room of the last one: `prefix` zero bytes, which the caller fills in later (a
        frame's header, say), then nothing yet. */
    void restart (size_t prefix = 0);

    /** Gives the text's room back once it has grown past `bytes`, so that a writer kept for reuse does not hold
        on to the room of one big text. */
    void shrinkPast (size_t bytes);

    /** The name of the next member: a literal of plain printable ASCII without quotes or backslashes, written
        as it is. */
    template <size_t N>
    JsonLineWriter& key (const char (&name)[N])
    {
        return plainKey (name, N - 1);
    }

    /** The name of the next member, any text, escaped like any string. */
    JsonLineWriter& anyKey (const char* utf8Name);

    JsonLineWriter& string (const juce::String& text);
    JsonLineWriter& integer (juce::int64 number);
    JsonLineWriter& number (double number);
    JsonLineWriter& boolean (bool flag);
    JsonLineWriter& null();

    /** A value given as the JSON text this writer wrote for it earlier, copied as it is. */
    JsonLineWriter& written (std::string_view json);

    /** Any value as juce::JSON::toString writes it (objects are written only when they are DynamicObjects). */
    JsonLineWriter& value (const juce::var& value);

    /** The text written so far. */
    const std::string& text() const noexcept { return m_text; }
    std::string& text() noexcept { return m_text; }
    std::string take() { return std::move (m_text); }

    /** Appends a string's escaped form (without quotes) to out. */
    static void appendEscaped (std::string& out, const char* utf8);

private:
    void beforeValue();
    JsonLineWriter& open (char bracket);
    JsonLineWriter& close (char bracket);
    JsonLineWriter& plainKey (const char* name, size_t length);

    std::string m_text;
    /** Per open container: whether it has an element already. */
    std::vector<bool> m_hasElement;
    bool m_afterKey = false;
};
