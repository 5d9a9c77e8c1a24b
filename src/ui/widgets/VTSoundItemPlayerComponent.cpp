/*
 * Shows the preview state of a bound item or pack as one of three overlaid children and passes
 * clicks on. Binding registers the component with the bound object, whose notifications lead to
 * updatePlayerButtonState; that picks the visible glyph, sets the public flags and then tells the
 * listeners. A click changes no glyph by itself: it goes to the listeners, playItem is what starts
 * a preview, and the glyph follows once the object's state changes.
 */
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "audio/PlayerManagerHolder.h"
#include "core/VTLogger.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
std::unique_ptr<VTIconWithTextButton> makeButton (const char* name, int codePoint, float height)
{
    auto button = std::make_unique<VTIconWithTextButton> (name, (VTIcomoonIcons::ICON) codePoint, height, juce::String(),
                                                          VTIconWithTextLookAndFeel::ICON_ONLY);
    button->setWantsKeyboardFocus (false);
    return button;
}
} // namespace

VTSoundItemPlayerComponent::VTSoundItemPlayerComponent (const juce::String& componentName, float iconSize)
    : juce::Component (componentName), m_iconSize (iconSize)
{
    m_playButton = makeButton ("m_playButton", 0xE9D7, m_iconSize);
    m_playButton->addListener (this);
    addAndMakeVisible (*m_playButton);

    // The spinner and the pause button are added hidden, so the control shows the play glyph until
    // the first binding updates it.
    m_loading = std::make_unique<LoadingAnimating> (22, 22, juce::Image());
    m_loading->setUseFixedColour (true);
    addChildComponent (*m_loading);

    m_pauseButton = makeButton ("m_pauseButton", 0xE9D5, m_iconSize);
    m_pauseButton->addListener (this);
    addChildComponent (*m_pauseButton);

    updateColours();
}

VTSoundItemPlayerComponent::~VTSoundItemPlayerComponent()
{
    if (auto* file = m_file.get())
        file->removeListener (this);
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    m_playButton->removeListener (this);
    m_pauseButton->removeListener (this);
    m_listeners.clear();
    m_loading.reset();
    m_pauseButton.reset();
    m_playButton.reset();
    m_pack.reset();
}

juce::Component& VTSoundItemPlayerComponent::getSpinner()
{
    return *m_loading;
}

void VTSoundItemPlayerComponent::updateMediaFile (VTMediaLibFile* file)
{
    // Binding the same item again keeps the one registration but still refreshes the glyph below.
    // A bound item that was deleted reads as null here, so there is nothing to unregister from.
    if (file != m_file.get())
    {
        if (auto* old = m_file.get())
            old->removeListener (this);
        m_file = file;
        if (file != nullptr)
            file->addListener (this);
    }
    updatePlayerButtonState();
}

void VTSoundItemPlayerComponent::updatePack (std::shared_ptr<VTSoundPack> pack)
{
    // The registration is dropped before the pointer is replaced, as that may release the last
    // reference to the old pack. A bound item stays bound and keeps precedence over the pack.
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    m_pack = std::move (pack);
    if (m_pack != nullptr)
        m_pack->addListener (this);
    updatePlayerButtonState();
}

void VTSoundItemPlayerComponent::updatePlayerButtonState()
{
    auto* file = m_file.get();
    const bool playable = (file != nullptr && file->isPlayable()) || (m_pack != nullptr && m_pack->previewHash.isNotEmpty());

    if (! playable)
    {
        m_isPlayable = false;
        m_playButton->setVisible (false);
        m_pauseButton->setVisible (false);
        m_loading->setVisible (false);
        m_isPlaying = false;
        m_isStopped = true;
    }
    else
    {
        m_isPlayable = true;
        // A bound item decides the state even if a pack is bound too. The pack is read only
        // without an item, and then the test above has proved it non-null.
        const auto state = file != nullptr ? file->m_playerState.load() : m_pack->playerState.load();

        if (state == SoundsPlayerState::Playing)
        {
            // The visible glyph tells whether this state is already shown, so a repeated
            // notification leaves children and flags as they are.
            if (! m_pauseButton->isVisible())
            {
                m_playButton->setVisible (false);
                m_loading->setVisible (false);
                m_pauseButton->setVisible (true);
                m_isPlaying = true;
                m_isStopped = false;
            }
        }
        else if (state == SoundsPlayerState::Loading)
        {
            if (! m_loading->isVisible())
            {
                m_playButton->setVisible (false);
                m_pauseButton->setVisible (false);
                m_loading->setVisible (true);
                m_isPlaying = true;
                m_isStopped = false;
            }
        }
        else
        {
            // Every state but Playing and Loading shows the play glyph. Only Stopped sets
            // m_isStopped; any other state here leaves both flags false.
            m_pauseButton->setVisible (false);
            m_loading->setVisible (false);
            m_playButton->setVisible (true);
            m_isPlaying = false;
            m_isStopped = state == SoundsPlayerState::Stopped;
            if (m_isStopped)
                if (auto* parent = getParentComponent())
                    parent->repaint();
        }
    }

    // Listeners are told on every call, even when nothing changed, and after the flags are set so
    // that they can read them.
    for (int i = m_listeners.size(); --i >= 0;)
        m_listeners.getUnchecked (i)->playerStateChanged();
}

void VTSoundItemPlayerComponent::playItem (AudioPlayList* playList, std::function<void()> endCallback)
{
    auto* holder = findParentComponentOfClass<PlayerManagerHolder>();
    auto* manager = holder != nullptr ? holder->getManager() : nullptr;
    if (manager == nullptr)
    {
        // A control outside any window that previews has nothing to play through.
        VTLogger::writeToLog ("Preview of \"" + getName() + "\" not started: no preview manager above the control",
                             LogLevel::Error);
        return;
    }

    if (auto* file = m_file.get())
        MediaLibHelper::prelisten (file, endCallback, playList, false, manager);
    else
        MediaLibHelper::prelisten (m_pack, endCallback, playList, manager);
}

void VTSoundItemPlayerComponent::buttonClicked (juce::Button* button)
{
    if (button == m_playButton.get())
    {
        for (int i = m_listeners.size(); --i >= 0;)
            m_listeners.getUnchecked (i)->playButtonClicked();
        // Set after the listeners ran, so it ends true whatever they made of it; the pause branch
        // clears it first, which lets a listener set it again.
        m_keepShown = true;
    }
    else if (button == m_pauseButton.get())
    {
        m_keepShown = false;
        for (int i = m_listeners.size(); --i >= 0;)
            m_listeners.getUnchecked (i)->pauseButtonClicked();
    }
}

void VTSoundItemPlayerComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTSoundItemPlayerComponent::resized()
{
    m_playButton->setBounds (getLocalBounds());
    m_pauseButton->setBounds (getLocalBounds());
    m_loading->setBounds (getLocalBounds());
}

void VTSoundItemPlayerComponent::updateColours()
{
    // setBaseColour and setUseThemeAccent only store their values, so this must run after them,
    // and again after a theme change to pick up the new accent.
    const auto accent = m_useThemeAccent ? UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultFontIconColourOn()
                                         : m_baseColour;
    m_playButton->setColour (juce::TextButton::textColourOffId, m_baseColour);
    m_playButton->setColour (juce::TextButton::textColourOnId, accent);
    m_pauseButton->setColour (juce::TextButton::textColourOffId, accent);
    m_pauseButton->setColour (juce::TextButton::textColourOnId, accent);
    m_loading->setFixedColour (m_baseColour);
}
