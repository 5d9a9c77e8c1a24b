#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class VTThumbnail;

/** The owner of a list of playable items: moves the preview to the next or previous one. */
class AudioPlayList
{
public:
    virtual ~AudioPlayList() = default;

    /** True when another preview was started. */
    virtual bool playNext() = 0;
    virtual bool playPrevious() = 0;
};

/** What a view hands to the preview player: where the preview is, what to show, and who supplies the next
    one. Built on the stack by its callers and copied by AudioPlayManager::play. */
class VTPrelistenEntity
{
public:
    VTPrelistenEntity() = default;
    virtual ~VTPrelistenEntity() = default;

    VTPrelistenEntity (const VTPrelistenEntity&) = default;
    VTPrelistenEntity& operator= (const VTPrelistenEntity&) = default;

    /** Sets every field; an empty extension becomes the extension of the name ("Kick.wav" gives ".wav"). */
    void setData (const juce::String& name, const juce::String& url, const juce::File& file, const juce::String& hash,
                  const juce::String& extension, std::shared_ptr<VTThumbnail> thumbnail, std::function<void()> showCallback,
                  AudioPlayList* playList, juce::int64 lengthHint);

    /** The address of the preview on the service; empty for a preview that exists only locally. */
    juce::String url;
    /** Shown by the player bar. */
    juce::String name;
    /** The local file of the preview; may not exist. */
    juce::File file;
    /** The preview's key in the preview cache (see PlayerCache::keyFor for an empty one). */
    juce::String hash;
    /** With the dot, such as ".ogg". */
    juce::String extension;
    /** Length in sample frames; -1 when unknown. */
    juce::int64 lengthHint = -1;
    std::shared_ptr<VTThumbnail> thumbnail;
    /** Called by the player bar when the preview's picture is clicked. */
    std::function<void()> showCallback;
    /** Not owned; may be null. */
    AudioPlayList* playList = nullptr;
};
