// Changes of single items: rating, tempo, the full edit of an item's fields, renaming and favourites.
#include "library/MediaLibManager.h"

#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/MediaLibEditRules.h"
#include "server/VTAPI.h"

#include <cmath>
#include <limits>

namespace
{
/** The rating the service answered, cut toward zero to a whole number; the rating sent when the answer has
    none or one that is not a finite number. */
int ratingFromAnswer (const juce::var& answer, double sent)
{
    auto* object = answer.getDynamicObject();
    double rating = sent;

    if (object != nullptr && object->hasProperty ("rating"))
    {
        const auto& value = object->getProperty ("rating");

        if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString())
            rating = (double)value;
    }

    if (!std::isfinite (rating))
        rating = std::isfinite (sent) ? sent : 0.0;

    rating = juce::jlimit ((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(), rating);
    return (int)rating;
}

/** True when the answer is an object whose "success" is the boolean true. */
bool answerSaysSuccess (const juce::var& answer)
{
    auto* object = answer.getDynamicObject();
    return object != nullptr && object->getProperty ("success").isBool() && (bool)object->getProperty ("success");
}

void postChanged (VTMediaLibFile* item)
{
    item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);
}

enum class EditAnswer
{
    taken,
    /** No answer: the connection failed (no network, the service away, a dropped transfer). */
    unreached,
    /** The service answered without taking the edit: a refusing status, an error, a malformed or empty answer. */
    refused
};

/** Sends an edit of the item with this wire id and tells whether the service took it, refused it or could
    not be reached. */
EditAnswer sendEditSoundTelling (juce::int64 wireId, const VTAPI::Params& params)
{
    try
    {
        return MediaLibEditRules::isClearEditSuccess (VTAPI::call (VTAPI::editSound, { juce::String (wireId) }, params, nullptr))
            ? EditAnswer::taken
            : EditAnswer::refused;
    }
    catch (const VTHttp::HttpException& failure)
    {
        // Codes from 1 to 99 are the transfer's own: no status came back. 0 is a request that could not be
        // made (an address that is no address), which a later try would not mend either.
        return failure.code > 0 && failure.code < 100 ? EditAnswer::unreached : EditAnswer::refused;
    }
}

/** Sends an edit of the item with this wire id. True only when the service clearly took it: a failed request,
    a refusal, an answer with an error and a malformed or empty answer are all no success. */
bool sendEditSound (juce::int64 wireId, const VTAPI::Params& params)
{
    return sendEditSoundTelling (wireId, params) == EditAnswer::taken;
}
} // namespace

std::shared_ptr<VTServerTask> MediaLibManager::startEditTask (std::function<bool (VTServerTask*)> job, const juce::String& name)
{
    auto task = std::make_shared<VTServerTask> (std::move (job), name);
    startRunningTask (task);
    return task;
}

//==============================================================================
bool MediaLibManager::rateItem (VTMediaLibFile* item, double rating)
{
    if (item == nullptr)
        return false;

    juce::var answer;

    try
    {
        answer = VTJson::parse (VTAPI::call (VTAPI::rateSound, MediaLibEditRules::rateArguments (*item, rating),
                                             MediaLibEditRules::emptyParameter(), nullptr));
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    if (!answerSaysSuccess (answer))
        return false;

    item->updateRating (ratingFromAnswer (answer, rating));
    return true;
}

void MediaLibManager::rateItemAsync (VTMediaLibFile* item, double rating)
{
    startEditTask ([this, item, rating] (VTServerTask*) { return rateItem (item, rating); }, "rateItemAsync");
}

bool MediaLibManager::modifyTempo (VTMediaLibFile* item, int tempo)
{
    if (item == nullptr)
        return false;

    item->m_tempo = tempo;

    if (item->m_local)
    {
        getDB()->updateOfflineFile (item);
    }
    else if (!sendEditSound (item->m_id, MediaLibEditRules::singleParameter ("tempo", juce::String (tempo))))
    {
        // Not taken by the service (no answer, a refusal, or an answer that is no clear success): the
        // offline synchronisation sends it later.
        editSoundOffline (item);
    }

    postChanged (item);
    return true;
}

bool MediaLibManager::editFile (VTMediaLibFile* item)
{
    if (item == nullptr)
        return false;

    VTLogger::writeToLog ("MediaLibManager::editFile: " + item->getItemAsFile().getFullPathName(), LogLevel::Info);
    return sendEditSound (item->getLookupId(), MediaLibEditRules::editFileParameters (*item));
}

void MediaLibManager::editFilesAsync (juce::Array<VTMediaLibFile*> items)
{
    startEditTask (
        [this, items] (VTServerTask*)
        {
            storeItemEdits (items, [this] (VTMediaLibFile* item) { return editFile (item); });
            return true;
        },
        "editFilesAsync");
}

void MediaLibManager::storeItemEdits (const juce::Array<VTMediaLibFile*>& items,
                                      const std::function<bool (VTMediaLibFile*)>& send)
{
    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        // A local item is not known to the service: its fields live in its own record until it is uploaded.
        // A cloud item the service did not take keeps its edit for the synchronisation.
        if (item->m_local && item->m_mainType == MediaMainType::SoundSource)
            getDB()->updateSoundSource (item->getSoundSource());
        else if (item->m_local)
            getDB()->updateOfflineFile (item);
        else if (!send (item))
            editSoundOffline (item);
    }
}

void MediaLibManager::editFileNameAsync (VTMediaLibFile* item, const juce::String& name)
{
    editFileNameAndAnswerAsync (item, name, nullptr);
}

std::shared_ptr<VTServerTask> MediaLibManager::editFileNameAndAnswerAsync (VTMediaLibFile* item, const juce::String& name,
                                                                           std::function<void (RenameOutcome)> answered)
{
    if (item == nullptr)
        return nullptr;

    return startEditTask (
        [this, item, name, answered] (VTServerTask*)
        {
            // Ordered with the synchronisation's replay of a kept edit of the item (which reads its title).
            const juce::ScopedLock sendLock (m_editSendLock);
            auto sent = sendEditSoundTelling (item->getLookupId(), MediaLibEditRules::singleParameter ("name", name));

            // The synchronisation replays edits of cloud items only: a local item's rename is not kept.
            if (sent == EditAnswer::unreached && item->m_local)
                sent = EditAnswer::refused;
            auto outcome = RenameOutcome::notTaken;

            if (sent != EditAnswer::refused)
            {
                // The title only: the file keeps its name, and the service's answer is what a later load brings.
                // Views may be showing the item: the new title reaches its fields on the message thread (before
                // the change is told), the stored form round-trips everything else unchanged.
                auto data = item->getData();
                data.getDynamicObject()->setProperty ("title", name);
                item->refreshData (data, item->getParent(), VTMediaLibFile::DataOrigin::Application);

                // Without the service the rename is the user's edit all the same: the item's fields (the new
                // title among them) are kept for the synchronisation, which sends them once it is back.
                if (sent == EditAnswer::unreached)
                    editSoundOffline (item);

                postChanged (item);
                // Posted after the new title reaches the item's fields: the lists place it again by its sort.
                notifyListsShowing (item);
                outcome = sent == EditAnswer::taken ? RenameOutcome::renamed : RenameOutcome::keptForLater;
            }

            if (answered != nullptr)
                juce::MessageManager::callAsync ([answered, outcome] { answered (outcome); });

            return outcome != RenameOutcome::notTaken;
        },
        "editFileNameAsync");
}

bool MediaLibManager::modifyFavorite (VTMediaLibFile* item)
{
    if (item == nullptr)
        return false;

    try
    {
        const auto endpoint = item->m_favourite ? VTAPI::addSoundToFav : VTAPI::removeSoundFromFav;
        return answerSaysSuccess (VTJson::parse (
            VTAPI::call (endpoint, { juce::String (item->getLookupId()) }, MediaLibEditRules::emptyParameter(), nullptr)));
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }
}

std::shared_ptr<VTServerTask> MediaLibManager::modifyFavoriteAsync (const juce::Array<VTMediaLibFile*>& items)
{
    return startEditTask (
        [this, items] (VTServerTask*)
        {
            storeItemEdits (items, [this] (VTMediaLibFile* item) { return modifyFavorite (item); });
            m_listeners.call ([&items] (IMediaLibManager::Listener& l) { l.filesChanged (items); });
            return true;
        },
        "modifyFavoriteAsync");
}

std::shared_ptr<VTServerTask> MediaLibManager::modifyFavoriteAndAnswerAsync (VTMediaLibFile* item,
                                                                             std::function<void (bool)> answered)
{
    return startEditTask (
        [this, item, answered] (VTServerTask*)
        {
            bool stored = false;

            if (item != nullptr)
            {
                if (item->m_local)
                {
                    storeItemEdits ({ item }, [] (VTMediaLibFile*) { return true; });
                    stored = true;
                }
                else
                {
                    // The caller shows the flag it sent; a refusal is handed back so that it can put it back.
                    stored = modifyFavorite (item);
                }

                if (stored)
                {
                    const juce::Array<VTMediaLibFile*> items { item };
                    m_listeners.call ([&items] (IMediaLibManager::Listener& l) { l.filesChanged (items); });
                }
            }

            if (answered != nullptr)
                juce::MessageManager::callAsync ([answered, stored] { answered (stored); });

            return stored;
        },
        "modifyFavoriteAndAnswerAsync");
}
