#pragma once

#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <map>
#include <memory>
#include <vector>

class VTSoundLibraryHeaderBar;

/** The pop-out list of main types that a reduced type-filter button opens: one toggle row per offered type.
    A choice sets the header bar's main type, shows it on the anchor button and hides the pop-out. */
class VTMainTypeFiltersPanel : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int rowHeight = 35;
    static constexpr int panelWidth = 200;

    VTMainTypeFiltersPanel (VTSoundLibraryHeaderBar* headerBar, VTIconWithTextButton* anchorButton,
                            const juce::Array<MediaMainType>& allowedTypes);
    ~VTMainTypeFiltersPanel() override;

    /** Applies the on and off colours to the toggles. */
    void updateColours();

    /** The row of a type, or null when the type is not offered. */
    VTIconWithTextToggleButton* getButton (MediaMainType type) const;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::Colour m_colourOn, m_colourOff;
    juce::String m_defaultText;
    int m_defaultIcon = 0;

private:
    struct Row
    {
        MediaMainType type;
        int glyph;
        juce::String name;
        std::unique_ptr<VTIconWithTextToggleButton> button;
    };

    void changeMediaMainType (MediaMainType type, int glyph, const juce::String& name);

    VTSoundLibraryHeaderBar* m_headerBar;
    VTIconWithTextButton* m_anchorButton;
    std::vector<Row> m_rows;
};
