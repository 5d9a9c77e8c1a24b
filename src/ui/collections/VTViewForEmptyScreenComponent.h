#pragma once

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The panel shown in place of an empty list, grid or tab: a big glyph, a main text under it, and below that
    either the search text with a hint, or a row for a button and a loading spinner. The owner sets the
    texts, the flags and the children's visibility and calls resized(); the view centres what it is given
    and follows the colour theme.

    Layouts: loading (m_isLoading, which wins), main text only (m_mainTextOnly), and full (neither). */
class VTViewForEmptyScreenComponent : public juce::Component,
                                      public juce::Button::Listener,
                                      public UIModel::VTUIModelDefaultListener
{
public:
    /** Told when the user clicks the view's text button. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void emptyScreenButtonClicked (juce::Button* button) = 0;
    };

    /** The hint under the search text. */
    static const juce::String INFO_MESSAGE;

    VTViewForEmptyScreenComponent();
    ~VTViewForEmptyScreenComponent() override;

    /** The sub label shows the text in double quotes (no layout). */
    void setFilterText (const juce::String& text);
    /** Shows the glyph in the icon label, or (useButton) the glyph button with its own arrow glyph; lays out. */
    void setCentredIcon (VTIcomoonIcons::ICON icon, bool useButton);
    /** Re-reads the colours of the current theme (the background included). */
    void updateColours();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The size of the glyph box. */
    static constexpr int iconSize = 72;

    std::unique_ptr<juce::Label> m_mainLabel;
    std::unique_ptr<juce::Label> m_subLabel;
    std::unique_ptr<juce::Label> m_infoLabel;
    std::unique_ptr<juce::Label> m_iconLabel;
    std::unique_ptr<VTIconWithTextButton> m_centredIconButton;
    std::unique_ptr<juce::TextButton> m_button;
    std::unique_ptr<LoadingAnimating> m_loadingAnimation;
    bool m_isLoading = false;
    bool m_mainTextOnly = false;
    juce::Colour m_backgroundColour;

private:
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTViewForEmptyScreenComponent)
};
