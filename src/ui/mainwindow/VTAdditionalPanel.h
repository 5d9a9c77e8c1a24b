#pragma once

#include "app/VTUIModel.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A panel under the side menu with a "Create new" button (the sound library item's create area). */
class VTAdditionalPanel : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void createButtonClicked() = 0;
    };

    explicit VTAdditionalPanel (const juce::String& componentName);
    ~VTAdditionalPanel() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void buttonClicked (juce::Button* button) override;
    void sideBarColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& getCreateButton() const { return *m_createButton; }
    CreateButtonLookAndFeel& getCreateButtonLookAndFeel() const { return *m_lookAndFeel; }

    /** The narrow form (set by the main window's content while the side panel is narrow). */
    bool m_reduced = false;

    /** The button's shadow as last painted; its top left corner lies shadowMargin pixels above and left of the
        button's. */
    const juce::Image& getButtonShadow() const noexcept { return m_shadow; }
    static constexpr int shadowMargin = 9; // the blur's reach and its downward offset

private:
    juce::Image m_shadow; // drawn for the button's size (the picture's less the two margins) and form
    bool m_shadowReduced = false;

    std::unique_ptr<CreateButtonLookAndFeel> m_lookAndFeel;
    std::unique_ptr<juce::TextButton> m_createButton;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (VTAdditionalPanel)
};
