#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class AudioPlayManager;
class VTThumbnail;

/** How the preview engine reports playback to media items and packs; the engine (a higher layer) knows it
    as AudioPlayManager::Listener and calls it on the message thread.

    A listener that must leave the engine's list while the engine calls it (as items and packs do in
    stopped) uses removeFromManager, which the engine installs when it is made: this layer cannot see the
    engine's list itself. */
class AudioPlayManagerListener
{
public:
    virtual ~AudioPlayManagerListener() = default;

    virtual void played (AudioPlayManager*) = 0;
    virtual void stopped (AudioPlayManager*) = 0;
    virtual void paused (AudioPlayManager*) = 0;
    virtual void goToPlay (const juce::String& /*name*/, std::shared_ptr<VTThumbnail>, std::function<void()>) { }
    virtual void progressChanged (double, double, double) { }
    /** True drops the listener from the engine when another preview starts. */
    virtual bool autoRemoveListener() { return false; }

    using Remover = void (*) (AudioPlayManager*, AudioPlayManagerListener*);

    /** Takes the listener out of the manager's listener list; nothing without a manager or an installed remover. */
    static void removeFromManager (AudioPlayManager* manager, AudioPlayManagerListener* listener);

    /** Installed by the preview engine; null uninstalls. */
    static void setRemover (Remover remover);
};
