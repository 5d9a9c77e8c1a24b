#pragma once

#include "app/VTUIModel.h"
#include "core/VTMap.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <functional>
#include <memory>
#include <vector>

class AutoScrollerListBox;

/** The single-choice drop-down: a framed box showing the chosen value and a chevron toggle; opening it shows
    the list in an always-on-top window of its own right under the box. */
class VTGenericDropdownList : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueChosen (const juce::String&) {}
        virtual void listBoxVisibilityChanged (bool) {}
    };

    static constexpr int rowHeight = 38;
    static constexpr int maxListHeight = 190;

    explicit VTGenericDropdownList (const juce::String& initialText);
    ~VTGenericDropdownList() override;

    void addItem (const juce::String& item);
    void clearItems();
    void updateListBoxHeight();
    void selectItem (const juce::String& text);
    void selectItemContains (const juce::String& text);
    juce::String getSelectedItem() const;
    void setTextFormatter (std::function<juce::String (const juce::String&)> formatter);
    void setListBoxVisible (bool visible);
    void hideListBox();
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void valueChosen (const juce::String& value);

    /** Whether the list is open (the toggle is on). */
    bool isListBoxOpen() const;
    /** A click on the toggle, as the user's. */
    void clickToggle();

    juce::Label& getLabel() const { return *label; }
    juce::Button& getToggle() const { return *toggle; }
    juce::ListBox& getListBox() const;
    juce::Button& getUpButton() const;
    juce::Button& getDownButton() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

private:
    void placeListBox();
    int findItem (const juce::String& text, bool orContaining) const;

    AsyncListenerList<Listener> listeners;
    juce::String initialText;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<VTIconWithTextToggleButton> toggle;
    std::unique_ptr<AutoScrollerListBox> list;
};
