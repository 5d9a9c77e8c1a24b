// The known tags of the local library and the tag file kept for the times the service cannot be reached.
#include "library/LocalFilesManager.h"

#include "core/FoldersManager.h"
#include "core/VTJson.h"

namespace
{
juce::File getMiscFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::MISC, true);
}

bool existsAsFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}
} // namespace

void LocalFilesManager::addNewTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> accepted;

    for (const auto& tag : tags)
    {
        if (tag == nullptr || m_tagsById.get (tag->getLookupId(), nullptr) != nullptr)
            continue;

        {
            const juce::ScopedLock sl (m_tags.getLock());

            if (m_tags.contains (tag))
                continue;

            m_tags.add (tag);
        }

        addTagId (tag);
        m_analyzer->addTag (tag->value);

        for (const auto& alias : tag->aliases)
            m_analyzer->addTag (alias);

        accepted.add (tag);
    }

    if (m_tagsModel == nullptr)
        return;

    {
        const juce::ScopedLock sl (m_tagsModel->getLock());
        m_tagsModel->m_items.addArray (accepted);
    }

    m_tagsModel->notifyModelChanged (true);
}

void LocalFilesManager::replaceTags (
    const std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::shared_ptr<VTMediaLibTag>>>& replacements)
{
    if (replacements.empty())
        return;

    {
        // The list's lock before the known tags' lock, as everywhere.
        std::unique_ptr<juce::ScopedLock> listLock;

        if (m_tagsModel != nullptr)
            listLock = std::make_unique<juce::ScopedLock> (m_tagsModel->getLock());

        for (const auto& [known, fresh] : replacements)
        {
            if (known->getLookupId() != fresh->getLookupId())
                removeTagId (known);

            addTagId (fresh);

            {
                const juce::ScopedLock sl (m_tags.getLock());
                const auto index = m_tags.indexOf (known);

                if (index >= 0)
                    m_tags.set (index, fresh);
            }

            if (m_tagsModel != nullptr)
            {
                const auto row = m_tagsModel->m_items.indexOf (known);

                if (row >= 0)
                    m_tagsModel->m_items.set (row, fresh);
            }
        }
    }

    for (const auto& [known, fresh] : replacements)
    {
        m_analyzer->addTag (fresh->value);

        for (const auto& alias : fresh->aliases)
            m_analyzer->addTag (alias);
    }

    if (m_tagsModel != nullptr)
        m_tagsModel->notifyModelChanged (true);
}

void LocalFilesManager::addTagId (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag != nullptr)
        m_tagsById.set (tag->getLookupId(), tag);
}

void LocalFilesManager::removeTagId (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag != nullptr)
        m_tagsById.remove (tag->getLookupId());
}

void LocalFilesManager::loadTagsFromFile (juce::var& out)
{
    const auto folder = getMiscFolder();

    if (folder == juce::File())
        return;

    const auto tags = folder.getChildFile ("tags");
    const auto previous = folder.getChildFile ("tags_b");

    if (!existsAsFile (tags) && !existsAsFile (previous))
        return;

    out = VTJson::parseFile (tags);

    if (!out.isVoid())
        return;

    if (existsAsFile (previous))
        out = VTJson::parseFile (previous);

    if (!out.isVoid())
        previous.moveFileTo (tags);
}

bool LocalFilesManager::saveTagsToFile (const juce::var& answer)
{
    const auto folder = getMiscFolder();

    // The framework calls arrays objects too: only a real object is an answer.
    if (folder == juce::File() || answer.getDynamicObject() == nullptr)
        return false;

    // Only a text that reads back as the object goes to disk.
    const auto text = juce::JSON::toString (answer, true, 15);

    if (VTJson::parse (text).getDynamicObject() == nullptr)
        return false;

    const auto tags = folder.getChildFile ("tags");
    juce::TemporaryFile temporary (tags, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), 32768);

        if (!stream.openedOk() || !stream.writeText (text, false, false, nullptr))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // The previous list stays readable as "tags_b" until the new one has taken its place.
    if (existsAsFile (tags) && !tags.moveFileTo (folder.getChildFile ("tags_b")))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
