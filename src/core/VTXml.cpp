/*
 * Guards and runs the parsing of XML text. Two forward scans over the raw bytes come before the
 * parser: nestingDepth counts open elements, and areEntitiesWithinBounds counts references and
 * checks the document's own definitions. Both skip comments, CDATA sections and processing
 * instructions through the same helper, and both stop at a zero byte. parse applies the length
 * limit and the two scans before it builds a juce::XmlDocument. parseFile reads the file, scans
 * its bytes, then hands the text to parse, which checks again. A failure gives null and, when
 * asked for, a reason.
 */
#include "core/VTXml.h"

#include "core/RegularFile.h"
#include "core/VTLogger.h"

#include <cstring>

namespace
{
bool startsWith (const char* text, size_t size, size_t at, const char* prefix)
{
    // The length test comes first, so memcmp never reads past size, even when the text ends in the
    // middle of the prefix.
    const auto length = std::strlen (prefix);
    return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
}

/** The index just past the first `end` at or after `from`, or `size` when there is none. */
size_t pastNext (const char* text, size_t size, size_t from, const char* end)
{
    const auto length = std::strlen (end);

    // A zero byte or a missing end mark gives size, which ends the caller's scan as well: an
    // unclosed comment swallows the rest of the text.
    for (size_t i = from; i + length <= size; ++i)
        if (text[i] == 0)
            return size;
        else if (std::memcmp (text + i, end, length) == 0)
            return i + length;

    return size;
}

/** Past a comment, CDATA section or processing instruction starting at `at` (whose contents hold no tags and no
    entity references to count), or `at` itself when none starts there. */
size_t pastTextlessMarkup (const char* text, size_t size, size_t at)
{
    // The search starts after the opening mark, so the dashes of "<!-->" cannot serve as the end
    // mark too.
    if (startsWith (text, size, at, "<!--"))
        return pastNext (text, size, at + 4, "-->");

    if (startsWith (text, size, at, "<![CDATA["))
        return pastNext (text, size, at + 9, "]]>");

    if (startsWith (text, size, at, "<?"))
        return pastNext (text, size, at + 2, "?>");

    return at;
}
} // namespace

// For "<a><b/><c></c></a>", a raises the depth to 1, b leaves it there, c raises it to 2 and the
// two closing tags bring it back to 0; the result is 2.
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

        // This test must precede the one for "<!", because comments and CDATA sections start with
        // the same two characters.
        if (const auto past = pastTextlessMarkup (utf8, size, i); past != i)
        {
            i = past;
            continue;
        }

        const bool closing = startsWith (utf8, size, i, "</");
        const bool declaration = startsWith (utf8, size, i, "<!");

        // The rest of the tag, quoted values read whole (a declaration's internal subset in brackets too).
        char quote = 0;
        // In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first '>' comes while brackets is 1, so only
        // the last one ends the declaration.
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

        // Only the character just before the '>' counts: in <a b="/"> that is the quote, so the
        // element stays open.
        const bool selfClosing = previous == '/';

        if (i < size)
            ++i; // past the '>'

        if (declaration)
            continue;

        if (closing)
        {
            // Surplus closing tags stop at zero; a negative depth would hide the same number of
            // later openings from the limit.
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

bool VTXml::areEntitiesWithinBounds (const char* utf8, size_t size, juce::String* reason)
{
    auto fail = [reason] (const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;

        return false;
    };

    // The five the parser knows and character references cost one step each; any other name is looked up in
    // the document's own definitions.
    auto isDeclaredReference = [utf8, size] (size_t at)
    {
        // The semicolon is part of each name, so "&lt" without it counts as a declared reference;
        // "&#" covers decimal and hexadecimal character references.
        for (const char* known : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#" })
            if (startsWith (utf8, size, at, known))
                return false;

        return true;
    };

    int references = 0;
    int declaredReferences = 0;
    size_t i = 0;

    while (i < size && utf8[i] != 0)
    {
        const char c = utf8[i];

        if (c == '&')
        {
            if (++references > maxEntityReferences)
                return fail ("XML text with more than " + juce::String (maxEntityReferences) + " entity references");

            // A declared reference counts towards both totals.
            if (isDeclaredReference (i) && ++declaredReferences > maxDeclaredEntityReferences)
                return fail ("XML text with more than " + juce::String (maxDeclaredEntityReferences)
                             + " references to its own entities");

            ++i;
            continue;
        }

        if (c != '<')
        {
            ++i;
            continue;
        }

        if (const auto past = pastTextlessMarkup (utf8, size, i); past != i)
        {
            i = past;
            continue;
        }

        if (startsWith (utf8, size, i, "<!"))
        {
            // A declaration; its internal subset, in brackets, holds the document's own entities.
            char quote = 0;
            // Zero means not found, which works because a subset can never start at index 0. A '>'
            // inside the subset is passed over until a ']' has set subsetEnd.
            size_t subsetStart = 0, subsetEnd = 0;

            for (++i; i < size && utf8[i] != 0; ++i)
            {
                const char d = utf8[i];

                if (quote != 0)
                    quote = d == quote ? 0 : quote;
                else if (d == '"' || d == '\'')
                    quote = d;
                else if (d == '[' && subsetStart == 0)
                    subsetStart = i + 1;
                else if (d == ']' && subsetStart != 0)
                    subsetEnd = i;
                else if (d == '>' && (subsetStart == 0 || subsetEnd != 0))
                    break;
            }

            if (subsetStart != 0)
            {
                // After "<!DOCTYPE a [" at the start of a text, subsetStart is 13, and a ']' at 40
                // gives 27 bytes. Without a closing bracket the length runs to where the scan
                // stopped, so an unfinished subset is measured too.
                const auto subsetLength = (subsetEnd > subsetStart ? subsetEnd : i) - subsetStart;

                if (subsetLength > maxInternalSubsetBytes)
                    return fail ("XML text whose own definitions are longer than "
                                 + juce::String ((juce::int64)maxInternalSubsetBytes) + " bytes");

                // Either character is refused wherever it stands, even in a character reference,
                // so that an entity's text cannot expand through other entities and multiply.
                for (size_t j = subsetStart; j < subsetStart + subsetLength; ++j)
                    if (utf8[j] == '&' || utf8[j] == '%')
                        return fail ("XML text whose own entities refer to entities");
            }

            // Here i stands on the '>' or, for a text cut short, may be at size already; jmin
            // keeps it from passing the end.
            i = juce::jmin (size, i + 1);
            continue;
        }

        // A tag: its quoted attribute values are built anew for every entity in them.
        char quote = 0;
        // Starts again at each opening quote while the two totals run on: two values of 6000
        // references each pass this limit and add 12000 to references.
        int inValue = 0;

        for (++i; i < size && utf8[i] != 0; ++i)
        {
            const char d = utf8[i];

            if (quote != 0)
            {
                if (d == quote)
                {
                    quote = 0;
                }
                else if (d == '&')
                {
                    if (++inValue > maxEntityReferencesPerValue)
                        return fail ("XML attribute value with more than " + juce::String (maxEntityReferencesPerValue)
                                     + " entity references");

                    if (++references > maxEntityReferences)
                        return fail ("XML text with more than " + juce::String (maxEntityReferences) + " entity references");

                    if (isDeclaredReference (i) && ++declaredReferences > maxDeclaredEntityReferences)
                        return fail ("XML text with more than " + juce::String (maxDeclaredEntityReferences)
                                     + " references to its own entities");
                }
            }
            else if (d == '"' || d == '\'')
            {
                quote = d;
                inValue = 0;
            }
            else if (d == '>')
            {
                break;
            }
        }

        i = juce::jmin (size, i + 1);
    }

    return true;
}

std::unique_ptr<juce::XmlElement> VTXml::parse (const juce::String& text, int depthLimit, juce::String* error)
{
    auto fail = [error] (const juce::String& reason) -> std::unique_ptr<juce::XmlElement>
    {
        if (error != nullptr)
            *error = reason;

        return nullptr;
    };

    // The length test comes first, so it bounds the work of both scans; the parser, which
    // recurses, comes last.
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes > maxBytes)
        return fail ("XML text longer than " + juce::String ((juce::int64)maxBytes) + " bytes");

    if (nestingDepth (text.toRawUTF8(), bytes, depthLimit) > depthLimit)
        return fail ("XML text nested deeper than " + juce::String (depthLimit) + " levels");

    if (juce::String reason; !areEntitiesWithinBounds (text.toRawUTF8(), bytes, &reason))
        return fail (reason);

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
        // A file that does not exist gives null and a reason but no log line.
        if (file.exists())
            VTLogger::writeToLog ("Did not read " + file.getFullPathName() + " as XML: " + reason, LogLevel::Error);

        if (error != nullptr)
            *error = reason;

        return nullptr;
    }

    // The depth is measured on the bytes as they are, before any text is made of them.
    if (nestingDepth (static_cast<const char*> (content.getData()), content.getSize(), maxDepth) > maxDepth)
    {
        VTLogger::writeToLog ("Did not read " + file.getFullPathName() + " as XML: nested deeper than " + juce::String (maxDepth)
                                  + " levels",
                              LogLevel::Error);

        if (error != nullptr)
            *error = "XML text nested deeper than " + juce::String (maxDepth) + " levels";

        return nullptr;
    }

    if (juce::String reason; !areEntitiesWithinBounds (static_cast<const char*> (content.getData()), content.getSize(), &reason))
    {
        VTLogger::writeToLog ("Did not read " + file.getFullPathName() + " as XML: " + reason, LogLevel::Error);

        if (error != nullptr)
            *error = reason;

        return nullptr;
    }

    // The checks that parse repeats on the converted text matter: a UTF-16 file holds zero bytes
    // that end the byte scans early, while its UTF-8 form is scanned properly. The cast to int
    // stays in range, since the read was limited to maxBytes.
    return parse (juce::String::createStringFromData (content.getData(), (int)content.getSize()), maxDepth, error);
}
