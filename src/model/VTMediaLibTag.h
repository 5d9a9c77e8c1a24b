#pragma once

#include "model/VTThumbnail.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

/** The kind of a tag or of a pack's style. */
enum class TagType : int
{
    None = 0,
    Genre = 1,
    Mood = 2,
    /** Its value names a main type ("Loop" or "One-shot"). */
    MainType = 3,
    /** An instrument type. */
    Type = 4,
    /** A further instrument-type kind, shown together with Type. */
    ExtraType = 5,
    /** The musical keys that the tag editor offers as tags. */
    Key = 6
};

/** What a main-type tag stands for (the same numbers as the main types of sounds). */
enum class TagMainType : int
{
    None = 0,
    Loop = 1,
    OneShot = 2
};

/** The main-type tag values: "Loop" and "One-shot", looked up exactly (case-sensitive). */
extern const std::map<juce::String, TagMainType> mainTagsName;

/** One tag (the service also calls it a style); always held by std::shared_ptr, one object per tag.

    The lookup id is `id` for a service tag and -`id` for an offline tag (getLookupId()). */
class VTMediaLibTag
{
public:
    /** A tag read from JSON (setData). */
    explicit VTMediaLibTag (const juce::var& data);

    /** A tag that the application makes itself (one the user typed, a key of the tag editor): every "amp;"
        is removed from the value, and the main type is looked up by the value whatever the type. The last
        argument is not read. */
    VTMediaLibTag (int id, TagType type, const juce::String& value, const juce::StringArray& aliases, int ownerId,
                   int unused = 0);

    /** Assigns the members from a JSON object: "id", "type", "value", "user_id", "parent_tag_id", "offline",
        "image" and "aliases"; an absent key gives 0, false or nothing, and so does an "id" that idOf refuses. The
        main type is looked up only for type 3 and otherwise kept. */
    void setData (const juce::var& data);

    /** The "id" of a tag's JSON object when it is a whole number from 1 to the largest int; else 0, which no tag
        has (a tag of 2^32 + 3 is not tag 3, nor is -7 the offline tag 7). */
    static int idOf (const juce::var& data);

    /** A lookup id as a JSON value gives it (a sound's "style_id"): a non-zero whole number whose size fits an
        int; else 0. */
    static int lookupIdOf (const juce::var& value);

    /** The object that stands for a lookup id the tag list does not hold, while an item carries it: the same
        object for the same id as long as one is held. It is never shown (isKeyOnly); `name` is the name the
        item's record gave with the id, written back with it. */
    static std::shared_ptr<VTMediaLibTag> keyOnly (int lookupId, const juce::String& name);

    /** True for an object made by keyOnly. */
    bool isKeyOnly() const noexcept { return m_keyOnly; }

    /** True when setData (data) would leave every field as it is, the picture's address aside (the service may
        give the same picture under a new address in each answer). */
    bool holdsData (const juce::var& data) const;

    /** The tag as a new JSON object: "id", "type", "value", "user_id", "parent_tag_id" and "aliases" (joined
        with ";"). */
    juce::var getData() const;

    /** The tag's picture, made as an empty picture thumbnail on first use; the same object afterwards. */
    std::shared_ptr<VTThumbnail> getThumbnail();

    /** True when the picture's URL is not empty and does not end with "/". */
    bool isWithImage();

    /** `id`, or -`id` for an offline tag. */
    int getLookupId() const noexcept { return offline ? -id : id; }

    int id = 0;
    int user_id = 0;
    int parent_tag_id = 0;
    bool offline = false;
    TagType type = TagType::None;
    /** The name as shown. */
    juce::String value;
    /** Other names by which file names are matched to the tag; never an empty one. */
    juce::StringArray aliases;
    TagMainType mainType = TagMainType::None;
    std::shared_ptr<VTThumbnail> thumbnail;

private:
    bool m_keyOnly = false;

    JUCE_DECLARE_NON_COPYABLE (VTMediaLibTag)
};
