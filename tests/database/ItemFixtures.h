#pragma once

// Library items and packs made from JSON for the database tests, owned by the fixture.
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "model/VTSoundPack.h"

#include <memory>
#include <vector>

namespace vt::test
{
class Items
{
public:
    /** An item of the application's own JSON (the form the database stores), under the parent. */
    VTMediaLibFile* make (const juce::String& json, VTMediaLibFile* parent = nullptr)
    {
        items.push_back (
            std::make_unique<VTMediaLibFile> (juce::JSON::parse (json), parent, VTMediaLibFile::DataOrigin::Application));
        return items.back().get();
    }

    /** A local file item with a full path. */
    VTMediaLibFile* localFile (long long id, const juce::String& fullPath, VTMediaLibFile* parent)
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
        object->setProperty ("id", id);
        object->setProperty ("local", true);
        object->setProperty ("fullPath", fullPath);
        object->setProperty ("filename", juce::File (fullPath).getFileName());
        return make (juce::JSON::toString (juce::var (object.get()), true), parent);
    }

private:
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
};

inline std::shared_ptr<VTSoundPack> makePack (const juce::String& json)
{
    return std::make_shared<VTSoundPack> (juce::JSON::parse (json));
}
} // namespace vt::test
