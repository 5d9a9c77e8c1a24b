#include "core/Appcast.h"

const juce::String Appcast::NAMESPACE { "https://velkora.example/xmlns/update" };

namespace
{
/** Feeds nest four levels deep; far deeper text is refused before the (recursive) parser sees it. */
constexpr int maxDepth = 32;

/** The deepest element nesting of the text, counted roughly (quoted "/>" or ">" may miscount it). */
int nestingDepth (const juce::String& xml)
{
    int depth = 0, deepest = 0;
    auto p = xml.getCharPointer();

    for (juce::juce_wchar c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c != '<')
            continue;

        const auto next = *p;

        if (next == '/')
            --depth;
        else if (next != '!' && next != '?')
        {
            // An element opens here; it closes at once when its tag ends with "/>".
            juce::juce_wchar previous = 0;
            auto q = p;

            for (juce::juce_wchar t = q.getAndAdvance(); t != 0 && t != '>'; t = q.getAndAdvance())
                previous = t;

            if (previous != '/')
                deepest = juce::jmax (deepest, ++depth);
        }
    }

    return deepest;
}

/** The attribute of the enclosure, else the text of the item's child element of that name. */
std::optional<juce::String> readVersionField (const juce::XmlElement& item, const juce::XmlElement* enclosure,
                                              const juce::String& name)
{
    if (enclosure != nullptr && enclosure->hasAttribute (name))
        return enclosure->getStringAttribute (name);

    if (auto* child = item.getChildByName (name))
        return child->getAllSubText().trim();

    return std::nullopt;
}
} // namespace

std::optional<Appcast> Appcast::parse (const juce::String& xml, juce::String& error)
{
    if (nestingDepth (xml) > maxDepth)
    {
        error = "the feed is nested too deeply";
        return std::nullopt;
    }

    juce::XmlDocument document (xml);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("empty feed");
        return std::nullopt;
    }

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

        entry.versionString = readVersionField (*item, enclosure, "vt:version");
        entry.displayVersionString = readVersionField (*item, enclosure, "vt:shortVersionString").value_or (juce::String());
        appcast.items.add (entry);
    }

    return appcast;
}
