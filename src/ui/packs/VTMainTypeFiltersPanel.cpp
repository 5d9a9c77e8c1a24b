/*
 * Offers the allowed main types as toggle rows that act as a one-of-many choice. The constructor
 * makes a toggle per allowed type and marks the header bar's current one. A click runs through
 * buttonClicked(), which clears the other toggles, lets changeMediaMainType() update the header
 * bar and the anchor button, and then hides the parent. Toggles of types not offered stay null, so
 * code that walks the three members has to skip nulls.
 */
#include "ui/packs/VTMainTypeFiltersPanel.h"

#include "ui/tags/VTSoundLibraryHeaderBar.h"

namespace
{
// Each glyph serves twice: on its row here and, once the type is chosen, on the anchor button.
constexpr int loopsGlyph = 0xE9CD;
constexpr int oneShotsGlyph = 0xE9BC;
constexpr int instrumentsGlyph = 0xE9C8;

std::unique_ptr<VTIconWithTextToggleButton> makeToggle (const char* name, int glyph, const juce::String& text)
{
    auto button = std::make_unique<VTIconWithTextToggleButton> (name, (VTIcomoonIcons::ICON)glyph, 24.0f, text,
                                                                VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
    button->getIconWithTextLookAndFeel().m_textX = 35;
    return button;
}
} // namespace

VTMainTypeFiltersPanel::VTMainTypeFiltersPanel (VTSoundLibraryHeaderBar* headerBar, VTIconWithTextButton* anchorButton,
                                                const juce::Array<MediaMainType>& allowedTypes)
    : m_headerBar (headerBar), m_anchorButton (anchorButton), m_allowedTypes (allowedTypes)
{
    // Paired with the removeListener() in the destructor.
    UIModel::VTUIModel::getInstance()->addListener (this);

    if (allowedTypes.contains (MediaMainType::Loops))
    {
        m_loopsButton = makeToggle ("m_loopsButton", loopsGlyph, "Loops");
        addAndStoreButton (m_loopsButton.get());
    }
    if (allowedTypes.contains (MediaMainType::OneShots))
    {
        m_oneShotsButton = makeToggle ("m_oneShotsButton", oneShotsGlyph, "One Shots");
        addAndStoreButton (m_oneShotsButton.get());
    }
    if (allowedTypes.contains (MediaMainType::Instruments))
    {
        m_instrumentButton = makeToggle ("m_instrumentButton", instrumentsGlyph, "Instruments");
        addAndStoreButton (m_instrumentButton.get());
    }

    // Needs the toggles made above. No notification is sent, because a click handler run from here
    // would set the type again and could switch it off. The inner test covers an allowed type that
    // has no toggle, such as None.
    if (headerBar != nullptr && allowedTypes.contains (headerBar->getMainType()))
        if (auto* current = getButton (headerBar->getMainType()))
            current->setToggleState (true, juce::dontSendNotification);

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // Copied into public members, so the creator can replace them and call updateColours() again.
    m_colourOn = theme->getMainTypeFilterFontColourOn();
    m_colourOff = theme->getMainTypeFilterFontColourOff();
    updateColours();

    // Comes last because it triggers resized(), which places the toggles that exist by then.
    setSize (panelWidth, heightFor (allowedTypes));
}

VTMainTypeFiltersPanel::~VTMainTypeFiltersPanel()
{
    // m_buttons holds plain pointers, so each button stored must still be alive here. The panel's
    // own toggles are, as their unique_ptrs are released only after this body.
    for (auto* button : m_buttons)
        button->removeListener (this);
    m_buttons.clear();

    // Does not create the model anew if it has already been deleted, as can happen at shutdown.
    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);
}

int VTMainTypeFiltersPanel::heightFor (const juce::Array<MediaMainType>& allowedTypes)
{
    if (allowedTypes.isEmpty())
        return maxHeight;

    // Loops and One Shots give 2 * 35 = 70; None and Loops give 35, as None has no row. Seven rows
    // would need 245 and are held at 210.
    const auto rows = allowedTypes.size() - (allowedTypes.contains (MediaMainType::None) ? 1 : 0);
    return juce::jmin (maxHeight, rowHeight * rows);
}

// Does not take ownership: the button has to outlive the panel or the destructor would touch a
// dead one. A button added from outside joins the group that buttonClicked() clears, but resized()
// and updateColours() handle the panel's own three toggles only, so its place and colours are up
// to the caller.
void VTMainTypeFiltersPanel::addAndStoreButton (juce::Button* button)
{
    if (button == nullptr)
        return;

    button->addListener (this);
    addAndMakeVisible (button);
    m_buttons.push_back (button);
}

void VTMainTypeFiltersPanel::updateColours()
{
    for (auto* button : { m_loopsButton.get(), m_oneShotsButton.get(), m_instrumentButton.get() })
    {
        if (button == nullptr)
            continue;

        button->setColour (juce::TextButton::textColourOnId, m_colourOn);
        button->setColour (juce::TextButton::textColourOffId, m_colourOff);
    }
}

void VTMainTypeFiltersPanel::appColourThemeChanged()
{
    // The colours stay those set at construction or by the creator.
    updateColours();
    repaint();
}

// Null both for a type that was not allowed and for a value without a toggle, so callers have to
// check.
VTIconWithTextToggleButton* VTMainTypeFiltersPanel::getButton (MediaMainType type) const
{
    switch (type)
    {
    case MediaMainType::Loops:
        return m_loopsButton.get();
    case MediaMainType::OneShots:
        return m_oneShotsButton.get();
    case MediaMainType::Instruments:
        return m_instrumentButton.get();
    default:
        return nullptr;
    }
}

void VTMainTypeFiltersPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0 || m_allowedTypes.isEmpty())
        return;

    const auto x = juce::jmin (w, 5);
    int y = 0;

    for (auto* button : { m_loopsButton.get(), m_oneShotsButton.get(), m_instrumentButton.get() })
    {
        if (button == nullptr)
            continue;

        // Rows are cut to the height left and never go negative: at a height of 80, three toggles
        // get 35, 35 and 10.
        const auto rowH = juce::jmax (0, juce::jmin (h - y, rowHeight));
        button->setBounds (x, y, w - x, rowH);
        y += rowH;
    }
}

void VTMainTypeFiltersPanel::buttonClicked (juce::Button* button)
{
    // The clicked button's own state is left alone. The others change without notification, so
    // their listeners do not run for a choice the user did not make.
    for (auto* other : m_buttons)
        if (other != button)
            other->setToggleState (false, juce::dontSendNotification);

    if (button == m_loopsButton.get())
        changeMediaMainType (MediaMainType::Loops, (VTIcomoonIcons::ICON)loopsGlyph,
                             VTMediaLibFile::getMainTypeName (MediaMainType::Loops));
    else if (button == m_oneShotsButton.get())
        changeMediaMainType (MediaMainType::OneShots, (VTIcomoonIcons::ICON)oneShotsGlyph,
                             VTMediaLibFile::getMainTypeName (MediaMainType::OneShots));
    else if (button == m_instrumentButton.get())
        changeMediaMainType (MediaMainType::Instruments, (VTIcomoonIcons::ICON)instrumentsGlyph,
                             VTMediaLibFile::getMainTypeName (MediaMainType::Instruments));

    // Hides the container the panel sits in, not just the panel, and does so after every click,
    // also one that switches the type off.
    if (auto* parent = getParentComponent())
        parent->setVisible (false);
}

void VTMainTypeFiltersPanel::changeMediaMainType (MediaMainType type, VTIcomoonIcons::ICON glyph, const juce::String& name)
{
    // Read before setMainType(), which may change it. Without a header bar it is None, so choosing
    // any of the three types counts as switching on.
    const auto previous = m_headerBar != nullptr ? m_headerBar->getMainType() : MediaMainType::None;

    if (m_headerBar != nullptr)
        m_headerBar->setMainType (type);

    // The header bar has its new type by now; only the display on the anchor is skipped.
    if (m_anchorButton == nullptr)
        return;

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // The outcome is told from the previous type, not read back: Loops after Loops is switched off
    // and brings back the defaults, Loops after One Shots shows the name and glyph passed in.
    const bool switchedOff = previous == type;
    const auto text = switchedOff ? m_defaultText : name;

    // Taken from the theme in use at this moment, unlike the toggles, whose colours were fixed
    // earlier.
    m_anchorButton->setColour (juce::TextButton::textColourOffId,
                               switchedOff ? theme->getFilterFontColourOff() : theme->getFilterFontColourOn());
    if (m_anchorButton->getButtonText() != text)
        m_anchorButton->setButtonText (text);

    m_anchorButton->getIconWithTextLookAndFeel().m_icon = switchedOff ? (VTIcomoonIcons::ICON)m_defaultIcon : glyph;
    // Needed for a change of icon when the text was already right and was not set again.
    m_anchorButton->repaint();
}
