#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one reader of XML text that comes from outside the process: the instrument's content files (sound
    sources, dispatch tables, presets), whether downloaded, imported or found in the library folders, and the
    update feed. Use it in place of juce::XmlDocument everywhere.

    JUCE's parser recurses once per level of element nesting, so a file of a few tens of kilobytes of "<a>"
    exhausts the stack; it builds an attribute value anew for every entity in it, and looks every entity the
    document declares up in its whole definition, so that a shallow text of a few megabytes full of entities
    takes minutes. This reader measures the nesting and the entities first and refuses a text nested deeper
    than the limit, with more entities than the limits below, or longer than maxBytes, before JUCE sees it.
    What it accepts it parses as juce::XmlDocument does, on its own: nothing the document names (an external
    definition file) is ever read. */
class VTXml
{
public:
    VTXml() = delete;

    /** The deepest element nesting accepted; the instrument's files use fewer than twenty levels. */
    static constexpr int maxDepth = 128;

    /** The longest text accepted, in UTF-8 bytes: the largest content file is a dispatch table of a few
        megabytes. */
    static constexpr size_t maxBytes = 32 * 1024 * 1024;

    /** The most entity references ("&...;") of a text, of one attribute value, and of entities the document
        declares itself; and the largest definition of its own (a DOCTYPE's internal subset) accepted, which
        may not refer to entities in turn. */
    static constexpr int maxEntityReferences = 1000000;
    static constexpr int maxEntityReferencesPerValue = 10000;
    static constexpr int maxDeclaredEntityReferences = 10000;
    static constexpr size_t maxInternalSubsetBytes = 64 * 1024;

    /** The document element, or null for a text that is no XML, is nested deeper than `depthLimit` or longer
        than maxBytes; `error`, when given, receives the reason (empty for a text without any element). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int depthLimit = maxDepth,
                                                    juce::String* error = nullptr);

    /** Reads and parses a file. Only a regular file of at most maxBytes is read: a larger one, a named pipe or
        a device is refused without being read, with a line in the log. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String* error = nullptr);

    /** The deepest element nesting of the UTF-8 text, counted up to `limit` + 1 (a deeper text stops the count
        there). Comments, CDATA sections, declarations, processing instructions and quoted attribute values
        open nothing; an element whose tag ends with "/>" closes at once. */
    static int nestingDepth (const char* utf8, size_t size, int limit = maxDepth);

    /** True when the UTF-8 text's entities lie within the limits above; otherwise false with the reason. */
    static bool areEntitiesWithinBounds (const char* utf8, size_t size, juce::String* reason = nullptr);
};
