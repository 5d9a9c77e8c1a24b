/*
 * Keeps the state of one thumbnail: where its file comes from, the key the image cache finds it
 * by, the decoded picture and the progress of its load. Setting a URL derives the key and marks
 * the picture as outdated; load then checks the flags and hands the thumbnail to the image cache,
 * which reports back through the setters, loadFailed and the listeners. One lock guards this
 * shared state and is held only briefly, so disk checks, rescaling and the calls to cache and
 * listeners run without it.
 */
#include "model/VTThumbnail.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "model/ImageCacher.h"

#include <juce_cryptography/juce_cryptography.h>

VTThumbnail::VTThumbnail (ThumbnailType thumbnailType) : type (thumbnailType)
{
}

VTThumbnail::~VTThumbnail() = default;

void VTThumbnail::setThumbnailURL (juce::String newUrl)
{
    setUrlAndKey (newUrl, false);
}

void VTThumbnail::setLocalImageFile (const juce::File& file)
{
    setUrlAndKey (file.getFullPathName(), true);
}

void VTThumbnail::setUrlAndKey (const juce::String& newUrl, bool ownLocalFile)
{
    const juce::ScopedLock sl (m_dataLock);

    // Setting the same URL again keeps the picture and the flags, so no new load follows. The mark
    // for an own file can be gained here but is lost only with a different URL.
    if (newUrl == url)
    {
        if (ownLocalFile)
            localFileOfOwn = true;

        return;
    }

    loaded = false;
    failedAt = 0;
    url = newUrl;
    localFileOfOwn = ownLocalFile;

    // The query is left out of the digest, so two web addresses that differ only in "?s=1" and
    // "?s=2" share one key, and thus one cache entry.
    if (!ownLocalFile && juce::URL::isProbablyAWebsiteURL (url))
        key = juce::MD5 (url.upToFirstOccurrenceOf ("?", false, false).toUTF8()).toHexString();
    else
        key = url;
}

void VTThumbnail::setComponents (const juce::Array<juce::String>& urls)
{
    const juce::ScopedLock sl (m_dataLock);
    components = urls;
}

void VTThumbnail::load (bool reload)
{
    // Gives null instead of throwing when no shared pointer holds the object, and otherwise keeps
    // it alive until the call ends.
    auto self = weak_from_this().lock();

    if (self == nullptr)
        return;

    // Stays false when a loaded picture is loaded again, so that listeners hear of a start only
    // when nothing was loaded.
    bool announce = false;
    {
        const juce::ScopedLock sl (m_dataLock);

        if (loading)
            return;

        if (loaded)
        {
            if (!reload)
                return;
        }
        else
        {
            if (url.isEmpty())
                return;

            // A load that failed a moment ago is not repeated on every repaint.
            if (!reload && failedAt != 0 && juce::Time::getMillisecondCounter() - failedAt < (juce::uint32)retryDelayMs)
                return;

            // Set under the same lock as the test above, so that two threads asking at once cannot
            // both start the load.
            loading = true;
            announce = true;
        }
    }

    if (announce)
        m_listeners.callAsync (&Listener::loadingImageStarted, self);

    auto* cache = ImageCacher::getInstance();

    // A picture the cache refused is tried again only when asked for explicitly, never by a repaint.
    if (reload)
        cache->forgetRefusal (getKey());

    cache->loadThumbnail (self);
}

juce::Image VTThumbnail::getImageCustom (int width, int height)
{
    {
        const juce::ScopedLock sl (m_dataLock);

        // Comparing the source as well as the size makes a copy of a replaced picture count as
        // outdated, though setImage leaves that copy alone.
        if (rescaled.isValid() && rescaled.getWidth() == width && rescaled.getHeight() == height && rescaledFrom == image)
            return rescaled;
    }

    load (false);

    juce::Image source;
    {
        const juce::ScopedLock sl (m_dataLock);
        source = image;
    }

    // Rescaling runs outside the lock so that the download thread is not held up by a paint.
    juce::Image copy;

    if (source.isValid() && width > 0 && height > 0)
        copy = source.rescaled (width, height, juce::Graphics::highResamplingQuality);

    // The picture may have changed during the rescaling. Storing the source actually used lets the
    // next call notice that and rescale again.
    const juce::ScopedLock sl (m_dataLock);
    rescaled = copy;
    rescaledFrom = source;
    return rescaled;
}

void VTThumbnail::notifyLoadingFinished (juce::NotificationType how)
{
    auto self = weak_from_this().lock();

    if (self == nullptr)
        return;

    if (how == juce::sendNotificationAsync)
        m_listeners.callAsync (&Listener::loadingImageFinished, self);
    else if (how == juce::sendNotification)
        m_listeners.call (&Listener::loadingImageFinished, self);
}

// Escapes are decoded after the split, so "ui/knob%20a.png?s=1" gives "knob a.png", while an
// encoded slash can still end up in the name; callers must therefore check the result.
juce::String VTThumbnail::getComponentFileName (const juce::String& componentUrl)
{
    // The query (a signature, say) is not part of the name: the description refers to its files by name.
    return juce::URL::removeEscapeChars (
        componentUrl.upToFirstOccurrenceOf ("?", false, false).fromLastOccurrenceOf ("/", false, false));
}

bool VTThumbnail::isPlainFileName (const juce::String& name)
{
    return PathGuard::isPlainName (name);
}

bool VTThumbnail::doAllComponentsExist (const juce::File& folder) const
{
    for (const auto& component : getComponents())
    {
        const auto name = getComponentFileName (component);

        // A name that would leave the folder names nothing there; an empty one names the folder itself.
        if (name.isNotEmpty() && !isPlainFileName (name))
            return false;

        if (!(name.isEmpty() ? folder : PathGuard::plainChild (folder, name)).exists())
            return false;
    }

    return true;
}

void VTThumbnail::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void VTThumbnail::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

juce::String VTThumbnail::getURL() const
{
    const juce::ScopedLock sl (m_dataLock);
    return url;
}

juce::String VTThumbnail::getKey() const
{
    const juce::ScopedLock sl (m_dataLock);
    return key;
}

juce::Array<juce::String> VTThumbnail::getComponents() const
{
    const juce::ScopedLock sl (m_dataLock);
    return components;
}

juce::Image VTThumbnail::getImage() const
{
    const juce::ScopedLock sl (m_dataLock);
    return image;
}

bool VTThumbnail::isLoaded() const
{
    const juce::ScopedLock sl (m_dataLock);
    return loaded;
}

bool VTThumbnail::isLoading() const
{
    const juce::ScopedLock sl (m_dataLock);
    return loading;
}

bool VTThumbnail::isKeyAPlainName() const
{
    return isPlainFileName (getKey());
}

bool VTThumbnail::isLocalPathAllowed() const
{
    juce::String path;
    {
        const juce::ScopedLock sl (m_dataLock);

        if (localFileOfOwn)
            return juce::File::isAbsolutePath (key);

        path = key;
    }

    // Relative paths and those beginning with "~" stop here.
    if (!path.startsWithChar ('/'))
        return false;

    const auto cacheFolder = FoldersManager::getFolder (FoldersManager::FolderType::IMAGES_CACHE, false);
    // The folder itself is not its own child and is refused. A ".." step is refused even when it
    // leads back inside, while a name such as "a..b" passes.
    return cacheFolder != juce::File() && juce::File (path).isAChildOf (cacheFolder) && !path.contains ("/../")
        && !path.endsWith ("/..");
}

void VTThumbnail::setImage (const juce::Image& newImage)
{
    const juce::ScopedLock sl (m_dataLock);
    image = newImage;
}

void VTThumbnail::setLoaded (bool isNowLoaded)
{
    const juce::ScopedLock sl (m_dataLock);
    loaded = isNowLoaded;

    if (isNowLoaded)
        failedAt = 0;
}

void VTThumbnail::setLoading (bool isNowLoading)
{
    const juce::ScopedLock sl (m_dataLock);
    loading = isNowLoading;
}

void VTThumbnail::loadFailed()
{
    const juce::ScopedLock sl (m_dataLock);
    loading = false;
    // 0 means no failure, so a counter of 0 is stored as 1. The unsigned subtraction in load
    // survives the counter's wrap: from 4294967290 to 10 is 16 ms.
    failedAt = juce::jmax ((juce::uint32)1, juce::Time::getMillisecondCounter());
}

void VTThumbnail::releaseImage()
{
    const juce::ScopedLock sl (m_dataLock);
    // Without this, load(false) would return at once and the picture would stay missing.
    loaded = false;
    image = {};
    rescaled = {};
    rescaledFrom = {};
}
