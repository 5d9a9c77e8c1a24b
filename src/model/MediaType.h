#pragma once

/** A library category or home-page section: the key of the managers' per-category list models, a field of
    the filters and proxies, and a value that the plugin sends in its filters. */
enum class MediaType : int
{
    /** No category: the default of filters and proxies. */
    All = 0,
    /** Only a key of the managers' list models. */
    Reserved1 = 1,
    Factory = 2,
    /** Collections published by the service. */
    Collections = 3,
    /** The user's own content and collections. */
    Saved = 4,
    Shared = 5,
    /** Favourites. */
    Liked = 6,
    /** Sound sources. */
    Sources = 7,
    LatestReleases = 8,
    Popular = 9,
    Slideshow = 10,
    CuratedCollections = 11,
    /** The signed-in user's collections, for the lists that offer adding an item to a collection. */
    UserCollections = 12,
    SharedCollections = 13,
    /** Only a key of the managers' list models. */
    Reserved14 = 14
};
