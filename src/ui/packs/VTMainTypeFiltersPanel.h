#pragma once

#include "app/VTUIModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <memory>
#include <vector>

class VTSoundLibraryHeaderBar;

/** The pop-out list of main types that a type-filter button opens: one toggle row per offered type. A choice
    sets the header bar's main type, shows it on the anchor button and hides the pop-out. */
class VTMainTypeFiltersPanel : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    static constexpr int rowHeight = 35;
    static constexpr int panelWidth = 200;
    static constexpr int maxHeight = 210;

    VTMainTypeFiltersPanel (VTSoundLibraryHeaderBar* headerBar, VTIconWithTextButton* anchorButton,
                            const juce::Array<MediaMainType>& allowedTypes);
    ~VTMainTypeFiltersPanel() override;

    /** The panel's height for the allowed types: a row each (the value 0 takes none), at most 210; 210
        when nothing is allowed. */
    static int heightFor (const juce::Array<MediaMainType>& allowedTypes);

    /** Applies m_colourOn and m_colourOff to the toggles. */
    void updateColours();

    /** The toggle of a type, or null when the type is not offered. */
    VTIconWithTextToggleButton* getButton (MediaMainType type) const;
    /** The toggles made, in their order (loops, one-shots, instruments). */
    const std::vector<juce::Button*>& getButtons() const { return m_buttons; }
    const juce::Array<MediaMainType>& getAllowedTypes() const { return m_allowedTypes; }

    /** Sets the header bar's main type (the current one again resets it) and shows the outcome on the anchor:
        the type's name and glyph in the filter-on colour, or the default text and glyph in the filter-off
        colour when the choice was switched off. */
    void changeMediaMainType (MediaMainType type, VTIcomoonIcons::ICON glyph, const juce::String& name);

    /** Listens to the button, shows it and keeps it among the buttons. */
    void addAndStoreButton (juce::Button* button);

    void paint (juce::Graphics&) override { }
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

    juce::String m_defaultText;
    int m_defaultIcon = 0;
    juce::Colour m_colourOn, m_colourOff;

private:
    VTSoundLibraryHeaderBar* m_headerBar;
    VTIconWithTextButton* m_anchorButton;
    juce::Array<MediaMainType> m_allowedTypes;
    std::unique_ptr<VTIconWithTextToggleButton> m_loopsButton, m_oneShotsButton, m_instrumentButton;
    std::vector<juce::Button*> m_buttons;

    JUCE_DECLARE_NON_COPYABLE (VTMainTypeFiltersPanel)
};
