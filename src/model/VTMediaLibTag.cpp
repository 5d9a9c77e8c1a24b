#include "model/VTMediaLibTag.h"

#include <limits>
#include <mutex>
#include <unordered_map>

const std::map<juce::String, TagMainType> mainTagsName { { "Loop", TagMainType::Loop }, { "One-shot", TagMainType::OneShot } };

namespace
{
/** The service sends an ampersand in its HTML-escaped form; the four letters after it are dropped wherever
    they stand, in any case. */
juce::String withoutAmpEscapes (const juce::String& text)
{
    return text.replace ("amp;", "", true);
}

/** Splits at ";", " " and ",". Empty names are dropped: an empty alias would match every file name. */
juce::StringArray splitAliases (const juce::String& text)
{
    juce::StringArray aliases;
    aliases.addTokens (text, ";, ", "");
    aliases.removeEmptyStrings (false);
    return aliases;
}
} // namespace

VTMediaLibTag::VTMediaLibTag (const juce::var& data)
{
    setData (data);
}

VTMediaLibTag::VTMediaLibTag (int tagId, TagType tagType, const juce::String& tagValue, const juce::StringArray& tagAliases,
                              int ownerId, int)
    : id (tagId), user_id (ownerId), type (tagType), value (withoutAmpEscapes (tagValue)), aliases (tagAliases)
{
    const auto row = mainTagsName.find (tagValue);

    if (row != mainTagsName.end())
        mainType = row->second;
}

namespace
{
/** A whole number of the JSON value as 64 bits; false for any other kind of value (a text, a fraction). */
bool wholeNumber (const juce::var& value, juce::int64& out)
{
    if (!value.isInt() && !value.isInt64())
        return false;

    out = static_cast<juce::int64> (value);
    return true;
}
} // namespace

int VTMediaLibTag::idOf (const juce::var& data)
{
    juce::int64 id = 0;

    if (!wholeNumber (data.getProperty ("id", juce::var()), id) || id <= 0 || id > std::numeric_limits<int>::max())
        return 0;

    return static_cast<int> (id);
}

int VTMediaLibTag::lookupIdOf (const juce::var& value)
{
    juce::int64 id = 0;

    if (!wholeNumber (value, id) || id == 0 || id > std::numeric_limits<int>::max() || id < -std::numeric_limits<int>::max())
        return 0;

    return static_cast<int> (id);
}

std::shared_ptr<VTMediaLibTag> VTMediaLibTag::keyOnly (int lookupId, const juce::String& name)
{
    // One object per id while any item holds it: lists that index their rows by tag object then meet one object
    // for the id, however many items carry it.
    static std::mutex lock;
    static std::unordered_map<int, std::weak_ptr<VTMediaLibTag>> made;

    const std::lock_guard<std::mutex> sl (lock);
    auto& slot = made[lookupId];

    if (auto held = slot.lock())
        return held;

    // Those let go are forgotten now and then, so that the table stays as large as what is held.
    if (made.size() > 64 && (made.size() & (made.size() - 1)) == 0)
        for (auto it = made.begin(); it != made.end();)
            it = it->second.expired() && it->first != lookupId ? made.erase (it) : std::next (it);

    auto tag = std::make_shared<VTMediaLibTag> (lookupId < 0 ? -lookupId : lookupId, TagType::None, juce::String(),
                                                juce::StringArray(), 0);
    tag->offline = lookupId < 0;
    tag->value = name;
    tag->m_keyOnly = true;
    made[lookupId] = tag;
    return tag;
}

void VTMediaLibTag::setData (const juce::var& data)
{
    id = idOf (data);
    type = static_cast<TagType> ((int)data.getProperty ("type", 0));
    value = withoutAmpEscapes (data.getProperty ("value", juce::String()).toString());
    user_id = (int)data.getProperty ("user_id", 0);
    parent_tag_id = (int)data.getProperty ("parent_tag_id", 0);
    offline = (bool)data.getProperty ("offline", false);
    getThumbnail()->setThumbnailURL (data.getProperty ("image", juce::String()).toString());
    aliases = splitAliases (data.getProperty ("aliases", juce::String()).toString());

    if (type == TagType::MainType)
    {
        const auto row = mainTagsName.find (value);

        if (row != mainTagsName.end())
            mainType = row->second;
    }
}

bool VTMediaLibTag::holdsData (const juce::var& data) const
{
    if (id != idOf (data) || type != static_cast<TagType> ((int)data.getProperty ("type", 0))
        || user_id != (int)data.getProperty ("user_id", 0) || parent_tag_id != (int)data.getProperty ("parent_tag_id", 0)
        || offline != (bool)data.getProperty ("offline", false))
        return false;

    if (value != withoutAmpEscapes (data.getProperty ("value", juce::String()).toString()))
        return false;

    // Most tags have no aliases: nothing to split then.
    const auto aliasText = data.getProperty ("aliases", juce::String()).toString();
    if (aliasText.isEmpty() && aliases.isEmpty())
        return true;

    return aliases == splitAliases (aliasText);
}

juce::var VTMediaLibTag::getData() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("type", (int)type);
    object->setProperty ("value", value);
    object->setProperty ("user_id", user_id);
    object->setProperty ("parent_tag_id", parent_tag_id);
    object->setProperty ("aliases", aliases.joinIntoString (";"));
    return juce::var (object);
}

std::shared_ptr<VTThumbnail> VTMediaLibTag::getThumbnail()
{
    if (thumbnail == nullptr)
        thumbnail = std::make_shared<VTThumbnail> (ThumbnailType::Image);

    return thumbnail;
}

bool VTMediaLibTag::isWithImage()
{
    const auto url = getThumbnail()->getURL();
    return url.isNotEmpty() && !url.endsWithIgnoreCase ("/");
}
