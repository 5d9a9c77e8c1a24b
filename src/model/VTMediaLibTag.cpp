#include "model/VTMediaLibTag.h"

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

void VTMediaLibTag::setData (const juce::var& data)
{
    id = (int)data.getProperty ("id", 0);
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
    if (id != (int)data.getProperty ("id", 0) || type != static_cast<TagType> ((int)data.getProperty ("type", 0))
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
