#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"

#include <juce_core/juce_core.h>

#include <memory>

/** How the rest of the application sees the media library manager. The manager is its only implementation. */
class IMediaLibManager
{
public:
    /** Hears of the library's changes; every callback has an empty default. The manager calls them at once on
        the thread that reports: the online state on the message thread, downloadStarted on the caller of the
        download, filesChanged and downloadFinished on task threads. */
    class Listener
    {
    public:
        /** Does not unregister the listener. */
        virtual ~Listener() { }

        virtual void onlineStateChanged (bool) { }
        virtual void filesChanged (juce::Array<VTMediaLibFile*>) { }
        virtual void downloadStarted (juce::Array<VTMediaLibFile*>) { }
        virtual void downloadFinished (juce::Array<VTMediaLibFile*>) { }
    };

    virtual ~IMediaLibManager() = default;

    /** Sends the user's rating of the item and, once the service takes it, gives the item the rating the
        service answered (cut to a whole number). Blocks on the request; false when it fails or is refused. */
    virtual bool rateItem (VTMediaLibFile* item, double rating) = 0;

    /** rateItem on a task of its own; returns at once. */
    virtual void rateItemAsync (VTMediaLibFile* item, double rating) = 0;

    /** The signed-in user's library folder, created when missing. */
    virtual juce::File getMediaLibLocation() = 0;

    /** The known tag under the key (its id, or the negated id of an offline tag), or an empty pointer. */
    virtual std::shared_ptr<VTMediaLibTag> accessTagByID (int key) = 0;

    /** Creates the tags named in the three comma-separated texts (genres, moods, types); returns how many were
        made (on the service or offline). */
    virtual int createMultipleTags (const juce::String& genres, const juce::String& moods, const juce::String& types) = 0;

    /** Sets the item's tempo and stores it: in the item's offline record for a local item, else on the
        service, or as an offline edit when the service does not take it. Blocks on the request. */
    virtual bool modifyTempo (VTMediaLibFile* item, int tempo) = 0;

    /** Adds the listener unless it is null or already there. Callable from any thread. */
    void addListener (Listener* listener);

    /** Removes the listener if it is there. Callable from any thread, also from inside a notification. */
    void removeListener (Listener* listener);

protected:
    /** The listeners; a call walks them from the last to the first under the list's own lock, re-checking
        the size before each call so that a listener may remove itself. */
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> m_listeners;
};
