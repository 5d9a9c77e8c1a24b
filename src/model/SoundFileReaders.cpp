// The readers of the instrument's content files: sound sources, dispatch tables and presets. The files are
// XML written by the instrument plugin; only a few attributes are read and everything else is ignored.
#include "model/SoundFile.h"

#include "core/PathGuard.h"
#include "core/VTXml.h"

namespace
{
/** The element's first direct child whose tag name equals the name, case ignored. */
const juce::XmlElement* findChild (const juce::XmlElement* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;

    for (const auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

/** The file parsed as XML, or null (see VTXml::parseFile: deep, huge and special files are refused). */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    return VTXml::parseFile (file);
}

/** Appends the path unless the array holds an equal one (the same text, case ignored). */
void addIfAbsent (juce::Array<RelativePath>& paths, const RelativePath& path)
{
    for (const auto& existing : paths)
        if (existing == path)
            return;

    paths.add (path);
}

} // namespace

std::pair<juce::String, SoundSourceType> SoundFile::parseSoundSourceNameAndType (const juce::File& file)
{
    const std::pair<juce::String, SoundSourceType> none { {}, SoundSourceType::None };

    if (file.getFileExtension().toLowerCase() != ".zbs")
        return none;

    const auto root = parseXmlFile (file);
    const auto* header = findChild (root.get(), "fileHeader");

    if (header == nullptr)
        return none;

    const auto type = SOUND_SOURCE_TYPE_FORM_STRING.find (header->getStringAttribute ("sourceType"));
    return { header->getStringAttribute ("PresetName"),
             type != SOUND_SOURCE_TYPE_FORM_STRING.end() ? type->second : SoundSourceType::None };
}

bool SoundFile::parseDispatchFile (const juce::File& dispatchFile, juce::Array<juce::File>& samples)
{
    const auto root = parseXmlFile (dispatchFile);

    if (root == nullptr)
        return false;

    const auto* sampleList = findChild (findChild (findChild (root.get(), "profiles"), "profile"), "samples");

    if (sampleList == nullptr)
        return true;

    const auto folder = dispatchFile.getParentDirectory();

    for (const auto* sample : sampleList->getChildIterator())
    {
        if (!sample->getTagName().equalsIgnoreCase ("sample"))
            continue;

        // A sample is named by its base name in the table's own folder; anything that would lead out of
        // the folder is no sample of this table.
        const auto uuid = sample->getStringAttribute ("uuid");

        if (const auto sampleFile = PathGuard::plainChild (folder, uuid); sampleFile != juce::File())
            samples.add (sampleFile.withFileExtension (".zbw"));
    }

    return true;
}

bool SoundFile::parsePresetFile (const juce::File& presetFile, juce::Array<RelativePath>& sources,
                                 juce::Array<RelativePath>& releaseSources, juce::String& error)
{
    const auto root = parseXmlFile (presetFile);

    if (root == nullptr)
    {
        error = "Invalid xml file";
        return false;
    }

    const auto* slots = findChild (root.get(), "oscSlots");

    if (slots == nullptr)
        return true;

    for (const auto* slot : slots->getChildIterator())
    {
        if (!slot->getTagName().equalsIgnoreCase ("oscSlot"))
            continue;

        if (const auto source = slot->getStringAttribute ("soundSource"); source.isNotEmpty())
            addIfAbsent (sources, RelativePath (source));

        if (slot->getStringAttribute ("type") != "sample")
            continue;

        if (const auto* release = findChild (slot, "releasePreset"))
            if (const auto source = release->getStringAttribute ("soundSource"); source.isNotEmpty())
                addIfAbsent (releaseSources, RelativePath (source));
    }

    return true;
}
