#pragma once

#include "model/VTThumbnail.h"
#include "server/DownloadManager.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CacheTask;

/** The signed-in user's disk cache of thumbnail files and their downloader.

    Pictures are kept in ".misc/IMGSCACHE" and plugin UI descriptions with their component files in
    ".misc/PluginUI" of the user's folder, named by the thumbnail's key; a file is downloaded once, however
    many thumbnails ask for it, by a download engine of its own with 16 parallel transfers. Only a complete
    answer with a 2xx status that was written whole ever becomes a cache file; waiting thumbnails are
    filled on the download thread and their listeners told on the message thread.

    Made on the first thumbnail load after sign-in and deleted at sign-out; the next use after a new
    sign-in makes a fresh cache for the new user's folders.

    Lock order: the cache's lock before the download engine's queue lock. */
class ImageCacher : public juce::DeletedAtShutdown
{
public:
    ~ImageCacher() override;

    /** Fills the thumbnail from its cache file, or starts the transfers that bring the file (and its
        components). Called by VTThumbnail::load on the caller's thread; a cached picture asked for on the
        message thread is decoded on the cache's own thread and its listeners told when it is in place. */
    void loadThumbnail (const std::shared_ptr<VTThumbnail>& thumbnail);

    /** Lets a picture refused earlier be tried again (an explicit reload of its thumbnail). */
    void forgetRefusal (const juce::String& key);

    /** The thumbnail's cache file: its key in the plugin-UI folder (type 1) or the image cache folder
        (type 0), the folder created if missing. A key that is a path gives that path only where the
        thumbnail allows it; a key that is neither a plain name nor an allowed path gives no file. */
    static juce::File getCacheFile (const std::shared_ptr<VTThumbnail>& thumbnail);

    /** Decodes embedded bytes through the framework's image cache; when width and height are both non-zero
        the picture is rescaled to that size with medium quality. A null image when the bytes do not decode. */
    static juce::Image getImageFromBinaryData (const void* data, int size, int width, int height);

    /** Encodes the picture and stores it in the image cache folder (created if missing) under the MD5 of
        the name, or for an empty name the SHA-256 of the encoded bytes; returns that file. An existing
        file of that name is replaced whole, never appended to. Any thread. */
    static juce::File saveImageForCaching (juce::Image& image, const juce::String& name, juce::ImageFileFormat* format);

    /** The same with an empty name: the file is named by the SHA-256 of the encoded bytes. */
    static juce::File saveImageForCaching (juce::Image image, juce::ImageFileFormat* format);

    JUCE_DECLARE_SINGLETON (ImageCacher, false)

private:
    friend class CacheTask;

    ImageCacher();

    /** Called by a task when its transfer has ended (on the download thread); destroys the task. */
    void transferFinished (CacheTask* task, const juce::String& key);

    /** Fills one waiting thumbnail from its cache file; true when it is now loaded. A picture refused by
        PictureReader is removed from the cache folder and its key remembered, so that it is neither decoded
        nor fetched again while this cache lives. */
    bool fillFromCacheFile (const std::shared_ptr<VTThumbnail>& thumbnail);

    bool isRefused (const juce::String& key);

    std::mutex m_lock;
    // Keys whose pictures were refused; its own lock, since it is asked while m_lock is held.
    std::mutex m_refusedLock;
    std::set<juce::String> m_refused;
    std::map<juce::String, juce::Array<std::shared_ptr<VTThumbnail>>> m_waiting;
    std::map<juce::String, std::vector<std::unique_ptr<CacheTask>>> m_pending;
    std::unique_ptr<DownloadManager> m_downloadManager;
    // Decodes cached pictures asked for on the message thread.
    std::unique_ptr<juce::ThreadPool> m_decoder;

    JUCE_DECLARE_NON_COPYABLE (ImageCacher)
};

//==============================================================================
/** One transfer of the image cache: the file arrives in a temporary sibling ("<name>.vtdown", or
    "<name>(2).vtdown" and so on when that is taken) made fresh for the transfer, and replaces the cache
    file only when the whole answer had a 2xx status and was written completely. */
class CacheTask : public DownloadFileTask
{
public:
    CacheTask (ImageCacher* owner, const juce::String& url, const juce::String& key, const juce::File& target);
    ~CacheTask() override;

    bool writeCallback (void* data, size_t size) override;
    bool cancelCallback() override { return false; }
    void progressCallback (double, double) override { }
    void startCallback() override;
    void finishCallback() override;
    void headerCallback (char* data, size_t size) override;

    const juce::File& getTargetFile() const noexcept { return m_target; }
    const juce::File& getTemporaryFile() const noexcept { return m_temporary; }

    /** The temporary sibling of a target: its name with ".vtdown", or with "(2)", "(3)", … inserted before
        ".vtdown" when that name is taken. */
    static juce::File chooseTemporaryFile (const juce::File& target);

private:
    ImageCacher* const m_owner;
    const juce::String m_key;
    const juce::File m_target;
    juce::File m_temporary;
    int m_fd = -1;
    bool m_writeFailed = false;
    int m_status = 0;

    void closeStream();
};
