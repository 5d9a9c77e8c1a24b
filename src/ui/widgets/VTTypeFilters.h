#pragma once

#include "app/VTUIModel.h"
#include "core/VTMap.h"
#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <map>
#include <memory>
#include <vector>

class VTSoundLibraryHeaderBar;
class VTTypeFiltersListener;
class VTSoftCallOutBoxLookAndFeel;

/** Three toggles, "Loops", "One Shots" and "Instruments", of which at most one is on; each click tells the
    listeners which type went on or off. */
class VTTypeFilters : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    enum FILTER_TYPE : int
    {
        LOOPS = 1,
        ONE_SHOTS = 2,
        INSTRUMENTS = 4
    };

    VTTypeFilters();
    ~VTTypeFilters() override;

    /** Listens to the toggle, adds it hidden and records its type (a second call keeps the first type). */
    void addAndStoreButton (juce::Button* button, FILTER_TYPE type);

    /** Appends a listener (no duplicate check). */
    void addListener (VTTypeFiltersListener* listener);

    /** Sets the toggle of a type without telling anyone (the samples tab shows the current main type). */
    void setFilterToggleState (FILTER_TYPE type, bool isOn);

    /** The toggle of a type. */
    juce::Button* getButton (FILTER_TYPE type) const;

    void updateColours();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

    /** The toggles laid out and shown, as FILTER_TYPE bits. */
    int visibleFilters = 0xFF;

    /** The least room between a toggle's glyph and its text. */
    static constexpr int glyphTextGap = 8;
    /** A toggle's nominal width, or the least width that holds its glyph, the gap and its text when wider. */
    static int widthHolding (juce::Button& button, int nominalWidth);

private:
    std::vector<VTTypeFiltersListener*> listeners;
    std::unique_ptr<juce::Button> loopsButton, oneShotsButton, instrumentButton;
    std::map<juce::Button*, FILTER_TYPE> buttonTypes;
};

/** Told of the type filters' clicks. */
class VTTypeFiltersListener
{
public:
    virtual ~VTTypeFiltersListener() = default;
    virtual void filterSelected (VTTypeFilters::FILTER_TYPE type, bool isOn) = 0;
};

/** The compact form of the type filters: "Audio" and "Plugins", each opening a pop-out of its main types. */
class VTReducedTypeFilters : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    VTReducedTypeFilters();
    ~VTReducedTypeFilters() override;

    void setHeaderBar (VTSoundLibraryHeaderBar* bar) { headerBar = bar; }

    /** Shows the header bar's main type (1 to 3) on the buttons. */
    void updateReducedTypeFilters (MediaMainType type);
    /** Both buttons back to their default glyph, text and colour. */
    void resetReducedTypeFilters();

    VTIconWithTextButton* getAudioButton() const { return audioButton.get(); }
    VTIconWithTextButton* getPluginsButton() const { return pluginsButton.get(); }
    /** The pop-out shown last (it stays, hidden after a choice, until the next one replaces it). */
    VTCallOutBox* getCallOutBox() const { return callOutBox.get(); }

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

    /** Opens the pop-out of the types under the anchor; the defaults go back on the anchor when the current
        type is chosen again. */
    void showPanel (VTIconWithTextButton* anchor, const juce::Array<MediaMainType>& types, const juce::String& defaultText,
                    VTIcomoonIcons::ICON defaultIcon);

    static const juce::String AUDIO_FILTERS_TEXT;
    static const juce::String PLUGINS_FILTERS_TEXT;

private:
    static void setButton (VTIconWithTextButton& button, int glyph, const juce::String& text, juce::Colour offColour);

    VTSoundLibraryHeaderBar* headerBar = nullptr;
    std::unique_ptr<VTIconWithTextButton> audioButton, pluginsButton;
    std::unique_ptr<VTSoftCallOutBoxLookAndFeel> callOutLookAndFeel;
    std::unique_ptr<VTCallOutBox> callOutBox;
};

class VTPluginsFiltersListener;

/** "Effects" and "Instruments" toggles for plugin content; at most one is on. */
class VTPluginsFilters : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    enum FILTER_TYPE : int
    {
        EFFECTS = 0,
        INSTRUMENTS = 1
    };

    VTPluginsFilters();
    ~VTPluginsFilters() override;

    void addAndStoreButton (juce::Button* button, FILTER_TYPE type);
    void addListener (VTPluginsFiltersListener* listener) { listeners.add (listener); }
    void removeListener (VTPluginsFiltersListener* listener) { listeners.remove (listener); }

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

private:
    void applyColours();

    std::unique_ptr<VTIconWithTextToggleButton> effectsButton, instrumentsButton;
    std::map<juce::Button*, FILTER_TYPE> buttonTypes;
    AsyncListenerList<VTPluginsFiltersListener> listeners;
};

class VTPluginsFiltersListener
{
public:
    virtual ~VTPluginsFiltersListener() = default;
    virtual void filterSelected (VTPluginsFilters::FILTER_TYPE type, bool isOn) = 0;
};
