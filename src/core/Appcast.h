#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** One offered version of the update feed. */
struct AppcastItem
{
    juce::String title;
    /** The version the updater compares ("vt:version"); missing when the feed names none. */
    std::optional<juce::String> versionString;
    /** The version shown to the user ("vt:shortVersionString"). */
    juce::String displayVersionString;
    /** The publication date as the feed writes it. */
    juce::String date;
    /** Where the installer could be fetched; only logged, never fetched. */
    juce::String fileURL;
};

/** The update feed: an RSS 2.0 channel whose items each offer one version of the application.

    Each item has a <title>, a <pubDate> and an <enclosure> whose "url" names the installer and whose
    "vt:version" and "vt:shortVersionString" attributes (namespace "https://velkora.example/xmlns/update")
    give the version and its display form; the two may also come as child elements of the item. */
struct Appcast
{
    /** The namespace of the feed's own attributes. */
    static const juce::String NAMESPACE;

    /** The items in the feed's order. */
    juce::Array<AppcastItem> items;

    /** Reads a feed; without a value when the text is no RSS channel, with the reason in error. */
    static std::optional<Appcast> parse (const juce::String& xml, juce::String& error);
};
