#include "ui/packs/VTMainTypeFiltersPanel.h"

#include "app/VTUIModel.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"

namespace
{
struct TypeRow
{
    MediaMainType type;
    const char* componentName;
    const char* text;
    int glyph;
};

const TypeRow typeRows[] = {
    { MediaMainType::Loops, "m_loopsButton", "Loops", 0xE9CD },
    { MediaMainType::OneShots, "m_oneShotsButton", "One Shots", 0xE9BC },
    { MediaMainType::Instruments, "m_instrumentButton", "Instruments", 0xE9C8 },
};
} // namespace

VTMainTypeFiltersPanel::VTMainTypeFiltersPanel (VTSoundLibraryHeaderBar* headerBar, VTIconWithTextButton* anchorButton,
                                                const juce::Array<MediaMainType>& allowedTypes)
    : m_headerBar (headerBar), m_anchorButton (anchorButton)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_colourOn = theme->getMainTypeFilterFontColourOn();
    m_colourOff = theme->getMainTypeFilterFontColourOff();

    const auto current = headerBar != nullptr ? headerBar->getMainType() : MediaMainType::None;

    for (const auto& t : typeRows)
    {
        if (!allowedTypes.contains (t.type))
            continue;

        auto button = std::make_unique<VTIconWithTextToggleButton> (t.componentName, (VTIcomoonIcons::ICON)t.glyph, 24.0f, t.text,
                                                                    VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
        button->getIconWithTextLookAndFeel().m_textX = 35;
        button->setToggleState (t.type == current, juce::dontSendNotification);
        button->addListener (this);
        addAndMakeVisible (*button);
        m_rows.push_back ({ t.type, t.glyph, t.text, std::move (button) });
    }

    const int count = (int)m_rows.size();
    setSize (panelWidth, juce::jmin (210, rowHeight * count));
    updateColours();
}

VTMainTypeFiltersPanel::~VTMainTypeFiltersPanel()
{
    for (auto& row : m_rows)
        row.button->removeListener (this);
}

void VTMainTypeFiltersPanel::updateColours()
{
    for (auto& row : m_rows)
    {
        row.button->setColour (juce::TextButton::textColourOnId, m_colourOn);
        row.button->setColour (juce::TextButton::textColourOffId, m_colourOff);
    }
}

VTIconWithTextToggleButton* VTMainTypeFiltersPanel::getButton (MediaMainType type) const
{
    for (auto& row : m_rows)
        if (row.type == type)
            return row.button.get();
    return nullptr;
}

void VTMainTypeFiltersPanel::resized()
{
    int y = 0;
    for (auto& row : m_rows)
    {
        row.button->setBounds (10, y + 5, getWidth() - 20, rowHeight - 10);
        y += rowHeight;
    }
}

void VTMainTypeFiltersPanel::buttonClicked (juce::Button* button)
{
    for (auto& row : m_rows)
    {
        if (row.button.get() != button)
            continue;

        for (auto& other : m_rows)
            if (other.button.get() != button)
                other.button->setToggleState (false, juce::dontSendNotification);

        changeMediaMainType (row.type, row.glyph, row.name);
        return;
    }
}

void VTMainTypeFiltersPanel::changeMediaMainType (MediaMainType type, int glyph, const juce::String& name)
{
    const auto previous = m_headerBar != nullptr ? m_headerBar->getMainType() : MediaMainType::None;

    if (m_headerBar != nullptr)
        m_headerBar->setMainType (type);

    if (m_anchorButton != nullptr)
    {
        auto& look = m_anchorButton->getIconWithTextLookAndFeel();
        if (previous == type)
        {
            m_anchorButton->setColour (juce::TextButton::textColourOffId, m_colourOff);
            m_anchorButton->setButtonText (m_defaultText);
            look.m_icon = (VTIcomoonIcons::ICON)m_defaultIcon;
        }
        else
        {
            m_anchorButton->setColour (juce::TextButton::textColourOffId, m_colourOn);
            m_anchorButton->setButtonText (name);
            look.m_icon = (VTIcomoonIcons::ICON)glyph;
        }
        m_anchorButton->repaint();
    }

    if (auto* parent = getParentComponent())
        parent->setVisible (false);
}
