#include "model/VTSoundPack.h"

VTSoundPack::VTSoundPack (const juce::var& object)
{
    setData (object);
}

void VTSoundPack::setData (const juce::var& object)
{
    version = object.hasProperty ("version") ? static_cast<int> (object["version"]) : 2;
    id = object["id"].isString() ? object["id"].toString().getIntValue() : static_cast<int> (object["id"]);

    const auto kind = object["type"];

    if (kind.isString())
        type = kind.toString().startsWith ("f") ? PackType::FactoryCollection
            : kind.toString().startsWith ("p")  ? PackType::Pack
                                                : PackType::Collection;
    else
        type = static_cast<PackType> (static_cast<int> (kind));

    offline = static_cast<bool> (object["offline"]);
    name = object["name"].toString();
}

juce::var VTSoundPack::getData()
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("version", version);
    object->setProperty ("id", id);
    object->setProperty ("type", static_cast<int> (type));
    object->setProperty ("offline", offline);
    object->setProperty ("name", name);
    return juce::var (object.get());
}
