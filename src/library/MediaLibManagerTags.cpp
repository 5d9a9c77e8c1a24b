// Tags: look-ups, creation from typed text (offline when the service does not take them), deletion, and
// binding to and unbinding from items.
#include "core/VTJson.h"
#include "library/MediaLibManager.h"

#include "core/Feature.h"
#include "core/VTNotificationCenter.h"
#include "library/MediaLibApiNames.h"
#include "library/MediaLibRules.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

namespace
{
// For the calls whose ids all travel as path arguments: deleting a tag, and binding tags to sounds
// or unbinding them.
VTAPI::Params emptyParameters()
{
    VTAPI::Params parameters;
    parameters.insert ({ juce::String(), { juce::String(), TextPart } });
    return parameters;
}

// One signed key for both kinds of tag: an offline tag has the id of its own database row, which
// may equal a service id, so the sign keeps them apart. Row 7 gives -7, while the service's tag 7
// gives 7. The tag must not be null.
int keyOf (const std::shared_ptr<VTMediaLibTag>& tag)
{
    return tag->offline ? -tag->id : tag->id;
}

/** The "success" of an answer; false when absent or when the text is not JSON. */
bool succeeded (const juce::String& answer)
{
    return static_cast<bool> (VTJson::parse (answer).getProperty ("success", false));
}
} // namespace

// An unknown key gives a null pointer, which the caller has to check.
std::shared_ptr<VTMediaLibTag> MediaLibManager::accessTagByID (int key)
{
    return m_tagsById.get (key, nullptr);
}

// Case is ignored and a tag answers to its aliases as well as its value. The first match in list
// order wins whatever its type, so a caller that needs a certain kind compares the type itself. No
// match gives a null pointer.
std::shared_ptr<VTMediaLibTag> MediaLibManager::getTagByName (const juce::String& name)
{
    const juce::ScopedLock sl (m_tags.getLock());

    for (const auto& tag : m_tags)
    {
        if (tag == nullptr)
            continue;

        for (const auto& alias : tag->aliases)
            if (alias.equalsIgnoreCase (name))
                return tag;

        if (tag->value.equalsIgnoreCase (name))
            return tag;
    }

    return {};
}

// Names without a tag are skipped, so the result may be shorter than the list of names and its
// positions need not match. Offline tags appear with negative keys.
juce::Array<int> getTagsIdByNames (MediaLibManager& manager, const juce::StringArray& names)
{
    juce::Array<int> keys;

    for (const auto& name : names)
        if (auto tag = manager.getTagByName (name))
            keys.add (keyOf (tag));

    return keys;
}

// Works on the calling thread, with a service request for each name that is new, so it belongs on
// a task. The count includes tags that were only kept offline.
int MediaLibManager::createMultipleTags (const juce::String& genres, const juce::String& moods, const juce::String& types)
{
    int made = 0;

    if (genres.isNotEmpty())
        made += addTagsForType (genres, TagType::Genre);

    if (moods.isNotEmpty())
        made += addTagsForType (moods, TagType::Mood);

    if (types.isNotEmpty())
        made += addTagsForType (types, TagType::Type);

    // Commas, blanks or names that exist already make nothing, and nothing is announced.
    if (made > 0)
        VTNotificationCenter::displayMessage ("New tags", "You have successfully added new tags", {}, 0);

    return made;
}

// The texts are copied into the task, so the caller's strings may go at once. The task's result is
// false when no tag was made, for instance when each name exists already.
void MediaLibManager::createMultipleTagsAsync (juce::String genres, juce::String moods, juce::String types)
{
    if (genres.trim().isEmpty() && moods.trim().isEmpty() && types.trim().isEmpty())
        return;

    startRunningTask (std::make_shared<VTServerTask> ([this, genres, moods, types] (VTServerTask*)
                                                      { return createMultipleTags (genres, moods, types) > 0; },
                                                      "createMultipleTags"));
}

// Each name is tried on the service first and kept as an offline tag if that fails. A name that
// can be kept neither way is reported at the end without stopping the others. Returns how many
// tags were made, online or offline.
int MediaLibManager::addTagsForType (const juce::String& text, TagType type)
{
    const auto user = VTUser::getSignedInUser();
    // With nobody signed in the tag gets user 0; addTag then refuses it, and it takes the offline
    // way below.
    const int userId = user != nullptr ? user->id.load() : 0;

    juce::Array<ErrorMessage> notKept;
    int made = 0;

    for (auto name : MediaLibRules::splitTagNames (text))
    {
        // Control characters never reach a name; what is left is trimmed again.
        {
            juce::String clean;
            // Dropped characters leave no gap: a tab inside "Lo-Fi" vanishes and the name is still
            // "Lo-Fi".
            for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
                if (*p >= 0x20 && *p != 0x7f)
                    clean += *p;
            name = clean.trim();
        }

        if (name.isEmpty())
            continue;

        // A name of exactly the maximum length passes. A longer one is reported by its first 40
        // characters and not cut to fit, as that would make a tag the user never typed.
        if (name.length() > maxTagNameLength)
        {
            ErrorMessage record;
            record.fileName = name.substring (0, 40) + "...";
            record.type = ErrorMessage::None;
            notKept.add (record);
            continue;
        }

        // A tag of that kind and name exists already: it is the one meant.
        if (auto existing = getTagByName (name); existing != nullptr && existing->type == type)
            continue;

        auto tag = std::make_shared<VTMediaLibTag> (0, type, name, juce::StringArray(), userId);

        if (addTag (tag))
        {
            // addTag has already given the tag its service id and entered it among the known tags,
            // so only the count is left to do.
            ++made;
            continue;
        }

        // Reached after any refusal by addTag: no user, too few permissions, the feature turned
        // off, a failed request or an answer without an id.
        const auto id = getDB()->addOfflineTag (tag);

        // Without its row the tag would be known under key 0, which every failed insert shares.
        if (id <= 0)
        {
            ErrorMessage record;
            record.fileName = name;
            record.type = ErrorMessage::None;
            notKept.add (record);
            continue;
        }

        // Both are set before the tag is entered in the shared lists, where other threads can find
        // it. Row 12 becomes id 12 with the offline mark, so its key is -12.
        tag->id = static_cast<int> (id);
        tag->offline = true;
        addNewTags ({ tag });
        ++made;
    }

    showAlertMessages ("Failed to create tags", notKept);
    return made;
}

// Creates the tag on the service, both for newly typed tags and for offline ones that a sync run
// pushes again. On false the tag and its records are as they were, so the caller can keep it
// offline or try later.
bool MediaLibManager::addTag (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag == nullptr)
        return false;

    const auto user = VTUser::getSignedInUser();

    if (user == nullptr || user->permissions < 1 || !m_featureManager->checkFeature (Feature::editTags, FeatureState::enabled))
        return false;

    // A tag's id and offline mark change under the list's lock (a push of an offline tag on another run): they
    // are read and written under it, which is never held over the request.
    VTAPI::Params parameters;
    bool wasOffline = false;
    {
        const juce::ScopedLock sl (m_tagsModel->getLock());
        parameters.insert ({ "type", { MediaLibApiNames::lookup (MediaLibApiNames::tagsServerName, tag->type), TextPart } });
        parameters.insert ({ "value", { tag->value, TextPart } });
        // Remembered from the same locked reading as the values sent; it decides below whether the
        // tag is moved to a new key or entered for the first time.
        wasOffline = tag->offline;
    }

    int newId = 0;

    try
    {
        // An answer without an "id" gives 0, which counts as a refusal below.
        newId
            = static_cast<int> (VTJson::parse (VTAPI::call (VTAPI::createStyle, {}, parameters, nullptr)).getProperty ("id", 0));
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    if (newId <= 0)
        return false;

    if (wasOffline)
    {
        // The database row and the old key go while the tag still has its offline id. Only then
        // does it take the service's id and get entered again, for example from key -7 to key 512.
        // Changing the id first would lose the key it was known under.
        getDB()->removeOfflineTag (tag);
        // Held over removal, change and new entry, so that a deletion, which takes the same lock,
        // never meets the tag halfway between two keys. The list's lock is taken inside this one,
        // not the other way round.
        const juce::ScopedLock writing (m_tagWriteLock);
        removeTagId (tag);
        {
            const juce::ScopedLock sl (m_tagsModel->getLock());
            tag->id = newId;
            tag->offline = false;
        }
        addTagId (tag);
    }
    else
    {
        {
            const juce::ScopedLock sl (m_tagsModel->getLock());
            tag->id = newId;
        }
        addNewTags ({ tag });
    }

    return true;
}

void MediaLibManager::deleteTagAsync (std::shared_ptr<VTMediaLibTag> tag)
{
    deleteTagAsync (std::move (tag), {});
}

// The callback is optional and runs on the message thread, after a failed deletion too, with the
// result as its argument.
void MediaLibManager::deleteTagAsync (std::shared_ptr<VTMediaLibTag> tag, std::function<void (bool)> done)
{
    startRunningTask (std::make_shared<VTServerTask> (
        [this, tag, done] (VTServerTask*)
        {
            const bool deleted = deleteTagNow (tag);
            if (done)
                juce::MessageManager::callAsync ([done, deleted] { done (deleted); });
            return deleted;
        },
        "deleteTagAsync"));
}

// The stored or service copy goes first and the lists in memory after it: if the service refuses
// or cannot be reached, the tag stays everywhere. An offline tag needs no request, only its row is
// removed.
bool MediaLibManager::deleteTagNow (const std::shared_ptr<VTMediaLibTag>& tag)
{
    if (tag == nullptr)
        return false;

    if (tag->offline)
    {
        getDB()->removeOfflineTag (tag);
    }
    else
    {
        try
        {
            if (!succeeded (VTAPI::call (VTAPI::deleteStyle, { juce::String (tag->id) }, emptyParameters(), nullptr)))
                return false;
        }
        catch (const VTHttp::HttpException&)
        {
            return false;
        }
    }

    // Taken after the request, so other writers don't wait for the network, and held to the end,
    // so the lists, the keys and the analysis change as one step.
    const juce::ScopedLock writing (m_tagWriteLock);

    bool known = false;
    {
        const juce::ScopedLock sl (m_tags.getLock());
        known = m_tags.removeAllInstancesOf (tag) > 0;
    }

    // The file-name analysis holds the known tags' texts only.
    if (known)
    {
        juce::StringArray texts (tag->value);
        texts.addArray (tag->aliases);
        m_analyzer->changeTags (texts, {});
    }

    removeTagId (tag);

    // Carries the outcome out of the locked block, so that afterChange runs once the list's lock
    // is free.
    bool removed = false;
    {
        const juce::ScopedLock sl (m_tagsModel->getLock());
        const auto index = m_tagsModel->m_items.indexOf (tag);

        if (index >= 0)
        {
            // The index was found under this same lock, so the row announced as removed is the one
            // that was.
            m_tagsModel->m_items.remove (index);
            m_tagsModel->markChanged();
            m_tagsModel->notifyItemRemoved (index, true);
            removed = true;
        }
    }

    // What is derived from the list is made here, still under the writers' lock.
    if (removed)
        m_tagsModel->afterChange();

    return true;
}

// The items are plain pointers and must outlive the task. Its result is true even if the service
// refuses: the change is then kept as an offline edit.
void MediaLibManager::bindTagsToItemsAsync (juce::Array<VTMediaLibFile*> items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags)
{
    startRunningTask (std::make_shared<VTServerTask> (
        [this, items, tags] (VTServerTask*)
        {
            runBindJob (items, tags, true);
            return true;
        },
        "bindTagsToItems"));
}

void MediaLibManager::unBindTagsFromItemsAsync (juce::Array<VTMediaLibFile*> items,
                                                juce::Array<std::shared_ptr<VTMediaLibTag>> tags)
{
    startRunningTask (std::make_shared<VTServerTask> (
        [this, items, tags] (VTServerTask*)
        {
            runBindJob (items, tags, false);
            return true;
        },
        "unBindTagsFromItemsAsync"));
}

// The items change first, then the local records, and the service is asked last; what it does not
// take is kept as offline edits. Both lists are copies because the job removes entries from them.
// Null tags are dropped, but the items must not be null.
void MediaLibManager::runBindJob (juce::Array<VTMediaLibFile*> items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags, bool bind)
{
    for (int i = tags.size(); --i >= 0;)
        if (tags.getReference (i) == nullptr)
            tags.remove (i);

    // Listeners are told of all items, while the working list loses the local ones below.
    const auto given = items;

    for (auto* item : items)
    {
        // Stays None when unbinding, so the main type is left alone. When binding, the last tag
        // for which addTag returned true and that has a main type decides.
        auto mainType = MediaMainType::None;

        {
            // Views read the tag list on the message thread; the item's content lock keeps them apart.
            const juce::ScopedLock sl (item->m_contentLock);

            for (const auto& tag : tags)
            {
                if (bind)
                {
                    if (item->addTag (tag) && tag->mainType != TagMainType::None)
                        mainType = static_cast<MediaMainType> (tag->mainType);
                }
                else
                {
                    item->removeTag (tag);
                }
            }
        }

        // Rows show the main type: it changes on the message thread (before the change is told), the records
        // stored below have it at once.
        if (mainType != MediaMainType::None)
            item->refreshFields ([mainType] (VTMediaLibFile::Data& d) { d.mainType = mainType; });

        item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);

        if (!bind)
            m_listeners.call ([&given] (IMediaLibManager::Listener& l) { l.filesChanged (given); });
    }

    auto db = getDB();
    juce::Array<VTMediaLibFile*> downloaded;

    // Runs backwards because local items are removed on the way; they are unknown to the service
    // and finished once stored. Of a local, a downloaded and a merely browsed item, two remain for
    // the request and one goes to the downloads table.
    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items.getUnchecked (i);

        if (item->m_local)
        {
            // Read from the snapshot, since the item's own field may still wait for the message
            // thread.
            if (item->snapshot().mainType == MediaMainType::SoundSource)
                db->updateSoundSource (item->getSoundSource());
            else
                db->updateOfflineFile (item);

            items.remove (i);
        }
        else if (item->getItemAsFile().existsAsFile())
        {
            downloaded.add (item);
        }
    }

    db->addDownloadedSounds (downloaded);

    // Nothing to bind is nothing to send (an empty list would only be refused and kept as an offline edit).
    if (!items.isEmpty() && !tags.isEmpty())
    {
        juce::Array<juce::int64> itemIds;
        juce::Array<int> tagKeys;

        for (auto* item : items)
            itemIds.add (item->m_id);

        for (const auto& tag : tags)
            tagKeys.add (keyOf (tag));

        // Stays false after an exception as well as after an answer without success. One request
        // covers all items, so a failure makes an offline edit of each.
        bool done = false;

        try
        {
            const auto endpoint = bind ? VTAPI::addStylesToSounds : VTAPI::removeStylesFromSounds;
            done = succeeded (VTAPI::call (endpoint,
                                           { MediaLibRules::arrayToString (itemIds), MediaLibRules::arrayToString (tagKeys) },
                                           emptyParameters(), nullptr));
        }
        catch (const VTHttp::HttpException&)
        {
        }

        if (!done)
            for (auto* item : items)
                editSoundOffline (item);
    }

    // Told only now, when the records are stored and the request has ended either way.
    if (bind)
        m_listeners.call ([&given] (IMediaLibManager::Listener& l) { l.filesChanged (given); });
}
