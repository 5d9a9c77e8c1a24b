#pragma once

#include "app/VTUIModel.h"
#include "core/VTMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A row of text tabs with exactly one selected, marked by a short bar that slides under it. */
class VTTabsHeader : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tabSelected (const juce::String& tabName) = 0;
    };

    VTTabsHeader (const juce::String& componentName, const std::vector<juce::String>& tabNames);
    ~VTTabsHeader() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void updateColours();
    void setTabState (const juce::String& tabName, bool visible, bool enabled);

    /** The tab of a name, or null. */
    juce::TextButton* getTab (const juce::String& tabName) const;
    juce::Component& getMark() const { return *mark; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::Rectangle<int> markBoundsFor (const juce::Button& tab) const;

    juce::OwnedArray<juce::TextButton> tabs;
    /** Each tab's own width, and the width the last layout gave it (narrower when the tabs were squeezed). */
    std::vector<int> naturalWidths, laidWidths;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Component> mark;
    int tabHeight = 36;
    AsyncListenerList<Listener> listeners;
    float sizeFactor = 1.0f;
};
