#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's alert: a dark translucent box with a white title, the message and the buttons,
    shown inside a parent component (covering it) or as a window of its own. It can be dragged. */
class VTAlertWindow : public juce::AlertWindow
{
public:
    /** The alert's drawing: its fonts, its button height and its box. */
    class VTAlertWindowLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        /** True draws the box as a rounded rectangle over the window; false fills the whole area. */
        explicit VTAlertWindowLookAndFeel (bool roundedBox) : m_roundedBox (roundedBox) { }

        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        int getAlertWindowButtonHeight() override { return 32; }
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
        /** A pill in the button's colour; hover and press change nothing. */
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool, bool) override;

        bool isRoundedBox() const { return m_roundedBox; }

    private:
        const bool m_roundedBox;
    };

    VTAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                   juce::Component* parent, bool roundedBox);
    ~VTAlertWindow() override;

    /** Adds a text button with that return value and these shortcut keys. */
    void addButton (const juce::String& text, int returnValue, const juce::KeyPress& key1 = {}, const juce::KeyPress& key2 = {});

    /** The last button added, or null. */
    juce::TextButton* getLastButton() const { return m_lastButton; }

    /** The whole of the parent's area. */
    void parentSizeChanged() override;

    const juce::String& getMessageCopy() const { return m_message; }
    juce::Label& getTitleLabel() { return m_title; }
    VTAlertWindowLookAndFeel& getAlertLookAndFeel() { return m_lookAndFeel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    VTAlertWindowLookAndFeel m_lookAndFeel;
    juce::Label m_title { "title" };
    juce::Viewport m_viewport;
    juce::ComponentDragger m_dragger;
    juce::String m_message;
    juce::TextButton* m_lastButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VTAlertWindow)
};
