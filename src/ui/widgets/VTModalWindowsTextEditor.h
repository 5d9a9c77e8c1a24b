#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Colours of the dark dialog field, also used by the tag chips and the autocompletion list. */
inline const juce::Colour COLOUR_TEXT_EDITOR_BG { 0xFF383B48 };
inline const juce::Colour TEXT_COLOUR { 0xFEA1A1A1 };

/** The dark rounded input field of the login window and the dialogs: light grey text indented 20 × 10, a
    placeholder while empty and unfocused, and an outline that is lighter when disabled and darker while
    focused (unless read-only). */
class VTModalWindowsTextEditor : public juce::TextEditor
{
public:
    VTModalWindowsTextEditor (const juce::String& componentName, const juce::String& placeholderText,
                              juce::juce_wchar passwordCharacter = 0);
    ~VTModalWindowsTextEditor() override;

    void paintOverChildren (juce::Graphics& g) override;

    /** The field's corner radius (22 as built). */
    void setCornerRadius (float radius);
    /** Hides the outline (an owner that draws its own). */
    void setOutlineHidden (bool hidden);

    class LookAndFeel;

private:
    std::unique_ptr<LookAndFeel> m_lookAndFeel;
    juce::String m_placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTModalWindowsTextEditor)
};

/** The transparent field of white dialogs: a thin rounded outline; text and outline colours follow the
    app colour theme. */
class VTWhiteModalWindowsTextEditor : public juce::TextEditor, public UIModel::VTUIModelDefaultListener
{
public:
    VTWhiteModalWindowsTextEditor (const juce::String& componentName, const juce::String& placeholderText);
    ~VTWhiteModalWindowsTextEditor() override;

    void appColourThemeChanged() override;

    /** Redraws the existing text in the current font and text colour, keeping the caret, the selection and
        the undo history, and sending no text-change notification. */
    void refreshTextStyle();

    class LookAndFeel;

private:
    void applyThemeColours();

    std::unique_ptr<LookAndFeel> m_lookAndFeel;
    juce::String m_placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTWhiteModalWindowsTextEditor)
};
