#pragma once

#include "core/VTMap.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** What a thumbnail stands for. */
enum class ThumbnailType : int
{
    /** A picture: downloaded into the image cache folder and decoded. */
    Image = 0,
    /** A pack's plugin UI description with its component files, kept in the plugin-UI folder; never decoded. */
    PluginUi = 1
};

/** A shared reference to one picture or plugin-UI file of the library: its URL, its cache key, and once
    loaded through the image cache, the decoded picture.

    Always held by std::shared_ptr: loading and notifying pass shared_from_this(), so a thumbnail that no
    shared pointer holds cannot load. The URL, the picture and the flags are guarded by the thumbnail's own
    lock, since entities set URLs on worker threads and the image cache fills the picture on its download
    thread while views read it on the message thread. */
class VTThumbnail : public std::enable_shared_from_this<VTThumbnail>
{
public:
    /** Hears when a load starts and when a picture (or plugin UI) is in place; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void loadingImageStarted (std::shared_ptr<VTThumbnail>) { }
        virtual void loadingImageFinished (std::shared_ptr<VTThumbnail>) = 0;
    };

    /** After a failed load, load(false) waits this long before it tries again; load(true) tries at once. */
    static constexpr int retryDelayMs = 10000;

    explicit VTThumbnail (ThumbnailType type = ThumbnailType::Image);
    virtual ~VTThumbnail();

    /** Sets where the file comes from. A new URL clears the loaded flag (the old picture stays visible until
        a new one arrives); the key becomes the lower-case hexadecimal MD5 of a web address up to its first
        "?", or the text itself for anything else.

        A local path set here is only ever read when it lies in the image cache folder, where the
        application keeps the pictures it saves itself; see setLocalImageFile for other pictures that
        the application made. */
    void setThumbnailURL (juce::String url);

    /** Sets a picture file that the application made itself; it is read from where it lies. */
    void setLocalImageFile (const juce::File& file);

    /** Replaces the URLs of the further files of a plugin-UI thumbnail. */
    void setComponents (const juce::Array<juce::String>& urls);

    /** Starts a load through the image cache unless one runs; a loaded thumbnail loads again only when
        reload is true, and only then is a picture the cache refused tried again. Without a URL nothing
        happens. When the file is cached and this is called off the message thread, the picture is in place
        when this returns; otherwise (decoding stays off the message thread) listeners hear
        loadingImageFinished later on the message thread. */
    void load (bool reload);

    /** The picture rescaled to the size (kept while size and picture stay the same); starts a load when
        there is no picture yet and returns a null image then. */
    juce::Image getImageCustom (int width, int height);

    /** Tells every listener loadingImageFinished: posted to the message thread with sendNotificationAsync,
        at once with sendNotification, not at all otherwise. */
    void notifyLoadingFinished (juce::NotificationType how);

    /** True when every component's file (named by getComponentFileName) exists in the folder; true without
        components. A component URL ending in "/" names the folder itself. */
    bool doAllComponentsExist (const juce::File& folder) const;

    /** Adds a listener unless it is null or already there. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    ThumbnailType getType() const noexcept { return type; }
    juce::String getURL() const;
    juce::String getKey() const;
    juce::Array<juce::String> getComponents() const;

    /** The decoded picture; null until a load has succeeded. */
    juce::Image getImage() const;
    bool isLoaded() const;
    bool isLoading() const;

    /** True when the key names a file in a folder by itself (a digest or a plain file name), false for a
        path; see isLocalPathAllowed for those. */
    bool isKeyAPlainName() const;

    /** True when the key is a local path that may be read: one the application set itself, or one in the
        image cache folder. */
    bool isLocalPathAllowed() const;

    /** What the image cache sets when a file is in place. */
    void setImage (const juce::Image& newImage);
    void setLoaded (bool isLoaded);
    void setLoading (bool isLoading);

    /** The image cache ends a load that did not bring a picture: the thumbnail is no longer loading and
        load(false) tries again once retryDelayMs has passed. */
    void loadFailed();

    /** Lets a view that no longer shows the thumbnail drop the picture and its copy; the next load brings it back. */
    void releaseImage();

    /** True when the text names a file by itself (PathGuard::isPlainName): not empty, no "/" or "\", not "."
        or "..", not beginning with "~". */
    static bool isPlainFileName (const juce::String& name);

    /** The file name of a component URL: the text of its path after the last "/", escapes decoded. */
    static juce::String getComponentFileName (const juce::String& url);

private:
    const ThumbnailType type;
    juce::String url;
    juce::String key;
    juce::Array<juce::String> components;
    juce::Image image;
    juce::Image rescaled;
    // The picture that `rescaled` was made from.
    juce::Image rescaledFrom;
    bool loaded = false;
    bool loading = false;
    // The application set the URL as a local file of its own.
    bool localFileOfOwn = false;
    // When the last load failed (milliseconds counter), 0 for none.
    juce::uint32 failedAt = 0;

    mutable juce::CriticalSection m_dataLock;
    AsyncListenerList<Listener> m_listeners;

    void setUrlAndKey (const juce::String& newUrl, bool ownLocalFile);

    JUCE_DECLARE_NON_COPYABLE (VTThumbnail)
};
