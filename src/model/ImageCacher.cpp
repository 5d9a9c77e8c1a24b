#include "model/ImageCacher.h"

#include "core/Fingerprint.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/UrlPolicy.h"
#include "core/VTLogger.h"
#include "model/PictureReader.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

JUCE_IMPLEMENT_SINGLETON (ImageCacher)

namespace
{
constexpr int maxParallelTransfers = 16;

juce::File folderFor (ThumbnailType type)
{
    return FoldersManager::getFolder (
        type == ThumbnailType::PluginUi ? FoldersManager::FolderType::PLUGIN_UI : FoldersManager::FolderType::IMAGES_CACHE, true);
}

/** Opens a new file for writing, refusing one that exists already (a link planted at the name included). */
int createFresh (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        bytes += written;
        size -= (size_t)written;
    }

    return true;
}
} // namespace

//==============================================================================
ImageCacher::ImageCacher()
    : m_downloadManager (std::make_unique<DownloadManager> (nullptr, maxParallelTransfers)),
      m_decoder (std::make_unique<juce::ThreadPool> (2))
{
}

ImageCacher::~ImageCacher()
{
    // A decode in progress is bounded by the picture limits; those not started are dropped.
    m_decoder->removeAllJobs (true, 10000);
    m_decoder.reset();

    // Running transfers end as failed and run their finishing callbacks, which take the lock: not held here.
    m_downloadManager.reset();

    std::map<juce::String, std::vector<std::unique_ptr<CacheTask>>> pending;
    std::map<juce::String, juce::Array<std::shared_ptr<VTThumbnail>>> waiting;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        pending.swap (m_pending);
        waiting.swap (m_waiting);
    }

    pending.clear();
    waiting.clear();

    clearSingletonInstance();
}

juce::File ImageCacher::getCacheFile (const std::shared_ptr<VTThumbnail>& thumbnail)
{
    if (thumbnail == nullptr)
        return {};

    const auto key = thumbnail->getKey();

    if (key.isEmpty())
        return {};

    if (thumbnail->isLocalPathAllowed())
        return juce::File (key);

    if (!VTThumbnail::isPlainFileName (key))
        return {};

    return PathGuard::plainChild (folderFor (thumbnail->getType()), key);
}

void ImageCacher::forgetRefusal (const juce::String& key)
{
    const std::lock_guard<std::mutex> sl (m_refusedLock);
    m_refused.erase (key);
}

bool ImageCacher::isRefused (const juce::String& key)
{
    const std::lock_guard<std::mutex> sl (m_refusedLock);
    return m_refused.count (key) > 0;
}

bool ImageCacher::fillFromCacheFile (const std::shared_ptr<VTThumbnail>& thumbnail)
{
    const auto file = getCacheFile (thumbnail);

    if (file == juce::File() || !file.existsAsFile() || !thumbnail->doAllComponentsExist (file.getParentDirectory()))
        return false;

    if (thumbnail->getType() == ThumbnailType::PluginUi)
    {
        thumbnail->setLoaded (true);
        thumbnail->setLoading (false);
        return true;
    }

    const auto key = thumbnail->getKey();

    if (isRefused (key))
        return false;

    // The framework's image cache keeps pictures by the hash of their path, as loading from a file does.
    const auto hash = file.hashCode64();
    auto picture = juce::ImageCache::getFromHashCode (hash);

    if (!picture.isValid())
    {
        picture = PictureReader::load (file);

        if (!picture.isValid())
        {
            {
                const std::lock_guard<std::mutex> sl (m_refusedLock);
                m_refused.insert (key);
            }

            // A picture of the cache that would crash or starve the process goes; one of the application's
            // own elsewhere is only not shown.
            if (!thumbnail->isLocalPathAllowed() || file.isAChildOf (folderFor (ThumbnailType::Image)))
            {
                VTLogger::writeToLog ("ImageCacher: removed a cached picture that was refused: " + file.getFileName(),
                                      LogLevel::Error);
                file.deleteFile();
            }

            return false;
        }

        juce::ImageCache::addImageToCache (picture, hash);
    }

    thumbnail->setImage (picture);
    thumbnail->setLoaded (true);
    thumbnail->setLoading (false);
    return true;
}

void ImageCacher::loadThumbnail (const std::shared_ptr<VTThumbnail>& thumbnail)
{
    if (thumbnail == nullptr || thumbnail->getURL().isEmpty())
        return;

    const auto file = getCacheFile (thumbnail);

    if (file == juce::File())
    {
        // Nowhere to keep it (nobody signed in, or a name that would leave its folder): nothing to load.
        thumbnail->loadFailed();
        return;
    }

    // A picture refused once is neither decoded nor fetched again.
    if (isRefused (thumbnail->getKey()))
    {
        thumbnail->loadFailed();
        return;
    }

    if (file.existsAsFile() && thumbnail->doAllComponentsExist (file.getParentDirectory()))
    {
        // Decoding stays off the message thread: the listeners hear when the picture is in place.
        if (thumbnail->getType() == ThumbnailType::Image && juce::MessageManager::existsAndIsCurrentThread())
        {
            m_decoder->addJob (
                [this, thumbnail]
                {
                    if (fillFromCacheFile (thumbnail))
                        thumbnail->notifyLoadingFinished (juce::sendNotificationAsync);
                    else
                        thumbnail->loadFailed();
                });
            return;
        }

        // A file in the cache that does not decode is not fetched again; the thumbnail may try later.
        if (!fillFromCacheFile (thumbnail))
            thumbnail->loadFailed();

        return;
    }

    // A local picture that is missing cannot be fetched.
    if (!thumbnail->isKeyAPlainName())
    {
        thumbnail->loadFailed();
        return;
    }

    // Every file of the load must be fetchable before anything starts.
    struct Transfer
    {
        juce::String url;
        juce::File target;
    };
    std::vector<Transfer> transfers;

    for (const auto& component : thumbnail->getComponents())
    {
        const auto name = VTThumbnail::getComponentFileName (component);

        // An address ending in "/" names the folder itself, which is there.
        if (name.isEmpty())
            continue;

        const auto target = PathGuard::plainChild (file.getParentDirectory(), name);

        if (target == juce::File())
        {
            thumbnail->loadFailed();
            return;
        }

        transfers.push_back ({ component.replace (" ", "+"), target });
    }

    transfers.push_back ({ thumbnail->getURL().replace (" ", "+"), file });

    for (const auto& transfer : transfers)
    {
        if (!UrlPolicy::isAllowed (transfer.url))
        {
            VTLogger::writeToLog ("ImageCacher: refused to fetch a thumbnail from a URL outside the URL policy", LogLevel::Error);
            thumbnail->loadFailed();
            return;
        }
    }

    const auto key = thumbnail->getKey();
    const std::lock_guard<std::mutex> sl (m_lock);
    const bool alreadyWaiting = m_waiting.count (key) > 0;
    m_waiting[key].addIfNotAlreadyThere (thumbnail);

    if (alreadyWaiting)
        return;

    auto& pending = m_pending[key];

    for (const auto& transfer : transfers)
    {
        pending.push_back (std::make_unique<CacheTask> (this, transfer.url, key, transfer.target));
        m_downloadManager->addToQueue (pending.back().get(), true);
    }
}

void ImageCacher::transferFinished (CacheTask* task, const juce::String& key)
{
    const std::lock_guard<std::mutex> sl (m_lock);
    const auto waiting = m_waiting.find (key);
    const auto pending = m_pending.find (key);

    if (pending == m_pending.end())
        return;

    auto& tasks = pending->second;
    const auto isLastTransfer = tasks.size() == 1;

    if (waiting != m_waiting.end())
    {
        for (const auto& thumbnail : waiting->second)
        {
            if (fillFromCacheFile (thumbnail))
                thumbnail->notifyLoadingFinished (juce::sendNotificationAsync);
            else if (isLastTransfer && !thumbnail->isLoaded())
                thumbnail->loadFailed(); // may be asked again later
        }
    }

    for (auto it = tasks.begin(); it != tasks.end(); ++it)
    {
        if (it->get() == task)
        {
            // Destroys the task: it touches nothing of its own after calling here.
            tasks.erase (it);
            break;
        }
    }

    if (tasks.empty())
    {
        m_pending.erase (pending);

        if (waiting != m_waiting.end())
            m_waiting.erase (waiting);
    }
}

juce::Image ImageCacher::getImageFromBinaryData (const void* data, int size, int width, int height)
{
    auto picture = juce::ImageCache::getFromMemory (data, size);

    if (picture.isValid() && width != 0 && height != 0)
        return picture.rescaled (width, height, juce::Graphics::mediumResamplingQuality);

    return picture;
}

juce::File ImageCacher::saveImageForCaching (juce::Image& image, const juce::String& name, juce::ImageFileFormat* format)
{
    juce::MemoryOutputStream encoded;

    if (format != nullptr && image.isValid())
        format->writeImageToStream (image, encoded);

    const auto fileName = name.isNotEmpty() ? juce::MD5 (name.toUTF8()).toHexString()
                                            : Fingerprint::ofData (encoded.getData(), encoded.getDataSize());

    const auto folder = FoldersManager::getFolder (FoldersManager::FolderType::IMAGES_CACHE, true);

    if (folder == juce::File())
        return {};

    const auto file = folder.getChildFile (fileName);

    // Written to a fresh sibling and renamed into place: an existing file is replaced whole, never appended
    // to, and a failed write leaves no half-written file under the name.
    const auto temporary = CacheTask::chooseTemporaryFile (file);
    const int fd = createFresh (temporary);

    if (fd < 0)
        return file;

    const bool written = writeAll (fd, encoded.getData(), encoded.getDataSize());
    const bool closed = ::close (fd) == 0;

    if (!written || !closed || !temporary.moveFileTo (file))
        temporary.deleteFile();

    return file;
}

juce::File ImageCacher::saveImageForCaching (juce::Image image, juce::ImageFileFormat* format)
{
    return saveImageForCaching (image, {}, format);
}

//==============================================================================
CacheTask::CacheTask (ImageCacher* owner, const juce::String& url, const juce::String& key, const juce::File& target)
    : m_owner (owner), m_key (key), m_target (target)
{
    m_url = url;
    target.getParentDirectory().createDirectory();
    m_temporary = chooseTemporaryFile (target);
}

CacheTask::~CacheTask()
{
    closeStream();
}

juce::File CacheTask::chooseTemporaryFile (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto name = target.getFileName();
    auto candidate = folder.getChildFile (name + ".vtdown");

    // A dangling link counts as taken as well.
    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = folder.getChildFile (name + "(" + juce::String (n) + ").vtdown");

    return candidate;
}

void CacheTask::startCallback()
{
    closeStream();
    m_writeFailed = false;
    m_status = 0;
    m_fd = createFresh (m_temporary);
    m_writeFailed = m_fd < 0;
}

bool CacheTask::writeCallback (void* data, size_t size)
{
    if (m_fd < 0 || !writeAll (m_fd, data, size))
    {
        m_writeFailed = true;
        return false;
    }

    return true;
}

void CacheTask::headerCallback (char* data, size_t size)
{
    const juce::String line (juce::CharPointer_UTF8 (data), size);

    // Every response (an interim one too) starts with its status line; the last one counts.
    if (line.startsWith ("HTTP/"))
        m_status = line.fromFirstOccurrenceOf (" ", false, false).trimStart().getIntValue();
}

void CacheTask::closeStream()
{
    if (m_fd >= 0)
    {
        if (::close (m_fd) != 0)
            m_writeFailed = true;

        m_fd = -1;
    }
}

void CacheTask::finishCallback()
{
    const bool hadStream = m_fd >= 0;
    closeStream();

    const bool complete = hadStream && !m_failed && !m_writeFailed && m_status >= 200 && m_status < 300;

    if (!complete || !m_temporary.moveFileTo (m_target))
        m_temporary.deleteFile();

    // This call destroys the task: copy what is needed first.
    auto* owner = m_owner;
    const auto key = m_key;
    owner->transferFinished (this, key);
}
