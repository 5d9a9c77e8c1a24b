#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's message box: an overlay that becomes a child of its host, covers it with a dark
    translucent layer and shows the title, the message and the buttons as a block in the middle. Dragging the
    overlay moves the host's window. Without a host it is a window of its own, as large as its block and
    centred on the display's user area. */
class VTAlertWindow : public juce::AlertWindow
{
public:
    /** The alert's drawing: its fonts, its button height, pill buttons and the background. */
    class VTAlertWindowLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        /** True draws the background as a rounded rectangle over the window; false fills the painted area. */
        explicit VTAlertWindowLookAndFeel (bool roundedBackground) : m_roundedBackground (roundedBackground) { }

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool, bool) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
        int getAlertWindowButtonHeight() override { return 42; }
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;

        bool isRoundedBackground() const { return m_roundedBackground; }

    private:
        const bool m_roundedBackground;
    };

    /** The viewport's content: one child that fills it. */
    class CustomComponent : public juce::Component
    {
    public:
        explicit CustomComponent (std::unique_ptr<juce::Component> child);
        void resized() override;
        juce::Component* getContent() const { return m_content.get(); }

    private:
        std::unique_ptr<juce::Component> m_content;
    };

    VTAlertWindow (const juce::String& title, const juce::String& message, juce::Component* host, bool roundedBackground);
    ~VTAlertWindow() override;

    /** Adds a 100 x 42 pill button ending the modal state with that value, and lays the window out again. */
    void addButton (const juce::String& text, int returnValue, const juce::KeyPress& key1 = {}, const juce::KeyPress& key2 = {});

    /** The last button added, or null; the buttons in the order added. */
    juce::TextButton* getLastButton() const { return m_buttons.getLast(); }
    const juce::Array<juce::TextButton*>& getTextButtons() const { return m_buttons; }

    const juce::String& getMessageCopy() const { return m_message; }
    juce::Label& getTitleLabel() { return *m_titleLabel; }
    juce::Viewport& getMessageViewport() { return *m_messageViewport; }
    /** The label inside the message viewport, or null before the first button. */
    juce::Label* getMessageLabel() const;
    VTAlertWindowLookAndFeel& getAlertLookAndFeel() { return *m_lookAndFeel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parentSizeChanged() override;
    void resized() override;

    static constexpr int gap = 35;
    static constexpr int buttonWidth = 100;
    static constexpr int buttonGap = 8;
    static constexpr int maxMessageBoxHeight = 500;
    /** Around the block of an alert that is a window of its own. */
    static constexpr int ownWindowMargin = 40;

private:
    struct Measure
    {
        int lineWidth = 0, layoutHeight = 0, messageBoxHeight = 0, messageWidth = 0, buttonsWidth = 0,
            buttonHeight = 0, blockWidth = 0, blockHeight = 0;
    };
    Measure measure() const;
    void layOutBlock();
    void placeOwnWindow (const Measure& m);

    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<juce::Viewport> m_messageViewport;
    std::unique_ptr<VTAlertWindowLookAndFeel> m_lookAndFeel;
    juce::ComponentDragger m_dragger;
    juce::String m_message;
    juce::Array<juce::TextButton*> m_buttons;  // owned by the base, in the order added
    bool m_layingOut = false;

    JUCE_DECLARE_NON_COPYABLE (VTAlertWindow)
};
