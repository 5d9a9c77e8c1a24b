#pragma once

#include "ui/tags/FilterSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LoadingAnimating;
class VTIconWithTextButton;

namespace VTTagsPanelComponents
{
/** The small search field of a tag panel: every change of its text goes to its listeners at once, a clear
    button shows while it holds text, and a spinner replaces the magnifier until 300 ms after the list beneath
    last reported a change of content. Its colours are fixed (it does not follow the theme). */
class TagsSearchBar : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public FilterSection::Listener,
                      private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void searchTextChanged (const juce::String& text) = 0;
    };

    static constexpr juce::uint32 TEXT_FIELD_FONT_COLOUR = 0xff909090;
    static constexpr int loaderPeriodMs = 300;

    explicit TagsSearchBar (const juce::String& name);
    ~TagsSearchBar() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void showLoaderOnContentUpdate() override;
    bool isLoaderShowing() const;

    juce::TextEditor& getField() { return *m_field; }
    juce::Button& getClearButton();
    juce::Component& getSpinner();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void textEditorTextChanged (juce::TextEditor& field) override;
    void buttonClicked (juce::Button* button) override;

private:
    void timerCallback() override;

    std::unique_ptr<juce::LookAndFeel_V3> m_editorLookAndFeel;
    std::unique_ptr<juce::TextEditor> m_field;
    std::unique_ptr<VTIconWithTextButton> m_clearButton;
    std::unique_ptr<LoadingAnimating> m_spinner;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (TagsSearchBar)
};
} // namespace VTTagsPanelComponents
