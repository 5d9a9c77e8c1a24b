/*
 * Shows the tempo and key filters of a tags filter manager: the manager's own tempo bar, a
 * Range/Fix pair, a Major/Minor pair and a one-octave keyboard. Clicks arrive in buttonClicked,
 * which passes a key to the manager and a tempo mode to the tempo bar. The keyboard holds no
 * choice of its own: after a click or a report of changed used keys it is read again from the
 * manager. Of these choices only the tempo mode is written to the settings here. The manager may
 * go away first, so its weak reference is tested before the calls made after construction.
 */
#include "ui/tags/VTTempoAndKeyPanel.h"

#include "core/VTIcomoonIcons.h"

namespace
{
constexpr int closeGlyph = 0xE90F;
// The four toggles are siblings, and JUCE switches off siblings of the same non-zero group.
// Different ids therefore keep Range/Fix from clearing Major/Minor.
constexpr int tempoModeGroup = 1234;
constexpr int scaleGroup = 1111;
// Settings entry holding 0 for range and 1 for fix; renaming it loses the mode users have saved.
const char* const modeKey = "RangeFixFilter";

/** Outlined rounded toggles: white when on, hovered or pressed, faint white otherwise. */
class ToggleButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
    {
        const auto active = highlighted || down || button.getToggleState();
        g.setColour (active ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8)0x4C));
        // Half a pixel inwards keeps the whole one-pixel outline inside the button's bounds.
        g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    }
};
} // namespace

//==============================================================================
VTTempoAndKeyPanel::KeyItem::KeyItem (const juce::String& keyName, bool black)
    : juce::Button ("KeyItemButton"), m_keyName (keyName), m_black (black)
{
}

// Draws a key with square top and rounded bottom corners. A pixel is left free on either side, so
// a 15 pixel key paints 13 and neighbours stay visibly apart; below 3 pixels the width becomes 0
// instead of negative.
void VTTempoAndKeyPanel::KeyItem::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = getWidth() < 3 ? 0.0f : (float)getWidth() - 2.0f;
    const juce::Rectangle<float> shape (1.0f, 0.0f, w, (float)getHeight());
    juce::Path path;
    path.addRoundedRectangle (shape.getX(), shape.getY(), shape.getWidth(), shape.getHeight(), 2.0f, 2.0f, false, false, true,
                              true);

    // The lit state is tested before the disabled one, so a chosen key looks chosen in either
    // case.
    if (highlighted || down || getToggleState())
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFB613E), 0.0f, 0.0f, juce::Colour (0xFFFD9A72), 0.0f,
                                                 (float)getHeight(), false));
    else if (!isEnabled())
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF343537), 0.0f, 0.0f, juce::Colour (0xFF4A4C53), 0.0f,
                                                 (float)getHeight(), false));
    else
        g.setColour (m_black ? juce::Colour (0xFF212225) : juce::Colours::white);

    g.fillPath (path);
}

//==============================================================================
VTTempoAndKeyPanel::VTTempoAndKeyPanel (VTTagsFiltersManager* manager, juce::PropertiesFile* settings)
    : m_intervalPanel (manager->getIntervalPanel()), m_manager (manager), m_managerReference (manager), m_settings (settings)
{
    // The manager must not be null, as the initialiser list has already used it. Settings may be
    // null: range mode is then shown and nothing is saved.
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_manager->addListener (this);

    m_toggleLookAndFeel = std::make_unique<ToggleButtonLookAndFeel>();

    const auto makeToggle = [this] (const juce::String& name, int group)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (name);
        toggle->setLookAndFeel (m_toggleLookAndFeel.get());
        toggle->addListener (this);
        toggle->setRadioGroupId (group, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
        return toggle;
    };

    m_rangeButton = makeToggle ("Range", tempoModeGroup);
    m_fixButton = makeToggle ("Fix", tempoModeGroup);
    m_majorButton = makeToggle ("Major", scaleGroup);
    m_minorButton = makeToggle ("Minor", scaleGroup);

    // Adding the bar takes it away from any parent it had, so another panel over the same manager
    // can take it later. The destructor and resized() check the parent for that reason.
    addAndMakeVisible (*m_intervalPanel);

    m_keyLabel = std::make_unique<juce::Label> ("m_keyLabel", "Key");
    m_keyLabel->setFont (m_keyLabel->getFont().withHeight (16.0f));
    m_keyLabel->setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (*m_keyLabel);

    m_closeButton = std::make_unique<VTIconWithTextButton> ("m_closeButton", static_cast<VTIcomoonIcons::ICON> (closeGlyph),
                                                            16.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_closeButton->addListener (this);
    addAndMakeVisible (*m_closeButton);

    initializeKeyItems();
    updateKeyItems();

    // The saved mode is shown without touching the tempo the user chose: the interval panel changes mode (and
    // with it resets its knobs) only when its mode differs.
    int mode = 0;

    if (m_settings != nullptr && m_settings->containsKey (modeKey))
    {
        const auto stored = m_settings->getValue (modeKey).trim();

        // Compared as text, because getIntValue() would turn any word into 0 without notice. " 1 "
        // is trimmed and gives fix mode; "2" is logged and leaves range mode.
        if (stored == "0" || stored == "1")
            mode = stored.getIntValue();
        else
            juce::Logger::writeToLog ("Tempo and key panel: stored tempo mode \"" + stored.substring (0, 40)
                                      + "\" is not 0 or 1; tempo range shown");
    }

    const auto fix = mode == 1;
    (fix ? m_fixButton : m_rangeButton)->setToggleState (true, juce::dontSendNotification);

    if (m_intervalPanel->isFixMode() != fix)
        m_intervalPanel->setFixMode (fix);

    // Comes after all children exist, since the size change calls resized(), which uses them
    // without null checks.
    setSize (panelWidth, panelHeight);
    m_keyLabel->setColour (juce::Label::textColourId,
                           UIModel::VTUIModel::getInstance()->getAppColourTheme()->getFilterPanelFontColourOff());
    m_closeButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFE6E6E6));
    m_closeButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFA4A4A4));
}

VTTempoAndKeyPanel::~VTTempoAndKeyPanel()
{
    if (m_managerReference != nullptr)
    {
        m_manager->removeListener (this);

        // The manager's tempo bar is only lent to this panel.
        if (m_intervalPanel->getParentComponent() == this)
            removeChildComponent (m_intervalPanel);
    }

    UIModel::VTUIModel::getInstance()->removeListener (this);

    // JUCE requires a look-and-feel to outlive its use by components, so the toggles drop it
    // before the members are destroyed, in whatever order that happens.
    for (auto* toggle : { m_rangeButton.get(), m_fixButton.get(), m_majorButton.get(), m_minorButton.get() })
        toggle->setLookAndFeel (nullptr);

    m_keyItems.clear();
}

void VTTempoAndKeyPanel::initializeKeyItems()
{
    const auto addKey = [this] (const juce::String& name, juce::Array<std::shared_ptr<KeyItem>>& keys, bool enabled, bool black)
    {
        auto key = std::make_shared<KeyItem> (name, black);
        key->setEnabled (enabled);
        key->addListener (this);
        addAndMakeVisible (*key);
        keys.add (key);
    };

    // Blank keys close the keyboard at both ends. They stay disabled because updateKeyItems()
    // skips empty names. The array runs from left to right, with each black key right after the
    // white one it follows; resized() depends on this order.
    addKey ({}, m_keyItems, false, false);

    for (auto* name : { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" })
        addKey (name, m_keyItems, true, juce::String (name).contains ("#"));

    addKey ({}, m_keyItems, false, false);
}

// The match is exact. An empty name finds the left blank key, not null. The array keeps ownership
// of the result.
VTTempoAndKeyPanel::KeyItem* VTTempoAndKeyPanel::findKey (const juce::String& name) const
{
    for (auto& key : m_keyItems)
        if (key->getKeyName() == name)
            return key.get();

    return nullptr;
}

void VTTempoAndKeyPanel::updateKeyItems()
{
    if (m_managerReference == nullptr)
        return;

    const auto current = m_manager->getKey();
    const auto used = m_manager->getUsedKeys();

    for (auto& key : m_keyItems)
    {
        if (key->getKeyName().isEmpty())
            continue;

        // The chosen key stays enabled even when no longer used, otherwise it could not be clicked
        // off. With "A" chosen and "C" and "D" used, A is lit, those three can be clicked and the
        // other nine are disabled. No notification is sent, so this never re-enters
        // buttonClicked().
        const auto toggled = current == key->getKeyName();
        key->setToggleState (toggled, juce::dontSendNotification);
        key->setEnabled (toggled || used.contains (key->getKeyName(), true));
    }
}

void VTTempoAndKeyPanel::usedKeysChanged()
{
    updateKeyItems();
}

void VTTempoAndKeyPanel::saveMode (int mode)
{
    if (m_settings == nullptr)
        return;

    m_settings->setValue (modeKey, mode);
    // Written at once, in the "0" or "1" form the constructor accepts.
    m_settings->saveIfNeeded();
}

void VTTempoAndKeyPanel::buttonClicked (juce::Button* button)
{
    if (button == m_closeButton.get())
    {
        // Hides the parent that holds this panel, not the panel itself; without a parent nothing
        // happens.
        if (auto* parent = getParentComponent())
            parent->setVisible (false);

        return;
    }

    if (button == m_rangeButton.get() || button == m_fixButton.get())
    {
        const auto fix = button == m_fixButton.get();
        button->setToggleState (true, juce::dontSendNotification);
        (fix ? m_rangeButton : m_fixButton)->setToggleState (false, juce::dontSendNotification);
        // The mode change may run listeners that delete this panel, so its members are touched
        // afterwards only if it still exists.
        const juce::Component::SafePointer<VTTempoAndKeyPanel> self (this);

        if (m_managerReference != nullptr)
            m_intervalPanel->setFixMode (fix);

        if (self != nullptr)
            saveMode (fix ? 1 : 0);

        return;
    }

    if (button == m_majorButton.get() || button == m_minorButton.get())
    {
        // Only ticks: the scale filters nothing and is not kept.
        button->setToggleState (true, juce::dontSendNotification);
        (button == m_majorButton.get() ? m_minorButton : m_majorButton)->setToggleState (false, juce::dontSendNotification);
        return;
    }

    if (auto* key = dynamic_cast<KeyItem*> (button);
        key != nullptr && key->getKeyName().isNotEmpty() && m_managerReference != nullptr)
    {
        // Clicking the chosen key clears it: with "A" set, A sends an empty string and C sends
        // "C".
        const auto newKey = key->getKeyName() == m_manager->getKey() ? juce::String() : key->getKeyName();
        const juce::Component::SafePointer<VTTempoAndKeyPanel> self (this);
        m_manager->setKey (newKey);

        if (self != nullptr)
            updateKeyItems();
    }
}

void VTTempoAndKeyPanel::appColourThemeChanged()
{
    // The label holds a copy of the colour, so a repaint alone would keep the old theme's.
    m_keyLabel->setColour (juce::Label::textColourId,
                           UIModel::VTUIModel::getInstance()->getAppColourTheme()->getFilterPanelFontColourOff());
    repaint();
}

void VTTempoAndKeyPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w < 1 || h < 1)
        return;

    const auto c = w - 20;
    auto area = juce::Rectangle<int> (10, 0, c, h);

    area.removeFromTop (22);
    auto row = area.removeFromTop (30);
    // 109 is Range (60), a gap of 8 and Fix (41). At a width of 220, c is 200, Range starts at 55
    // and Fix at 123.
    const auto rangeX = 10 + (c - 109) / 2;
    m_rangeButton->setBounds (rangeX, row.getY(), 60, 30);
    m_fixButton->setBounds (rangeX + 68, row.getY(), 41, 30);
    m_closeButton->setBounds (row.removeFromRight (juce::jmin (c, 16)));
    area.removeFromTop (18);

    // Under another parent the bar's bounds belong to that parent's layout; its strip is still
    // taken off here.
    if (m_intervalPanel->getParentComponent() == this)
        m_intervalPanel->setBounds (area.removeFromTop (45));
    else
        area.removeFromTop (45);

    area.removeFromBottom (21);
    row = area.removeFromBottom (30);
    const auto majorX = 10 + (c - 128) / 2;
    m_majorButton->setBounds (majorX, row.getY(), 57, 30);
    m_minorButton->setBounds (majorX + 68, row.getY(), 60, 30);
    area.removeFromBottom (17);

    const auto keyboard = area.removeFromBottom (51);
    auto x = 10 + (c - 139) / 2;

    // Only white keys advance x. At width 220 the blank key starts at 40 and C at 55; C# then
    // covers 66 to 75, across the edge at 70 where D starts. Black keys go to the front, or D,
    // added later, would cover half of C# and take its clicks.
    for (auto& key : m_keyItems)
    {
        if (key->isBlack())
        {
            key->setBounds (x - 4, keyboard.getY(), 9, 33);
            key->toFront (false);
        }
        else
        {
            key->setBounds (x, keyboard.getY(), 15, 51);
            key->toBack();
            x += 15;
        }
    }

    area.removeFromBottom (15);
    m_keyLabel->setBounds (area.removeFromBottom (20));
}
