#pragma once

#include "audio/VTPrelistenEntity.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The interface of every view that shows pack tiles: tiles ask it to open a pack or start a pack's preview,
    and it passes the requests on to its listeners. It is also the play list of the previews it starts, so the
    player and the left and right arrow keys step to the previous or next pack that has a preview. Message
    thread. */
class VTSoundPacksComponentView : public AudioPlayList, public juce::KeyListener
{
public:
    using PackModel = VTAbstractListModel<std::shared_ptr<VTSoundPack>>;

    /** Told of open, close and preview requests; told last added first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void openPackClicked (const SoundPackId& id) = 0;
        virtual void openPackClicked (const std::shared_ptr<VTSoundPack>&) { }
        virtual void closePackClicked (const std::shared_ptr<VTSoundPack>&) { }
        virtual void playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* playList) = 0;
    };

    ~VTSoundPacksComponentView() override = default;

    /** Starts the next pack's preview after the current one; false at the end or without a model. */
    bool playNext() override;
    /** Starts the previous pack's preview, down to the first pack; false when there is none. */
    bool playPrevious() override;

    /** The model the view shows. */
    virtual std::shared_ptr<PackModel> getPackModel() = 0;

    virtual void openPack (const SoundPackId& id);
    virtual void openPack (const std::shared_ptr<VTSoundPack>& pack);
    virtual void closePack (const std::shared_ptr<VTSoundPack>& pack);
    /** Remembers the index and asks the listeners to preview the pack with this view as its play list; an
        empty pack changes nothing. */
    virtual void prelisten (int index, std::shared_ptr<VTSoundPack> pack);

    /** Right arrow: next preview, left arrow: previous; modifiers are not looked at. Other keys: false. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::KeyListener::keyStateChanged;

    /** Adds a listener once; null is ignored. */
    void addListenerToView (Listener* listener);
    void removeListenerFromView (Listener* listener);

    int getCurrentIndex() const noexcept { return m_currentIndex; }

protected:
    /** The model index of the pack whose preview was started last. */
    int m_currentIndex = 0;
    juce::Array<Listener*> m_viewListeners;

private:
    template <typename Function> void callListeners (Function&& function);
};
