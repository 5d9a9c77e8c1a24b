#include "core/VTXml.h"

#include "core/RegularFile.h"
#include "core/VTLogger.h"

#include <cstring>

namespace
{
bool startsWith (const char* text, size_t size, size_t at, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
}

/** The index just past the first `end` at or after `from`, or `size` when there is none. */
size_t pastNext (const char* text, size_t size, size_t from, const char* end)
{
    const auto length = std::strlen (end);

    for (size_t i = from; i + length <= size; ++i)
        if (text[i] == 0)
            return size;
        else if (std::memcmp (text + i, end, length) == 0)
            return i + length;

    return size;
}
} // namespace

int VTXml::nestingDepth (const char* utf8, size_t size, int limit)
{
    int depth = 0;
    int deepest = 0;
    size_t i = 0;

    while (i < size && utf8[i] != 0)
    {
        if (utf8[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (utf8, size, i, "<!--"))
        {
            i = pastNext (utf8, size, i + 4, "-->");
            continue;
        }

        if (startsWith (utf8, size, i, "<![CDATA["))
        {
            i = pastNext (utf8, size, i + 9, "]]>");
            continue;
        }

        if (startsWith (utf8, size, i, "<?"))
        {
            i = pastNext (utf8, size, i + 2, "?>");
            continue;
        }

        const bool closing = startsWith (utf8, size, i, "</");
        const bool declaration = startsWith (utf8, size, i, "<!");

        // The rest of the tag, quoted values read whole (a declaration's internal subset in brackets too).
        char quote = 0;
        int brackets = 0;
        char previous = 0;
        ++i;

        for (; i < size && utf8[i] != 0; ++i)
        {
            const char c = utf8[i];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (declaration && c == '[')
            {
                ++brackets;
            }
            else if (declaration && c == ']')
            {
                brackets = juce::jmax (0, brackets - 1);
            }
            else if (c == '>' && brackets == 0)
            {
                break;
            }

            previous = c;
        }

        const bool selfClosing = previous == '/';

        if (i < size)
            ++i; // past the '>'

        if (declaration)
            continue;

        if (closing)
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (!selfClosing)
        {
            deepest = juce::jmax (deepest, ++depth);

            if (deepest > limit)
                return deepest;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> VTXml::parse (const juce::String& text, int depthLimit, juce::String* error)
{
    auto fail = [error] (const juce::String& reason) -> std::unique_ptr<juce::XmlElement>
    {
        if (error != nullptr)
            *error = reason;

        return nullptr;
    };

    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes > maxBytes)
        return fail ("XML text longer than " + juce::String ((juce::int64)maxBytes) + " bytes");

    if (nestingDepth (text.toRawUTF8(), bytes, depthLimit) > depthLimit)
        return fail ("XML text nested deeper than " + juce::String (depthLimit) + " levels");

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();

    if (root == nullptr)
        return fail (document.getLastParseError());

    return root;
}

std::unique_ptr<juce::XmlElement> VTXml::parseFile (const juce::File& file, juce::String* error)
{
    juce::MemoryBlock content;
    juce::String reason;

    if (!RegularFile::read (file, maxBytes, content, &reason))
    {
        if (file.exists())
            VTLogger::writeToLog ("Did not read " + file.getFullPathName() + " as XML: " + reason, LogLevel::Error);

        if (error != nullptr)
            *error = reason;

        return nullptr;
    }

    // The depth is measured on the bytes as they are, before any text is made of them.
    if (nestingDepth (static_cast<const char*> (content.getData()), content.getSize(), maxDepth) > maxDepth)
    {
        VTLogger::writeToLog ("Did not read " + file.getFullPathName() + " as XML: nested deeper than "
                                  + juce::String (maxDepth) + " levels",
                              LogLevel::Error);

        if (error != nullptr)
            *error = "XML text nested deeper than " + juce::String (maxDepth) + " levels";

        return nullptr;
    }

    return parse (juce::String::createStringFromData (content.getData(), (int)content.getSize()), maxDepth, error);
}
