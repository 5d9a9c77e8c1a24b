/*
 * Turns the text of an update feed into a list of offered versions, kept in feed order and neither
 * compared nor filtered. The nesting is measured before the text is parsed, and the channel's
 * items are read only after that. A text that fails as a whole gives no value and a reason, while
 * a field missing from one item leaves only that field empty.
 */
#include "core/Appcast.h"

#include "core/VTXml.h"

const juce::String Appcast::NAMESPACE { "https://velkora.example/xmlns/update" };

namespace
{
/** Feeds nest four levels deep; far deeper text is refused before the (recursive) parser sees it. */
constexpr int maxDepth = 32;

/** The attribute of the enclosure, else the text of the item's child element of that name. */
std::optional<juce::String> readVersionField (const juce::XmlElement& item, const juce::XmlElement* enclosure,
                                              const juce::String& name)
{
    // An attribute that is present wins even when it is empty; the child element is then not
    // looked at.
    if (enclosure != nullptr && enclosure->hasAttribute (name))
        return enclosure->getStringAttribute (name);

    if (auto* child = item.getChildByName (name))
        return child->getAllSubText().trim();

    return std::nullopt;
}
} // namespace

std::optional<Appcast> Appcast::parse (const juce::String& xml, juce::String& error)
{
    // A depth of 32 still passes, 33 is refused.
    if (VTXml::nestingDepth (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), maxDepth) > maxDepth)
    {
        error = "the feed is nested too deeply";
        return std::nullopt;
    }

    juce::String parseError;
    const auto root = VTXml::parse (xml, maxDepth, &parseError);

    if (root == nullptr)
    {
        error = parseError.isNotEmpty() ? parseError : juce::String ("empty feed");
        return std::nullopt;
    }

    // Another root element also ends as null here, so both cases share the message below.
    auto* channel = root->hasTagName ("rss") ? root->getChildByName ("channel") : nullptr;

    if (channel == nullptr)
    {
        error = "the feed has no RSS channel";
        return std::nullopt;
    }

    Appcast appcast;

    for (auto* item : channel->getChildWithTagNameIterator ("item"))
    {
        const auto* enclosure = item->getChildByName ("enclosure");
        AppcastItem entry;

        if (auto* title = item->getChildByName ("title"))
            entry.title = title->getAllSubText().trim();

        if (auto* date = item->getChildByName ("pubDate"))
            entry.date = date->getAllSubText().trim();

        if (enclosure != nullptr)
            entry.fileURL = enclosure->getStringAttribute ("url");

        // The prefix is matched as plain text, so the feed has to write "vt:" itself. A missing
        // version stays without a value, a missing display version becomes empty text.
        entry.versionString = readVersionField (*item, enclosure, "vt:version");
        entry.displayVersionString = readVersionField (*item, enclosure, "vt:shortVersionString").value_or (juce::String());
        appcast.items.add (entry);
    }

    return appcast;
}
