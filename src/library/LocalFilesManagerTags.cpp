// The known tags of the local library and the tag file kept for the times the service cannot be reached.
#include "library/LocalFilesManager.h"

#include "core/FoldersManager.h"
#include "core/VTJson.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
    // A tag without an id is no tag: a stored list's entry whose id was refused (VTMediaLibTag::idOf).
    const auto noId = [] (const std::shared_ptr<VTMediaLibTag>& tag) { return tag != nullptr && tag->id <= 0; };

    if (std::none_of (tags.begin(), tags.end(), noId))
    {
        replaceTags ({}, tags);
        return;
    }

    auto withIds = tags;
    withIds.removeIf (noId);
    replaceTags ({}, withIds);
}

namespace
{
using Tag = std::shared_ptr<VTMediaLibTag>;
using TagArray = juce::Array<Tag>;

/** At most this many tags (replaced or added, each one row and one key) are changed in place under the list's lock;
    more are made into a new list off it. */
constexpr size_t mostTagsChangedInPlace = 128;

/** The rows of `list` that hold a replaced tag, with the tag that takes each one's place. */
template <typename List>
std::vector<std::pair<int, Tag>> rowsToReplace (const List& list, const std::unordered_map<const VTMediaLibTag*, Tag>& freshFor)
{
    std::vector<std::pair<int, Tag>> rows;

    if (freshFor.empty())
        return rows;

    for (int row = 0; row < list.size(); ++row)
        if (const auto found = freshFor.find (list.getReference (row).get()); found != freshFor.end())
            rows.emplace_back (row, found->second);

    return rows;
}

/** `list` with the rows replaced and the additions appended. */
template <typename List>
List withChanges (const List& list, const std::vector<std::pair<int, Tag>>& rows, const TagArray& additions)
{
    List changed;
    changed.ensureStorageAllocated (list.size() + additions.size());
    changed.addArray (list);

    for (const auto& [row, fresh] : rows)
        changed.getReference (row) = fresh;

    changed.addArray (additions);
    return changed;
}

/** Appends the tag's texts that the analysis looks for in file names: its value and its aliases. */
void addTextsOf (const VTMediaLibTag& tag, juce::StringArray& texts)
{
    texts.add (tag.value);
    texts.addArray (tag.aliases);
}

template <typename List> void applyChanges (List& list, const std::vector<std::pair<int, Tag>>& rows, const TagArray& additions)
{
    for (const auto& [row, fresh] : rows)
        list.getReference (row) = fresh;

    list.addArray (additions);
}
} // namespace

void LocalFilesManager::replaceTags (const std::vector<std::pair<Tag, Tag>>& replacements, const TagArray& additions)
{
    if (replacements.empty() && additions.isEmpty())
        return;

    // Only this holds the known tags' writers' lock: they are read here without their readers' locks.
    const juce::ScopedLock writing (m_tagWriteLock);

    // The first pair of a known tag is taken; the keys each changed tag leaves and takes.
    std::unordered_map<const VTMediaLibTag*, Tag> freshFor;
    std::vector<std::pair<Tag, Tag>> replaced;
    std::unordered_map<int, Tag> keysTaken;
    std::unordered_set<int> keysLeft;

    for (const auto& [known, fresh] : replacements)
    {
        if (known == nullptr || fresh == nullptr || !freshFor.emplace (known.get(), fresh).second)
            continue;

        replaced.emplace_back (known, fresh);
        keysTaken.insert_or_assign (fresh->getLookupId(), fresh);

        if (known->getLookupId() != fresh->getLookupId())
            keysLeft.insert (known->getLookupId());
    }

    for (const auto& taken : keysTaken)
        keysLeft.erase (taken.first);

    // The added tags whose key is neither known nor taken by a changed tag nor by an earlier added tag.
    // A tag object the list holds already is no addition either, whether or not its key is known.
    TagArray added;
    std::unordered_set<const VTMediaLibTag*> listed;

    if (!additions.isEmpty())
        for (const auto& tag : m_tags)
            listed.insert (tag.get());

    {
        const juce::ScopedReadLock sl (m_tagsById.getLock());
        const auto& byId = m_tagsById.getMap();

        for (const auto& tag : additions)
        {
            if (tag == nullptr || listed.count (tag.get()) > 0)
                continue;

            const auto key = tag->getLookupId();
            if ((byId.count (key) > 0 && keysLeft.count (key) == 0) || !keysTaken.emplace (key, tag).second)
                continue;

            added.add (tag);
        }
    }

    if (replaced.empty() && added.isEmpty())
        return;

    const auto knownRows = rowsToReplace (m_tags, freshFor);
    const auto listRows
        = m_tagsModel != nullptr ? rowsToReplace (m_tagsModel->m_items, freshFor) : std::vector<std::pair<int, Tag>>();

    // The analysis holds the texts of the known tags: those of each replaced one leave, those of its replacement and
    // of each added one come.
    juce::StringArray leaving, coming;

    for (const auto& [row, fresh] : knownRows)
    {
        addTextsOf (*m_tags.getReference (row), leaving);
        addTextsOf (*fresh, coming);
    }

    for (const auto& tag : added)
        addTextsOf (*tag, coming);

    if (replaced.size() + (size_t)added.size() <= mostTagsChangedInPlace)
    {
        // A few changes: made in place, under the locks the readers take.
        std::unique_ptr<juce::ScopedLock> listLock;

        if (m_tagsModel != nullptr)
            listLock = std::make_unique<juce::ScopedLock> (m_tagsModel->getLock());

        {
            const juce::ScopedLock sl (m_tags.getLock());
            applyChanges (m_tags, knownRows, added);
        }

        {
            const juce::ScopedWriteLock sl (m_tagsById.getLock());
            for (const auto key : keysLeft)
                m_tagsById.getMap().erase (key);
            for (const auto& [key, tag] : keysTaken)
                m_tagsById.setWithoutLock (key, tag);
        }

        if (m_tagsModel != nullptr)
        {
            applyChanges (m_tagsModel->m_items, listRows, added);
            m_tagsModel->markChanged();
        }

        if (m_tagListBuildHook)
            m_tagListBuildHook();
    }
    else
    {
        // Many: the new list, known tags and look-up are made here and take the old ones' places at once; the old
        // ones are let go after the locks (the locals are destroyed after the lock that is made after them).
        auto known = withChanges (m_tags, knownRows, added);
        auto list = m_tagsModel != nullptr ? withChanges (m_tagsModel->m_items, listRows, added) : TagArray();
        std::unordered_map<int, Tag> byId;
        {
            const juce::ScopedReadLock sl (m_tagsById.getLock());
            byId = m_tagsById.getMap();
        }
        for (const auto key : keysLeft)
            byId.erase (key);
        for (const auto& [key, tag] : keysTaken)
            byId.insert_or_assign (key, tag);

        if (m_tagListBuildHook)
            m_tagListBuildHook();

        std::unique_ptr<juce::ScopedLock> listLock;

        if (m_tagsModel != nullptr)
            listLock = std::make_unique<juce::ScopedLock> (m_tagsModel->getLock());

        {
            const juce::ScopedLock sl (m_tags.getLock());
            m_tags.swapWith (known);
        }

        {
            const juce::ScopedWriteLock sl (m_tagsById.getLock());
            m_tagsById.getMap().swap (byId);
        }

        if (m_tagsModel != nullptr)
        {
            m_tagsModel->m_items.swapWith (list);
            m_tagsModel->markChanged();
        }
    }

    m_analyzer->changeTags (leaving, coming);

    // What is derived from the list is made here, still under the writers' lock, before the write is reported.
    if (m_tagsModel != nullptr)
    {
        m_tagsModel->afterChange();
        m_tagsModel->notifyModelChanged (true);
    }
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

void LocalFilesManager::loadTagsFromFile (juce::var& out, const JsonTextReader::StopCheck& shouldStop)
{
    const auto folder = getMiscFolder();

    if (folder == juce::File())
        return;

    const auto tags = folder.getChildFile ("tags");
    const auto previous = folder.getChildFile ("tags_b");

    if (!existsAsFile (tags) && !existsAsFile (previous))
        return;

    // A stopped reading says nothing of the file: it is neither replaced by the previous one nor read further.
    const auto stopped = [&] { return shouldStop != nullptr && shouldStop (0); };
    out = VTJson::parseFile (tags, shouldStop);

    if (!out.isVoid() || stopped())
        return;

    if (existsAsFile (previous))
        out = VTJson::parseFile (previous, shouldStop);

    if (stopped())
    {
        out = juce::var();
        return;
    }

    if (!out.isVoid())
        previous.moveFileTo (tags);
}

bool LocalFilesManager::saveTagsToFile (const juce::var& answer, const JsonTextReader::StopCheck& shouldStop)
{
    const auto folder = getMiscFolder();

    // The framework calls arrays objects too: only a real object is an answer.
    if (folder == juce::File() || answer.getDynamicObject() == nullptr)
        return false;

    // Only a text that reads back as the object goes to disk.
    const auto text = juce::JSON::toString (answer, true, 15);

    juce::var readBack;

    if (!VTJson::parse (text, readBack, shouldStop).wasOk() || readBack.getDynamicObject() == nullptr)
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
